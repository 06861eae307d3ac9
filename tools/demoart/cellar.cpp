// The cellar: a dark vault searched with a flashlight (scenes/cellar/), an old map on a table read through a lens
// (scenes/cellar_2/), two pictures of a shelf that differ in three things (scenes/cellar_3/), and a delivery note
// to tick and sign (scenes/cellar_4/). The note's signs come from tools/demoart/cellar.h.
#include "tools/demoart/DemoArt.h"
#include "tools/demoart/cellar.h"

#include <vector>

namespace {

using namespace DemoArt;

constexpr uint32_t kStone = 0xFF7A7064, kStoneDark = 0xFF564E44, kMortar = 0xFF2E2A26, kFlag = 0xFF625A50;
constexpr uint32_t kNight = 0xFF080C16; // what the vault turns to without light
constexpr uint32_t kGlass = 0xFF6A8C70, kIron = 0xFF3A3A3E, kSea = 0xFF9CB4B0, kLand = 0xFFD8C898;
constexpr uint32_t kParchment = 0xFFE8D8B0, kParchmentEdge = 0xFFB8A070, kPencil = 0x90505860;
constexpr uint32_t kPenInk = 0xFF1E2A60, kChalk = 0xFFE04030;

// Per channel from A towards B by T (0..1), opaque.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double u = (a >> shift) & 0xFF, v = (b >> shift) & 0xFF;
        out |= uint32_t(std::clamp(int(u + (v - u) * t + 0.5), 0, 255)) << shift;
    }
    return out;
}

// Puts only inside the box, so that a pattern of blocks can be laid into part of a picture.
void PutIn(Canvas& c, int x, int y, int x0, int y0, int w, int h, uint32_t colour) {
    if (x >= x0 && y >= y0 && x < x0 + w && y < y0 + h) c.Put(x, y, colour);
}

// Blocks in running bond with mortar between them, each block its own shade: the vault's walls and floor.
void Masonry(Canvas& c, int x0, int y0, int w, int h, int blockW, int blockH, uint32_t light, uint32_t dark) {
    Noise noise;
    c.Rect(x0, y0, w, h, kMortar);
    for (int row = 0; row * blockH < h; ++row)
        for (int col = -1; col * blockW < w; ++col) {
            const int bx = x0 + col * blockW + (row % 2) * blockW / 2, by = y0 + row * blockH;
            const uint32_t stone = Mix(light, dark, 0.5 + 0.5 * noise.Next());
            for (int y = by + 2; y < by + blockH; ++y)
                for (int x = bx + 2; x < bx + blockW; ++x)
                    PutIn(c, x, y, x0, y0, w, h, y == by + 2 ? Mix(stone, 0xFFFFFFFF, 0.15) : stone);
        }
}

// Distance from (x, y) to the segment a-b.
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(ax + t * dx - x, ay + t * dy - y);
}

template <size_t N>
double LineDistance(const CellarForm::Point (&line)[N], double x, double y) {
    double best = 1e9;
    for (size_t k = 1; k < N; ++k)
        best = std::min(best, SegmentDistance(x, y, line[k - 1].mX, line[k - 1].mY, line[k].mX, line[k].mY));
    return best;
}

// The way back up to the hallway: a board with a flight of stairs and an arrow pointing up.
void WayUp(Canvas& c) {
    c.Rect(0, 0, 72, 44, Palette::kWoodDark);
    c.Rect(3, 3, 66, 38, Palette::kWood);
    for (int k = 0; k < 3; ++k) c.Rect(10 + k * 10, 30 - k * 8, 10, 8 + k * 8, Palette::kPaper);
    c.Line(56, 35, 56, 12, 1, Palette::kPaper);
    c.Line(56, 9, 49, 16, 1, Palette::kPaper), c.Line(56, 9, 63, 16, 1, Palette::kPaper);
}

// ---- The vault ----

