// The scene's pointer warp in the game on a real window (SDL's X11 driver under a virtual X server, or its dummy
// driver): the system pointer lands on the point the script named, through the window's scaling and bars in full
// screen, and on X11 the game's own pointer is there too once the move comes back from the server as an event.
#include "engine/platform/Clock.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/sdl/SdlTestEvents.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"
#include "tests/scene/FixtureGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace Vell;

namespace {
namespace pointerwarp {

class PointerWarpOnSdl : public ::testing::Test, protected VellTest::FixtureGame {
protected:
    void SetUp() override { SetTickSource(&mClock); }
    void TearDown() override {
        mApp.reset();
        SetTickSource(nullptr);
    }

    // The game on the fixture data in a real window, past its splash and into its entry scene.
    void StartAndEnter() {
        mApp = std::make_unique<GameApp>();
        StartGame(*mApp, CreateSdlWindow(), nullptr);
        EnterFirstScene(*mApp);
        ASSERT_NE(mApp->mCurrentQuest, nullptr);
        // Shown as the main loop shows it, so that the window system maps it.
        mApp->GetMainWindow()->Show(true);
        PumpUntil([] { return false; }, 40);
    }
    // Pumps the window's events until the condition holds (a window manager and the X server answer in their own
    // time); false when it never did.
    bool PumpUntil(const std::function<bool()>& done, int rounds = 400) {
        for (int i = 0; i < rounds; ++i) {
            mClock.AdvanceMillis(5);
            mApp->PumpOrStep(nullptr);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    struct Pointer {
        int x = 0, y = 0, windowWidth = 0, windowHeight = 0;
    };
    Pointer ReadPointer() {
        Pointer p;
        EXPECT_TRUE(ReadTestPointer(mApp->GetMainWindow()->GetHandle(), p.x, p.y, p.windowWidth, p.windowHeight));
        return p;
    }

    ManualTickSource mClock;
    std::unique_ptr<GameApp> mApp;
};

TEST_F(PointerWarpOnSdl, ThePointerLandsWhereTheScriptAsked) {
    StartAndEnter();
    Quest& scene = *mApp->mCurrentQuest;
    const struct {
        bool fullScreen;
        const char* statement;
        int x, y;
    } rows[] = {
        {true, "tport_cursor to 100 50", 100, 50},
        {true, "tport_cursor to 799 599", 799, 599},
        {true, "tport_cursor by -799 -599", 0, 0},
        {false, "tport_cursor to 400 300", 400, 300},
        {false, "tport_cursor by -150 20", 250, 320},
    };
    for (const auto& row : rows) {
        if (row.fullScreen == mApp->mIsWindowed) {
            scene.Execute(row.fullScreen ? "screen_mode full" : "screen_mode windowed");
            ASSERT_NE(mApp->mIsWindowed, row.fullScreen);
            ASSERT_TRUE(PumpUntil([&] { return (ReadPointer().windowWidth != 800) == row.fullScreen; }))
                << "the window never took its size";
            // The window manager's last configure and crossing events come after the size; one that arrived after
            // the next warp would move the game's pointer from under it (a leave puts it outside the window).
            PumpUntil([] { return false; }, 40);
        }
        scene.Execute(row.statement);
        EXPECT_EQ(scene.mMouseX, row.x) << row.statement;
        EXPECT_EQ(scene.mMouseY, row.y) << row.statement;
        // The system pointer, mapped back through the scale and the bars the window shows the screen with, is on
        // the point asked for.
        const Pointer p = ReadPointer();
        const double scale = std::min(p.windowWidth / 800.0, p.windowHeight / 600.0);
        const double left = (p.windowWidth - 800 * scale) / 2, top = (p.windowHeight - 600 * scale) / 2;
        EXPECT_EQ(static_cast<int>(std::floor((p.x - left) / scale)), row.x)
            << row.statement << ": pointer at " << p.x << "," << p.y << " in " << p.windowWidth << "x"
            << p.windowHeight;
        EXPECT_EQ(static_cast<int>(std::floor((p.y - top) / scale)), row.y)
            << row.statement << ": pointer at " << p.x << "," << p.y << " in " << p.windowWidth << "x"
            << p.windowHeight;
        // On X11 the move comes back from the server as an event that lands on the same point (the warp set the
        // game's pointer itself too: it is cleared here to see the event). SDL's dummy driver makes up its own.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver || std::string(driver) != "x11") continue;
        WidgetManager& manager = *mApp->GetWidgetManager();
        manager.mLastMouseX = manager.mLastMouseY = -1;
        EXPECT_TRUE(PumpUntil([&] { return manager.mLastMouseX == row.x && manager.mLastMouseY == row.y; }))
            << row.statement << ": the game's pointer is at " << manager.mLastMouseX << "," << manager.mLastMouseY;
        PumpUntil([] { return false; }, 3);  // the scene takes the pointer on its next updates
    }
}

} // namespace pointerwarp
} // namespace
