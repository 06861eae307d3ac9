// The games that move parts of a picture or of the scene, from the input: the pushing box, picture tiles (type,
// rows, columns, picture and mask sizes) or the jigsaw (piece count and sizes, margin, scatter height, option), then
// a bounded run of presses, drags, moves, releases, updates and draws. Starting and playing must end without a
// script error, or with a refusal the game reports for a set-up it cannot use; anything else (or a crash, a hang,
// an out-of-range access) is a finding.
//
// A pointer position is two bytes. With the first byte's top bit clear they are a place anywhere on the screen and
// around it; with it set, the first picks something of the running game (a box, a tile, a jigsaw piece, or the place
// beside another piece where the piece in hand fits) and the second a small step off it. Random places almost never
// hit a piece, let alone the spot where it joins another, so without aiming the games' later stages (groups that
// join, a finished picture, boxes pushed against the edges) would stay out of reach.
#include "fuzz/FuzzQuietScene.h"
#include "game/minigames/MGBox.h"
#include "game/minigames/MGMemento.h"
#include "game/minigames/MGPuzzle.h"
#include "game/scene/GameConfig.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace Vell;

// Pictures of noise, alpha included, so that pixel tests go both ways. Kept from one input to the next (making them
// cost more than playing), until they hold more pixels than a run should keep; dropped only between inputs.
std::map<std::tuple<int, int, uint32_t>, std::unique_ptr<MemoryImage>> gNoise;
size_t gNoisePixels = 0;
constexpr size_t kMaxNoisePixels = size_t(1) << 25;

MemoryImage* Noise(int width, int height, uint32_t seed) {
    auto& image = gNoise[{width, height, seed}];
    if (!image) {
        image = std::make_unique<MemoryImage>();
        image->Create(width, height);
        for (int i = 0; i < width * height; ++i)
            image->GetPixels()[i] = (seed * 2654435761u) ^ (uint32_t(i) * 40503u);
        image->MarkPixelsChanged();
        gNoisePixels += size_t(width) * size_t(height);
    }
    return image.get();
}

std::vector<std::pair<int, int>> Targets(Quest& quest, MiniGame& game) {
    std::vector<std::pair<int, int>> spots;
    if (auto* puzzle = dynamic_cast<MGPuzzle*>(&game)) {
        const auto& pieces = puzzle->mPieces;
        for (size_t k = 0; k < pieces.size(); ++k)
            spots.emplace_back(pieces[k].mX + puzzle->Width(int(k)) / 2, pieces[k].mY + puzzle->Height(int(k)) / 2);
        if (puzzle->mHeld >= 0 && size_t(puzzle->mHeld) < pieces.size()) {
            const MGPuzzle::Piece& held = pieces[size_t(puzzle->mHeld)];
            for (size_t k = 0; k < pieces.size() && k < held.mOffsetX.size(); ++k)
                spots.emplace_back(pieces[k].mX + held.mOffsetX[k] + puzzle->mGrabX,
                                   pieces[k].mY + held.mOffsetY[k] + puzzle->mGrabY);
        }
    } else if (auto* memento = dynamic_cast<MGMemento*>(&game)) {
        for (int r = 0; r < memento->mRows; ++r)
            for (int c = 0; c < memento->mColumns; ++c) {
                const MGMemento::Tile& t = memento->TileAt(r, c);
                spots.emplace_back(memento->mPositionX + t.mX + memento->mTileWidth / 2,
                                   memento->mPositionY + t.mY + memento->mTileHeight / 2);
            }
    } else if (auto* box = dynamic_cast<MGBox*>(&game)) {
        for (const int slot : box->mObjects) {
            const QuestObject& o = quest.mObjects[size_t(slot)];
            spots.emplace_back(int((o.mCorners[0].mX + o.mCorners[2].mX) / 2), int((o.mCorners[0].mY + o.mCorners[2].mY) / 2));
        }
    }
    return spots;
}

std::pair<int, int> Aim(Quest& quest, MiniGame& game, int a, int b) {
    if (a & 0x80) {
        const std::vector<std::pair<int, int>> spots = Targets(quest, game);
        // A box is pushed by dragging across it: its steps are longer than the few pixels a piece may be off.
        const int scale = dynamic_cast<MGBox*>(&game) ? 6 : 1;
        if (!spots.empty()) {
            const auto [x, y] = spots[size_t(a & 0x7F) % spots.size()];
            return {x + ((b & 15) - 8) * scale, y + ((b >> 4) - 8) * scale};
        }
    }
    return {(a & 0x7F) * 8 - 100, b * 3 - 50};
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
    if (gNoisePixels > kMaxNoisePixels) {
        gNoise.clear();
        gNoisePixels = 0;
    }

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

    PlayPointerActions(in, *quest, game, true, [&](int a, int b) { return Aim(*quest, game, a, b); });
    world.Reset();
    return 0;
}