void Jar(Canvas& c, int x, int bottom, int h, uint32_t fill) {
    c.Rect(x, bottom - h, 30, h, 0xFF2A3A30);
    c.Rect(x + 2, bottom - h + 8, 26, h - 10, fill);
    c.Rect(x + 5, bottom - h + 10, 3, h - 16, Mix(fill, 0xFFFFFFFF, 0.4));
    c.Rect(x - 1, bottom - h, 32, 7, Palette::kBrass);
    c.Rect(x + 7, bottom - h / 2, 16, 10, Palette::kPaper);
}

void Vault(Canvas& c) {
    Masonry(c, 0, 0, 800, 400, 64, 30, kStone, kStoneDark);
    Masonry(c, 0, 400, 800, 120, 110, 40, kFlag, Mix(kFlag, kMortar, 0.4));
    // A barred light well high in the wall.
    c.Rect(326, 26, 88, 48, kMortar), c.Rect(330, 30, 80, 40, 0xFF26344A);
    for (int k = 1; k < 4; ++k) c.Rect(330 + k * 20, 30, 3, 40, kIron);
    // The stairs down from the hallway, rising to the left.
    for (int k = 0; k < 7; ++k) {
        const int top = 390 - k * 48, right = 176 - k * 22;
        c.Rect(0, top, right, 18, Palette::kWoodLight), c.Rect(0, top + 18, right, 4, Palette::kWoodDark);
        c.Rect(0, top + 22, right - 6, 26, Palette::kWoodDark);
    }
    // A barrel on the floor, its staves bulging.
    for (int y = 300; y < 420; ++y) {
        const int half = 40 + int(8 * std::sin(kPi * (y - 300) / 120.0));
        for (int x = 250 - half; x < 250 + half; ++x) {
            const bool seam = (x - 250 + 60) % 13 == 0, hoop = (y >= 318 && y < 326) || (y >= 394 && y < 402);
            c.Put(x, y, hoop ? kIron : seam ? Palette::kWoodDark : Palette::kWood);
        }
    }
    for (int y = 294; y < 306; ++y)
        for (int x = 210; x < 290; ++x)
            if ((x - 250) * (x - 250) / 1600.0 + (y - 300) * (y - 300) / 36.0 <= 1) c.Put(x, y, Palette::kWoodDark);
    // Two shelves of preserves on the right wall.
    for (const int shelf : {150, 270}) {
        c.Rect(420, shelf, 340, 12, Palette::kWoodLight), c.Rect(420, shelf + 12, 340, 3, Palette::kWoodDark);
        c.Rect(440, shelf + 15, 8, 22, Palette::kWoodDark), c.Rect(732, shelf + 15, 8, 22, Palette::kWoodDark);
    }
    Jar(c, 440, 150, 40, 0xFFB04030), Jar(c, 490, 150, 34, 0xFFE0A040), Jar(c, 680, 150, 40, 0xFF6A9A40);
    Jar(c, 720, 150, 30, 0xFFB04030), Jar(c, 450, 270, 44, kGlass), Jar(c, 560, 270, 36, 0xFFE0A040);
    Jar(c, 650, 270, 40, 0xFF8A3A6A);
    InventoryBar(c);
}

// The vault as it lies without light: nearly black, a little blue; the inventory bar stays as it is.
void Dark(Canvas& c, const Canvas& lit) {
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint32_t p = lit.mImage.GetBits()[y * 800 + x];
            c.Put(x, y, y < 520 ? Mix(p, kNight, 0.9) : p);
        }
}

// The light's shape: fully lit in the middle, softly falling off to nothing at its rim.
void LightShape(Canvas& c) {
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 180; ++x) {
            const double r = std::hypot(x + 0.5 - 90, y + 0.5 - 90), t = std::clamp((r - 52) / 36, 0.0, 1.0);
            c.Put(x, y, uint32_t(255 * (1 - t * t * (3 - 2 * t))) << 24 | 0xFFFFFF);
        }
}

