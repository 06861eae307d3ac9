// The study: a bookshelf with the key among the books, a cup on the floor, a feather on the shelf's top, a note on
// the desk, and the locked door to the garden. Also the hint ring and button the story's scenes share.
#include "tools/demoart/DemoArt.h"

using namespace DemoArt;

namespace {

// The bulb and its ring, and the paper behind the line of text: the story's scenes that hint.
void HintButtons(const std::string& root, const std::string& folder) {
    SaveHintBulb(root, folder);
    Canvas ring(64, 64, 0); // the hint that blinks over the next thing to do
    ring.Disc(32, 32, 30, 0xFFFFE060);
    ring.Disc(32, 32, 24, 0);
    Save(root, folder + "hint", ring);
    Canvas pad(24, 24, Palette::kPaper); // the paper behind the scene's line of text
    pad.Frame(0, 0, 24, 24, 2, Palette::kInk);
    Save(root, folder + "pad", pad);
}

} // namespace

DEMO_ART(study) {
    Canvas bk(800, 600, 0);
    bk.Gradient(0, 420, 0xFF6A4A3A, 0xFF3A2820); // papered wall
    for (int x = 10; x < 800; x += 36) bk.Rect(x, 0, 3, 420, 0xFF5A3C2E);
    bk.Gradient(420, 100, 0xFF7A5430, 0xFF5A3A20); // floor boards
    for (int y = 432; y < 520; y += 16) bk.Rect(0, y, 800, 2, 0xFF40281A);
    // A window with the garden's sky in it.
    bk.Rect(330, 50, 170, 120, Palette::kWoodDark),
        bk.GradientBox(336, 56, 158, 108, Palette::kSkyTop, Palette::kSkyBottom);
    bk.Rect(412, 56, 6, 108, Palette::kWoodDark), bk.Rect(336, 108, 158, 6, Palette::kWoodDark);
    // The bookshelf, its books in rows, in deep colours: the key's white label is read over them.
    bk.Rect(56, 112, 228, 276, Palette::kWoodDark), bk.Rect(60, 120, 220, 260, 0xFF3A2410);
    for (int s = 0; s < 4; ++s) {
        bk.Rect(60, 182 + s * 62, 220, 6, Palette::kWood);
        for (int b = 0; b < 10; ++b) {
            const uint32_t colour = 0xFF000000 | uint32_t((b * 37 + s * 91) % 100 + 40) << 16 |
                                    uint32_t((b * 53 + s * 29) % 60 + 20) << 8 | 0x30;
            const int h = 44 + (b * 7 + s * 3) % 9;
            bk.Rect(70 + b * 21, 182 + s * 62 - h, 16, h, colour),
                bk.Rect(72 + b * 21, 188 + s * 62 - h, 12, 2, 0xFF8A6A40);
        }
    }
    // The desk the note lies on.
    bk.Rect(340, 280, 200, 14, Palette::kWood), bk.Rect(340, 294, 200, 6, Palette::kWoodDark);
    bk.Rect(352, 300, 12, 120, Palette::kWoodDark), bk.Rect(516, 300, 12, 120, Palette::kWoodDark);
    // The door's frame in the wall.
    bk.Rect(588, 150, 164, 272, Palette::kWoodDark);
    InventoryBar(bk);
    Save(root, "scenes/study/bk", bk);

    Canvas door(140, 260, 0);
    door.Rect(0, 0, 140, 260, Palette::kWood), door.Frame(0, 0, 140, 260, 4, Palette::kWoodDark);
    door.Frame(16, 16, 108, 100, 3, Palette::kWoodDark), door.Rect(19, 19, 102, 3, Palette::kWoodLight);
    door.Frame(16, 136, 108, 108, 3, Palette::kWoodDark), door.Rect(19, 139, 102, 3, Palette::kWoodLight);
    door.Disc(118, 128, 8, Palette::kBrass), door.Disc(116, 126, 2, 0xFFFFF0C0);
    door.Rect(114, 140, 6, 12, Palette::kInk); // the keyhole
    Save(root, "scenes/study/door", door);
    // Open: the garden by day, as the window shows it, seen through the doorway: a strip of sky over the fence and
    // the lawn darkening towards the threshold (so the doorway's white label reads over most of it), the door swung in
    // against the frame.
    Canvas open(140, 260, 0);
    open.GradientBox(0, 0, 140, 80, Palette::kSkyTop, Palette::kSkyBottom);
    open.GradientBox(0, 80, 140, 180, Palette::kLeaf, Palette::kLeafDark);
    for (int x = 26; x < 140; x += 20) open.Rect(x, 60, 12, 34, 0xFFE8DCC0);
    open.Rect(24, 70, 116, 5, 0xFFD0C4A8), open.Rect(24, 84, 116, 5, 0xFFD0C4A8);
    open.Rect(0, 0, 24, 260, Palette::kWoodDark), open.Rect(4, 4, 16, 252, Palette::kWood);
    Save(root, "scenes/study/door_open", open);
    Canvas key(48, 20, 0);
    key.Disc(10, 10, 9, 0xFF8A6A10), key.Disc(10, 10, 7, Palette::kBrass), key.Disc(10, 10, 3, 0);
    key.Rect(17, 8, 30, 5, 0xFF8A6A10), key.Rect(18, 9, 28, 3, Palette::kBrass);
    key.Rect(36, 12, 4, 7, Palette::kBrass), key.Rect(42, 12, 4, 5, Palette::kBrass);
    Save(root, "scenes/study/key", key);
    Canvas cup(44, 36, 0);
    cup.Rect(0, 30, 44, 5, 0xFFC8C8D8);                                           // saucer
    cup.Rect(8, 8, 24, 23, 0xFF6A7AB0), cup.Rect(8, 8, 24, 4, 0xFF8C5A30);        // the cup and its tea
    cup.Frame(30, 13, 9, 12, 3, 0xFF6A7AB0);                                      // handle
    cup.Line(16, 6, 14, 0, 0, 0xFFE0E0E0), cup.Line(24, 6, 26, 0, 0, 0xFFE0E0E0); // steam
    Save(root, "scenes/study/cup", cup);
    // A pale quill, so that it shows on the brown note it is drawn on and on the dark shelf it lies on.
    Canvas feather(20, 50, 0);
    for (int y = 2; y < 42; ++y) {
        const int w = (20 - std::abs(y - 20)) / 3 + 2;
        feather.Rect(10 - w, y, 2 * w, 1, y % 4 == 0 ? 0xFFB8D0E8 : 0xFFE0ECF8);
    }
    feather.Line(10, 2, 10, 49, 0, 0xFF8A9AB0);
    Save(root, "scenes/study/feather", feather);
    // Brown wrapping paper, the player draws on it with the script's drawing commands; dark, so that the note's white
    // label reads over it.
    Canvas note(120, 90, 0xFF6A4A2C);
    note.Frame(0, 0, 120, 90, 1, 0xFF3A2414);
    for (int y = 16; y < 84; y += 12) note.Rect(8, y, 104, 1, 0xFF5A3C22);
    Save(root, "scenes/study/note", note);
    Canvas spark(8, 8, 0);
    spark.Disc(4, 4, 3, 0xFFFFF080);
    Save(root, "scenes/study/spark", spark);
    Save(root, "scenes/garden/spark", spark); // the garden's sparkle emitter stands on it too
    HintButtons(root, "scenes/study/");
    HintButtons(root, "scenes/garden/");
    Canvas pad(24, 24, Palette::kPaper);
    pad.Frame(0, 0, 24, 24, 2, Palette::kInk);
    Save(root, "scenes/shed/pad", pad);
}
