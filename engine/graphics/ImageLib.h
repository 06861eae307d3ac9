#pragma once
// Image file codecs: every reader decodes into an ImageLib::Image of 0xAARRGGBB words (not premultiplied, rows top
// to bottom, pitch = width). Readers go through the archive-aware file layer, so images load from the disk or from
// an archive alike; the writers use plain files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vell::ImageLib {

class Image {
public:
    Image() = default;
    virtual ~Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Pixels of the given size, zero-filled unless the caller writes every one itself; false (and no pixels) for
    // an empty or oversized image or when memory runs out, so that a hostile header can never make a reader crash.
    bool Allocate(int width, int height, bool zeroed = true);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    uint32_t* GetBits() { return mBits.get(); }
    const uint32_t* GetBits() const { return mBits.get(); }

    int mWidth = 0;
    int mHeight = 0;
    std::unique_ptr<uint32_t[]> mBits;
};

using ImagePtr = std::unique_ptr<Image>;

// Colour (0xRRGGBB) of images that exist only as an alpha image; the resource loader sets it around one load.
extern uint32_t gAlphaImageColor;

// Images of this many pixels or more are refused by every reader: 2^25 (128 MB of pixels) is far beyond any
// background or sprite sheet of a 2D game, and keeps what a forged header can cost bounded.
extern uint64_t gMaxImagePixels;

// Tries the known formats by extension (all of them when the path has none) and, with withAlpha, merges the
// separate alpha image ("_" + file name, or path + "_").
ImagePtr LoadImageFile(const std::string& path, bool withAlpha = true);

// Every file LoadImageFile may open for the path, in the order it tries them: the picture's, then (withAlpha) the
// alpha image's. A check that a name stays inside a folder must hold all of them to it.
std::vector<std::string> ImageFilesTried(const std::string& path, bool withAlpha = true);

// Why LoadImageFile gave nothing for the path, to follow "Image <path> " in a message: "not found", "is empty (...)",
// "has no pixels (...)", "is too large (...)" or "cannot be read (...)"; the brackets name the file that was looked at.
std::string DescribeLoadFailure(const std::string& path);

ImagePtr GetTGAImage(const std::string& path);
ImagePtr GetJPEGImage(const std::string& path);
ImagePtr GetPNGImage(const std::string& path);
ImagePtr GetGIFImage(const std::string& path);
ImagePtr GetJPEG2000Image(const std::string& path);

bool WritePNGImage(const std::string& path, const Image& image);
bool WriteJPEGImage(const std::string& path, const Image& image);

// JPEG 2000 images are read only between these two calls (application start and stop).
bool LoadJpeg2000Codec();
void FreeJpeg2000Codec();

} // namespace Vell::ImageLib