// The warm edge of the beam in two cels that flicker: a faint yellow ring, a hair wider in the second.
void LightEdge(Canvas& c) {
    for (int cel = 0; cel < 2; ++cel)
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 180; ++x) {
                const double r = std::hypot(x + 0.5 - 90, y + 0.5 - 90), d = std::abs(r - (68 + 4 * cel)) / 18;
                if (d < 1) c.Put(cel * 180 + x, y, uint32_t(44 * (1 - d) * (1 - d)) << 24 | 0xFFD890);
            }
}

// The flashlight finds a thing by a click on a pixel of its picture that is not see-through: the ring's hole is
// painted in the vault's dark, not cut out, so that a click in the middle of the ring finds the key.
void Key(Canvas& c) {
    using namespace CellarVault;
    c.Disc(kKeyRing.mX, kKeyRing.mY, kKeyRingRadius, Palette::kBrass);
    c.Disc(kKeyRing.mX, kKeyRing.mY, kKeyHoleRadius, kMortar);
    c.Rect(17, 8, 26, 5, Palette::kBrass);
    c.Rect(32, 13, 4, 6, Palette::kBrass), c.Rect(39, 13, 4, 5, Palette::kBrass);
    c.Rect(18, 8, 24, 1, 0xFFFFF0B0);
}

void Watch(Canvas& c) {
    c.Disc(15, 4, 4, Palette::kBrass), c.Disc(15, 4, 2, 0);
    c.Disc(15, 21, 14, Palette::kBrass), c.Disc(15, 21, 11, Palette::kPaper);
    c.Line(15, 21, 15, 13, 0, Palette::kInk), c.Line(15, 21, 21, 21, 0, Palette::kInk);
}

void Letter(Canvas& c) {
    c.Rect(0, 0, 46, 30, Palette::kPaper);
    c.Frame(0, 0, 46, 30, 1, kParchmentEdge);
    c.Line(1, 1, 23, 16, 0, 0xFFB0A080), c.Line(44, 1, 23, 16, 0, 0xFFB0A080);
    c.Disc(23, 17, 5, 0xFFA02020);
}

// ---- The map ----

// A coast that winds round the middle of the map.
bool OnLand(int x, int y) {
    const double a = std::atan2(y - 275.0, x - 400.0), r = std::hypot((x - 400.0) / 1.45, y - 275.0);
    return r < 150 + 22 * std::sin(3 * a) + 12 * std::cos(7 * a + 1);
}

