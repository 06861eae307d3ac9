// The puzzle room of the demo game: four tables in the study's warm wood, each with its own puzzle. The board of
// buttons (queens, pairs, invert), a panel of eleven switches, a sudoku on paper, and fireflies over nine paths at
// night.
#include "tools/demoart/DemoArt.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

using DemoArt::Canvas;

using namespace DemoArt::Palette;
constexpr uint32_t kBlueInk = 0xFF2C3C78;  // the player's own digits, apart from the printed ones

std::string Numbered(const char* pattern, int number) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}

uint32_t Blend(uint32_t a, uint32_t b, double t) {
    uint32_t c = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double x = double((a >> shift) & 0xFF), y = double((b >> shift) & 0xFF);
        c |= uint32_t(std::lround(x + (y - x) * t)) << shift;
    }
    return c;
}

// A square with a lighter top-left edge and a darker bottom-right one: a raised tile.
void Bevel(Canvas& c, int x, int y, int w, int h, uint32_t face, int edge) {
    c.Rect(x, y, w, h, face);
    c.Rect(x, y, w, edge, Blend(face, 0xFFFFFFFF, 0.35));
    c.Rect(x, y, edge, h, Blend(face, 0xFFFFFFFF, 0.25));
    c.Rect(x, y + h - edge, w, edge, Blend(face, 0xFF000000, 0.4));
    c.Rect(x + w - edge, y, edge, h, Blend(face, 0xFF000000, 0.3));
}

// A soft disc: full colour inside, fading to clear over the outer `soft` pixels.
void Glow(Canvas& c, int cx, int cy, int r, int soft, uint32_t colour) {
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            const double d = std::sqrt(double((x - cx) * (x - cx) + (y - cy) * (y - cy)));
            if (d > r)
                continue;
            const double a = d < r - soft ? 1.0 : (r - d) / soft;
            c.Put(x, y, (colour & 0x00FFFFFF) | uint32_t(a * double(colour >> 24)) << 24);
        }
}

// A thick stroke from (x0, y0) to (x1, y1).
void Stroke(Canvas& c, double x0, double y0, double x1, double y1, int r, uint32_t colour) {
    const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        c.Disc(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)), r, colour);
    }
}

// A digit drawn with seven rounded strokes in a box of width w, height h at (x, y).
void Digit(Canvas& c, int d, int x, int y, int w, int h, int r, uint32_t colour) {
    //  a: top, b: top right, c: bottom right, d: bottom, e: bottom left, f: top left, g: middle
    static const char* const kSegments[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc",
                                              "abcdefg", "abcdfg"};
    const double l = x + r, rr = x + w - r - 1, t = y + r, m = y + h / 2.0, b = y + h - r - 1;
    for (const char* s = kSegments[d]; *s; ++s) {
        switch (*s) {
        case 'a': Stroke(c, l, t, rr, t, r, colour); break;
        case 'b': Stroke(c, rr, t, rr, m, r, colour); break;
        case 'c': Stroke(c, rr, m, rr, b, r, colour); break;
        case 'd': Stroke(c, l, b, rr, b, r, colour); break;
        case 'e': Stroke(c, l, m, l, b, r, colour); break;
        case 'f': Stroke(c, l, t, l, m, r, colour); break;
        default: Stroke(c, l, m, rr, m, r, colour); break;
        }
    }
}

// A table top of planks seen from above, under a dark wall: the room's shared ground.
void Table(Canvas& bk) {
    bk.Gradient(0, 110, kWallTop, kWallBottom);
    for (int p = 0; p < 7; ++p) {
        const uint32_t plank = Blend(kWood, kWoodDark, 0.2 * (p % 3));
        bk.Gradient(110 + p * 70, 70, Blend(plank, 0xFFFFFFFF, 0.08), Blend(plank, 0xFF000000, 0.2));
        bk.Rect(0, 110 + p * 70, 800, 2, kWoodDark);
    }
    DemoArt::InventoryBar(bk);
}

