// The storeroom's mosaic as a player sees its tiles: a tile lying face down is its own mirror image, so every tile
// must look plainly different mirrored, on its own and against its neighbours, or the player cannot tell which tiles
// still need turning.
#include "engine/graphics/ImageLib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Vell;

namespace {
namespace mosaicart {

// Share of a tile's pixels that differ clearly from the pixel its mirror image puts there.
double MirroredDifference(const ImageLib::Image& image, int left, int top, int w, int h) {
    int differing = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = image.GetBits()[y * image.GetWidth() + left + x];
            const std::uint32_t b = image.GetBits()[y * image.GetWidth() + left + w - 1 - x];
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 48) {
                    ++differing;
                    break;
                }
        }
    return double(differing) / double(w * h);
}

// Share of a tile's rows whose colour at its left side differs clearly from that at its right side. Mirrored, the tile
// puts its left side against its right neighbour, which continues its right side: a tile whose sides look alike
// would sit mirrored in the picture without a break at its seams. A tenth of the rows are grout, alike on both sides.
double SideDifference(const ImageLib::Image& image, int left, int top, int w, int h) {
    int differing = 0;
    for (int y = top; y < top + h; ++y) {
        // A few pixels in from each side: clear of the grout and of the frame round the picture.
        const std::uint32_t a = image.GetBits()[y * image.GetWidth() + left + 3];
        const std::uint32_t b = image.GetBits()[y * image.GetWidth() + left + w - 4];
        int sum = 0;
        for (int shift = 0; shift < 24; shift += 8) sum += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
        differing += sum > 60;
    }
    return double(differing) / double(h);
}

} // namespace mosaicart
} // namespace

TEST(MosaicArt, EveryTileLooksWrongMirrored) {
    // The first cupboard's tiles are turned over; its picture is cut three rows by four columns (the game's default).
    for (const char* scene : {"storeroom_3"}) {
        const std::string path = std::string(VELL_GAME_DATA_DIR) + "/scenes/" + scene + "/mosaic.png";
        ImageLib::ImagePtr image = ImageLib::LoadImageFile(path, false);
        ASSERT_TRUE(image) << path;
        const int w = image->GetWidth() / 4, h = image->GetHeight() / 3;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_GT(mosaicart::MirroredDifference(*image, c * w, r * h, w, h), 0.3)
                    << scene << " tile row " << r << " column " << c << " looks the same mirrored";
                EXPECT_GT(mosaicart::SideDifference(*image, c * w, r * h, w, h), 0.5)
                    << scene << " tile row " << r << " column " << c << " sits mirrored without a break at its sides";
            }
    }
}