void MapTable(Canvas& c) {
    for (int k = 0; k < 13; ++k)
        c.Rect(0, k * 40, 800, 39, k % 2 ? Palette::kWood : Mix(Palette::kWood, Palette::kWoodDark, 0.25));
    c.Rect(96, 56, 608, 438, kParchmentEdge);
    for (int y = 60; y < 490; ++y)
        for (int x = 100; x < 700; ++x) {
            uint32_t p = OnLand(x, y) ? kLand : kSea;
            if (!OnLand(x, y) && OnLand(x + 3, y) != OnLand(x - 3, y)) p = Mix(kSea, Palette::kInk, 0.5);
            if ((x * 7 + y * 13) % 29 == 0) p = Mix(p, kParchmentEdge, 0.5); // the paper's grain
            c.Put(x, y, p);
        }
    // A river, hills and woods, and the path to the house with the cellar.
    for (int y = 160; y < 400; ++y) c.Rect(330 + int(24 * std::sin(y / 30.0)), y, 3, 1, Mix(kSea, Palette::kInk, 0.3));
    for (const auto& [x, y] : {std::pair{470, 200}, {500, 210}, {530, 196}})
        for (int k = 0; k < 14; ++k) c.Rect(x - k, y + k, 2 * k + 1, 1, 0xFF8A8070);
    using namespace CellarMap;
    for (const auto& [x, y] : {kLeftTrees[0], kLeftTrees[1], kLeftTrees[2], Point{560, 370}, Point{584, 352}}) {
        c.Disc(x, y, 7, Palette::kLeaf), c.Rect(x - 1, y + 7, 3, 5, Palette::kWoodDark);
    }
    for (int k = 0; k < kPathDashes; ++k)
        c.Rect(kPathStart.mX + k * kPathStep.mX, kPathStart.mY + k * kPathStep.mY, 9, 3, 0xFF8A4A30);
    // The ship at sea: a hull, a mast and a sail leaning before the wind.
    for (int k = 0; k < 7; ++k) c.Rect(kShip.mX - 18 + k, kShip.mY + k, 36 - 2 * k, 1, Palette::kWoodDark);
    c.Rect(kShip.mX - 1, kShip.mY - 24, 2, 24, Palette::kWoodDark);
    for (int k = 0; k < 20; ++k) c.Rect(kShip.mX + 2, kShip.mY - 22 + k, 2 + k * 3 / 4, 1, Palette::kPaper);
    c.Rect(520, 300, 24, 16, 0xFFB04030), c.Rect(524, 308, 16, 14, Palette::kPaper);
    // The compass rose.
    c.Disc(170, 130, 34, kParchmentEdge, 34), c.Disc(170, 130, 31, kParchment, 31);
    c.Line(170, 100, 170, 160, 1, Palette::kInk), c.Line(140, 130, 200, 130, 1, Palette::kInk);
    c.Disc(170, 102, 3, 0xFFB04030);
    c.Frame(100, 60, 600, 430, 3, kParchmentEdge);
    InventoryBar(c);
}

// Things drawn so small on the map that only the lens shows them: each is drawn at three times the size of the
// place it takes on the map, which the lens enlarges to.
void TinyCross(Canvas& c) { c.Line(8, 8, 33, 33, 3, kChalk), c.Line(33, 8, 8, 33, 3, kChalk); }

// A brass key, so that the lens shows it apart from the trees' ink and green.
void TinyKey(Canvas& c) {
    c.Disc(11, 21, 10, Palette::kInk), c.Disc(11, 21, 8, Palette::kBrass), c.Disc(11, 21, 4, 0);
    c.Rect(18, 18, 21, 7, Palette::kInk), c.Rect(19, 19, 19, 5, Palette::kBrass);
    c.Rect(29, 24, 5, 8, Palette::kInk), c.Rect(30, 24, 3, 7, Palette::kBrass);
    c.Rect(34, 24, 5, 6, Palette::kInk), c.Rect(35, 24, 3, 5, Palette::kBrass);
}

void TinyBottle(Canvas& c) {
    c.Rect(17, 4, 8, 10, Palette::kInk), c.Rect(11, 14, 20, 24, Palette::kInk);
    c.Rect(14, 18, 14, 17, kGlass), c.Rect(15, 24, 12, 6, Palette::kPaper);
}

// The map's name, lettered under the compass: short enough to read whole in the lens, and naming no thing, so that
// nobody takes it for one of the marks (it is never found).
constexpr const char* kFinePrint = "OLD HOUSE";
void FinePrint(Canvas& c) { Letters(c, 2, 2, kFinePrint, 2, Palette::kInk); }

// The lens: a disc with a soft edge, its brass rim, and a wooden handle straight out to the right. The frame's top
// left lies as far up and left of the lens's middle as the mask's, so that the lens's hot spot is its middle; the
// handle goes right, level with the middle.
constexpr int kLensSize = 120, kLensFrameWidth = 232;
void LensMask(Canvas& c) {
    for (int y = 0; y < kLensSize; ++y)
        for (int x = 0; x < kLensSize; ++x) {
            const double r = std::hypot(x + 0.5 - kLensSize / 2, y + 0.5 - kLensSize / 2);
            c.Put(x, y, uint32_t(255 * std::clamp(kLensSize / 2 - 2 - r, 0.0, 1.0)) << 24 | 0xFFFFFF);
        }
}

