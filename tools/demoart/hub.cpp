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
