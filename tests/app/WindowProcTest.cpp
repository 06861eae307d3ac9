#include "engine/foundation/PerfTimer.h"
#include "AppTestSupport.h"

using namespace VellTest;

namespace {

class WindowProc : public AppFixture {
protected:
    void Key(std::uint32_t message, int key) { Send(message, static_cast<std::uintptr_t>(key), 1); }
};

} // namespace

TEST_F(WindowProc, ClickCodesCaptureAndWheel) {
    struct Row {
        std::uint32_t mMessage;
        MouseCall mCall;
        bool mCapturedAfter;
    };
    const Row rows[] = {
        {WM_LBUTTONDOWN, {'d', 10, 20, 1}, true},   {WM_LBUTTONUP, {'u', 10, 20, 1}, false},
        {WM_LBUTTONDBLCLK, {'d', 10, 20, 2}, true}, {WM_LBUTTONUP, {'u', 10, 20, 1}, false},
        {WM_RBUTTONDOWN, {'d', 10, 20, -1}, true},  {WM_RBUTTONDBLCLK, {'d', 10, 20, -2}, true},
        {WM_LBUTTONDOWN, {'d', 10, 20, 1}, true},
        // Releasing the left button while the right is held keeps the capture.
        {WM_LBUTTONUP, {'u', 10, 20, 1}, true},     {WM_RBUTTONUP, {'u', 10, 20, -1}, false},
        {WM_MBUTTONDOWN, {'d', 10, 20, 3}, true},   {WM_MBUTTONUP, {'u', 10, 20, 3}, false},
    };
    for (const Row& row : rows) {
        mHost->mMouse.clear();
        Send(row.mMessage, 0, MakeLParam(10, 20));
        HandleAll();
        ASSERT_EQ(mHost->mMouse.size(), 2u);
        EXPECT_EQ(mHost->mMouse[0], (MouseCall{'m', 10, 20, 0}));
        EXPECT_EQ(mHost->mMouse[1], row.mCall) << std::hex << row.mMessage;
        EXPECT_EQ(mApp->mMouseCaptured, row.mCapturedAfter) << std::hex << row.mMessage;
    }
    // Coordinates are signed halves: a drag left of the window stays negative.
    mHost->mMouse.clear();
    Send(WM_MOUSEMOVE, 0, MakeLParam(-5, 700));
    Send(WM_MOUSEWHEEL, static_cast<std::uintptr_t>(MakeLParam(0, 120)), 0);
    Send(WM_MOUSEWHEEL, static_cast<std::uintptr_t>(MakeLParam(0, -240)), 0);
    HandleAll();
    EXPECT_EQ(mHost->mMouse, (std::vector<MouseCall>{{'m', -5, 700, 0}, {'w', 0, 0, 1}, {'w', 0, 0, -2}}));
}

TEST_F(WindowProc, QueueRules) {
    Send(WM_TIMER, 100);
    Send(WM_TIMER, 100);
    EXPECT_EQ(mApp->mInputQueue.size(), 1u);  // two timers in a row are queued once
    Send(WM_SYSCOLORCHANGE);
    Send(WM_CHAR, 'a');
    Send(WM_DISPLAYCHANGE);
    EXPECT_EQ(mApp->mInputQueue.size(), 3u);  // one display change waits at a time
    Send(WM_CLOSE);
    Send(WM_CHAR, 'b');
    Send(WM_TIMER, 100);
    EXPECT_EQ(mApp->mInputQueue.size(), 4u);  // nothing after a close
    EXPECT_EQ(mApp->mInputQueue.back().mMessage, WM_CLOSE);
    HandleAll();
    EXPECT_EQ(mHost->mChars, "a");
    EXPECT_TRUE(mApp->mShutdown);  // the queued close stopped the application
}

TEST_F(WindowProc, NothingIsQueuedWhileAMessageBoxIsUp) {
    mApp->mPopupShown = true;
    Send(WM_LBUTTONDOWN, 0, MakeLParam(1, 1));
    Send(WM_KEYDOWN, 'A');
    EXPECT_TRUE(mApp->mInputQueue.empty());
}

