// The storeroom: a plank floor with two crates and a chalk square to push one onto (scenes/storeroom/), a torn
// photograph in four pieces on a table (scenes/storeroom_2/), and a tiled mosaic of a meadow in three cupboards
// (scenes/storeroom_3/ to storeroom_5/: tiles turned over, tiles exchanged, tiles slid).
#include "tools/demoart/DemoArt.h"

namespace {

using namespace DemoArt;

// Dark walls, a plank floor over the pushing area (100..700 x 100..500) and the inventory bar.
void Room(Canvas& c, bool floor) {
    c.Gradient(0, 520, Palette::kWallTop, Palette::kWallBottom);
    if (floor) {
        c.Rect(96, 96, 608, 408, Palette::kWoodDark);
        for (int k = 0; k < 10; ++k) {
            c.Rect(100, 100 + 40 * k, 600, 39, k % 2 ? Palette::kWood : Shade(Palette::kWood, 0.9));
            c.Line(100 + (k * 137) % 560, 100 + 40 * k, 100 + (k * 137) % 560, 138 + 40 * k, 0, Palette::kWoodDark);
        }
    }
    InventoryBar(c);
}

void Crate(Canvas& c) {
    c.Rect(0, 0, 60, 60, Palette::kWoodDark);
    c.Rect(3, 3, 54, 54, Palette::kWoodLight);
    c.Frame(3, 3, 54, 54, 6, Palette::kWood);
    c.Line(8, 8, 51, 51, 2, Palette::kWood);
}

// The crate to push wears the chalk square's cross, so that it reads as the one that belongs there.
void MarkedCrate(Canvas& c) {
    Crate(c);
    c.Frame(14, 14, 32, 32, 3, Palette::kPaper);
    c.Line(20, 30, 40, 30, 1, Palette::kPaper);
    c.Line(30, 20, 30, 40, 1, Palette::kPaper);
}

void Mark(Canvas& c) {
    c.Frame(0, 0, 80, 80, 4, Palette::kPaper);
    c.Line(10, 40, 70, 40, 1, Palette::kPaper);
    c.Line(40, 10, 40, 70, 1, Palette::kPaper);
}

void BackArrow(Canvas& c) {
    c.Rect(0, 0, 72, 44, Palette::kBrass);
    c.Frame(0, 0, 72, 44, 3, Shade(Palette::kBrass, 0.6));
    c.Line(16, 22, 56, 22, 3, Palette::kInk);
    for (int k = 0; k < 10; ++k) c.Line(16 + k, 22 - k, 16 + k, 22 + k, 0, Palette::kInk);
}

// The photograph, 240 x 180: a house under a sky with the sun, on a green hill.
uint32_t Photo(int x, int y) {
    if ((x - 190) * (x - 190) + (y - 40) * (y - 40) < 400) return Palette::kBrass;
    const double hill = 120 + 20 * std::sin(x / 40.0);
    if (y > hill) return y % 7 == 0 ? Palette::kLeafDark : Palette::kLeaf;
    if (x >= 60 && x < 140 && y >= 80 && y < 130) {
        if (x >= 90 && x < 110 && y >= 100) return Palette::kWoodDark;
        if (x >= 70 && x < 85 && y >= 90 && y < 105) return Palette::kSkyBottom;
        return Palette::kPaper;
    }
    if (y >= 50 && y < 80 && std::abs(x - 100) < (y - 50) * 45 / 30 + 1) return 0xFFB04030;
    return Shade(Palette::kSkyTop, 1.0 + y / 400.0);
}

// Piece (r, c) of the photograph: its cell of 120 x 90 and 5 pixels more on every side, so that neighbours overlap;
// its edges torn (ragged transparency) where it meets another piece, its outside edges straight.
void Piece(Canvas& c, int row, int column, bool shadow) {
    Noise noise;
    for (int k = 0; k < row * 2 + column; ++k) noise.Next();
    int tearX[100], tearY[130];
    for (int& t : tearX) t = 3 + int(2.5 * noise.Next());
    for (int& t : tearY) t = 3 + int(2.5 * noise.Next());
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 130; ++x) {
            const int px = column * 120 - 5 + x, py = row * 90 - 5 + y;
            if (px < 0 || py < 0 || px >= 240 || py >= 180) continue;
            if ((column == 0 && x >= 130 - tearX[y]) || (column == 1 && x < tearX[y])) continue;
            if ((row == 0 && y >= 100 - tearY[x]) || (row == 1 && y < tearY[x])) continue;
            c.Put(x, y, shadow ? 0x70000000u : Photo(px, py));
        }
}

// A colour between A (at F = 0) and B (at F = 1).
uint32_t Mix(uint32_t a, uint32_t b, double f) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        out |= uint32_t(ca + int((cb - ca) * f)) << shift;
    }
    return out;
}

