// The hint bulb of every room, and the skip button a room offers once a stage has gone on for a while. Each room's
// folder gets its own copies, since a scene loads pictures from its folder only.
#include "tools/demoart/DemoArt.h"

using namespace DemoArt;

void DemoArt::SaveHintBulb(const std::string& root, const std::string& folder) {
    for (int lit = 0; lit < 2; ++lit) {
        Canvas b(60, 56, 0);
        b.Disc(30, 28, 27, Palette::kBarEdge), b.Disc(30, 28, 25, lit ? 0xFF6A5030 : 0xFF3A2E24);
        b.Disc(30, 22, 13, lit ? 0xFFFFE060 : 0xFF6A6458); // the bulb
        b.Rect(24, 34, 12, 10, lit ? 0xFFB0B0B0 : 0xFF585858), b.Rect(24, 37, 12, 2, 0xFF404040);
        if (lit) b.Disc(26, 18, 4, 0xFFFFFFD0);
        Save(root, folder + (lit ? "hint_btn" : "hint_off"), b);
    }
}

DEMO_ART(hints) {
    // Small enough to stand above the bulb, right of every room's board, in the rooms with a bar and without.
    Canvas skip(72, 40, Palette::kBarEdge);
    skip.Rect(3, 3, 66, 34, Palette::kWood);
    Letters(skip, (72 - LettersWidth("SKIP", 2)) / 2, 13, "SKIP", 2, Palette::kPaper);
    for (const char* room : {"cellar", "cellar_2", "cellar_3", "cellar_4", "desk", "playroom", "pursuit", "puzzles",
                             "puzzles_2", "puzzles_3", "puzzles_4", "roads", "storeroom", "storeroom_2",
                             "storeroom_3", "storeroom_4", "storeroom_5", "tokens", "tokens_2", "workshop",
                             "workshop_2", "workshop_3"}) {
        SaveHintBulb(root, std::string("scenes/") + room + "/");
        Save(root, std::string("scenes/") + room + "/skip", skip);
    }
    // The hallway and the shed hint too; they have no stage to skip.
    for (const char* scene : {"hub", "shed"}) SaveHintBulb(root, std::string("scenes/") + scene + "/");
}