void LensFrame(Canvas& c) {
    const int m = kLensSize / 2;
    c.Rect(kLensSize - 4, m - 4, kLensFrameWidth - kLensSize, 8, Palette::kWoodDark);
    c.Rect(kLensSize, m - 2, kLensFrameWidth - kLensSize - 6, 2, Palette::kWood);
    c.Rect(kLensSize - 6, m - 6, 10, 12, Palette::kBrass);
    for (int y = 0; y < kLensSize; ++y)
        for (int x = 0; x < kLensSize; ++x) {
            const double r = std::hypot(x + 0.5 - m, y + 0.5 - m);
            if (r >= m - 6 && r <= m) c.Put(x, y, r < m - 3 ? Mix(Palette::kBrass, 0xFFFFFFFF, 0.35) : Palette::kBrass);
        }
}

void FoundRing(Canvas& c, int size, int thick) {
    const double m = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x + 0.5 - m, y + 0.5 - m);
            if (r <= m - 1 && r >= m - 1 - thick) c.Put(x, y, kChalk);
        }
}

// ---- The two shelves ----

// One pane of the pair, 380 x 440: a corner of the vault with a shelf, a crate and a sack. The pane is drawn the same
// on both sides; what differs are objects the scene puts into one side only.
void ShelfPane(Canvas& c, int x0, int y0) {
    Canvas pane(380, 440, 0);
    Masonry(pane, 0, 0, 380, 330, 64, 30, kStone, kStoneDark);
    Masonry(pane, 0, 330, 380, 110, 110, 40, kFlag, Mix(kFlag, kMortar, 0.4));
    pane.Rect(30, 150, 320, 12, Palette::kWoodLight), pane.Rect(30, 162, 320, 3, Palette::kWoodDark);
    pane.Rect(50, 165, 8, 20, Palette::kWoodDark), pane.Rect(322, 165, 8, 20, Palette::kWoodDark);
    Jar(pane, 50, 150, 40, 0xFFB04030), Jar(pane, 100, 150, 32, 0xFFE0A040), Jar(pane, 170, 150, 44, kGlass);
    // A crate and a sack on the floor.
    pane.Rect(210, 300, 110, 90, Palette::kWoodDark), pane.Rect(214, 304, 102, 82, Palette::kWood);
    pane.Line(216, 306, 314, 384, 3, Palette::kWoodDark);
    for (int y = 330; y < 400; ++y)
        for (int x = 60; x < 160; ++x)
            if ((x - 110) * (x - 110) / 1936.0 + (y - 368) * (y - 368) / 900.0 <= 1)
                pane.Put(x, y, (x + y) % 9 == 0 ? 0xFF9A8860 : 0xFFB8A478);
    pane.Rect(100, 318, 20, 16, 0xFFB8A478), pane.Rect(98, 330, 24, 4, 0xFF6A4A2A);
    pane.Frame(0, 0, 380, 440, 4, Palette::kWoodDark);
    for (int y = 0; y < 440; ++y)
        for (int x = 0; x < 380; ++x) c.Put(x0 + x, y0 + y, pane.mImage.GetBits()[y * 380 + x]);
}

void GreenBottle(Canvas& c) {
    c.Rect(8, 0, 8, 6, Palette::kWoodLight);
    c.Rect(8, 6, 8, 16, 0xFF2A6A3A), c.Rect(2, 20, 20, 42, 0xFF2A6A3A);
    c.Rect(5, 26, 3, 30, 0xFF6AAA7A), c.Rect(4, 36, 16, 12, Palette::kPaper);
}

void Candle(Canvas& c) {
    c.Disc(15, 8, 6, 0xFFFFD060), c.Disc(15, 10, 3, 0xFFFFF4C0);
    c.Rect(14, 14, 2, 5, Palette::kInk);
    c.Rect(9, 18, 12, 30, 0xFFF0E8D0);
    c.Rect(2, 46, 26, 8, Palette::kBrass), c.Rect(0, 50, 30, 6, Mix(Palette::kBrass, Palette::kInk, 0.3));
}

