// The hallway every room's door opens from: ten doorways in a row on a papered wall, each boarded up until a room
// puts its door in it, the front door at the right end.
#include "tools/demoart/DemoArt.h"

namespace {

using namespace DemoArt;

// Where doorway K stands: the hub's README gives the same numbers to the rooms' authors.
constexpr int kDoorTop = 250, kDoorWidth = 62, kDoorHeight = 150;
constexpr int DoorX(int k) { return 17 + k * 78; }

// A wooden door: frame, two sunk panels, a brass knob on the right.
void Door(Canvas& c, uint32_t wood, uint32_t dark, uint32_t light) {
    c.Rect(0, 0, kDoorWidth, kDoorHeight, wood);
    c.Frame(0, 0, kDoorWidth, kDoorHeight, 3, dark);
    c.Frame(10, 12, 42, 52, 2, dark), c.Rect(12, 14, 38, 2, light);
    c.Frame(10, 78, 42, 60, 2, dark), c.Rect(12, 80, 38, 2, light);
    c.Disc(50, 72, 4, Palette::kBrass), c.Disc(49, 71, 1, 0xFFFFF0C0);
}

// The pictures on the rooms' door signs, drawn on a square of paper 30 pixels wide at (X, Y), so that each door says
// at a glance what lies behind it.
void Sign(Canvas& c, const std::string& room, int x, int y) {
    c.Rect(x - 2, y - 2, 34, 34, Palette::kInk), c.Rect(x, y, 30, 30, Palette::kPaper);
    const uint32_t ink = Palette::kInk;
    if (room == "puzzles") {
        Letters(c, x + 8, y + 5, "?", 3, 0xFF2C3C78);
    } else if (room == "roads") {
        c.Rect(x + 9, y, 12, 30, 0xFF606060);
        for (int k = 0; k < 3; ++k) c.Rect(x + 14, y + 2 + 10 * k, 2, 6, 0xFFF0E070);
    } else if (room == "playroom") {
        c.Rect(x + 5, y + 5, 20, 20, ink), c.Rect(x + 7, y + 7, 16, 16, 0xFFFFFFFF);
        for (const auto& [dx, dy] : {std::pair{10, 10}, {20, 10}, {15, 15}, {10, 20}, {20, 20}}) c.Disc(x + dx, y + dy, 1, ink);
    } else if (room == "cellar") {
        for (int k = 0; k < 4; ++k) c.Rect(x + 4 + 6 * k, y + 6 + 6 * k, 26 - 6 * k, 6, 0xFF5A5048);
    } else if (room == "workshop") {
        for (int k = 0; k < 8; ++k)
            c.Disc(x + 15 + int(10 * std::cos(k * kPi / 4)), y + 15 + int(10 * std::sin(k * kPi / 4)), 3, 0xFF707880);
        c.Disc(x + 15, y + 15, 9, 0xFF707880), c.Disc(x + 15, y + 15, 3, Palette::kPaper);
    } else if (room == "desk") {
        c.Line(x + 6, y + 26, x + 24, y + 4, 1, ink);
        for (int k = 0; k < 8; ++k) c.Line(x + 12 + k, y + 18 - 2 * k, x + 20 + k, y + 18 - 2 * k, 0, 0xFF3A78B0);
    } else if (room == "tokens") {
        for (int k = 0; k < 11; ++k) c.Rect(x + 15 - k, y + 4 + k, 2 * k + 1, 1, 0xFF3A9A48);
        for (int k = 0; k < 11; ++k) c.Rect(x + 5 + k, y + 15 + k, 21 - 2 * k, 1, 0xFF2A7A38);
    } else if (room == "storeroom") {
        c.Rect(x + 4, y + 4, 22, 22, Palette::kWoodDark), c.Rect(x + 6, y + 6, 18, 18, Palette::kWoodLight);
        c.Line(x + 6, y + 6, x + 23, y + 23, 1, Palette::kWoodDark);
    }
}

} // namespace

