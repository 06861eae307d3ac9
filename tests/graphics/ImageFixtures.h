#pragma once
// Image files made by the tests themselves: PNG and JPEG through libpng and libjpeg, hand-assembled TGA and GIF
// files, and JPEG 2000 through OpenJPEG's encoder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Fixtures {

// A scratch folder per test, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// Pixels 0xAARRGGBB of a w x h test pattern with varied colours and alpha.
std::vector<uint32_t> Pattern(int w, int h, bool withAlpha = true);

struct PngSpec {
    int colorType;          // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    bool transparency = false;  // a tRNS chunk (palette: entry 1 half transparent)
};
// Samples are taken from the pattern (grey from its green channel, palette from a 4-entry table indexed by x & 3).
void WritePng(const std::string& path, int w, int h, const PngSpec& spec);
// What the reader should return for that file.
std::vector<uint32_t> ExpectedPng(int w, int h, const PngSpec& spec);

enum class JpegKind { Grey, Rgb, Cmyk, Ycck };
// A flat colour (0xRRGGBB) in the given colour space; CMYK written as Adobe does (inverted inks).
void WriteJpeg(const std::string& path, int w, int h, JpegKind kind, uint32_t rgb);
// A w x h JPEG of the pattern.
void WriteJpegPattern(const std::string& path, int w, int h, int quality = 95, bool progressive = false);
// A 1-bit grey PNG of zeros: a large image in a small file.
void WriteBlankPng(const std::string& path, int w, int h);
// A PNG chunk: its length, type, data and checksum.
std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data);
// Copies of a file whose header claims another size (the PNG's IHDR checksum made to match).
std::vector<uint8_t> PngWithSize(std::vector<uint8_t> png, uint32_t w, uint32_t h);
std::vector<uint8_t> JpegWithSize(std::vector<uint8_t> jpeg, uint16_t w, uint16_t h);
// A JPEG 2000 code stream or file whose main header claims another image and tile size (offsets zero).
std::vector<uint8_t> Jpeg2000WithSize(std::vector<uint8_t> j2k, uint32_t w, uint32_t h, uint32_t tileW, uint32_t tileH);
// The same with another layer count in the main header's coding style.
std::vector<uint8_t> Jpeg2000WithLayers(std::vector<uint8_t> j2k, uint16_t layers);
// The same with every component sampled every dx-th column and dy-th row.
std::vector<uint8_t> Jpeg2000WithSampling(std::vector<uint8_t> j2k, uint8_t dx, uint8_t dy);

std::vector<uint8_t> Tga(int w, int h, const std::vector<uint32_t>& pixels, int idLength = 0, int depth = 32,
                         int descriptor = 0x28, int imageType = 2);

// GIF with an LZW encoder of its own; indices are the pixels in stream order.
struct GifSpec {
    int width = 0, height = 0;
    std::vector<uint32_t> globalTable;  // 0xRRGGBB; empty = no global table
    std::vector<uint32_t> localTable;   // empty = no local table
    int transparent = -1;
    bool interlaced = false;
    int minCodeSize = 8;
    bool clearWhenFull = true;
    std::vector<uint8_t> indices;
};
std::vector<uint8_t> Gif(const GifSpec& spec);
// The LZW code stream (without sub-block framing) for the indices.
std::vector<uint8_t> GifLzw(const std::vector<uint8_t>& indices, int minCodeSize, bool clearWhenFull);
// Wraps a code stream (already packed bytes) into a GIF with the given header values.
std::vector<uint8_t> GifWithData(const GifSpec& spec, const std::vector<uint8_t>& codeBytes);

// Lossless JPEG 2000 of the pattern's RGB (or grey from green); jp2 selects the file format over the code stream.
void WriteJpeg2000(const std::string& path, int w, int h, bool jp2, int components);

} // namespace Fixtures
