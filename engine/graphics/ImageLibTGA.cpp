// TGA: only uncompressed 32-bit true-colour images with 8 alpha bits and a top-left origin, as the game's tools
// write them.
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ImageLibFile.h"
#include <vector>

namespace Vell::ImageLib {

namespace {

constexpr int kHeaderSize = 18;
constexpr uint8_t kUncompressedTrueColor = 2;
constexpr uint8_t kTopLeftWithAlpha8 = 0x28;

int Word(const uint8_t* p) { return p[0] | (p[1] << 8); }

} // namespace

ImagePtr GetTGAImage(const std::string& path) {
    PakFilePtr file = OpenImageFile(path);
    if (!file) return nullptr;
    uint8_t header[kHeaderSize];
    if (PakRead(header, 1, kHeaderSize, file.get()) != kHeaderSize) return nullptr;
    const int idLength = header[0];
    const int imageType = header[2];
    const int mapLength = Word(header + 5);
    const int mapEntryBits = header[7];
    const int width = Word(header + 12);
    const int height = Word(header + 14);
    // Run-length encoded data read as raw pixels would be garbage, so other image types are refused.
    if (imageType != kUncompressedTrueColor || header[16] != 32 || header[17] != kTopLeftWithAlpha8) return nullptr;

    const long skip = idLength + long(mapLength) * ((mapEntryBits + 7) / 8);
    if (skip > 0 && PakSeek(file.get(), skip, SEEK_CUR) != 0) return nullptr;

    // Uncompressed pixels: a header may only declare as many as the file holds, so a few forged bytes can never
    // make the reader allocate for an image that is not there. A short file is as damaged as a short PNG.
    if (RemainingBytes(file.get()) < uint64_t(width) * uint64_t(height) * 4) return nullptr;
    auto image = std::make_unique<Image>();
    if (!image->Allocate(width, height, false)) return nullptr;
    std::vector<uint8_t> row(size_t(width) * 4);
    uint32_t* out = image->GetBits();
    for (int y = 0; y < height; ++y, out += width) {
        if (PakRead(row.data(), 4, size_t(width), file.get()) != size_t(width)) return nullptr;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &row[size_t(x) * 4];
            out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
    }
    return image;
}

} // namespace Vell::ImageLib
