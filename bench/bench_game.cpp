// The game program's start on the demo game: from a new application to the first frame that shows the entry scene,
// with the real display on SDL's dummy video driver, and the memory the process holds once it is there. The clock is
// moved by hand (10 ms per update, sleeps advance it instead of waiting) and the splash is clicked at its first update,
// so what is measured is the work of starting, loading, the splash's fade and the scene's first frames, not the
// splash's minimum time on screen. Counters: the updates it took, and the resident memory after start-up and its
// growth over the process before the first start.
#include "engine/platform/Clock.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/WindowMessages.h"
#include "game/scene/GameApp.h"
#include "game/scene/Loading.h"
#include "game/script/Quest.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace Vell;

namespace {

// Resident memory of this process in MiB, from the kernel's per-process status file.
double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

struct StartedGame {
    std::unique_ptr<GameApp> mApp;
    int mUpdates = 0;
};

// Starts the game as main() does and runs it until a frame of the entry scene has been drawn.
StartedGame StartToEntryFrame(ManualTickSource& clock, const std::string& scratch) {
    const std::string changeDir = "-changedir=" + std::string(VELL_BENCH_GAME_DIR);
    const char* argv[] = {"vellgame", changeDir.c_str()};
    StartedGame game;
    game.mApp = std::make_unique<GameApp>();
    GameApp& app = *game.mApp;
    app.SetCommandLine(2, argv);
    app.SetConfigFolder(scratch + "/config");
    app.mOnlyAllowOneCopy = false;
    app.InitializeApplication();
    if (app.mShutdown)
        return game;
    app.StartLoadingThread();
    app.GetMainWindow()->Show(true);
    app.mRunning = true;
    const WindowHandle window = app.GetMainWindow()->GetHandle();
    bool clicked = false;
    int drawsOfEntry = -1;
    while (!app.mShutdown && app.mUpdateCount < 10000) {
        clock.AdvanceMillis(10);
        app.StepUntilUpdated();
        if (!clicked && app.mLoading && app.mLoadingCompletedHookRan) {
            for (const std::uint32_t kind : {WM_LBUTTONDOWN, WM_LBUTTONUP})
                app.AppWindowProc(WindowMessage{window, kind, 0, MakeLParam(400, 300)});
            clicked = true;
        }
        const bool entryShown = app.mLoading && !app.mLoading->mVisible && app.mCurrentQuest &&
                                app.mCurrentQuest->mVisible;
        if (entryShown && drawsOfEntry < 0)
            drawsOfEntry = app.mDrawCount;
        if (drawsOfEntry >= 0 && app.mDrawCount > drawsOfEntry)
            break;
    }
    game.mUpdates = app.mUpdateCount;
    return game;
}

void BM_StartToEntrySceneFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string scratch = (std::filesystem::temp_directory_path() / "vell_bench_game").string();
    setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    const auto folder = std::filesystem::current_path();
    ManualTickSource clock;
    SetTickSource(&clock);
    const double residentBefore = ResidentMiB();
    double residentAfter = 0;
    int updates = 0;
    for (auto _ : state) {
        StartedGame game = StartToEntryFrame(clock, scratch);
        state.PauseTiming();
        if (!game.mApp || game.mApp->mShutdown) {
            state.SkipWithError("the game did not start");
            break;
        }
        updates = game.mUpdates;
        residentAfter = ResidentMiB();
        game.mApp->mShutdown = true;
        game.mApp->WaitForLoadingThread();
        game.mApp.reset();
        std::filesystem::current_path(folder);
        state.ResumeTiming();
    }
    state.counters["updates"] = updates;
    state.counters["resident_MiB"] = residentAfter;
    state.counters["resident_growth_MiB"] = residentAfter - residentBefore;
    SetTickSource(nullptr);
    SetMessageBoxHook({});
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
}
BENCHMARK(BM_StartToEntrySceneFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
