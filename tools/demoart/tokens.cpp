// The tokens room: a jeweller's bench with two trays of gems. The first scene (scenes/tokens/) holds a square tray for
// match-three, the second (scenes/tokens_2/) a diamond tray for sliding lines, framed by a mask that hides the gems
// sliding beyond its rim. Shapes are drawn with soft (anti-aliased) edges from their distance to the outline.
#include "tools/demoart/DemoArt.h"

namespace {

using namespace DemoArt;

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double x = double((a >> shift) & 0xFF), y = double((b >> shift) & 0xFF);
        out |= uint32_t(std::lround(x + (y - x) * t)) << shift;
    }
    return out;
}

// Paints colour over the pixel with the given coverage (0..1), alpha included.
void Blend(Canvas& c, int x, int y, uint32_t colour, double cover) {
    if (x < 0 || y < 0 || x >= c.mImage.mWidth || y >= c.mImage.mHeight || cover <= 0) return;
    uint32_t& p = c.mImage.GetBits()[y * c.mImage.mWidth + x];
    const double sa = double(colour >> 24) / 255.0 * std::min(cover, 1.0);
    const double da = double(p >> 24) / 255.0;
    const double oa = sa + da * (1 - sa);
    if (oa <= 0) return;
    uint32_t out = uint32_t(std::lround(oa * 255)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const double s = double((colour >> shift) & 0xFF), d = double((p >> shift) & 0xFF);
        out |= uint32_t(std::lround((s * sa + d * da * (1 - sa)) / oa)) << shift;
    }
    p = out;
}

// Fills the shape given by its signed distance (negative inside), shading each pixel with shade(x, y).
template <typename Distance, typename Shade>
void Fill(Canvas& c, int x0, int y0, int x1, int y1, Distance distance, Shade shade) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double d = distance(x + 0.5, y + 0.5);
            if (d < 0.5) Blend(c, x, y, shade(x + 0.5, y + 0.5), 0.5 - d);
        }
}