DEMO_ART(hub) {
    Canvas bk(800, 600, 0);
    bk.Gradient(0, 400, Palette::kWallTop, Palette::kWallBottom);
    for (int x = 0; x < 800; x += 40) bk.Rect(x, 0, 2, 330, 0xFF4A6A5E); // striped paper
    bk.Rect(0, 330, 800, 70, 0xFF9A7450);                                // wainscot
    bk.Rect(0, 330, 800, 4, Palette::kWoodDark);
    bk.Gradient(400, 120, 0xFF7A5030, 0xFF50301A); // floor boards
    for (int y = 412; y < 520; y += 18) bk.Rect(0, y, 800, 2, 0xFF402410);
    bk.Rect(120, 440, 560, 60, 0xFF8A2E2E), bk.Frame(120, 440, 560, 60, 4, 0xFFD0A040); // the runner
    // A lamp hanging from the ceiling, so the hall is lit.
    bk.Rect(398, 0, 4, 60, Palette::kInk), bk.Disc(400, 78, 22, 0xFFFFE8A0), bk.Rect(376, 60, 48, 16, 0xFF6A5030);
    for (int k = 0; k < 10; ++k) {
        const int x = DoorX(k);
        bk.Rect(x - 6, kDoorTop - 6, kDoorWidth + 12, kDoorHeight + 6, Palette::kWoodDark); // the frame
        bk.Rect(x, kDoorTop, kDoorWidth, kDoorHeight, 0xFF2A2018);                          // dark opening
        // Two planks across an opening whose room is not there yet.
        bk.Line(x + 4, kDoorTop + 30, x + kDoorWidth - 5, kDoorTop + 60, 4, 0xFF8A6A48);
        bk.Line(x + 4, kDoorTop + 100, x + kDoorWidth - 5, kDoorTop + 76, 4, 0xFF8A6A48);
    }
    InventoryBar(bk);
    Save(root, "scenes/hub/bk", bk);

    Canvas door(kDoorWidth, kDoorHeight, 0);
    Door(door, Palette::kWood, Palette::kWoodDark, Palette::kWoodLight);
    Save(root, "scenes/hub/door", door);
    // Each room's door: the same door with its sign in the upper panel.
    for (const char* room : {"puzzles", "roads", "playroom", "cellar", "workshop", "desk", "tokens", "storeroom"}) {
        Canvas signed_(kDoorWidth, kDoorHeight, 0);
        Door(signed_, Palette::kWood, Palette::kWoodDark, Palette::kWoodLight);
        Sign(signed_, room, 16, 22);
        Save(root, std::string("scenes/hub/door_") + room, signed_);
    }
    // The front door: painted green, with a window at the top, so it reads as the way out.
    Canvas front(kDoorWidth, kDoorHeight, 0);
    Door(front, 0xFF2E6A3A, 0xFF183A20, 0xFF4A8A58);
    front.Rect(10, 12, 42, 52, 0xFFB8D8F0), front.Rect(30, 12, 2, 52, 0xFF183A20),
        front.Rect(10, 37, 42, 2, 0xFF183A20);
    Save(root, "scenes/hub/front", front);
    // The mark over a door whose room is done: a green badge with a white tick.
    Canvas done(28, 28, 0);
    done.Disc(14, 14, 13, 0xFF1E4A24), done.Disc(14, 14, 11, Palette::kDone);
    done.Line(8, 14, 12, 19, 1, 0xFFFFFFFF), done.Line(12, 19, 20, 8, 1, 0xFFFFFFFF);
    Save(root, "scenes/hub/done", done);
    // The plaque behind the hall's line of text: paper with an ink edge, cut in nine by the text drawing.
    Canvas pad(24, 24, Palette::kPaper);
    pad.Frame(0, 0, 24, 24, 2, Palette::kInk);
    Save(root, "scenes/hub/pad", pad);
}