void Buttons(const std::string& root) {
    Canvas bk(800, 600, 0);
    Table(bk);
    // The board's frame: the cells lie at (310, 200), 50 pixels each with 10 between.
    bk.Rect(286, 176, 228, 228, 0xFF20140A);
    Bevel(bk, 290, 180, 220, 220, 0xFF6A4828, 6);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            bk.Rect(310 + c * 60, 200 + r * 60, 50, 50, 0xFF2A1C10);
    Save(root, "scenes/puzzles/bk", bk);
    DemoArt::SavePad(root, "puzzles");

    Canvas blocked(50, 50, 0);
    Bevel(blocked, 0, 0, 50, 50, 0xFF8C6A48, 4);
    for (int k = 0; k < 3; ++k)
        Stroke(blocked, 12 + k * 10, 12, 12 + k * 10, 38, 1, Blend(0xFF8C6A48, 0xFF000000, 0.3));
    Save(root, "scenes/puzzles/cell_a", blocked);

    // Twelve pieces: the first is the queen (a gold crown), the others pair symbols in their own colours.
    const std::array<uint32_t, 12> colours = {kBrass,      0xFFC04838, 0xFF3878C0, 0xFF48A050, 0xFF9050B0, 0xFFE08830,
                                              0xFF30A8A8, 0xFFD05890, 0xFF808080, 0xFFA0C030, 0xFF6050D0, 0xFFF0F0F0};
    for (int k = 0; k < 12; ++k) {
        Canvas piece(50, 50, 0);
        Bevel(piece, 0, 0, 50, 50, 0xFFE8DCC0, 3);
        const uint32_t colour = colours[size_t(k)];
        if (k == 0) {
            piece.Rect(13, 28, 24, 8, colour);
            for (int p = 0; p < 3; ++p) {
                Stroke(piece, 14 + p * 11, 28, 14 + p * 11, 16, 2, colour);
                piece.Disc(14 + p * 11, 14, 3, 0xFFC04838);
            }
        } else if (k % 3 == 1) {
            piece.Disc(25, 25, 14, colour);
            piece.Disc(25, 25, 6, 0xFFE8DCC0);
        } else if (k % 3 == 2) {
            Bevel(piece, 12, 12, 26, 26, colour, 3);
        } else {
            for (int y = 0; y < 24; ++y)
                piece.Rect(25 - y / 2, 13 + y, y + 1, 1, colour);
        }
        Save(root, Numbered("scenes/puzzles/p%02d", k + 1), piece);
    }
}

void Switches(const std::string& root) {
    Canvas bk(800, 600, 0);
    Table(bk);
    // The panel with eleven slots; the switches stand at x = 94 + 58 i, y = 250.
    bk.Rect(66, 206, 668, 168, 0xFF181410);
    Bevel(bk, 70, 210, 660, 160, 0xFF505860, 6);
    for (int i = 0; i < 11; ++i) {
        bk.Rect(90 + 58 * i, 244, 52, 82, 0xFF202428);
        Digit(bk, (i + 1) % 10, 108 + 58 * i, 334, 12, 18, 1, 0xFFB0B8C0);
        if (i == 9)
            Digit(bk, 1, 98 + 58 * i, 334, 8, 18, 1, 0xFFB0B8C0);
        if (i == 10) {
            Digit(bk, 1, 100 + 58 * i, 334, 8, 18, 1, 0xFFB0B8C0);
            Digit(bk, 1, 112 + 58 * i, 334, 8, 18, 1, 0xFFB0B8C0);
        }
    }
    Save(root, "scenes/puzzles_2/bk", bk);
    DemoArt::SavePad(root, "puzzles_2");

    Canvas sw(44, 74, 0);
    Bevel(sw, 0, 0, 44, 74, 0xFF707880, 3);
    sw.Rect(17, 8, 10, 58, 0xFF30343A);
    Bevel(sw, 10, 12, 24, 22, 0xFFC8CCD0, 3);
    Save(root, "scenes/puzzles_2/sw", sw);
    Canvas lit(44, 74, 0);
    Glow(lit, 22, 37, 30, 18, 0xB0FFD860);
    Bevel(lit, 10, 12, 24, 22, 0xFFFFE890, 3);
    Save(root, "scenes/puzzles_2/lit", lit);
    // The button that shows the sequence once more, under the panel.
    DemoArt::SaveWordButton(root, "puzzles_2/again", "WATCH AGAIN", 0xFF505860, 0xFFFFE890);
}

