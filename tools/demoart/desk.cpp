// The writing desk: a sheet of paper on a walnut desk under a lamp, an inkwell and a quill, and the pieces of the
// four word games: ivory letter tiles and their slots, typewriter keys, the ink stroke that strikes a found word.
// Shapes are drawn with 4 x 4 samples per pixel, so their edges are soft; letters come from a small dot font of our
// own, drawn as rounded dots of ink, so the pictures are the same bytes on every machine.
#include "tools/demoart/DemoArt.h"

#include <map>
#include <string>
#include <vector>

namespace {

using DemoArt::Canvas;

// Blends an ARGB colour over the pixel with an extra coverage 0..1.
void Blend(Canvas& c, int x, int y, uint32_t colour, double coverage) {
    if (x < 0 || y < 0 || x >= c.mImage.mWidth || y >= c.mImage.mHeight || coverage <= 0) return;
    uint32_t& p = c.mImage.GetBits()[y * c.mImage.mWidth + x];
    const double a = coverage * double(colour >> 24) / 255.0;
    const double da = double(p >> 24) / 255.0;
    const double oa = a + da * (1 - a);
    uint32_t out = uint32_t(std::lround(oa * 255)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const double s = double((colour >> shift) & 0xFF), d = double((p >> shift) & 0xFF);
        const double v = oa > 0 ? (s * a + d * da * (1 - a)) / oa : 0;
        out |= uint32_t(std::clamp(std::lround(v), 0L, 255L)) << shift;
    }
    p = out;
}

// Fills the pixels where `inside` holds for the sample points, with 16 samples a pixel.
template <typename Inside> void Fill(Canvas& c, int x0, int y0, int x1, int y1, uint32_t colour, Inside inside) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            Blend(c, x, y, colour, hits / 16.0);
        }
}

void RoundRect(Canvas& c, double x, double y, double w, double h, double r, uint32_t colour) {
    Fill(c, int(x) - 1, int(y) - 1, int(x + w) + 2, int(y + h) + 2, colour, [=](double px, double py) {
        const double cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
        return px >= x && px <= x + w && py >= y && py <= y + h && (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    });
}

// A shadow that fades over `soft` pixels around a rounded rectangle.
void SoftShadow(Canvas& c, double x, double y, double w, double h, double r, double soft, int alpha) {
    for (int py = int(y - soft); py < int(y + h + soft); ++py)
        for (int px = int(x - soft); px < int(x + w + soft); ++px) {
            const double cx = std::clamp(px + 0.5, x + r, x + w - r), cy = std::clamp(py + 0.5, y + r, y + h - r);
            const double d = std::sqrt((px + 0.5 - cx) * (px + 0.5 - cx) + (py + 0.5 - cy) * (py + 0.5 - cy)) - r;
            const double k = d <= 0 ? 1 : std::max(0.0, 1 - d / soft);
            Blend(c, px, py, uint32_t(alpha) << 24, k * k);
        }
}

void Ellipse(Canvas& c, double cx, double cy, double rx, double ry, uint32_t colour) {
    Fill(c, int(cx - rx) - 1, int(cy - ry) - 1, int(cx + rx) + 2, int(cy + ry) + 2, colour, [=](double px, double py) {
        return (px - cx) * (px - cx) / (rx * rx) + (py - cy) * (py - cy) / (ry * ry) <= 1;
    });
}

// A stroke of width `w` with round ends from (x0, y0) to (x1, y1).
void Stroke(Canvas& c, double x0, double y0, double x1, double y1, double w, uint32_t colour) {
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    Fill(c, int(std::min(x0, x1) - w), int(std::min(y0, y1) - w), int(std::max(x0, x1) + w) + 1,
         int(std::max(y0, y1) + w) + 1, colour, [=](double px, double py) {
             const double t = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0, 1.0) : 0;
             const double qx = x0 + t * dx - px, qy = y0 + t * dy - py;
             return qx * qx + qy * qy <= w * w / 4;
         });
}

