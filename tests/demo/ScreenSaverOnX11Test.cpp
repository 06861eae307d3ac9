// The X server's screen saver over the real game: held off while the game shows full screen, free to start once it
// shows in a window after loading. The server's timeout is set short and the saver's state is read through the
// MIT-SCREEN-SAVER extension, as the idle test reads it; run under Xvfb only. Time here is the machine's: the screen
// saver counts the server's idle time.
#include "engine/platform/ScreenSaverSettings.h"
#include "tests/demo/DemoPlaySupport.h"

#include <chrono>

using namespace DemoPlay;

namespace {
namespace saverx11 {

using Clock = std::chrono::steady_clock;
constexpr int kTimeoutSeconds = 2;

} // namespace saverx11
} // namespace

using ScreenSaverOnX11 = DemoGameTest;

// The game starts full screen: past the timeout the saver stays off. Switched to a window, the saver comes on once
// the server has seen no input for the timeout, well before the test's guard.
TEST_F(ScreenSaverOnX11, StartsOverTheWindowNeverOverFullScreen) {
    using namespace saverx11;
    SetTickSource(nullptr);
    const int oldTimeout = SetServerScreenSaverTimeout(kTimeoutSeconds);
    ASSERT_GE(oldTimeout, 0) << "no X server";
    enum class Phase { FullScreen, Switching, Windowed, Done } phase = Phase::FullScreen;
    Clock::time_point since{}, lastLook{};
    bool clicked = false, sawFullScreen = false, onInFullScreen = false, switched = false, onInWindow = false;
    // A game left alone in a window goes idle and makes no updates: the checks run on every pass of its loop.
    const auto look = [&](PlayedGame& app) {
        Player p(app);
        const Clock::time_point now = Clock::now();
        if (!clicked && app.mLoading && app.mLoading->mProgress >= Loading::kReady) {
            clicked = true;
            p.Click(400, 300);
        }
        if (now - lastLook < std::chrono::milliseconds(100)) return;
        lastLook = now;
        const bool on = QueryScreenSaverSettings().mRunning;
        switch (phase) {
        case Phase::FullScreen:
            sawFullScreen |= !app.mIsPhysWindowed;
            onInFullScreen |= on;
            if (now - since >= std::chrono::seconds(kTimeoutSeconds + 2) && app.mAllowScreenModeKey) {
                p.PressAltEnter();
                phase = Phase::Switching;
            }
            break;
        case Phase::Switching:
            if (app.mIsPhysWindowed) {
                switched = true;
                since = now;
                phase = Phase::Windowed;
            } else if (now - since >= std::chrono::seconds(kTimeoutSeconds + 10)) {
                phase = Phase::Done;
                app.StopApplication();
            }
            break;
        case Phase::Windowed:
            onInWindow = on;
            if (on || now - since >= std::chrono::seconds(kTimeoutSeconds + 5)) {
                phase = Phase::Done;
                app.StopApplication();
            }
            break;
        case Phase::Done:
            break;
        }
    };
    Run("-record", [&](PlayedGame& app, RunResult&) {
        // The first update runs the loading-completed hook.
        if (app.mOnPass) return;
        since = Clock::now();
        app.mOnPass = [&app, &look] { look(app); };
    });
    SetServerScreenSaverTimeout(oldTimeout);
    EXPECT_TRUE(sawFullScreen) << "the game did not start full screen";
    EXPECT_FALSE(onInFullScreen) << "the screen saver started over the full-screen game";
    EXPECT_TRUE(switched) << "Alt+Enter did not switch to a window";
    EXPECT_TRUE(onInWindow) << "the screen saver did not start over the game in a window within "
                            << kTimeoutSeconds + 5 << " s";
}
