// The main loop's own cost: per update and per idle frame, with the widgets doing nothing, so that what is measured
// is the loop, the input queue and the timing. Beside it, SDL's own event pump on the same (dummy) video driver: the
// least any loop on this platform pays per frame. The idle benchmark on the real clock reports the processor time an
// idle application uses per second of wall time, which should be near zero.
#include "engine/app/VellAppBase.h"
#include "engine/audio/SoundManager.h"
#include "engine/graphics/Graphics.h"
#include "engine/platform/ScreenSaverSettings.h"
#include "engine/widgets/ButtonWidget.h"
#include "engine/widgets/EditWidget.h"
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>

using namespace Vell;

namespace {

class BenchApp final : public VellAppBase {
public:
    // realDisplay: the display the window gets in a real run (frames presented in the window) instead of none.
    explicit BenchApp(bool sdlWindow, bool realDisplay = false) {
        mWidth = 800;
        mHeight = 600;
        mOnlyAllowOneCopy = false;
        SetMainWindow(sdlWindow ? CreateSdlWindow() : CreateNullWindow());
        if (!realDisplay) SetDisplay(std::make_unique<NullDisplay>(800, 600));
        SetSoundManager(std::make_unique<NullSoundManager>());
        InitializeApplication();
        if (mWindow) mWindow->Show(true);
        mRunning = true;
        // The clocks as running the application starts them: input counts from now, so that the loop goes idle for
        // the screen saver only in the row that leaves it alone for the timeout.
        mLastRedrawTime = mLastInputTime = mLastTimerTime = ClockMillis();
    }
};

// A panel of standard widgets left alone, as a user leaves a menu: an opaque background, buttons and an edit field
// with the focus, whose caret blinks.
class Panel final : public Widget {
public:
    void Draw(Graphics* g) override {
        g->SetColor(Color(58, 70, 92));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

struct WidgetPanel {
    explicit WidgetPanel(VellAppBase& app) {
        WidgetManager* manager = app.GetWidgetManager();
        background.Resize(0, 0, 800, 600);
        background.mZOrder = -1;
        manager->AddWidget(&background);
        for (int i = 0; i < 3; ++i) {
            buttons[i] = std::make_unique<ButtonWidget>(i + 1, nullptr);
            buttons[i]->mLabel = "Button";
            buttons[i]->Resize(40, 92 + 40 * i, 160, 30);
            manager->AddWidget(buttons[i].get());
        }
        edit.Resize(560, 92, 200, 24);
        edit.SetText("Type here", true);
        manager->AddWidget(&edit);
        manager->SetFocus(&edit);
    }
    Panel background;
    std::unique_ptr<ButtonWidget> buttons[3];
    EditWidget edit{10, nullptr};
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

// Lets a new window be mapped, exposed and drawn before anything is measured.
template <typename Pump>
void SettleFor(Pump pump) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) pump();
}

// Processor milliseconds burnt per second of wall time while `pump` runs for three seconds (an idle loop sleeps up to
// a second at a time).
constexpr int kIdleMeasureMs = 3000;
template <typename Pump>
double CpuMsPerSecond(Pump pump, double* wallMsOut = nullptr) {
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - wallStart < std::chrono::milliseconds(kIdleMeasureMs)) pump();
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    if (wallMsOut) *wallMsOut = wallMs;
    return (std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC * 1000.0 / wallMs;
}

// Real time: processor milliseconds an idle application burns per second of wall time. With a real SDL window (run
// under Xvfb with SDL_VIDEODRIVER=x11) this is the figure a desktop user sees.
void IdleCpu(benchmark::State& state, bool sdlWindow, bool widgets, bool screenSaver = false) {
    SetUpEnvironment();
    BenchApp app(sdlWindow, widgets);
    std::unique_ptr<WidgetPanel> panel;
    if (widgets) panel = std::make_unique<WidgetPanel>(app);
    // The screen saver's shortest timeout: left alone, the window goes idle after a second.
    const ScreenSaverQuery previous =
        screenSaver ? SetScreenSaverQuery([] { return ScreenSaverSettings{3, true, false}; }) : ScreenSaverQuery();
    SettleFor([&] { app.PumpOrStep(nullptr); });
    for (int i = 0; screenSaver && i < 10 && !app.IsIdle(); ++i) SettleFor([&] { app.PumpOrStep(nullptr); });
    if (screenSaver && !app.IsIdle()) state.SkipWithError("the window did not go idle");
    double cpuMs = 0, wallMs = 0;
    const int updates = app.mUpdateCount;
    const int presents = app.mPresentCount;
    for (auto _ : state) cpuMs = CpuMsPerSecond([&] { app.PumpOrStep(nullptr); }, &wallMs);
    const double seconds = wallMs / 1000.0;
    state.counters["cpu_ms_per_s"] = cpuMs;
    state.counters["updates_per_s"] = (app.mUpdateCount - updates) / seconds;
    state.counters["presents_per_s"] = (app.mPresentCount - presents) / seconds;
    if (panel) app.GetWidgetManager()->RemoveAllWidgets();
    if (screenSaver) SetScreenSaverQuery(previous);
}
void BM_IdleCpuPerSecond(benchmark::State& state) { IdleCpu(state, false, false); }
BENCHMARK(BM_IdleCpuPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_IdleCpuPerSecondSdlWindow(benchmark::State& state) { IdleCpu(state, true, false); }
BENCHMARK(BM_IdleCpuPerSecondSdlWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
// The same with the real display presenting in the window and a panel of widgets whose caret blinks: what
// widgets_demo left alone costs.
void BM_IdleCpuWidgetsSdlWindow(benchmark::State& state) { IdleCpu(state, true, true); }
BENCHMARK(BM_IdleCpuWidgetsSdlWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
// The same panel left alone for the screen saver: idle, the loop draws nothing and waits for the idle test.
void BM_IdleCpuScreenSaverSdlWindow(benchmark::State& state) { IdleCpu(state, true, true, true); }
BENCHMARK(BM_IdleCpuScreenSaverSdlWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor for an idle loop on this platform: a shown window and a loop blocked in SDL_WaitEventTimeout, waking
// every 100 ms.
void BM_SdlWaitEventIdleCpu(benchmark::State& state) {
    SetUpEnvironment();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 800, 600, 0);
    SDL_Event event;
    const auto wait = [&] {
        if (SDL_WaitEventTimeout(&event, 100)) benchmark::DoNotOptimize(event);
    };
    SettleFor(wait);
    double cpuMs = 0;
    for (auto _ : state) cpuMs = CpuMsPerSecond(wait);
    state.counters["cpu_ms_per_s"] = cpuMs;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SdlWaitEventIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
