// The workshop: a fuse box on the wall (the wiring board), a clock with its gears out (the gear train) and a shop
// till (the cash register), one scene each: scenes/workshop/, scenes/workshop_2/, scenes/workshop_3/.
#include "tools/demoart/DemoArt.h"

namespace {

using namespace DemoArt;

constexpr uint32_t kWall = 0xFF6C5A48, kWallLow = 0xFF4E4034, kBench = 0xFF7A5634, kBenchEdge = 0xFF4A321C;
constexpr uint32_t kCopper = 0xFFD08838, kTile = 0xFF2E3238, kTileEdge = 0xFF50565E, kBrass = 0xFFD8B048;
constexpr uint32_t kSteel = 0xFF9AA0A8, kGlass = 0xFFB8C4C8, kLit = 0xFFFFE060;
constexpr int kTileSize = 90;

void Room(Canvas& c) {
    c.Gradient(0, 430, kWall, kWallLow);
    c.Rect(0, 430, 800, 170, kBench);
    c.Rect(0, 430, 800, 8, kBenchEdge);
}

void Back(const std::string& root, const std::string& scene) {
    Canvas back(60, 44, 0);
    back.Rect(0, 0, 60, 44, 0xFF3A2A1C);
    back.Rect(3, 3, 54, 38, 0xFF8A6A44);
    back.Line(14, 22, 46, 22, 3, 0xFFF0E0C0);
    back.Line(14, 22, 26, 10, 3, 0xFFF0E0C0);
    back.Line(14, 22, 26, 34, 3, 0xFFF0E0C0);
    Save(root, "scenes/" + scene + "/back", back);
    SavePad(root, scene);
}

// A wire tile, wires from the centre to the sides named (l, r, u, d) at rotation 0.
void WireTile(Canvas& t, bool l, bool r, bool u, bool d) {
    t.Rect(0, 0, kTileSize, kTileSize, kTileEdge);
    t.Rect(3, 3, kTileSize - 6, kTileSize - 6, kTile);
    const int m = kTileSize / 2;
    if (l) t.Line(3, m, m, m, 5, kCopper);
    if (r) t.Line(m, m, kTileSize - 4, m, 5, kCopper);
    if (u) t.Line(m, 3, m, m, 5, kCopper);
    if (d) t.Line(m, m, m, kTileSize - 4, 5, kCopper);
    t.Disc(m, m, 6, kCopper);
}

void Bulb(Canvas& t, bool lit) {
    WireTile(t, false, false, true, true);  // a bulb passes current up and down at rotation 0
    const int m = kTileSize / 2;
    if (lit) t.Disc(m, m, 30, 0xFFFFF4B0);
    t.Disc(m, m, 22, lit ? kLit : kGlass);
    t.Rect(m - 8, m + 18, 16, 8, kSteel);
}

// A gear of the given radius: a rim of teeth, a hub and spokes, so that its turning shows.
void Gear(Canvas& g, int radius, int teeth, uint32_t colour) {
    const int c = radius;
    for (int y = 0; y < 2 * radius; ++y)
        for (int x = 0; x < 2 * radius; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::hypot(dx, dy);
            const double a = std::atan2(dy, dx);
            const bool tooth = std::cos(a * teeth) > 0;
            const double outer = tooth ? radius - 1 : radius - 9;
            if (d <= outer && d >= radius * 0.3) g.Put(x, y, colour);
        }
    for (int k = 0; k < 4; ++k) {
        const double a = k * kPi / 2;
        g.Line(c, c, c + int(std::cos(a) * radius * 0.75), c + int(std::sin(a) * radius * 0.75), 3, colour);
    }
    g.Disc(c, c, radius / 5, 0xFF5A4020);
}

// The clock's face, fixed in the case: paper with a rim and the twelve hour marks, those of 12, 3, 6 and 9 longer.
void ClockFace(Canvas& c, int cx, int cy, int radius) {
    c.Disc(cx, cy, radius, Palette::kInk);
    c.Disc(cx, cy, radius - 3, Palette::kPaper);
    for (int h = 0; h < 12; ++h) {
        const double a = h * kPi / 6;
        const int inner = radius - (h % 3 == 0 ? 18 : 11), outer = radius - 6;
        c.Line(cx + int(std::lround(std::sin(a) * inner)), cy - int(std::lround(std::cos(a) * inner)),
               cx + int(std::lround(std::sin(a) * outer)), cy - int(std::lround(std::cos(a) * outer)),
               h % 3 == 0 ? 2 : 1, Palette::kInk);
    }
}

// A clock hand from the middle of a picture 2 * radius wide, pointing at the hour given, under the brass cap.
void Hand(Canvas& g, int radius, double hours, int length, int half) {
    const int c = radius;
    const double a = hours * kPi / 6;
    g.Line(c, c, c + int(std::lround(std::sin(a) * length)), c - int(std::lround(std::cos(a) * length)), half,
           Palette::kInk);
    g.Disc(c, c, 7, kBrass);
    g.Disc(c, c, 3, 0xFF5A4020);
}

// The wheel that turns the hands: a toothed ring round the face, and the hour hand, which turns with it. The minute
// hand is a picture of its own, the same size and centred alike, so that the script turns it twelve times as fast.
// Standing still the two show ten past ten; the face shows through the ring.
void HandsWheel(Canvas& g, int radius, int teeth, uint32_t colour) {
    const int c = radius;
    for (int y = 0; y < 2 * radius; ++y)
        for (int x = 0; x < 2 * radius; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::hypot(dx, dy);
            const bool tooth = std::cos(std::atan2(dy, dx) * teeth) > 0;
            if (d <= (tooth ? radius - 1 : radius - 9) && d >= radius - 13) g.Put(x, y, colour);
        }
    Hand(g, radius, 10 + 10 / 60.0, radius / 2 - 4, 3);
}

} // namespace

