#include "engine/graphics/ImageLib.h"
#include "engine/foundation/Common.h"
#include <new>

namespace Vell::ImageLib {

uint32_t gAlphaImageColor = 0xFFFFFF;
uint64_t gMaxImagePixels = uint64_t(1) << 25;

bool Image::Allocate(int width, int height, bool zeroed) {
    mBits.reset();
    mWidth = mHeight = 0;
    if (width <= 0 || height <= 0) return false;
    const uint64_t count = uint64_t(width) * uint64_t(height);
    if (count >= gMaxImagePixels) return false;
    mBits.reset(zeroed ? new (std::nothrow) uint32_t[count]() : new (std::nothrow) uint32_t[count]);
    if (!mBits) return false;
    mWidth = width;
    mHeight = height;
    return true;
}

namespace {

using Reader = ImagePtr (*)(const std::string&);

struct Format {
    const char* mExtension;
    Reader mRead;
};

// The order matters: a path without extension takes the first of these files that exists and decodes.
const Format kFormats[] = {
    {".tga", GetTGAImage}, {".jpg", GetJPEGImage},     {".png", GetPNGImage},
    {".gif", GetGIFImage}, {".j2k", GetJPEG2000Image}, {".jp2", GetJPEG2000Image},
};

size_t LastSlash(const std::string& path) { return path.find_last_of("/\\"); }

ImagePtr LoadColorImage(const std::string& path) {
    const size_t slash = LastSlash(path);
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && slash != std::string::npos && dot < slash) dot = std::string::npos;
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    const std::string base = path.substr(0, dot);
    for (const Format& format : kFormats) {
        if (!extension.empty() && StringCompareNoCase(extension, format.mExtension) != 0) continue;
        if (ImagePtr image = format.mRead(base + format.mExtension)) return image;
    }
    return nullptr;
}

ImagePtr FindAlphaImage(const std::string& path) {
    const size_t slash = LastSlash(path);
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string underscored = path.substr(0, nameStart) + "_" + path.substr(nameStart);
    if (ImagePtr alpha = LoadColorImage(underscored)) return alpha;
    return LoadColorImage(path + "_");
}

} // namespace

ImagePtr LoadImageFile(const std::string& path, bool withAlpha) {
    ImagePtr image = LoadColorImage(path);
    if (!withAlpha) return image;
    ImagePtr alpha = FindAlphaImage(path);
    if (!alpha) return image;

    const size_t count = size_t(alpha->mWidth) * size_t(alpha->mHeight);
    uint32_t* alphaBits = alpha->GetBits();
    if (!image) {
        for (size_t i = 0; i < count; ++i) alphaBits[i] = ((alphaBits[i] & 0xFF) << 24) | (gAlphaImageColor & 0xFFFFFF);
        return alpha;
    }
    if (image->mWidth == alpha->mWidth && image->mHeight == alpha->mHeight) {
        uint32_t* bits = image->GetBits();
        for (size_t i = 0; i < count; ++i) bits[i] = (bits[i] & 0xFFFFFF) | ((alphaBits[i] & 0xFF) << 24);
    }
    return image;
}

} // namespace Vell::ImageLib
