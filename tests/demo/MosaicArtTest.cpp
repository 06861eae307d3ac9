// The storeroom's mosaic as a player sees its tiles: a tile lying face down is its own mirror image, and the player
// must be able to tell every such tile from the picture alone. Each tile is lit from the upper left, a light edge down
// its left side and a shadow down its right, so that turned over it shows its shadow on the left whatever it holds.
// Its stones are squares, so every outline is a staircase, and a thing cut short at a seam looks like any other edge
// unless it is bold and the picture is quiet there: turned over, every tile must also cut the picture's things at its
// seams, where they run on whole while it lies face up, by far more than the picture's own edges that fall on those
// seams.
#include "engine/graphics/ImageLib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace Vell;

namespace {
namespace mosaicart {

// Whether two pixels show different things to the eye: their channels differ by more than 90 in all, more than a
// stone's tone or a step of the sky's colour.
bool Differ(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) sum += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
    return sum > 90;
}

struct Tiles {
    const ImageLib::Image& mImage;
    int mRows, mColumns;
    int Width() const { return mImage.GetWidth() / mColumns; }
    int Height() const { return mImage.GetHeight() / mRows; }
    std::uint32_t At(int x, int y) const { return mImage.GetBits()[y * mImage.GetWidth() + x]; }

    // The tile's pixel (X, Y), counted from its top left, as the player sees it lying face down: its columns reversed.
    std::uint32_t Mirrored(int row, int column, int x, int y) const {
        return At(column * Width() + Width() - 1 - x, row * Height() + y);
    }

    // How many pixels along the seams of the tile (ROW, COLUMN) run whole while it lies face up and are cut when it
    // lies face down (its columns reversed) among face-up neighbours: a pixel six in from the tile's edge against the
    // one seven out, in the stones beyond the grout and clear of the tiles' light and shaded rims.
    // With LAID, how many of them are cut while the tile lies face up: the picture's own edges at those seams,
    // against which a break has to stand out.
    int Breaks(int row, int column, bool laid = false) const {
        const int left = column * Width(), top = row * Height(), w = Width(), h = Height();
        int breaks = 0;
        const auto seam = [&](int xIn, int yIn, int xOut, int yOut) {
            const bool cut = Differ(At(xIn, yIn), At(xOut, yOut));
            breaks += laid ? cut : !cut && Differ(Mirrored(row, column, xIn - left, yIn - top), At(xOut, yOut));
        };
        for (int y = top; y < top + h; ++y) {
            if (column > 0) seam(left + 6, y, left - 7, y);
            if (column < mColumns - 1) seam(left + w - 7, y, left + w + 6, y);
        }
        for (int x = left; x < left + w; ++x) {
            if (row > 0) seam(x, top + 6, x, top - 7);
            if (row < mRows - 1) seam(x, top + h - 7, x, top + h + 6);
        }
        return breaks;
    }
};

int Brightness(std::uint32_t c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); }

// A cupboard's mosaic game as its scene sets it: the number in "[set_mg_memento_type N]" (1, turning, when none), the
// rows and columns of "[set_mg_memento_slice R C]" (three by four when none).
struct Cupboard {
    int mType = 1, mRows = 3, mColumns = 4;
};
Cupboard ReadCupboard(const std::string& scene) {
    std::ifstream in(std::string(VELL_GAME_DATA_DIR) + "/scenes/" + scene + "/init.scr");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    Cupboard c;
    if (const size_t at = text.find("[set_mg_memento_type "); at != std::string::npos)
        std::istringstream(text.substr(at + 21)) >> c.mType;
    if (const size_t at = text.find("[set_mg_memento_slice "); at != std::string::npos)
        std::istringstream(text.substr(at + 22)) >> c.mRows >> c.mColumns;
    return c;
}

} // namespace mosaicart
} // namespace

TEST(MosaicArt, EveryTileTurnedOverShowsItsShadowOnTheLeftAndCutsThePictureAtItsSeams) {
    int turned = 0;
    for (const char* scene : {"storeroom_3", "storeroom_4", "storeroom_5"}) {
        const mosaicart::Cupboard cupboard = mosaicart::ReadCupboard(scene);
        if (cupboard.mType != 1) continue;
        ++turned;
        const std::string path = std::string(VELL_GAME_DATA_DIR) + "/scenes/" + scene + "/mosaic.png";
        ImageLib::ImagePtr image = ImageLib::LoadImageFile(path, false);
        ASSERT_TRUE(image) << path;
        const mosaicart::Tiles tiles{*image, cupboard.mRows, cupboard.mColumns};
        const int w = tiles.Width();
        for (int r = 0; r < cupboard.mRows; ++r)
            for (int c = 0; c < cupboard.mColumns; ++c) {
                // Face down, in every row of stones: the pixels at its left edge less than half as bright as those
                // a few in, in the same stone; those at its right edge brighter than those a few in.
                for (int y = 5; y < tiles.Height() - 10; y += 10) {
                    const auto at = [&](int x) { return mosaicart::Brightness(tiles.Mirrored(r, c, x, y)); };
                    EXPECT_LT(2 * at(2), at(6)) << scene << " tile row " << r << " column " << c << ", y " << y
                                                << ": turned over, no shadow down its left";
                    EXPECT_GT(at(w - 3), at(w - 7)) << scene << " tile row " << r << " column " << c << ", y " << y
                                                    << ": turned over, no light down its right";
                }
                // Six stones' worth of seam at least, and three times what the picture's own edges show there.
                const int breaks = tiles.Breaks(r, c), edges = tiles.Breaks(r, c, true);
                EXPECT_GE(breaks, 60) << scene << " tile row " << r << " column " << c
                                      << " turned over hardly breaks the picture";
                EXPECT_GE(breaks, 3 * edges) << scene << " tile row " << r << " column " << c << ": its " << breaks
                                             << " pixels of breaks are lost among " << edges << " of edges";
            }
    }
    EXPECT_GT(turned, 0) << "no cupboard turns its tiles";
}