void Sudoku(const std::string& root) {
    Canvas bk(800, 600, 0);
    Table(bk);
    bk.Rect(206, 106, 388, 388, 0x60000000);  // the paper's shadow
    Save(root, "scenes/puzzles_3/bk", bk);
    DemoArt::SavePad(root, "puzzles_3");

    // The board: 40-pixel cells; the game draws a 34-pixel cell over each, so the lines between stay.
    Canvas field(360, 360, kPaper);
    for (int i = 0; i <= 9; ++i) {
        const int width = i % 3 == 0 ? 4 : 2;
        const uint32_t colour = i % 3 == 0 ? kInk : 0xFFB8A888;
        const int at = std::min(i * 40 - width / 2, 360 - width);
        field.Rect(std::max(at, 0), 0, width, 360, colour);
        field.Rect(0, std::max(at, 0), 360, width, colour);
    }
    Save(root, "scenes/puzzles_3/field", field);
    Canvas cell(34, 34, kPaper);
    Save(root, "scenes/puzzles_3/cell", cell);
    for (int d = 1; d <= 9; ++d) {
        Canvas given(20, 28, 0);
        Digit(given, d, 0, 0, 20, 28, 2, kInk);
        Save(root, Numbered("scenes/puzzles_3/g%d", d), given);
        Canvas mine(20, 28, 0);
        Digit(mine, d, 0, 0, 20, 28, 1, kBlueInk);
        Save(root, Numbered("scenes/puzzles_3/d%d", d), mine);
    }
    // The game puts the mark's top left at the cell's middle: the dot sits in the cell's lower right corner, beside
    // the digit (20 x 28 about the middle), not on it.
    Canvas wrong(20, 20, 0);
    Glow(wrong, 15, 15, 4, 2, 0xFFD03020);
    Save(root, "scenes/puzzles_3/wrong", wrong);

    // The number panel: nine 32-pixel slots with their digits, and the ring that marks the cell's number.
    Canvas panel(96, 96, 0);
    Bevel(panel, 0, 0, 96, 96, 0xFFE8DCC0, 3);
    for (int d = 1; d <= 9; ++d)
        Digit(panel, d, 32 * ((d - 1) % 3) + 9, 32 * ((d - 1) / 3) + 6, 14, 20, 1, kBlueInk);
    Save(root, "scenes/puzzles_3/panel", panel);
    Canvas ring(30, 30, 0);
    Glow(ring, 15, 15, 14, 3, 0xC0E0A020);
    Glow(ring, 15, 15, 10, 2, 0);
    ring.Disc(15, 15, 10, 0);
    Save(root, "scenes/puzzles_3/mark", ring);
}