TEST_F(WindowProc, KeyDownHookSwallowsKeys) {
    struct SwallowingApp : TestApp {
        bool KeyDownHook(int key, bool ctrl, bool) override { return key == 'Q' && ctrl; }
    };
    auto app = std::make_unique<SwallowingApp>();
    app->AppWindowProc({1, WM_KEYDOWN, VK_CONTROL, 1});
    app->AppWindowProc({1, WM_KEYDOWN, 'Q', 1});
    app->AppWindowProc({1, WM_KEYDOWN, 'W', 1});
    ASSERT_EQ(app->mInputQueue.size(), 2u);
    EXPECT_EQ(app->mInputQueue.back().mWParam, static_cast<std::uintptr_t>('W'));
}

TEST_F(WindowProc, AltF4ClosesThroughTheQueueAndAltEnterNeedsThePermission) {
    Key(WM_SYSKEYDOWN, VK_RETURN);
    HandleAll();
    EXPECT_TRUE(mApp->mIsWindowed);  // the game has not allowed the screen-mode key yet
    mApp->mAllowScreenModeKey = true;
    Key(WM_SYSKEYDOWN, VK_RETURN);
    HandleAll();
    EXPECT_FALSE(mApp->mIsWindowed);
    Key(WM_SYSKEYDOWN, VK_RETURN);
    HandleAll();
    EXPECT_TRUE(mApp->mIsWindowed);
    EXPECT_TRUE(mApp->SwallowSysChar('R'));
    EXPECT_TRUE(mApp->SwallowSysChar('\r'));
    EXPECT_FALSE(mApp->SwallowSysChar('x'));

    Key(WM_SYSKEYDOWN, VK_F4);
    ASSERT_EQ(mApp->mInputQueue.size(), 2u);
    EXPECT_EQ(mApp->mInputQueue.back().mMessage, WM_CLOSE);
    HandleAll();
    EXPECT_TRUE(mApp->mShutdown);
}

TEST_F(WindowProc, DeveloperKeys) {
    Key(WM_KEYDOWN, VK_F10);
    HandleAll();
    EXPECT_EQ(mApp->mStepMode, 0);  // developer keys are off: the key goes to the widgets
    EXPECT_EQ(mHost->mKeys.back(), VK_F10);

    Key(WM_KEYDOWN, VK_CONTROL);
    Key(WM_KEYDOWN, VK_MENU);
    Key(WM_KEYDOWN, 'D');
    Key(WM_KEYUP, 'D');
    Key(WM_KEYUP, VK_MENU);
    HandleAll();
    EXPECT_TRUE(mApp->mDebugKeysEnabled);
    // Ctrl is still held: Ctrl+F10 is slow motion, and again back to normal speed.
    Key(WM_KEYDOWN, VK_F10);
    HandleAll();
    EXPECT_EQ(mApp->mSpeedFactor, 0.25);
    Key(WM_KEYDOWN, VK_F10);
    Key(WM_KEYUP, VK_CONTROL);
    HandleAll();
    EXPECT_EQ(mApp->mSpeedFactor, 1.0);

    const size_t keysBefore = mHost->mKeys.size();
    Key(WM_KEYDOWN, VK_F10);
    HandleAll();
    EXPECT_EQ(mApp->mStepMode, 1);
    EXPECT_EQ(mHost->mKeys.size(), keysBefore);  // a used developer key is not passed on
    Key(WM_KEYDOWN, VK_SHIFT);
    Key(WM_KEYDOWN, VK_F10);
    HandleAll();
    EXPECT_EQ(mApp->mStepMode, 0);
    Key(WM_KEYDOWN, VK_F3);  // Shift+F3: overlay on
    Key(WM_KEYDOWN, VK_F3);  // and again: next overlay kind
    HandleAll();
    EXPECT_TRUE(mApp->mShowOverlay);
    EXPECT_EQ(mApp->mOverlayKind, 1);
    Key(WM_KEYUP, VK_SHIFT);
    Key(WM_KEYDOWN, VK_F3);
    HandleAll();
    EXPECT_FALSE(mApp->mShowOverlay);
    EXPECT_EQ(mHost->mKeys.back(), VK_F3);  // F3 answers false and reaches the widgets too
}