// The stone (SX, SY) of the mosaic, 36 x 24 stones of 10 pixels. The picture is cut into 3 x 4 tiles of 9 x 8 stones,
// and a tile lying face down is its own mirror image. Stones cut to squares make every outline a staircase, so a thing
// cut short at a tile's edge looks like any other edge unless it is bold and plainly goes on: the picture is calm,
// plain colours without a pattern, and its big things sit across the seams. The tree's crown, the sun and the flower
// each lie on the corner of four tiles, a cloud, a bush and the pond on the seam between two, and the hill's crest and
// the path run slanting through: turned over, a tile carries its quarters and halves to the wrong sides, where they
// meet sky or grass, and the lines jump.
uint32_t MosaicStone(int sx, int sy) {
    const double x = sx + 0.5, y = sy + 0.5, across = x / 36.0;
    const auto at = [&](double cx, double cy) { return std::hypot(x - cx, y - cy); };
    // The stones differ a little in tone, as cut stones do, never enough to read as a line.
    const double tone = 0.97 + 0.06 * (((sx * 7 + sy * 13) * 37) % 11) / 10.0;
    const auto stone = [&](uint32_t c) { return Shade(c, tone); };
    // The crest falls across the middle row only, so that it never runs along a seam.
    const double crest = 9.6 + x * 6 / 36;
    // The things on seams are as wide on either side, so that the picture runs on whole across them while every
    // tile lies face up. The flower: eight petals round its heart, on a stem bent down to the left, a leaf beside it.
    const double fr = at(18, 16), fa = std::atan2(y - 16, x - 18);
    if (fr < 1.5) return stone(Palette::kBrass);
    if (fr < 3.5 + 1.1 * std::cos(8 * fa)) return stone(std::cos(4 * fa) > 0 ? 0xFFE0503C : 0xFFF08878);
    if (y > 16 && std::abs(x - (18 - (y - 16) * 0.5)) < 0.55) return stone(Palette::kLeafDark);
    if (std::hypot((x - 13.6) / 1.8, (y - 20.2) / 0.9) < 1) return stone(Palette::kLeafDark);
    // The sun on the corner of the upper right tiles.
    if (at(27, 8) < 3.6) return stone(0xFFF8C830);
    // The tree on the corner of the upper left tiles: a dark crown over a trunk down to the hill.
    if (std::hypot((x - 9) / 4.2, (y - 8) / 3.4) < 1) return stone(Palette::kLeafDark);
    if (sx == 6 && y > 8 && y < crest + 2) return stone(Palette::kWoodDark);
    // A bird in the first tile, one wing longer than the other.
    static const int kBird[][2] = {{1, 3}, {2, 2}, {3, 2}, {4, 3}, {5, 2}, {6, 1}, {7, 1}};
    for (const auto& b : kBird)
        if (sx == b[0] && sy == b[1]) return stone(Palette::kInk);
    // A long cloud on the seam of the two middle tiles of the top row.
    if (std::hypot((x - 18) / 5.0, (y - 2.6) / 1.3) < 1) return stone(0xFFF8F4EC);
    if (y >= crest) {
        // The pond on the seam of the two lower right tiles, a bush on the seam of the two lower left ones, another
        // on the seam under the sun, and the path from the lower left corner up towards the flower.
        if (std::hypot((x - 27) / 5.0, (y - 20.5) / 2.0) < 1) return stone(0xFF3C6CB8);
        if (std::hypot((x - 9) / 3.0, (y - 22.4) / 2.2) < 1) return stone(0xFF2E6A28);
        if (std::hypot((x - 34) / 1.8, (y - 16) / 1.8) < 1) return stone(0xFF2E6A28);
        if (x < 12 && std::abs(y - (24 - 0.6 * x)) < 1.3) return stone(0xFFC89858);
        return stone(Mix(0xFF9AD060, 0xFF5A9A40, across));
    }
    return stone(across < 0.5 ? Mix(0xFFF4D890, 0xFFECA8B8, 2 * across) : Mix(0xFFECA8B8, 0xFF7898D0, 2 * across - 1));
}

// The mosaic, 360 x 240, a grout line every 10 pixels, cut into tiles of W x H as its cupboard cuts it. Each tile
// stands a little raised in light from the upper left: its left and top edges catch the light, its right and bottom
// edges lie in shadow, so the player sees the pieces the cupboard's game moves and no others. In the first cupboard
// (tiles of 90 x 80) every tile lying face down shows it at once, whatever part of the picture it holds: its dark edge
// runs down its left side and its light one down its right. The picture has no frame of its own, which a tile at the
// side would carry to its inner edge when turned over; the cupboard frames it.
void Mosaic(Canvas& c, int w, int h) {
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 360; ++x) {
            const uint32_t colour = x % 10 == 0 || y % 10 == 0 ? 0xFFD8D0C0 : MosaicStone(x / 10, y / 10);
            const int u = x % w, v = y % h;
            c.Put(x, y, u >= w - 5 || v >= h - 5 ? Shade(colour, 0.4) : u < 5 || v < 5 ? Shade(colour, 1.35) : colour);
        }
}

