// The storeroom: a plank floor with two crates and a chalk square to push one onto (scenes/storeroom/), a torn
// photograph in four pieces on a table (scenes/storeroom_2/), and a tiled mosaic of a flower in three cupboards
// (scenes/storeroom_3/ to storeroom_5/: tiles turned over, tiles exchanged, tiles slid).
#include "tools/demoart/DemoArt.h"

namespace {

using namespace DemoArt;

uint32_t Shade(uint32_t c, double f) {
    uint32_t out = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::clamp(int(((c >> shift) & 0xFF) * f), 0, 255)) << shift;
    return out;
}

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

// The mosaic, 360 x 240: a flower of square stones and a sun over a ground of diagonal stripes, a grout line every
// 10 pixels. The picture has no mirror symmetry anywhere, so a tile lying face down (mirrored) is plainly wrong: the
// stripes of every tile run the other way, and the flower and the sun sit off the tiles' middles.
void Mosaic(Canvas& c) {
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 360; ++x) {
            const int sx = x / 10, sy = y / 10;
            const double dx = sx - 10.5, dy = sy - 11.5, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
            uint32_t stone = (sx + sy) / 2 % 2 ? 0xFF2C4A88 : 0xFF7A9AD8;
            if (r < 7 + 2 * std::cos(5 * a)) stone = (sx + 2 * sy) % 3 ? 0xFFE07848 : 0xFFB04828;
            if (r < 2.5) stone = Palette::kBrass;
            if (sy > 17 && sx == 10) stone = Palette::kLeaf;
            if (std::hypot(sx - 30.5, sy - 5.5) < 4) stone = sx > 30 ? 0xFFF8D040 : 0xFFE8A020;
            c.Put(x, y, x % 10 == 0 || y % 10 == 0 ? 0xFFD8D0C0 : stone);
        }
    c.Frame(0, 0, 360, 240, 2, Palette::kInk);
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
    for (const char* scene : {"storeroom_3", "storeroom_4", "storeroom_5"}) {
        Save(root, std::string("scenes/") + scene + "/bk", cupboard);
        SaveDrawn(root, std::string("scenes/") + scene + "/mosaic", 360, 240, Mosaic);
    }
}
