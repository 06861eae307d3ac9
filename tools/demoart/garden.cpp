// The garden behind the study's door, and the shed opened from it.
#include "tools/demoart/DemoArt.h"

using namespace DemoArt;

DEMO_ART(garden) {
    Canvas bk(800, 600, 0);
    bk.Gradient(0, 300, Palette::kSkyTop, Palette::kSkyBottom);
    bk.Disc(690, 80, 44, 0xFFFFF0A0), bk.Disc(690, 80, 36, 0xFFFFF8C8); // the sun, away from the line of text
    for (int k = 0; k < 3; ++k) bk.Disc(120 + k * 34, 120 + (k % 2) * 8, 26, 0xFFF4F8FC); // a cloud
    bk.Gradient(300, 220, Palette::kLeaf, Palette::kLeafDark);
    // A fence along the back of the lawn.
    for (int x = 0; x < 800; x += 28) bk.Rect(x, 250, 16, 56, 0xFFE8DCC0), bk.Rect(x + 2, 246, 12, 4, 0xFFE8DCC0);
    bk.Rect(0, 266, 800, 6, 0xFFD0C4A8), bk.Rect(0, 290, 800, 6, 0xFFD0C4A8);
    Noise noise; // flowers and tufts scattered the same way on every run
    for (int k = 0; k < 70; ++k) {
        const int x = int((noise.Next() + 1) * 400), y = 320 + int((noise.Next() + 1) * 95);
        if (k % 3 == 0)
            bk.Disc(x, y, 3, k % 2 ? 0xFFF06080 : 0xFFF8E060), bk.Disc(x, y, 1, 0xFFFFFFFF);
        else
            bk.Line(x, y, x + 2, y - 6, 0, Palette::kLeafDark);
    }
    InventoryBar(bk);
    Save(root, "scenes/garden/bk", bk);

    // The two finds; the hallway shows them again in its inventory, so they are saved there too.
    Canvas shell(40, 30, 0);
    shell.Disc(20, 18, 13, 0xFF9A6A50), shell.Disc(20, 18, 11, 0xFFF4D0B0);
    for (int k = -2; k <= 2; ++k) shell.Line(20, 28, 20 + k * 5, 8, 0, 0xFFC8906A); // ridges fanning out
    shell.Rect(14, 26, 12, 4, 0xFF9A6A50);
    Save(root, "scenes/garden/shell", shell);
    Save(root, "scenes/hub/shell", shell);
    Save(root, "scenes/shed/shell", shell);
    Canvas coin(24, 24, 0);
    coin.Disc(12, 12, 11, 0xFF8A6A10), coin.Disc(12, 12, 9, 0xFFF0D040), coin.Disc(12, 12, 6, 0xFFE0B830);
    coin.Disc(9, 9, 2, 0xFFFFF8C0);
    Save(root, "scenes/garden/coin", coin);
    Save(root, "scenes/hub/coin", coin);
    Save(root, "scenes/shed/coin", coin);
    Save(root, "scenes/workshop_3/coin", coin);  // the till opens with it

    // The shed: plank walls, a pitched roof, a door with a handle and a small window.
    Canvas shed(200, 190, 0);
    for (int y = 0; y < 60; ++y)
        shed.Rect(100 - y * 100 / 60 - 4, y, 2 * (y * 100 / 60) + 9, 1, y < 4 ? 0xFF5A2A20 : 0xFF7A3A2A);
    shed.Rect(8, 60, 184, 130, Palette::kWood);
    for (int x = 8; x < 192; x += 16) shed.Rect(x, 60, 2, 130, Palette::kWoodDark);
    shed.Rect(0, 56, 200, 6, 0xFF5A2A20);
    shed.Rect(70, 96, 60, 94, Palette::kWoodDark), shed.Rect(74, 100, 52, 90, 0xFF6A4020);
    shed.Line(76, 104, 122, 186, 2, Palette::kWoodDark); // the door's brace
    shed.Disc(118, 146, 4, Palette::kBrass);
    shed.Rect(146, 88, 34, 30, Palette::kWoodDark), shed.Rect(150, 92, 26, 22, 0xFFFFE8A0);
    Save(root, "scenes/garden/shed", shed);
    // The gate back to the house, shown once the story is over.
    Canvas gate(90, 110, 0);
    gate.Rect(0, 0, 10, 110, Palette::kWoodDark), gate.Rect(80, 0, 10, 110, Palette::kWoodDark);
    for (int x = 14; x < 78; x += 14) gate.Rect(x, 14, 10, 90, 0xFFE8DCC0);
    gate.Rect(10, 30, 70, 8, 0xFFD0C4A8), gate.Rect(10, 80, 70, 8, 0xFFD0C4A8);
    Save(root, "scenes/garden/gate", gate);
}

DEMO_ART(shed) {
    Canvas bk(800, 600, 0);
    bk.Rect(0, 0, 800, 440, 0xFF5A3A22); // plank walls, lit from the window
    for (int x = 0; x < 800; x += 40) bk.Rect(x, 0, 3, 440, 0xFF3A2414);
    bk.Rect(560, 90, 150, 110, Palette::kWoodDark); // a window onto the garden's day sky
    bk.GradientBox(568, 98, 134, 94, Palette::kSkyTop, Palette::kSkyBottom);
    bk.Rect(632, 98, 6, 94, Palette::kWoodDark);
    bk.Gradient(440, 80, 0xFF4A3020, 0xFF302010); // the floor
    // The workbench the lamp stands on, with tools on the wall above it; dark enough for the lamp's white label.
    bk.Rect(280, 276, 280, 18, Palette::kWood), bk.Rect(280, 294, 280, 8, Palette::kWoodDark);
    bk.Rect(296, 302, 14, 150, Palette::kWoodDark), bk.Rect(530, 302, 14, 150, Palette::kWoodDark);
    bk.Line(320, 120, 360, 200, 3, 0xFF9A9AA0), bk.Rect(312, 110, 20, 16, 0xFF6A4A2A); // a hammer
    bk.Line(440, 110, 440, 210, 2, 0xFF9A9AA0), bk.Rect(434, 200, 12, 30, 0xFFA04030); // a screwdriver
    bk.Rect(34, 244, 112, 206, Palette::kWoodDark);                                    // the door's frame
    InventoryBar(bk);
    Save(root, "scenes/shed/bk", bk);
    Canvas lamp(30, 40, 0);
    lamp.Rect(6, 34, 18, 6, 0xFF8A6A10), lamp.Rect(10, 28, 10, 6, Palette::kBrass);
    lamp.Disc(15, 16, 11, 0xFFB0C8D0), lamp.Disc(15, 16, 9, 0xFFFFE080), lamp.Disc(15, 18, 4, 0xFFFFFFF0);
    lamp.Rect(10, 2, 10, 4, Palette::kBrass);
    Save(root, "scenes/shed/lamp", lamp);
    Canvas door(100, 200, 0);
    door.Rect(0, 0, 100, 200, 0xFF6A4020);
    for (int x = 0; x < 100; x += 20) door.Rect(x, 0, 2, 200, Palette::kWoodDark);
    door.Rect(0, 20, 100, 10, Palette::kWoodDark), door.Rect(0, 170, 100, 10, Palette::kWoodDark);
    door.Line(4, 30, 94, 170, 3, Palette::kWoodDark);
    door.Disc(86, 100, 5, Palette::kBrass);
    Save(root, "scenes/shed/door", door);
}