// The dot font: 5 x 7 dots and two rows above for accents. Bytes are code-page letters.
const std::map<char, std::vector<const char*>>& Glyphs() {
    static const std::map<char, std::vector<const char*>> glyphs = {
        {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
        {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
        {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
        {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
        {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
        {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
        {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
        {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
        {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    };
    return glyphs;
}

// A letter in a box of `size` pixels at (x, y): dots of `dot` pixels. E acute is E with its accent.
void Letter(Canvas& c, char letter, int x, int y, int size, double dot, uint32_t colour) {
    const bool acute = letter == '\xC9';
    const auto& rows = Glyphs().at(acute ? 'E' : letter);
    const double left = x + (size - 5 * dot) / 2, top = y + (size - 9 * dot) / 2 + 2 * dot;
    const auto dotAt = [&](int col, int row) {
        RoundRect(c, left + col * dot - 0.15, top + row * dot - 0.15, dot + 0.3, dot + 0.3, dot * 0.45, colour);
    };
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (rows[size_t(row)][col] == '#') dotAt(col, row);
    if (acute) {
        dotAt(3, -2);
        dotAt(2, -1);
    }
}

constexpr uint32_t kInk = 0xFF2A2F4A;
constexpr uint32_t kWalnut = 0xFF5A3A24;

void Background(const std::string& root) {
    Canvas c(800, 600, 0xFF000000);
    c.Gradient(0, 600, 0xFF6B4529, 0xFF3E2716);
    // Walnut grain: long wavy bands, darker and lighter.
    DemoArt::Noise noise;
    std::vector<double> phase(64);
    for (double& p : phase) p = noise.Next() * 3;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const double band = std::sin(y * 0.09 + std::sin(x * 0.004 + phase[size_t(y / 10 % 64)]) * 2.2 + x * 0.0015);
            Blend(c, x, y, band > 0 ? 0xFF2E1C10 : 0xFF8A6040, std::abs(band) * 0.18);
        }
    // The lamp's warm light from the top left, fading towards the corners.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const double d = std::sqrt((x - 300.0) * (x - 300.0) + (y - 180.0) * (y - 180.0));
            Blend(c, x, y, 0xFFFFD9A0, std::max(0.0, 0.22 - d / 2600));
            Blend(c, x, y, 0xFF000000, std::max(0.0, (d - 380) / 1400));
        }
    // The sheet of paper, lying a little above the desk.
    SoftShadow(c, 188, 84, 440, 470, 6, 18, 110);
    RoundRect(c, 180, 74, 440, 470, 5, 0xFFF3EAD2);
    for (int y = 74; y < 544; ++y)
        for (int x = 180; x < 620; ++x) Blend(c, x, y, 0xFFD8C9A4, std::max(0.0, (y - 300) / 1400.0) + noise.Next() * 0.02);
    // Faint ruled lines and a red margin.
    for (int y = 110; y < 540; y += 24) Stroke(c, 186, y, 614, y, 1.0, 0x30406090);
    Stroke(c, 214, 78, 214, 540, 1.2, 0x60C05050);
    // The inkwell: a glass body with a dark cap and a pool of ink.
    SoftShadow(c, 64, 120, 84, 74, 30, 14, 120);
    Ellipse(c, 100, 150, 44, 36, 0xFF1E2338);
    Ellipse(c, 92, 140, 30, 20, 0x60A0B0E0);
    RoundRect(c, 82, 96, 38, 22, 5, 0xFF2B2B2B);
    Ellipse(c, 101, 98, 19, 5, 0xFF4A4A4A);
    // The quill: a shaft and a feather vane of soft strokes.
    Stroke(c, 690, 470, 742, 150, 3, 0xFFE8E0C8);
    for (int k = 0; k < 26; ++k) {
        const double t = k / 26.0;
        const double sx = 742 - 48 * t, sy = 150 + 300 * t;
        const double w = std::sin(t * DemoArt::kPi) * 30;
        Stroke(c, sx, sy, sx - w, sy + 24, 2.2, 0xC0F4F0E6);
        Stroke(c, sx, sy, sx + w * 0.6, sy + 18, 2.2, 0xB0E6E0D0);
    }
    Stroke(c, 690, 470, 684, 500, 2, kInk);
    DemoArt::Save(root, "scenes/desk/bk", c);
}

// A tile: ivory with a bevel and a soft shadow; a slot: a hollow pressed into the paper.
void Tiles(const std::string& root) {
    Canvas tile(40, 40, 0);
    SoftShadow(tile, 3, 4, 34, 34, 5, 4, 90);
    RoundRect(tile, 1, 1, 36, 36, 5, 0xFFB89B6A);
    RoundRect(tile, 2, 2, 34, 33, 4, 0xFFF8EED6);
    DemoArt::Save(root, "scenes/desk/tile", tile);
    Canvas slot(40, 40, 0);
    RoundRect(slot, 1, 1, 38, 38, 6, 0x50503820);
    RoundRect(slot, 3, 4, 34, 33, 4, 0x30FFFFFF);
    DemoArt::Save(root, "scenes/desk/slot", slot);
    // The tile letters, one 36-pixel cel each, in the order of "$scrabble_font".
    const std::string letters = "ILQU";
    Canvas font(36 * int(letters.size()), 36, 0);
    for (size_t k = 0; k < letters.size(); ++k) Letter(font, letters[k], 36 * int(k), 0, 36, 3.4, 0xFF4A2E18);
    DemoArt::Save(root, "scenes/desk/tile_font", font);
}

// Typewriter keys: round caps on a dark ring, one cel per button in the order of "$buttons_c".
void Keys(const std::string& root) {
    const std::string letters = "ACE\xC9" "FIKNOT";
    const int n = int(letters.size());
    const struct {
        const char* name;
        uint32_t ring, cap, ink;
    } looks[] = {{"keys", 0xFF262626, 0xFFEDE6D6, kInk},
                 {"keys_lit", 0xFF262626, 0xFFFFF6D8, 0xFF7A3010},
                 {"keys_used", 0xFF3A3A3A, 0xFFB8B2A4, 0xFF6A6A70}};
    for (const auto& look : looks) {
        Canvas c(44 * n, 44, 0);
        for (int k = 0; k < n; ++k) {
            const double x = 44 * k;
            SoftShadow(c, x + 4, 6, 36, 36, 18, 4, 100);
            Ellipse(c, x + 21, 21, 19, 19, look.ring);
            Ellipse(c, x + 21, 20, 15.5, 15.5, look.cap);
            Letter(c, letters[size_t(k)], int(x) + 7, 5, 28, 2.4, look.ink);
        }
        DemoArt::Save(root, std::string("scenes/desk/") + look.name, c);
    }
    // The typed letters: ink on paper, one 28-pixel cel per button and a blank cel after them.
    Canvas font(28 * (n + 1), 28, 0);
    for (int k = 0; k < n; ++k) Letter(font, letters[size_t(k)], 28 * k, 0, 28, 2.6, kInk);
    Stroke(font, 28 * n + 6, 24, 28 * n + 22, 24, 2, kInk);
    DemoArt::Save(root, "scenes/desk/key_font", font);
}

// The strike: a left cap, a middle to stretch and a right cap, of translucent ink, one stroke from edge to edge. The
// word search lays the strip from half its height before a word's first letter to as far past its last, so its height
// is about a letter's width (the strike covers the end letters whole and stops short of the list's commas) and it is
// narrow (the list's short words are longer than it, and a strike shorter than the strip is not drawn).
void Strike(const std::string& root) {
    Canvas c(18, 12, 0);
    Stroke(c, 3, 6, 15, 6, 6, 0xB0283A8C);
    DemoArt::Save(root, "scenes/desk/strike", c);
    // A blank the word search clears at each prepare (it names the picture the puzzle stands for).
    DemoArt::Save(root, "scenes/desk/board", Canvas(8, 8, 0));
}

// The way back: a folded corner of paper with an arrow.
void Back(const std::string& root) {
    Canvas c(72, 48, 0);
    SoftShadow(c, 4, 6, 64, 38, 6, 5, 100);
    RoundRect(c, 2, 2, 64, 38, 6, 0xFFF3EAD2);
    Stroke(c, 48, 21, 20, 21, 4, kWalnut);
    Stroke(c, 20, 21, 30, 12, 4, kWalnut);
    Stroke(c, 20, 21, 30, 30, 4, kWalnut);
    DemoArt::Save(root, "scenes/desk/back", c);
}

} // namespace

DEMO_ART(desk) {
    Background(root);
    Tiles(root);
    Keys(root);
    Strike(root);
    Back(root);
    DemoArt::SavePad(root, "desk");  // behind the word between the sheets
}
