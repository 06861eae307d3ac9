// The demo game's most crowded scene, the garden (its background, three objects, two of them flown into the
// inventory, the fireflies' particle effect and the ambient sounds), loaded from data/ by its own scripts: one scene
// update and the whole frame drawn in software into an 800 x 600 image, against the 10 ms update step. The aim is a
// frame under 2 ms on one core. The counters give the milliseconds per frame of the update, of the draw and of both.
// No outside library runs this scene model, so the figures stand alone against their budget.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/script/Quest.h"
#include "game/script/SceneRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace Vell;

// The scene as the headless run hosts it, the one scene_render draws: the game's configuration, pictures as the
// software display's images, and the particle effects drawn by the scene itself.
struct Garden {
    Garden() {
        std::filesystem::current_path(VELL_DEMO_DATA_DIR);
        std::string problem;
        mScene.mHost.mEchoErrors = false;
        mLoaded = mScene.ReadConfig(problem) && mScene.Load("scenes/garden/");
        if (!mLoaded) return;
        mQuest = mScene.mQuest.get();
        // Shell and coin found: both fly to the inventory, as they do in play.
        mQuest->Post("shell_is_clicked");
        mQuest->Post("coin_is_clicked");
        mScreen = mScene.DrawFrame();
        // A few seconds of play, so the fireflies are at their usual number.
        for (int i = 0; i < 400; ++i) mScene.Update();
    }
    void Draw() {
        Graphics g(mScreen.get());
        mQuest->Draw(&g);
    }

    HeadlessScene mScene;
    Quest* mQuest = nullptr;
    std::unique_ptr<MemoryImage> mScreen;
    bool mLoaded = false;
};

void BM_DemoGardenFrame(benchmark::State& state) {
    Garden garden;
    if (!garden.mLoaded || !garden.mScreen) {
        state.SkipWithError("the garden scene did not load from " VELL_DEMO_DATA_DIR);
        return;
    }
    using Clock = std::chrono::steady_clock;
    double updateSeconds = 0, drawSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        garden.mQuest->UpdateF(1.0f);
        const auto t1 = Clock::now();
        garden.Draw();
        const auto t2 = Clock::now();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(garden.mScreen->GetPixels());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["update_ms"] = updateSeconds * 1000 / frames;
    state.counters["draw_ms"] = drawSeconds * 1000 / frames;
    state.counters["frame_ms"] = (updateSeconds + drawSeconds) * 1000 / frames;
    state.counters["budget_ms"] = 10;
}
BENCHMARK(BM_DemoGardenFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
