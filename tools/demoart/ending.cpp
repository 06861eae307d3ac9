// The end of the day: the house under the evening sky, a paper plaque for the count of the finds, and a button.
#include "tools/demoart/DemoArt.h"

using namespace DemoArt;

DEMO_ART(ending) {
    Canvas bk(800, 600, 0);
    bk.Gradient(0, 420, 0xFF141C3A, 0xFF5A4A78);
    Noise noise;  // stars scattered the same way on every run
    for (int k = 0; k < 50; ++k) {
        const int x = int((noise.Next() + 1) * 400), y = int((noise.Next() + 1) * 150);
        bk.Disc(x, y, 1 + k % 2, 0xFFF8F0D0);
    }
    bk.Disc(120, 90, 36, 0xFFF8F0D0), bk.Disc(134, 82, 32, 0xFF1A2240);  // the moon
    bk.Gradient(420, 180, Palette::kLeafDark, 0xFF142A10);
    // The house: walls, a roof, a lit window and the green front door of the hallway.
    bk.Rect(520, 250, 220, 190, 0xFFB8A080);
    for (int y = 0; y < 100; ++y) bk.Rect(630 - y * 130 / 100, 150 + y, 2 * (y * 130 / 100) + 1, 1, 0xFF7A2A24);
    bk.Rect(550, 290, 60, 50, 0xFFFFE8A0), bk.Frame(550, 290, 60, 50, 4, Palette::kWoodDark);
    bk.Rect(660, 330, 50, 110, 0xFF2E6A3A), bk.Frame(660, 330, 50, 110, 3, 0xFF183A20);
    Save(root, "scenes/ending/bk", bk);
    Canvas pad(24, 24, Palette::kPaper);
    pad.Frame(0, 0, 24, 24, 2, Palette::kInk);
    Save(root, "scenes/ending/pad", pad);
    Canvas button(220, 44, Palette::kPaper);
    button.Frame(0, 0, 220, 44, 3, Palette::kWoodDark);
    Save(root, "scenes/ending/button", button);
    Canvas over(220, 44, 0xFFFFF8E0);
    over.Frame(0, 0, 220, 44, 3, Palette::kBrass);
    Save(root, "scenes/ending/button_over", over);
}