void Fireflies(const std::string& root) {
    Canvas bk(800, 600, 0);
    bk.Gradient(0, 600, 0xFF0C1430, 0xFF1C2C28);
    DemoArt::Noise noise;
    for (int s = 0; s < 90; ++s) {
        const int x = int((noise.Next() + 1) * 400), y = int((noise.Next() + 1) * 170);
        bk.Put(x, y, 0xFFE0E8F0);
    }
    for (int x = 0; x < 800; ++x) {  // the hills
        const int h = 470 + int(20 * std::sin(x / 90.0) + 12 * std::sin(x / 37.0));
        bk.Rect(x, h, 1, 600 - h, 0xFF142014);
    }
    for (int n = 0; n < 4; ++n)  // the four frames the choices stand in
        bk.Rect(96 + 160 * n, 386, 128, 88, 0xFF0A100C);
    DemoArt::InventoryBar(bk);
    Save(root, "scenes/puzzles_4/bk", bk);
    DemoArt::SavePad(root, "puzzles_4");

    Canvas base(320, 220, 0);
    Bevel(base, 0, 0, 320, 220, 0xFF2A3A30, 5);
    base.Rect(10, 10, 300, 200, 0xFF101C18);
    Save(root, "scenes/puzzles_4/base", base);
    Canvas button(120, 80, 0);
    Bevel(button, 0, 0, 120, 80, 0xFF4A5A50, 4);
    button.Rect(6, 6, 108, 68, 0xFF101C18);
    Save(root, "scenes/puzzles_4/button", button);

    // Nine paths, each a wavy line of its own shape, drawn large and small. Each firefly flies along its path: the
    // scene's script takes the glow's path points (the glow's top-left, 28 by 28, over the large path at 250, 130)
    // from a file made here with the same curve.
    std::string flights = "The path of each firefly along its trail, made with the trail's picture.\n";
    for (int k = 0; k < 9; ++k) {
        const double freq = 1.0 + k % 3, phase = 0.7 * k, amp = 0.22 + 0.05 * (k / 3);
        const auto at = [&](double t, int w, int h) {
            return std::pair{w * (0.08 + 0.84 * t),
                             h * (0.5 + amp * std::sin(2 * DemoArt::kPi * freq * t + phase) + 0.12 * std::sin(5 * t + k))};
        };
        const auto draw = [&](Canvas& c, int w, int h, int r) {
            double px = 0, py = 0;
            for (int i = 0; i <= 60; ++i) {
                const auto [x, y] = at(i / 60.0, w, h);
                if (i > 0)
                    Stroke(c, px, py, x, y, r, 0xFFC8B070);
                px = x, py = y;
            }
            c.Disc(int(w * 0.08), int(h * (0.5 + amp * std::sin(phase) + 0.12 * std::sin(double(k)))), r + 2,
                   0xFFE8D8A0);
        };
        Canvas large(300, 200, 0);
        draw(large, 300, 200, 3);
        Save(root, Numbered("scenes/puzzles_4/path%02d", k + 1), large);
        Canvas small(108, 68, 0);
        draw(small, 108, 68, 1);
        Save(root, Numbered("scenes/puzzles_4/small%02d", k + 1), small);
        for (int i = 0; i <= 24; ++i) {
            const auto [x, y] = at(i / 24.0, 300, 200);
            char dot[96];
            std::snprintf(dot, sizeof dot, "[add_path_dot fl_%02d %.2f %.1f %.1f]%s", k + 1, 150.0 * i / 24,
                          250 + x - 14, 130 + y - 14, i == 24 ? "\n" : " ");
            flights += dot;
        }
    }
    const std::filesystem::path flightsFile = std::filesystem::path(root) / "scenes/puzzles_4/flights.scr";
    std::ofstream(flightsFile, std::ios::binary | std::ios::trunc) << flights;
    Canvas fly(28, 28, 0);
    Glow(fly, 14, 14, 13, 10, 0xE0F8F070);
    fly.Disc(14, 14, 3, 0xFFFFFFD0);
    Save(root, "scenes/puzzles_4/fly", fly);
    Canvas back(90, 40, 0);
    Bevel(back, 0, 0, 90, 40, kWood, 4);
    Stroke(back, 24, 20, 66, 20, 3, kBrass);
    Stroke(back, 24, 20, 36, 10, 3, kBrass);
    Stroke(back, 24, 20, 36, 30, 3, kBrass);
    // Every table has the way back to the hallway, at the left end of the inventory bar.
    for (const char* scene : {"puzzles", "puzzles_2", "puzzles_3", "puzzles_4"})
        Save(root, std::string("scenes/") + scene + "/back", back);
}

} // namespace

DEMO_ART(puzzles) {
    Buttons(root);
    Switches(root);
    Sudoku(root);
    Fireflies(root);
}
