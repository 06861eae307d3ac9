// The word search's field generation: a typical puzzle (eight words in a field of 10 x 9) and the capped worst
// case, a list whose letters fit the field's cells but whose words cannot all be placed, so that every generation
// spends the whole try budget on its last word before the game gives up. No library builds these fields, so the
// times stand alone; the goal is a typical field under 2 ms and the worst case within 50 ms.
#include "engine/foundation/MersenneTwister.h"
#include "engine/platform/MessageBox.h"
#include "game/minigames/MGJumble.h"
#include "game/minigames/MiniGameSet.h"
#include "game/script/Quest.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Vell;

namespace {

struct Puzzle {
    StandaloneQuestHost host;
    std::unique_ptr<Quest> quest;
    MiniGameSet games;
    MGJumble* jumble = nullptr;

    Puzzle(const std::string& words, int width, int height) {
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
        quest = std::make_unique<Quest>(nullptr, 0, &host);
        quest->ResetScene();
        games.mScene = quest.get();
        quest->mMiniGames = &games;
        games.Build(BuiltInMiniGames(), nullptr, 800, 600);
        quest->SetString("$jumble_words", words);
        quest->SetString("$jumble_lowercase", "abcdefghijklmnopqrstuvwxyz");
        quest->SetString("$jumble_uppercase", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        quest->MakeObject(std::string(), "MG_Jumble_strike", false, false);
        jumble = games.Get<MGJumble>(MiniGameKind::Jumble);
        SeedRandom(4357);
        jumble->Prepare(0, 0, 0, width, height);
    }
};

void BM_WordSearchTypical(benchmark::State& state) {
    Puzzle puzzle("coffee teapot milk juice water cocoa soda wine", 10, 9);
    int placed = 0;
    for (auto _ : state)
        placed += puzzle.jumble->GenerateField(10, 9);
    state.counters["placed"] = benchmark::Counter(placed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WordSearchTypical)->Unit(benchmark::kMicrosecond);

void BM_WordSearchCappedWorstCase(benchmark::State& state) {
    // Nine rows of nine letters leave only the last column's upper cells, one short for nine one-letter words.
    Puzzle puzzle("abcdefghi", 10, 9);
    std::vector<MGJumble::Word> words;
    for (int i = 0; i < 9; ++i)
        words.push_back(MGJumble::Word{"abcdefghi"});
    for (int i = 0; i < 9; ++i)
        words.push_back(MGJumble::Word{"z"});
    puzzle.jumble->mWords = words;
    int placed = 0;
    for (auto _ : state)
        placed += puzzle.jumble->GenerateField(10, 9);
    state.counters["placed"] = benchmark::Counter(placed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WordSearchCappedWorstCase)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
