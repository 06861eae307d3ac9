// The demo game's most crowded scene, the garden (its background, three objects, two of them flown into the
// inventory, the fireflies' particle effect and the ambient sounds), loaded from data/ by its own scripts: one scene
// update and the whole frame drawn in software on the game's 800 x 600 screen (the display's draw surface, opaque,
// locked, with the fast stretch the software path sets), with pictures that are images of that display as the game
// loads them, against the 10 ms update step. The aim is a frame under 1 ms on one core. The counters give the milliseconds per frame of the update, of the draw and of both.
// No outside library runs this scene model, so the figures stand alone against their budget.
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/Graphics.h"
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
// software display's images, and the particle effects drawn by the scene itself. The frame goes onto that display's
// screen, whose blits take the game's paths (a plain memory image takes slower ones).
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
        mScreen = mScene.mDisplay ? mScene.mDisplay->GetScreenImage() : nullptr;
        // A few seconds of play, so the fireflies are at their usual number.
        for (int i = 0; i < 400; ++i) mScene.Update();
    }
    void Draw() {
        const bool locked = mScreen->Lock();
        Graphics g(mScreen);
        g.SetFastStretch(true);
        mQuest->Draw(&g);
        if (locked) mScreen->Unlock();
    }

    HeadlessScene mScene;
    Quest* mQuest = nullptr;
    DDImage* mScreen = nullptr;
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
        benchmark::ClobberMemory();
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
