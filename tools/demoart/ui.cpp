// What the menu, its two side screens and the end screen share: paper plates for buttons (their words are engraved by
// the scripts), a small square plate for minus and plus, a paper panel for questions, and the menu's background.
// Also the menu that every scene of play opens over itself (scenes/gamemenu/): its corner button and its panel.
#include "tools/demoart/DemoArt.h"

using namespace DemoArt;

namespace {

void Plates(const std::string& root, const std::string& folder) {
    Canvas button(240, 44, Palette::kPaper);
    button.Frame(0, 0, 240, 44, 3, Palette::kWoodDark);
    Save(root, folder + "button", button);
}

// The menu's buttons under the pointer: warmer paper in a light wooden frame, the words still dark on it.
void HoverPlate(const std::string& root, const std::string& folder) {
    Canvas button(240, 44, 0xFFFFF4C8);
    button.Frame(0, 0, 240, 44, 3, Palette::kWoodLight);
    Save(root, folder + "button_over", button);
}

// The dusk sky over the house on its hill: dark enough for the light text written over it.
void Dusk(Canvas& bk) {
    bk.Gradient(0, 430, 0xFF1E2444, 0xFF5E4C70);
    Noise noise;
    for (int k = 0; k < 60; ++k) {
        const int x = int((noise.Next() + 1) * 400), y = int((noise.Next() + 1) * 160);
        bk.Disc(x, y, k % 3 == 0 ? 1 : 0, 0xFFF8F0D0);
    }
    bk.Gradient(430, 170, Palette::kLeafDark, 0xFF142A10);
    for (int x = 0; x < 800; ++x) { // the hill's crest
        const int top = 430 - int(30 * std::sin(x * kPi / 800));
        bk.Rect(x, top, 1, 430 - top, Palette::kLeafDark);
    }
    // The house: walls, a roof, a lit window and the hallway's green front door.
    bk.Rect(560, 270, 180, 160, 0xFFB8A080);
    for (int y = 0; y < 90; ++y) bk.Rect(650 - y * 110 / 90, 180 + y, 2 * (y * 110 / 90) + 1, 1, 0xFF7A2A24);
    bk.Rect(585, 310, 50, 44, 0xFFFFE8A0), bk.Frame(585, 310, 50, 44, 4, Palette::kWoodDark);
    bk.Rect(670, 340, 44, 90, 0xFF2E6A3A), bk.Frame(670, 340, 44, 90, 3, 0xFF183A20);
}

} // namespace

DEMO_ART(ui) {
    for (const char* folder : {"scenes/menu/", "scenes/players/", "scenes/options/", "scenes/ending/"})
        Plates(root, folder);
    HoverPlate(root, "scenes/menu/");

    Canvas menu(800, 600, 0);
    Dusk(menu);
    // The sign board the title is written on.
    menu.Rect(190, 24, 420, 80, Palette::kWoodDark), menu.Rect(196, 30, 408, 68, Palette::kWood);
    menu.Rect(196, 30, 408, 4, Palette::kWoodLight);
    Save(root, "scenes/menu/bk", menu);
    Canvas panel(440, 280, Palette::kPaper);
    panel.Frame(0, 0, 440, 280, 4, Palette::kWoodDark);
    Save(root, "scenes/menu/panel", panel);

    // The side screens (players, options) and the end screen share the dusk without the sign.
    Canvas side(800, 600, 0);
    Dusk(side);
    Save(root, "scenes/players/bk", side);
    Save(root, "scenes/options/bk", side);
    Save(root, "scenes/ending/bk", side);
    Canvas square(44, 44, Palette::kPaper);
    square.Frame(0, 0, 44, 44, 3, Palette::kWoodDark);
    Save(root, "scenes/options/square", square);
    // The paper behind texts written over the dusk.
    Canvas pad(24, 24, Palette::kPaper);
    pad.Frame(0, 0, 24, 24, 2, Palette::kInk);
    for (const char* folder : {"scenes/players/", "scenes/ending/"}) Save(root, std::string(folder) + "pad", pad);

    // The menu of a scene of play: a small plate with three ink bars in the corner, and the panel that opens over the
    // scene with the main menu's plates on it.
    Canvas open(32, 32, Palette::kPaper);
    open.Frame(0, 0, 32, 32, 2, Palette::kWoodDark);
    for (int bar = 0; bar < 3; ++bar) open.Rect(8, 9 + bar * 6, 16, 3, Palette::kInk);
    Save(root, "scenes/gamemenu/open", open);
    Canvas menuPanel(300, 290, Palette::kPaper);
    menuPanel.Frame(0, 0, 300, 290, 4, Palette::kWoodDark);
    Save(root, "scenes/gamemenu/panel", menuPanel);
    Plates(root, "scenes/gamemenu/");
    HoverPlate(root, "scenes/gamemenu/");
}
