// The study: a bookshelf with the key among the books, a cup, a feather, a note, and the locked door to the garden.
#include "tools/demoart/DemoArt.h"

using namespace DemoArt;

DEMO_ART(study) {
    Canvas bk(800, 600, 0);
    bk.Gradient(0, 420, 0xFF5A4030, 0xFF302018);
    bk.Gradient(420, 180, 0xFF604828, 0xFF403018);
    bk.Rect(60, 120, 220, 260, 0xFF3A2410);  // bookshelf
    for (int s = 0; s < 4; ++s)
        for (int b = 0; b < 10; ++b) bk.Rect(70 + b * 21, 130 + s * 62, 16, 52, 0xFF000000 | uint32_t((b * 37 + s * 91) % 200 + 40) << 16 | 0x3020);
    Save(root, "scenes/study/bk", bk);
    Canvas door(140, 260, 0xFF6A4020);
    door.Rect(10, 10, 120, 240, 0xFF7A5030);
    door.Disc(110, 130, 8, 0xFFD0B040);
    Save(root, "scenes/study/door", door);
    Canvas open(140, 260, 0xFF101010);
    Save(root, "scenes/study/door_open", open);
    Canvas key(48, 20, 0);
    key.Disc(10, 10, 8, 0xFFE0C040);
    key.Rect(16, 8, 30, 4, 0xFFE0C040);
    key.Rect(38, 12, 4, 6, 0xFFE0C040);
    Save(root, "scenes/study/key", key);
    Canvas cup(36, 36, 0);
    cup.Rect(6, 8, 22, 24, 0xFFE0E0F0);
    cup.Rect(28, 14, 6, 10, 0xFFE0E0F0);
    Save(root, "scenes/study/cup", cup);
    Canvas feather(20, 50, 0);
    for (int y = 0; y < 50; ++y) feather.Rect(10 - (25 - std::abs(y - 25)) / 4, y, (25 - std::abs(y - 25)) / 2 + 1, 1, 0xFFF0F0E0);
    Save(root, "scenes/study/feather", feather);
    Canvas note(120, 90, 0xFFF4ECD0);  // the player draws on it with the script's drawing commands
    Save(root, "scenes/study/note", note);
    Canvas spark(8, 8, 0);
    spark.Disc(4, 4, 3, 0xFFFFF080);
    Save(root, "scenes/study/spark", spark);
    Canvas ring(64, 64, 0);  // the hint that blinks over the key
    ring.Disc(32, 32, 30, 0xFFFFE060);
    ring.Disc(32, 32, 24, 0);
    Save(root, "scenes/study/hint", ring);
}