void Cobweb(Canvas& c) {
    const uint32_t silk = 0xC0E8E8E8;
    for (const int k : {0, 1, 2, 3, 4})
        c.Line(2, 2, 2 + int(66 * std::cos(k * kPi / 8)), 2 + int(66 * std::sin(k * kPi / 8)), 0, silk);
    for (const int r : {18, 34, 50})
        for (int a = 0; a <= 90; ++a)
            c.Put(2 + int(r * std::cos(a * kPi / 180)), 2 + int(r * std::sin(a * kPi / 180)), silk);
    c.Disc(38, 38, 5, Palette::kInk);
}

// ---- The delivery note ----

// The paper with its lines of print, the "received" box and the signature rule; its corners are cut round, and
// outside them the pen does not show.
void Note(Canvas& c) {
    for (int y = 0; y < 460; ++y)
        for (int x = 0; x < 400; ++x) {
            const int cx = std::clamp(x, 14, 385), cy = std::clamp(y, 14, 445);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 14 * 14) c.Put(x, y, Palette::kPaper);
        }
    Letters(c, (400 - LettersWidth("DELIVERY NOTE", 3)) / 2, 30, "DELIVERY NOTE", 3, Palette::kInk);
    c.Rect(30, 62, 340, 2, Palette::kInk);
    int y = 90;
    for (const char* line : {"FROM THE CELLAR", "ONE BRASS KEY", "ONE POCKET WATCH", "ONE SEALED LETTER"}) {
        Letters(c, 30, y, line, 2, Palette::kInk);
        y += 26;
    }
    Letters(c, 30, 212, "ALL RECEIVED", 2, Palette::kInk);
    const int boxX = CellarForm::kTickAt.mX - 200 + 10, boxY = CellarForm::kTickAt.mY - 40 + 10;
    c.Frame(boxX, boxY, 44, 44, 2, Palette::kInk);
    Letters(c, 30, 292, "SIGNATURE", 2, Palette::kInk);
    c.Rect(30, CellarForm::kSignatureAt.mY - 40 + 84, 340, 2, Palette::kInk);
}

// A sign's pattern: black on its line, grey in a band around it, white elsewhere.
template <size_t N>
void Pattern(Canvas& c, int w, int h, const CellarForm::Point (&line)[N]) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = LineDistance(line, x, y);
            c.Put(x, y, d <= 1.5 ? 0xFF000000 : d <= 10 ? 0xFF808080 : 0xFFFFFFFF);
        }
}

// The line drawn along a sign: pencil dots to follow, or the ink it leaves once it is good.
template <size_t N>
void Traced(Canvas& c, int w, int h, const CellarForm::Point (&line)[N], bool ink) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = LineDistance(line, x, y);
            if (ink && d <= 2.2)
                c.Put(x, y, kPenInk);
            else if (!ink && d <= 1.2 && (x / 4 + y / 4) % 2 == 0)
                c.Put(x, y, kPencil);
        }
}

// A fountain pen lying with its nib at the bottom left, where it writes.
void Pen(Canvas& c) {
    c.Line(10, 29, 36, 3, 4, Palette::kInk);
    c.Line(12, 27, 34, 5, 1, 0xFF4A5A8A);
    c.Line(27, 12, 30, 9, 5, Palette::kBrass);
    c.Line(2, 37, 10, 29, 2, 0xFFC0C0C8);
    c.Put(1, 38, kPenInk), c.Put(2, 37, kPenInk);
}

void Dot(Canvas& c, int size) { c.Disc(size / 2, size / 2, size / 2, kPenInk); }

} // namespace