double RoundedBox(double x, double y, double cx, double cy, double hw, double hh, double r) {
    const double qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// A convex polygon of n corners around (cx, cy) with radius r, first corner at angle a0.
double Polygon(double x, double y, double cx, double cy, double r, int n, double a0) {
    double d = -1e9;
    for (int k = 0; k < n; ++k) {
        const double a = a0 + (k + 0.5) * 2 * kPi / n;
        const double apothem = r * std::cos(kPi / n);
        d = std::max(d, (x - cx) * std::cos(a) + (y - cy) * std::sin(a) - apothem);
    }
    return d;
}

double Diamond(double x, double y, double cx, double cy, double hw, double hh) {
    // Distance-like measure scaled so that the edge is soft over about one pixel.
    const double u = std::abs(x - cx) / hw + std::abs(y - cy) / hh - 1;
    return u * (hw * hh) / std::hypot(hw, hh);
}

// Gem kinds: ruby (round), emerald (octagon), sapphire (rhombus), topaz (cushion), amethyst (triangle).
const uint32_t kGemLight[5] = {0xFFFF8A8A, 0xFF8AF0A8, 0xFF9AB8FF, 0xFFFFE48A, 0xFFD9A0FF};
const uint32_t kGemDark[5] = {0xFF8A1020, 0xFF0F6A38, 0xFF1A2E8A, 0xFF9A6A10, 0xFF4E1A80};

double GemShape(int kind, double x, double y, double cx, double cy, double r) {
    switch (kind) {
    case 0:
        return std::hypot(x - cx, y - cy) - r;
    case 1:
        return Polygon(x, y, cx, cy, r * 1.04, 8, 0);
    case 2:
        return Diamond(x, y, cx, cy, r * 1.05, r * 1.05);
    case 3:
        return RoundedBox(x, y, cx, cy, r * 0.88, r * 0.88, r * 0.35);
    default:
        return Polygon(x, y, cx, cy + r * 0.2, r * 1.15, 3, -kPi / 2 - kPi / 3);
    }
}

// One gem of width w and height h: a soft shadow, the body lit from the top left, a dark rim and a glint.
void Gem(Canvas& c, int kind) {
    const int w = c.mImage.mWidth, h = c.mImage.mHeight;
    const double cx = w / 2.0, cy = h / 2.0 - 1, r = std::min(w, h) / 2.0 - 4;
    Fill(
        c, 0, 0, w, h, [&](double x, double y) { return GemShape(kind, x, y, cx + 1.5, cy + 2.5, r) - 1.5; },
        [&](double, double) { return 0x50000000u; });
    Fill(
        c, 0, 0, w, h, [&](double x, double y) { return GemShape(kind, x, y, cx, cy, r); },
        [&](double x, double y) {
            const double t = std::hypot(x - (cx - r * 0.45), y - (cy - r * 0.5)) / (r * 1.9);
            return Mix(kGemLight[kind], kGemDark[kind], t);
        });
    // The rim: the outer band of the body, darker.
    Fill(
        c, 0, 0, w, h,
        [&](double x, double y) {
            const double d = GemShape(kind, x, y, cx, cy, r);
            return std::max(d, -d - 1.6);
        },
        [&](double, double) { return (kGemDark[kind] & 0x00FFFFFF) | 0xB0000000; });
    // The table facet: a smaller copy, a little lighter.
    Fill(
        c, 0, 0, w, h, [&](double x, double y) { return GemShape(kind, x, y, cx, cy, r * 0.5); },
        [&](double, double) { return 0x38FFFFFF; });
    Fill(
        c, 0, 0, w, h,
        [&](double x, double y) { return std::hypot(x - (cx - r * 0.4), y - (cy - r * 0.45)) - r * 0.16; },
        [&](double, double) { return 0xE0FFFFFF; });
}

// The bench: dark wood with grain, a felt strip, lamplight from above.
void Bench(Canvas& c) {
    Noise noise;
    c.Gradient(0, 600, 0xFF4A2E1C, 0xFF2A180E);
    for (int y = 0; y < 600; ++y) {
        const double grain = 0.5 + 0.5 * std::sin(y * 0.35 + 3 * std::sin(y * 0.021));
        for (int x = 0; x < 800; ++x) {
            const double light = 1.0 - std::hypot(x - 400.0, y - 250.0) / 700.0;
            const double n = noise.Next() * 0.04;
            Blend(c, x, y, 0xFF000000, std::clamp(0.25 * grain + n, 0.0, 0.4));
            Blend(c, x, y, 0xFFFFE0A0, std::clamp(light * 0.25, 0.0, 0.25));
        }
    }
}

// A felt cell: deep green with a soft inner shadow at its top and left.
void SquareCell(Canvas& c) {
    const int size = c.mImage.mWidth;
    Fill(
        c, 0, 0, size, size,
        [&](double x, double y) { return RoundedBox(x, y, size / 2.0, size / 2.0, size / 2.0 - 1, size / 2.0 - 1, 6); },
        [&](double x, double y) {
            const double shade = std::min(x, y) / size;
            return Mix(0xFF0A2A20, 0xFF1E5444, shade * 2.2);
        });
}

void DiamondCell(Canvas& c) {
    const int w = c.mImage.mWidth, h = c.mImage.mHeight;
    Fill(
        c, 0, 0, w, h, [&](double x, double y) { return Diamond(x, y, w / 2.0, h / 2.0, w / 2.0 - 1, h / 2.0 - 1); },
        [&](double, double y) { return Mix(0xFF1C2E58, 0xFF0C1430, y / h); });
    Fill(
        c, 0, 0, w, h,
        [&](double x, double y) {
            const double d = Diamond(x, y, w / 2.0, h / 2.0, w / 2.0 - 1, h / 2.0 - 1);
            return std::max(d, -d - 1.2);
        },
        [&](double, double) { return 0x70A0B8FFu; });
}

// Where a run has cleared a cell the game stops drawing its felt, and what lies under it shows: a pale inlay, as
// light as the felt is dark, so that the cleared part of a tray reads at a glance. Each inlay is a little smaller
// than its cell, so that the felt hides it whole until the cell is cleared.
constexpr uint32_t kInlayLight = 0xFFF4ECDA, kInlayDark = 0xFFD2C4A4, kInlayRim = 0xFFA89670;

void SquareInlay(Canvas& c, int x0, int y0, int size) {
    const double cx = x0 + size / 2.0, cy = y0 + size / 2.0, half = size / 2.0 - 3;
    Fill(
        c, x0, y0, x0 + size, y0 + size, [&](double x, double y) { return RoundedBox(x, y, cx, cy, half, half, 6); },
        [&](double x, double y) { return Mix(kInlayLight, kInlayDark, (x - x0 + y - y0) / (2.0 * size)); });
    Fill(
        c, x0, y0, x0 + size, y0 + size,
        [&](double x, double y) {
            const double d = RoundedBox(x, y, cx, cy, half, half, 6);
            return std::max(d, -d - 1.5);
        },
        [](double, double) { return kInlayRim; });
}

void DiamondInlay(Canvas& c, int x0, int y0, int w, int h) {
    const double cx = x0 + w / 2.0, cy = y0 + h / 2.0, hw = w / 2.0 - 5, hh = h / 2.0 - 3;
    Fill(
        c, x0, y0, x0 + w, y0 + h, [&](double x, double y) { return Diamond(x, y, cx, cy, hw, hh); },
        [&](double, double y) { return Mix(kInlayLight, kInlayDark, (y - y0) / h); });
    Fill(
        c, x0, y0, x0 + w, y0 + h,
        [&](double x, double y) {
            const double d = Diamond(x, y, cx, cy, hw, hh);
            return std::max(d, -d - 1.5);
        },
        [](double, double) { return kInlayRim; });
}

// An arrow pointing left on a brass plate: the way back to the hallway.
void BackArrow(Canvas& c) {
    Fill(
        c, 0, 0, 72, 44, [&](double x, double y) { return RoundedBox(x, y, 36, 22, 34, 20, 8); },
        [&](double, double y) { return Mix(0xFFE8C870, 0xFF8A6420, y / 44); });
    Fill(
        c, 0, 0, 72, 44,
        [&](double x, double y) {
            const double head = Polygon(x, y, 26, 22, 13, 3, kPi);
            const double shaft = RoundedBox(x, y, 42, 22, 16, 4, 2);
            return std::min(head, shaft);
        },
        [&](double, double) { return 0xFF3A2810u; });
}

// A picture of that size drawn by `draw` on a transparent canvas and saved.
template <typename Draw>
void SaveDrawn(const std::string& root, const std::string& name, int w, int h, Draw draw) {
    Canvas c(w, h, 0);
    draw(c);
    Save(root, name, c);
}

void Title(Canvas& c, int x, int y, int w, int h) {
    Fill(
        c, x, y, x + w, y + h,
        [&](double px, double py) { return RoundedBox(px, py, x + w / 2.0, y + h / 2.0, w / 2.0, h / 2.0, 10); },
        [&](double, double py) { return Mix(0xF0F4E4C0, 0xF0C8B488, (py - y) / h); });
    Fill(
        c, x, y, x + w, y + h,
        [&](double px, double py) {
            const double d = RoundedBox(px, py, x + w / 2.0, y + h / 2.0, w / 2.0, h / 2.0, 10);
            return std::max(d, -d - 2);
        },
        [&](double, double) { return 0xFF6A4A20u; });
}

} // namespace