TEST_F(WindowProc, F2StartsAProfilingRunAndShowsItsReport) {
    mApp->mDebugKeysEnabled = true;
    Key(WM_KEYDOWN, VK_F2);
    HandleAll();
    EXPECT_TRUE(PerfIsProfiling());
    { PerfScope scope("Board::Update"); }
    Key(WM_KEYDOWN, VK_F2);
    HandleAll();
    EXPECT_FALSE(PerfIsProfiling());
    ASSERT_EQ(mApp->mMessages.size(), 1u);
    EXPECT_EQ(mApp->mMessages[0].second, "Perf Results");
    EXPECT_NE(mApp->mMessages[0].first.find("Board::Update"), std::string::npos) << mApp->mMessages[0].first;
}

TEST_F(WindowProc, MinimisingMutesOnceAndRestoringUnmutes) {
    Send(WM_SIZE, SIZE_MINIMIZED);
    HandleAll();
    EXPECT_TRUE(mApp->mMinimized);
    EXPECT_EQ(mApp->mAutoMuteCount, 1);
    EXPECT_EQ(mApp->mMuteCount, 1);
    EXPECT_EQ(mSound->mMasterVolume, 0.0);
    Send(WM_SIZE, SIZE_RESTORED);
    HandleAll();
    EXPECT_EQ(mApp->mMuteCount, 0);
    EXPECT_DOUBLE_EQ(mSound->mMasterVolume, 0.85);

    Send(WM_ACTIVATEAPP, 0);
    HandleAll();
    EXPECT_FALSE(mApp->mHasFocus);
    EXPECT_EQ(mApp->mAutoMuteCount, 1);
    Send(WM_ACTIVATEAPP, 1);
    HandleAll();
    EXPECT_TRUE(mApp->mHasFocus);
    EXPECT_EQ(mApp->mMuteCount, 0);
}

// The system's screen saver may start over the game once loading is done and only while it shows in a window, never
// over the program running as the screen saver itself; the monitor may power down once loading is done when the
// game allows it, in either screen mode. Each switch of the screen mode tells the window anew.
TEST_F(WindowProc, SystemScreenSaverFollowsLoadingTheScreenModeAndTheOption) {
    using P = ScreenSaverPermission;
    struct Case {
        bool mAllowMonitorPowerDown, mIsScreenSaver;
        P mLoading, mWindowed, mFullScreen;
    };
    const Case cases[] = {
        {true, false, {false, false}, {true, true}, {false, true}},
        {false, false, {false, false}, {true, false}, {false, false}},
        {true, true, {false, false}, {false, true}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "monitor power-down allowed " << c.mAllowMonitorPowerDown
                                          << ", screen-saver mode " << c.mIsScreenSaver);
        TearDown();
        SetUp();
        mApp->mAllowMonitorPowersave = c.mAllowMonitorPowerDown;
        mApp->mIsScreenSaver = c.mIsScreenSaver;
        const PlatformWindow& window = *mApp->GetMainWindow();
        ASSERT_TRUE(mApp->mIsPhysWindowed);
        mApp->SetWindowedMode(false);
        mApp->SetWindowedMode(true);
        EXPECT_EQ(window.GetScreenSaverPermission(), c.mLoading);
        mApp->StartLoadingThread();
        for (int i = 0; i < 1000000 && !mApp->mLoadingCompletedHookRan; ++i) mApp->PumpOrStep(nullptr);
        ASSERT_TRUE(mApp->mLoadingCompletedHookRan);
        EXPECT_EQ(window.GetScreenSaverPermission(), c.mWindowed);
        mApp->SetWindowedMode(false);
        EXPECT_EQ(window.GetScreenSaverPermission(), c.mFullScreen);
        mApp->SetWindowedMode(true);
        EXPECT_EQ(window.GetScreenSaverPermission(), c.mWindowed);
    }
}

TEST(Screenshot, NameFollowsTheHighestNumberPresent) {
    const auto folder = TempFolder("screenshots");
    EXPECT_EQ(NextScreenshotName((folder / "missing").string()), "image1.png");
    EXPECT_EQ(NextScreenshotName(folder.string()), "image1.png");
    for (const char* name : {"image1.png", "image7.png", "image12.txt", "imageX.png", "other3.png", "image3.PNG"})
        std::ofstream(folder / name) << "x";
    EXPECT_EQ(NextScreenshotName(folder.string()), "image8.png");
    std::filesystem::remove_all(folder);
}
