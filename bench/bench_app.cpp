// The main loop's own cost: per update and per idle frame, with the widgets doing nothing, so that what is measured
// is the loop, the input queue and the timing. Beside it, SDL's own event pump on the same (dummy) video driver: the
// least any loop on this platform pays per frame. The idle benchmark on the real clock reports the processor time an
// idle application uses per second of wall time, which should be near zero.
#include "engine/app/VellAppBase.h"
#include "engine/audio/SoundManager.h"
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>

using namespace Vell;

namespace {

class BenchApp final : public VellAppBase {
public:
    explicit BenchApp(bool sdlWindow) {
        mWidth = 800;
        mHeight = 600;
        mOnlyAllowOneCopy = false;
        SetMainWindow(sdlWindow ? CreateSdlWindow() : CreateNullWindow());
        SetDisplay(std::make_unique<NullDisplay>(800, 600));
        SetSoundManager(std::make_unique<NullSoundManager>());
        InitializeApplication();
    }
};

void SetUpEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", "/tmp/vell_bench_app/data", 1);
}

void BM_MainLoopPerUpdate(benchmark::State& state) {
    SetUpEnvironment();
    ManualTickSource clock;
    SetTickSource(&clock);
    {
        BenchApp app(false);
        for (auto _ : state) {
            clock.AdvanceMillis(10);
            app.StepUntilUpdated();
        }
        state.counters["updates"] = app.mUpdateCount;
    }
    SetTickSource(nullptr);
}
BENCHMARK(BM_MainLoopPerUpdate);

// One idle frame: the passes from one sleep to the next while no update is due.
void IdleFrames(benchmark::State& state, bool sdlWindow) {
    SetUpEnvironment();
    ManualTickSource clock;
    SetTickSource(&clock);
    {
        BenchApp app(sdlWindow);
        app.mSpeedFactor = 0.001;  // an update would be due only after 10 s, which the 200 ms cap never reaches
        for (auto _ : state) {
            const int sleeps = app.mSleepCount;
            while (app.mSleepCount == sleeps) app.PumpOrStep(nullptr);
        }
        state.counters["updates"] = app.mUpdateCount;
    }
    SetTickSource(nullptr);
}

void BM_MainLoopPerIdleFrame(benchmark::State& state) { IdleFrames(state, false); }
BENCHMARK(BM_MainLoopPerIdleFrame);

void BM_MainLoopPerIdleFrameSdlWindow(benchmark::State& state) { IdleFrames(state, true); }
BENCHMARK(BM_MainLoopPerIdleFrameSdlWindow);

// The baseline: draining SDL's event queue once per frame.
void BM_SdlEventPump(benchmark::State& state) {
    SetUpEnvironment();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
    SDL_Event event;
    for (auto _ : state) {
        while (SDL_PollEvent(&event)) benchmark::DoNotOptimize(event);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SdlEventPump);

// Processor milliseconds burnt per second of wall time while `pump` runs for half a second.
template <typename Pump>
double CpuMsPerSecond(Pump pump) {
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - wallStart < std::chrono::milliseconds(500)) pump();
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    return (std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC * 1000.0 / wallMs;
}

// Real time: processor milliseconds an idle application burns per second of wall time. With a real SDL window (run
// under Xvfb with SDL_VIDEODRIVER=x11) this is the figure a desktop user sees.
void IdleCpu(benchmark::State& state, bool sdlWindow) {
    SetUpEnvironment();
    BenchApp app(sdlWindow);
    double cpuMs = 0;
    for (auto _ : state) cpuMs = CpuMsPerSecond([&] { app.PumpOrStep(nullptr); });
    state.counters["cpu_ms_per_s"] = cpuMs;
    state.counters["updates_per_s"] = app.mUpdateCount * 2.0 / static_cast<double>(state.iterations());
}
void BM_IdleCpuPerSecond(benchmark::State& state) { IdleCpu(state, false); }
BENCHMARK(BM_IdleCpuPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_IdleCpuPerSecondSdlWindow(benchmark::State& state) { IdleCpu(state, true); }
BENCHMARK(BM_IdleCpuPerSecondSdlWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor for an idle loop on this platform: a shown window and a loop blocked in SDL_WaitEventTimeout, waking
// every 100 ms.
void BM_SdlWaitEventIdleCpu(benchmark::State& state) {
    SetUpEnvironment();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 800, 600, 0);
    SDL_Event event;
    double cpuMs = 0;
    for (auto _ : state)
        cpuMs = CpuMsPerSecond([&] {
            if (SDL_WaitEventTimeout(&event, 100)) benchmark::DoNotOptimize(event);
        });
    state.counters["cpu_ms_per_s"] = cpuMs;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SdlWaitEventIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