DEMO_ART(tokens) {
    // Match-three: a 7 x 7 tray of 56-pixel felt cells at (204, 96), gems of 48 pixels.
    {
        Canvas bk(800, 600, 0);
        Bench(bk);
        // The tray's wooden rim and its shadow.
        Fill(
            bk, 150, 50, 650, 550, [](double x, double y) { return RoundedBox(x, y, 402, 296, 222, 222, 18); },
            [](double, double) { return 0x70000000u; });
        Fill(
            bk, 150, 50, 650, 550, [](double x, double y) { return RoundedBox(x, y, 400, 292, 220, 220, 18); },
            [](double x, double y) { return Mix(0xFFB07A40, 0xFF5A3418, (x + y - 260) / 900.0); });
        Fill(
            bk, 150, 50, 650, 550, [](double x, double y) { return RoundedBox(x, y, 400, 292, 200, 200, 8); },
            [](double, double) { return 0xFF06140Fu; });
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j) SquareInlay(bk, 204 + 56 * i, 96 + 56 * j, 56);
        Title(bk, 225, 530, 350, 50);
        Save(root, "scenes/tokens/bk", bk);
        SaveDrawn(root, "scenes/tokens/cell", 56, 56, SquareCell);
        for (int k = 0; k < 5; ++k)
            SaveDrawn(root, "scenes/tokens/gem" + std::to_string(k + 1), 48, 48, [k](Canvas& c) { Gem(c, k); });
        SaveDrawn(root, "scenes/tokens/back", 72, 44, BackArrow);
    }
    // Sliding lines: a 6 x 6 diamond tray; cell (i, j) at (160 + 40 (i + j), 275 + 25 (j - i)), 80 x 50.
    {
        Canvas bk(800, 600, 0xFF060A18);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                Blend(bk, x, y, 0xFF30408A, std::clamp(0.5 - std::hypot(x - 400.0, y - 300.0) / 500.0, 0.0, 1.0));
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) DiamondInlay(bk, 160 + 40 * (i + j), 275 + 25 * (j - i), 80, 50);
        Save(root, "scenes/tokens_2/bk", bk);
        // The mask: the bench with a diamond opening the size of the tray, and a brass rim around it.
        Canvas mask(800, 600, 0);
        Bench(mask);
        const auto opening = [](double x, double y) { return Diamond(x, y, 400, 300, 240, 150); };
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const double d = opening(x + 0.5, y + 0.5);
                if (d < 0.5) {
                    uint32_t& p = mask.mImage.GetBits()[y * 800 + x];
                    const double keep = std::clamp(d + 0.5, 0.0, 1.0);
                    p = (p & 0x00FFFFFF) | uint32_t(std::lround(keep * 255)) << 24;
                }
            }
        Fill(
            mask, 0, 0, 800, 600,
            [&](double x, double y) {
                const double d = opening(x, y);
                return std::max(-d, d - 9);
            },
            [](double x, double y) { return Mix(0xFFF0D080, 0xFF7A5420, (x - y + 200) / 900.0); });
        Title(mask, 225, 530, 350, 50);
        Save(root, "scenes/tokens_2/mask", mask);
        SaveDrawn(root, "scenes/tokens_2/cell", 80, 50, DiamondCell);
        for (int k = 0; k < 5; ++k)
            SaveDrawn(root, "scenes/tokens_2/gem" + std::to_string(k + 1), 40, 40, [k](Canvas& c) { Gem(c, k); });
        // The grabbed gem's glow.
        Canvas glow(56, 56, 0);
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 56; ++x) {
                const double d = std::hypot(x - 27.5, y - 27.5) / 28.0;
                if (d < 1) glow.Put(x, y, uint32_t(std::lround((1 - d) * (1 - d) * 230)) << 24 | 0xFFF4C0);
            }
        Save(root, "scenes/tokens_2/glow", glow);
        SaveDrawn(root, "scenes/tokens_2/back", 72, 44, BackArrow);
    }
}