// What lies under the sliding board's tiles (2 x 3 places of 120 pixels): in every place a ring along its edges and,
// from its middle, an arrow towards each place beside it. The tiles cover all but the empty place, so what shows is
// the empty place ringed, its arrows pointing at the tiles that can slide into it.
void SlideGuide(Canvas& c) {
    const uint32_t mark = 0xFFFFE060;
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 3; ++col) {
            const int x = col * 120, y = r * 120, cx = x + 60, cy = y + 60;
            c.Frame(x + 6, y + 6, 108, 108, 5, mark);
            c.Disc(cx, cy, 7, mark);
            const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& d : dirs) {
                const int nc = col + d[0], nr = r + d[1];
                if (nc < 0 || nc > 2 || nr < 0 || nr > 1) continue;
                // The shaft from the middle, then a head of lines narrowing to its tip near the ring.
                c.Line(cx, cy, cx + d[0] * 30, cy + d[1] * 30, 3, mark);
                for (int k = 0; k < 16; ++k) {
                    const int along = 30 + k, across = 16 - k;
                    c.Line(cx + d[0] * along - d[1] * across, cy + d[1] * along - d[0] * across,
                           cx + d[0] * along + d[1] * across, cy + d[1] * along + d[0] * across, 0, mark);
                }
            }
        }
}

template <typename Draw>
void SaveDrawn(const std::string& root, const std::string& name, int w, int h, Draw draw) {
    Canvas c(w, h, 0);
    draw(c);
    Save(root, name, c);
}

} // namespace

DEMO_ART(storeroom) {
    Canvas floor(800, 600, 0xFF000000);
    Room(floor, true);
    Save(root, "scenes/storeroom/bk", floor);
    SaveDrawn(root, "scenes/storeroom/crate", 60, 60, Crate);
    SaveDrawn(root, "scenes/storeroom/crate_marked", 60, 60, MarkedCrate);
    SaveDrawn(root, "scenes/storeroom/mark", 80, 80, Mark);
    Canvas table(800, 600, 0xFF000000);
    Room(table, false);
    table.Rect(150, 120, 500, 380, Palette::kWoodDark);
    table.Rect(156, 126, 488, 368, Palette::kWood);
    Save(root, "scenes/storeroom_2/bk", table);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const std::string n = std::to_string(r * 2 + c + 1);
            SaveDrawn(root, "scenes/storeroom_2/p" + n, 130, 100, [&](Canvas& k) { Piece(k, r, c, false); });
            SaveDrawn(root, "scenes/storeroom_2/s" + n, 130, 100, [&](Canvas& k) { Piece(k, r, c, true); });
        }
    Canvas cupboard(800, 600, 0xFF000000);
    Room(cupboard, false);
    cupboard.Rect(200, 140, 400, 280, Palette::kWoodDark);
    for (const char* scene : {"storeroom", "storeroom_2", "storeroom_3", "storeroom_4", "storeroom_5"}) {
        SaveDrawn(root, std::string("scenes/") + scene + "/back", 72, 44, BackArrow);
        SavePad(root, scene);
    }
    // Each cupboard's picture is cut as its game cuts it: three rows of four tiles, then two rows of three.
    const struct {
        const char* mScene;
        int mTileWidth, mTileHeight;
    } kCupboards[] = {{"storeroom_3", 90, 80}, {"storeroom_4", 90, 80}, {"storeroom_5", 120, 120}};
    for (const auto& k : kCupboards) {
        Save(root, std::string("scenes/") + k.mScene + "/bk", cupboard);
        SaveDrawn(root, std::string("scenes/") + k.mScene + "/mosaic", 360, 240,
                  [&](Canvas& m) { Mosaic(m, k.mTileWidth, k.mTileHeight); });
    }
    // The hint's rings: a frame round the mosaic (360 x 240), 4 pixels clear of it, inside the cupboard; in the second
    // cupboard also one round a single tile (90 x 80), as clear of it.
    Canvas ring(380, 260, 0);
    ring.Frame(0, 0, 380, 260, 6, 0xFFFFE060);
    Save(root, "scenes/storeroom_3/hint", ring);
    Save(root, "scenes/storeroom_4/hint", ring);
    Canvas tileRing(110, 100, 0);
    tileRing.Frame(0, 0, 110, 100, 6, 0xFFFFE060);
    Save(root, "scenes/storeroom_4/tile_hint", tileRing);
    SaveDrawn(root, "scenes/storeroom_5/guide", 360, 240, SlideGuide);
}
