// The games that move parts of a picture or of the scene, from the input: the pushing box, picture tiles (type,
// rows, columns, picture and mask sizes) or the jigsaw (piece count and sizes, margin, scatter height, option), then
// a bounded run of presses, drags, moves, releases, updates and draws. Starting and playing must end without a
// script error, or with a refusal the game reports for a set-up it cannot use; anything else (or a crash, a hang,
// an out-of-range access) is a finding.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "fuzz/FuzzQuietScene.h"
#include "game/scene/GameConfig.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vell;

// Pictures of noise, alpha included, so that pixel tests go both ways; made anew for every input.
std::vector<std::unique_ptr<MemoryImage>> gPictures;

MemoryImage* Noise(int width, int height, uint32_t seed) {
    auto image = std::make_unique<MemoryImage>();
    image->Create(width, height);
    for (int i = 0; i < width * height; ++i) image->GetPixels()[i] = (seed * 2654435761u) ^ (uint32_t(i) * 40503u);
    image->MarkPixelsChanged();
    gPictures.push_back(std::move(image));
    return gPictures.back().get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Vell::Fuzz;
    static GameConfig config;
    static GameScene world({"does not start: ", "Memento mini-game type is", "Memento slice", "may be 'overlap' only",
                            "No such object or reference\"MG_image\""});
    MiniGameSet& games = world.mGames;
    for (MiniGameKind kind : {MiniGameKind::Box, MiniGameKind::Memento, MiniGameKind::Puzzle})
        if (games.Running(kind)) games.Game(kind)->Stop();
    world.mQuest->mConfig = &config;
    Quest* quest = &world.Reset();
    gPictures.clear();

    Reader in{data, size};
    const int which = in.Next() % 3;
    MiniGameKind kind = MiniGameKind::Box;
    if (which == 0) {
        const int count = in.Next() % 12;
        for (int n = 1; n <= count; ++n)
            AddObject(*quest, "MG_box_obj_" + std::to_string(n),
                      Noise(10 + in.Next() % 90, 10 + in.Next() % 90, uint32_t(n)), in.Next() * 3, in.Next() * 2);
        quest->Execute("start_mg_box");
    } else if (which == 1) {
        kind = MiniGameKind::Memento;
        quest->Execute("set_mg_memento_type " + std::to_string(in.Next() % 5));
        quest->Execute("set_mg_memento_slice " + std::to_string(in.Next() % 36) + " " + std::to_string(in.Next() % 36));
        quest->Execute("set_mg_memento_move_speed " + std::to_string(in.Next() % 40));
        const int width = in.Next() % 200, height = in.Next() % 200;
        if (width > 0 && height > 0) AddObject(*quest, "MG_image", Noise(width, height, 7), 0, 0);
        const int maskWidth = in.Next() * 4, maskHeight = in.Next() * 3;
        if (maskWidth > 0 && maskHeight > 0) AddObject(*quest, "MG_mask", Noise(maskWidth, maskHeight, 9), 0, 0);
        quest->Execute("start_mg_memento");
    } else {
        kind = MiniGameKind::Puzzle;
        const int count = in.Next() % 140, side = 1 + in.Next() % 120;
        config.mMiniGameY = in.Next() * 3;
        quest->Execute("set_mg_puzzle_margin " + std::to_string(in.Next() % 200 - 20));
        quest->Execute("set_mg_puzzle_min_drag " + std::to_string(in.Next() % 6));
        quest->Execute("set_mg_puzzle_anim 0." + std::to_string(1 + in.Next() % 9) + " 0.2 4");
        for (int n = 1; n <= count; ++n)
            AddObject(*quest, "MG_p_" + std::to_string(n), Noise(side, side + n % 7, uint32_t(n)),
                      100 + 40 * (n % 10), 100 + 40 * (n / 10));
        quest->Execute(in.Next() & 1 ? "start_mg_puzzle overlap" : "start_mg_puzzle");
    }
    MiniGame& game = *games.Game(kind);

    PlayPointerActions(in, *quest, game, true, [](int a, int b) { return std::make_pair(a * 4 - 100, b * 3 - 50); });
    return 0;
}
