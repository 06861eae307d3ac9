// Token nets from the input: the game (match-three or sliding lines), the number of token kinds, the net's size
// and its holes, then a bounded run of presses, drags, releases and updates at cells the input names. Starting and
// playing must end without a script error, or with the refusal of a net that cannot be played, or with the refill
// that found no move; anything else (or a crash, a hang, an out-of-range access) is a finding.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "fuzz/FuzzQuietScene.h"
#include "game/minigames/MGBloppit.h"
#include "game/minigames/MGMatch3.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Vell;
    using namespace Vell::Fuzz;
    static GameScene world({"does not start: ", "ends: no refill with a move found"});
    MemoryImage* cellImage = Picture(40, 40, 0xFF203040);
    MemoryImage* tokenImage = Picture(30, 20, 0xFFC08020);
    MiniGameSet& games = world.mGames;
    Reader in{data, size};
    const int header = in.Next();
    const bool sliding = header & 1;
    const int kinds = in.Next() % 18;
    const int width = 1 + in.Next() % 17, height = 1 + in.Next() % 17;
    Quest* quest = &world.Reset();
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            if ((in.Next() & 3) != 0) // a hole otherwise
                AddObject(*quest, "MG_net_" + std::to_string(i + 1) + "_" + std::to_string(j + 1), cellImage,
                          20 + 40 * i, 20 + 30 * j);
    for (int k = 1; k <= kinds; ++k) AddObject(*quest, "MG_token_" + std::to_string(k), tokenImage, 0, 0);
    AddObject(*quest, "MG_mask", nullptr, 0, 0);
    AddObject(*quest, "MG_HL", tokenImage, 0, 0);

    const MiniGameKind kind = sliding ? MiniGameKind::Bloppit : MiniGameKind::Match3;
    MiniGame& game = *games.Game(kind);
    // The speed the input asks for, set every time: a game keeps its parameters from one start to the next.
    const std::string speed = (header & 2) ? " 40" : " 10";
    quest->Execute((sliding ? "set_mg_bloppit_ret_speed" : "set_mg_match3_ret_speed") + speed);
    quest->Execute(sliding ? "start_mg_bloppit" : "start_mg_match3");

    // Positions fall inside the cells, where a press picks a token.
    PlayPointerActions(in, *quest, game, false, [](int a, int b) {
        return std::make_pair(20 + 40 * (a % 18) + 15, 20 + 30 * (b % 18) + 26);
    });
    world.Reset();
    return 0;
}
