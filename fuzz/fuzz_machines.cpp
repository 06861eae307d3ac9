// The wiring board and the gear train from the input: the board's four row strings (of any length and symbols), the
// input row and output column (also out of range), gear sizes, tooth counts, inner rings and gear numbers (also
// outside the bound gears), then a bounded run of clicks, drags, steps and recomputes. The only script errors
// allowed are the refusals the games make of bad numbers and the box of a wrong row length; anything else (or a
// crash, a hang, an out-of-range access) is a finding.
#include "fuzz/FuzzQuietScene.h"
#include "game/minigames/MGElectrics.h"
#include "game/minigames/MGGears.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Vell;
    using namespace Vell::Fuzz;
    static GameScene world({"lines for elctrics minigame", "Electrics mini-game ", "Gears mini-game has no gear",
                            "Lower input shoud be"});
    Quest* quest = &world.Reset();
    MiniGameSet& games = world.mGames;
    constexpr uint32_t kColour = 0xFF806040;

    Reader in{data, size};
    // The board.
    static const char kSymbols[] = "LIO|-QPx";
    for (int r = 1; r <= 4; ++r) {
        std::string line;
        const int length = 4 + in.Next() % 4;  // 6 mostly, sometimes not
        for (int c = 0; c < length; ++c) line += kSymbols[in.Next() % 8];
        quest->SetString("$line" + std::to_string(r), line);
    }
    for (const char* name : {"MG_BG", "MG_shadows", "MG_left_input", "MG_low_input", "MG_corner", "MG_straight",
                             "MG_bulb", "MG_litbulb"})
        AddObject(*quest, name, Picture(20, 20, kColour), 0, 0);
    quest->Execute("set_mg_electrics_in_row " + std::to_string(in.Next() % 7 - 1));
    quest->Execute("set_mg_electrics_in_col " + std::to_string(in.Next() % 9 - 1) + (in.Next() & 1 ? " is_on" : ""));
    quest->Execute("start_mg_electrics");

    // The gear train: pegs in a row, gears of the input's sizes.
    const int pegs = in.Next() % 8, gears = in.Next() % 8;
    for (int p = 1; p <= pegs; ++p)
        AddObject(*quest, "MG_GP" + std::to_string(p), Picture(40, 40, kColour), 60.0 * p, 200);
    for (int n = 1; n <= gears; ++n) {
        const int width = 2 + in.Next() % 120;
        AddObject(*quest, n < 10 ? "MG_gear_0" + std::to_string(n) : "MG_gear_" + std::to_string(n),
                  Picture(width, width, kColour), 40.0 * n, 400);
    }
    AddObject(*quest, "MG_start", Picture(2 + in.Next() % 120, 10, kColour), 30, 200);
    AddObject(*quest, "MG_finish", Picture(2 + in.Next() % 120, 10, kColour), 30 + 60.0 * (pegs + 1), 200);
    quest->Execute("prepare_mg_gears");
    quest->Execute("start_mg_gears");
    for (int k = 0; k < 6; ++k) {
        static const char* kWords[] = {"mg_gears_teeth ", "mg_gears_inner_teeth ", "mg_gears_inner_r "};
        quest->Execute(kWords[in.Next() % 3] + std::to_string(in.Next() % 12 - 1) + " " +
                       std::to_string(in.Next() % 40 - 4));
    }

    MGElectrics& wiring = *games.Get<MGElectrics>(MiniGameKind::Electrics);
    MGGears& train = *games.Get<MGGears>(MiniGameKind::Gears);
    for (int action = 0; action < 96 && in.More(); ++action) {
        const int op = in.Next();
        const int x = in.Next() * 4 - 100, y = in.Next() * 3 - 100;
        switch (op % 8) {
        case 0: wiring.MouseUp(x, y, op / 8 % 2, 1); break;
        case 1:
            for (int n = 0; n <= op / 8 % 20; ++n) wiring.UpdateF(1.0f);
            break;
        case 2: wiring.Recompute(); break;
        case 3: train.MouseMove(x, y); break;
        case 4: train.MouseDown(x, y, 0, 1); break;
        case 5: train.MouseUp(x, y, 0, 1); break;
        case 6: train.MouseDrag(x, y); break;
        case 7:
            for (int n = 0; n <= op / 8 % 20; ++n) train.UpdateF(1.0f);
            break;
        }
        quest->mMessages.clear();
    }
    if (wiring.IsRunning()) wiring.Stop();
    if (train.IsRunning()) train.Stop();
    return 0;
}
