// Where the main window goes: the position remembered is the one the next window is asked for, and the window's
// frame stays on the desktop. Under a window manager (app_x11_window_manager) the frame adds a title bar and borders
// round the client area; on the dummy driver there is none.
#include "AppTestSupport.h"
#include "engine/platform/Clock.h"
#include "engine/platform/PlatformWindow.h"

#include <chrono>
#include <string>
#include <thread>

using namespace VellTest;

namespace {
namespace windowplace {

// Runs the loop on the machine's time until the window has stopped moving: a window manager places a new window,
// and SDL learns its frame, a moment after it is shown.
void SettleWindow(TestApp& app) {
    const auto start = std::chrono::steady_clock::now();
    auto still = start;
    WindowRect last = app.GetMainWindow()->GetWindowRect();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        app.PumpOrStep(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const WindowRect now = app.GetMainWindow()->GetWindowRect();
        if (now.mX != last.mX || now.mY != last.mY) still = std::chrono::steady_clock::now();
        last = now;
        if (std::chrono::steady_clock::now() - still > std::chrono::milliseconds(400)) return;
    }
}

// The frame round the client area, on the desktop.
WindowRect FrameOf(const PlatformWindow& window) {
    const WindowRect client = window.GetWindowRect();
    const FrameExtents frame = window.GetFrameExtents();
    return WindowRect{client.mX - frame.mLeft, client.mY - frame.mTop, client.mWidth + frame.mLeft + frame.mRight,
                      client.mHeight + frame.mTop + frame.mBottom};
}

std::string Describe(const WindowRect& r) {
    return std::to_string(r.mWidth) + "x" + std::to_string(r.mHeight) + "+" + std::to_string(r.mX) + "+" +
           std::to_string(r.mY);
}

} // namespace windowplace
} // namespace

// A window started low on the desktop, where a window that crept down at every start was left, comes up wholly on
// it; five round trips to full screen and back bring it to the same place, and the place remembered is where it is.
TEST(AppOnSdl, WindowStaysInPlaceAndOnTheDesktopOverFiveScreenModeRoundTrips) {
    using namespace windowplace;
    ManualTickSource clock;
    SetTickSource(&clock);
    {
        TestApp app;
        app.mIsWindowed = true;
        StartOnSdl(app, TempFolder("window_place"));
        ASSERT_TRUE(app.mIsPhysWindowed);
        // A windowed start at the remembered place, shown as a running application shows its window.
        const WindowRect work = app.GetMainWindow()->GetWorkArea();
        app.mPreferredX = work.mX + 100;
        app.mPreferredY = work.mY + work.mHeight - 600 - 5;  // the client area fits, a title bar would not
        app.ReapplyScreenMode();
        SettleWindow(app);
        const WindowRect placed = FrameOf(*app.GetMainWindow());
        SCOPED_TRACE("work area " + Describe(work) + ", frame " + Describe(placed));
        EXPECT_GE(placed.mX, work.mX);
        EXPECT_GE(placed.mY, work.mY);
        EXPECT_LE(placed.mX + placed.mWidth, work.mX + work.mWidth);
        EXPECT_LE(placed.mY + placed.mHeight, work.mY + work.mHeight);
        EXPECT_EQ(app.mPreferredX, placed.mX);
        EXPECT_EQ(app.mPreferredY, placed.mY);

        for (int trip = 1; trip <= 5; ++trip) {
            app.SetWindowedMode(false);
            SettleWindow(app);
            ASSERT_FALSE(app.mIsPhysWindowed);
            app.SetWindowedMode(true);
            SettleWindow(app);
            const WindowRect back = FrameOf(*app.GetMainWindow());
            EXPECT_EQ(back.mX, placed.mX) << "round trip " << trip;
            EXPECT_EQ(back.mY, placed.mY) << "round trip " << trip;
            EXPECT_EQ(app.mPreferredX, placed.mX) << "round trip " << trip;
            EXPECT_EQ(app.mPreferredY, placed.mY) << "round trip " << trip;
        }
    }
    SetTickSource(nullptr);
}