DEMO_ART(workshop) {
    // ----- the fuse box
    {
        Canvas bk(800, 600, 0);
        Room(bk);
        Save(root, "scenes/workshop/bk", bk);
        Canvas board(800, 600, 0);  // the box's open front, around the tiles
        board.Rect(90, 60, 630, 420, 0xFF3A4048);
        board.Frame(90, 60, 630, 420, 8, 0xFF7A828C);
        Save(root, "scenes/workshop/board", board);
        Canvas shadows(800, 600, 0);
        shadows.Frame(98, 68, 614, 404, 4, 0x60000000);
        Save(root, "scenes/workshop/shadows", shadows);
        Canvas corner(kTileSize, kTileSize, 0), straight(kTileSize, kTileSize, 0);
        Canvas bulb(kTileSize, kTileSize, 0), litBulb(kTileSize, kTileSize, 0);
        WireTile(corner, true, false, true, false);
        WireTile(straight, true, true, false, false);
        Bulb(bulb, false);
        Bulb(litBulb, true);
        Save(root, "scenes/workshop/corner", corner);
        Save(root, "scenes/workshop/straight", straight);
        Save(root, "scenes/workshop/bulb", bulb);
        Save(root, "scenes/workshop/litbulb", litBulb);
        Canvas plug(50, 30, 0xFF20242A);
        plug.Rect(4, 4, 42, 22, 0xFFB03020);
        plug.Rect(40, 12, 10, 6, kCopper);
        Save(root, "scenes/workshop/plug", plug);
        Canvas socket(30, 50, 0xFF20242A);
        socket.Rect(4, 4, 22, 42, 0xFF3060B0);
        socket.Rect(12, 0, 6, 10, kCopper);
        Save(root, "scenes/workshop/socket", socket);
        Back(root, "workshop");
    }
    // ----- the clock: the train of wheels from the spring on the left to the hands on the right, whose wheel rings
    // the face (centre 570, 300; the wheel's radius 90, the face's 76)
    {
        Canvas bk(800, 600, 0);
        Room(bk);
        bk.Rect(120, 160, 560, 260, 0xFF5A3A22);  // the clock's open case
        bk.Rect(130, 170, 540, 240, 0xFF2A2420);
        ClockFace(bk, 570, 300, 76);
        Save(root, "scenes/workshop_2/bk", bk);
        // A peg takes a wheel whose middle is dropped inside the peg's picture: a faint plate round the pin shows
        // how near it must be. Pegs stand 90 pixels apart, so the plates never overlap.
        Canvas peg(84, 84, 0);
        peg.Disc(42, 42, 41, 0x60A0A8B0);
        peg.Disc(42, 42, 38, 0x28A0A8B0);
        peg.Disc(42, 42, 11, kSteel);
        peg.Disc(42, 42, 5, 0xFF40444A);
        Save(root, "scenes/workshop_2/peg", peg);
        Canvas drive(100, 100, 0), hands(180, 180, 0), minute(180, 180, 0), gear(100, 100, 0);
        Gear(drive, 50, 12, 0xFFB04830);
        HandsWheel(hands, 90, 24, 0xFF3080B0);
        Hand(minute, 90, 2, 90 - 28, 2);
        Save(root, "scenes/workshop_2/minute", minute);
        Gear(gear, 50, 12, kBrass);
        Save(root, "scenes/workshop_2/drive", drive);
        Save(root, "scenes/workshop_2/hands", hands);
        Save(root, "scenes/workshop_2/gear", gear);
        Back(root, "workshop_2");
    }
    // ----- the till
    {
        Canvas bk(800, 600, 0);
        Room(bk);
        bk.Rect(160, 380, 480, 140, 0xFF3A3E46);  // the till's body, below its keys
        bk.Rect(170, 390, 460, 120, 0xFF50565E);
        Save(root, "scenes/workshop_3/bk", bk);
        // Each key wears its good's colour: lit (the till waiting for presses) in full, plain (while the goods are
        // shown, and while a key is down) the same colour darker, so that a key is known by its colour either way.
        const uint32_t keys[4] = {0xFFD83A30, 0xFF38A848, 0xFF3A68D8, 0xFFE8C030};
        for (int k = 0; k < 4; ++k) {
            Canvas key(80, 50, 0xFF20242A), lit(80, 50, 0xFF20242A);
            key.Rect(3, 3, 74, 44, Shade(keys[k], 0.6));
            lit.Rect(3, 3, 74, 44, keys[k]);
            lit.Frame(3, 3, 74, 44, 3, 0xFFFFF0C0);
            Save(root, "scenes/workshop_3/key" + std::to_string(k + 1), key);
            Save(root, "scenes/workshop_3/keylit" + std::to_string(k + 1), lit);
        }
        Canvas tab(80, 70, 0xFF20242A);
        tab.Rect(3, 3, 74, 64, 0xFFF0F0E8);
        Save(root, "scenes/workshop_3/tab", tab);
        // The coin slot on the till's front: a dark plate, so that the white hover label reads over it.
        Canvas slot(64, 24, 0xFF20242A);
        slot.Rect(2, 2, 60, 20, 0xFF2E3238);
        slot.Rect(12, 9, 40, 6, 0xFF0A0A0C);
        Save(root, "scenes/workshop_3/slot", slot);
        // The goods: a red apple, a green fish, a blue loaf and a yellow wedge of cheese, each the colour of its key.
        Canvas apple(50, 50, 0), fish(50, 50, 0), loaf(50, 50, 0), cheese(50, 50, 0);
        apple.Disc(25, 28, 18, keys[0]);
        apple.Line(25, 4, 27, 12, 2, 0xFF5A3A1A);
        for (int x = 6; x < 40; ++x)
            for (int y = 14; y < 36; ++y)
                if (std::hypot((x - 24) / 18.0, (y - 25) / 9.0) <= 1) fish.Put(x, y, keys[1]);
        fish.Line(40, 25, 47, 16, 3, keys[1]);
        fish.Line(40, 25, 47, 34, 3, keys[1]);
        loaf.Rect(6, 20, 38, 20, keys[2]);
        loaf.Disc(25, 22, 14, keys[2]);
        for (int y = 10; y < 42; ++y) cheese.Rect(6, y, (y - 10) * 38 / 32 + 1, 1, keys[3]);
        Save(root, "scenes/workshop_3/ico1", apple);
        Save(root, "scenes/workshop_3/ico2", fish);
        Save(root, "scenes/workshop_3/ico3", loaf);
        Save(root, "scenes/workshop_3/ico4", cheese);
        Back(root, "workshop_3");
        SaveWordButton(root, "workshop_3/again", "SHOW AGAIN", 0xFF50565E, 0xFFF0F0E8);
    }
}