// Draws a picture of that size with DRAW (which is given the canvas) and saves it under the cellar's scenes.
template <typename Draw>
void Made(const std::string& root, const std::string& name, int w, int h, Draw draw) {
    Canvas c(w, h, 0);
    draw(c);
    Save(root, "scenes/" + name, c);
}

DEMO_ART(cellar) {
    for (const char* scene : {"cellar", "cellar_2", "cellar_3", "cellar_4"}) {
        Made(root, std::string(scene) + "/back", 72, 44, WayUp);
        SavePad(root, scene);
    }

    Canvas lit(800, 600, 0xFF000000);
    Vault(lit);
    Save(root, "scenes/cellar/light", lit);
    Made(root, "cellar/dark", 800, 600, [&](Canvas& c) { Dark(c, lit); });
    Made(root, "cellar/beam", 180, 180, LightShape);
    Made(root, "cellar/beam_edge", 360, 180, LightEdge);
    Made(root, "cellar/key", 44, 20, Key);
    Made(root, "cellar/watch", 30, 36, Watch);
    Made(root, "cellar/letter", 46, 30, Letter);

    Canvas map(800, 600, 0xFF000000);
    MapTable(map);
    Save(root, "scenes/cellar_2/bk", map);
    Made(root, "cellar_2/cross", 42, 42, TinyCross);
    Made(root, "cellar_2/key", 42, 42, TinyKey);
    Made(root, "cellar_2/bottle", 42, 42, TinyBottle);
    Made(root, "cellar_2/fine", LettersWidth(kFinePrint, 2) + 4, 18, FinePrint);
    Made(root, "cellar_2/mask", kLensSize, kLensSize, LensMask);
    Made(root, "cellar_2/lens", kLensFrameWidth, kLensSize, LensFrame);
    Made(root, "cellar_2/ring", 32, 32, [](Canvas& c) { FoundRing(c, 32, 3); });

    Canvas pair(800, 600, 0xFF000000);
    pair.Gradient(0, 520, Palette::kWallTop, Palette::kWallBottom);
    ShelfPane(pair, 10, 50);
    ShelfPane(pair, 410, 50);
    InventoryBar(pair);
    Save(root, "scenes/cellar_3/bk", pair);
    Made(root, "cellar_3/bottle", 24, 62, GreenBottle);
    Made(root, "cellar_3/candle", 30, 56, Candle);
    Made(root, "cellar_3/web", 70, 70, Cobweb);
    Made(root, "cellar_3/ring", 84, 84, [](Canvas& c) { FoundRing(c, 84, 4); });

    Canvas table(800, 600, 0xFF000000);
    for (int k = 0; k < 13; ++k)
        table.Rect(0, k * 40, 800, 39, k % 2 ? Palette::kWood : Mix(Palette::kWood, Palette::kWoodDark, 0.25));
    InventoryBar(table);
    Save(root, "scenes/cellar_4/bk", table);
    Made(root, "cellar_4/note", 400, 460, Note);
    using namespace CellarForm;
    const auto sign = [&](const char* name, int w, int h, const auto& line) {
        Made(root, std::string("cellar_4/") + name + "_pattern", w, h, [&](Canvas& c) { Pattern(c, w, h, line); });
        Made(root, std::string("cellar_4/") + name + "_guide", w, h, [&](Canvas& c) { Traced(c, w, h, line, false); });
        Made(root, std::string("cellar_4/") + name + "_ink", w, h, [&](Canvas& c) { Traced(c, w, h, line, true); });
    };
    sign("tick", kTickWidth, kTickHeight, kTick);
    sign("sign", kSignatureWidth, kSignatureHeight, kSignature);
    Made(root, "cellar_4/zone", kZoneWidth, kZoneHeight, [](Canvas&) {});
    Made(root, "cellar_4/pen", 40, 40, Pen);
    Made(root, "cellar_4/brush", 5, 5, [](Canvas& c) { Dot(c, 5); });
    Made(root, "cellar_4/dot", 9, 9, [](Canvas& c) { Dot(c, 9); });
}
