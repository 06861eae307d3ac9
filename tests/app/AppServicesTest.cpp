#include "AppTestSupport.h"
#include "engine/audio/MusicInterface.h"
#include "engine/foundation/CrashReport.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/sdl/SdlTestEvents.h"

using namespace VellTest;

namespace {

class AppServices : public AppFixture {
protected:
    Image* FakeImage(int n) { return reinterpret_cast<Image*>(static_cast<std::uintptr_t>(0x100 * n)); }
    NullDisplay& Display() { return static_cast<NullDisplay&>(*mApp->GetDisplay()); }
};

} // namespace

TEST(AppLifetime, CrashReportPointerIsClearedWithTheApplication) {
    {
        VellAppBase app;
        EXPECT_EQ(gAppBase, &app);
        EXPECT_EQ(gCrashReportApp, &app);
    }
    EXPECT_EQ(gAppBase, nullptr);
    EXPECT_EQ(gCrashReportApp, nullptr);
}

TEST(AppLifetime, CursorThreadTimeDifferencesDoNotWrap) {
    struct Row {
        std::uint32_t mNow, mNextPresent;
        bool mOverdue;
    };
    const Row rows[] = {
        {1000, 1000, false},
        {1021, 1000, false},            // exactly the period plus 5 ms
        {1022, 1000, true},
        {900, 1000, false},             // the next present is still ahead
        {0xFFFFFFF0u, 20, false},       // ahead across the wrap of the counter
        {10, 0xFFFFFFF0u, true},        // late across the wrap: 26 ms
        {4, 0xFFFFFFF0u, false},        // 20 ms late across the wrap
    };
    for (const Row& row : rows)
        EXPECT_EQ(CursorMoveIsOverdue(row.mNow, row.mNextPresent, 16), row.mOverdue) << row.mNow << " " << row.mNextPresent;
}

TEST_F(AppServices, StartUpSeedsTheSharedGeneratorWithTheRunSeed) {
    // The tick count at start-up is the run's seed (a recorded demo keeps it); the shared generator draws from it.
    EXPECT_EQ(mApp->mRandSeed, 1000u);
    MersenneTwister expected(mApp->mRandSeed);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RandomInt(1 << 30), expected.NextBelow(1 << 30)) << i;
}

TEST_F(AppServices, CursorKindsAndImages) {
    mApp->mMouseIn = true;
    mApp->SetCursorKind(CURSOR_POINTER);
    const CursorHandle arrow = mApp->mCurrentCursor;
    EXPECT_NE(arrow, 0u);

    mApp->SetCursorImage(CURSOR_HAND, FakeImage(1));
    mApp->SetCursorKind(CURSOR_HAND);
    // Without custom cursors the hand is the system's bitmap cursor, not the image.
    EXPECT_NE(mApp->mCurrentCursor, 0u);
    EXPECT_NE(mApp->mCurrentCursor, arrow);
    EXPECT_EQ(Display().mCursorImage, nullptr);
    EXPECT_TRUE(mApp->mSystemCursorInUse);

    mApp->EnableCustomCursors(true);
    EXPECT_EQ(Display().mCursorImage, FakeImage(1));
    EXPECT_EQ(mApp->mCurrentCursor, 0u);
    EXPECT_TRUE(mApp->mCursorImageChanged);
    mApp->EnableCustomCursors(false);

    mApp->SetCursorImage(CURSOR_CUSTOM, FakeImage(2));
    mApp->SetCursorKind(CURSOR_CUSTOM);  // its image is always drawn
    EXPECT_EQ(Display().mCursorImage, FakeImage(2));
    mApp->SetCursorImage(14, FakeImage(3));  // no such kind: nothing changes
    EXPECT_EQ(Display().mCursorImage, FakeImage(2));

    mApp->SetCursorKind(CURSOR_NONE);
    EXPECT_EQ(mApp->mCurrentCursor, 0u);
    mApp->mMouseIn = false;  // outside the window the arrow shows
    mApp->SetCursorKind(CURSOR_WAIT);
    EXPECT_EQ(mApp->mCurrentCursor, arrow);
}

// A fatal configuration error raises the shutdown flag itself, before the box; the shutdown that follows must still
// end the cursor thread, or the process never exits.
TEST_F(AppServices, AShutdownFlagRaisedDirectlyStillEndsTheCursorThread) {
    mApp->StartCursorThread();
    ASSERT_TRUE(mApp->CursorThreadStarted());
    mApp->mShutdown = true;
    mApp->StopApplication();
    EXPECT_FALSE(mApp->CursorThreadStarted());
}

// Start-up failures and a second copy say so on standard error too: a box may never be seen.
TEST_F(AppServices, StartUpMessagesReachStandardError) {
    ::testing::internal::CaptureStderr();
    mApp->PopupError("the data folder is missing");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the data folder is missing\n"), std::string::npos);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    mApp->mOnlyAllowOneCopy = true;
    EXPECT_EXIT(mApp->OnSecondInstance(), ::testing::ExitedWithCode(0), "VellTest is already running");
}

TEST_F(AppServices, MuteCountsAndVolumes) {
    auto* music = mApp->GetMusicInterface();
    ASSERT_NE(music, nullptr);
    mApp->SetMusicVolume(0.5);
    mApp->SetSfxVolume(0.25);
    EXPECT_DOUBLE_EQ(music->GetVolume(), 0.5);
    EXPECT_DOUBLE_EQ(mSound->mMasterVolume, 0.25);
    mApp->Mute(false);
    mApp->Mute(false);
    mApp->Unmute(false);
    EXPECT_TRUE(mApp->IsMuted());
    EXPECT_EQ(music->GetVolume(), 0.0);
    EXPECT_EQ(mSound->mMasterVolume, 0.0);
    mApp->Unmute(false);
    EXPECT_FALSE(mApp->IsMuted());
    EXPECT_DOUBLE_EQ(music->GetVolume(), 0.5);
    mApp->Unmute(false);  // never below zero
    EXPECT_EQ(mApp->mMuteCount, 0);
    mApp->SetMasterVolume(0.4);
    EXPECT_DOUBLE_EQ(mApp->GetMasterVolume(), 0.4);
    EXPECT_DOUBLE_EQ(mApp->GetSfxVolume(), 0.25);
}

TEST_F(AppServices, ScreenModeSwitching) {
    EXPECT_TRUE(mApp->mIsPhysWindowed);
    mApp->SetWindowedMode(false);
    EXPECT_FALSE(mApp->mIsWindowed);
    EXPECT_FALSE(mApp->mIsPhysWindowed);
    mApp->SetWindowedMode(true);
    EXPECT_TRUE(mApp->mIsPhysWindowed);
    mApp->mForceFullscreen = true;
    mApp->SetWindowedMode(true);  // forced full screen stays full screen
    EXPECT_FALSE(mApp->mIsWindowed);
    EXPECT_GE(Display().mInitCount, 3);
}

TEST_F(AppServices, DisplayStartFailures) {
    // A failed 3-D start falls back to software drawing.
    Display().m3DWish = false;
    Display().mInit3DResult = RESULT_3D_FAIL;
    mApp->Set3DAcceleration(true, true);
    EXPECT_FALSE(Display().m3DWish);
    EXPECT_FALSE(mApp->Is3DAccelerated());
    // A failed software start is fatal, with the display's own words and exit code 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Display().mErrorText = "no surface";
    Display().mInitResult = RESULT_SURFACE_FAIL;
    Display().m3DWish = false;
    EXPECT_EXIT(mApp->SwitchScreenMode(false, false, true), ::testing::ExitedWithCode(1),
                "Failed to initialize DirectDraw: RESULT_SURFACE_FAIL no surface");
}

TEST_F(AppServices, DrawingToSecondaryChangesTheDisplayOnlyOnAChange) {
    const int marked = mHost->mMarkAllDirty;
    mApp->SetDrawToSecondary(false); // already off: nothing happens
    EXPECT_EQ(Display().mVideoOnlyDrawCalls, 0);
    mApp->SetDrawToSecondary(true);
    mApp->SetDrawToSecondary(true);
    EXPECT_EQ(Display().mVideoOnlyDrawCalls, 1);
    EXPECT_TRUE(Display().mVideoOnlyDraw);
    EXPECT_EQ(mHost->mMarkAllDirty, marked + 1);
    mApp->SetDrawToSecondary(false);
    EXPECT_EQ(Display().mVideoOnlyDrawCalls, 2);
    EXPECT_FALSE(Display().mVideoOnlyDraw);
    // A display without a capability test answers no to both 3-D questions.
    EXPECT_FALSE(mApp->Is3DSupported());
    EXPECT_FALSE(mApp->Is3DRecommended());
}

TEST_F(AppServices, AMissingResourceManifestEndsTheProgramWithItsError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(mApp->LoadResourceManifest(), ::testing::ExitedWithCode(0), "resources.xml");
}

TEST_F(AppServices, AppendCrashDetails) {
    Advance(3723000);  // 1 h 2 min 3 s
    char buffer[512];
    ReportText text(buffer, sizeof buffer);
    mApp->AppendCrashDetails(text);
    const std::string details = text.Data();
    EXPECT_EQ(details.rfind("Product: VellTest\r\nVersion: ", 0), 0u);
    EXPECT_NE(details.find("Time Loaded: 01:02:03\r\nFullscreen: No\r\nPrimary ThreadId: "), std::string::npos);
}

TEST_F(AppServices, ImagesRegisterWithTheApplication) {
    EXPECT_EQ(ImageHost::GetCurrent(), mApp.get());
    const size_t before = mApp->GetMemoryImageCount();
    {
        MemoryImage image;
        EXPECT_EQ(mApp->GetMemoryImageCount(), before + 1);
    }
    EXPECT_EQ(mApp->GetMemoryImageCount(), before);
}

TEST(AppOnSdl, StartsTheRealDisplayInTheWindowAndPresents) {
    ManualTickSource clock;
    SetTickSource(&clock);
    {
        TestApp app;
        app.mWidth = 800;
        app.mHeight = 600;
        app.mOnlyAllowOneCopy = false;
        app.SetMainWindow(CreateSdlWindow());
        app.SetSoundManager(std::make_unique<NullSoundManager>());
        app.InitializeApplication();
        ASSERT_NE(app.GetDisplay(), nullptr);
        EXPECT_NE(app.GetMainWindow()->GetNativeWindow(), nullptr);
        EXPECT_EQ(dynamic_cast<NullDisplay*>(app.GetDisplay()), nullptr);  // the real display, not the stand-in
        EXPECT_NE(app.GetDisplay()->GetScreenImage(), nullptr);
        EXPECT_EQ(app.mLetterboxRect.mWidth, 800);
        // The wish set when the display was made reaches it: it draws through the renderer until switched off.
        EXPECT_TRUE(app.Is3DAccelerated());
        EXPECT_TRUE(Is3DTargetImage(app.GetDisplay()->GetScreenImage()));
        app.Set3DAcceleration(false, true);
        EXPECT_FALSE(app.Is3DAccelerated());
        EXPECT_FALSE(Is3DTargetImage(app.GetDisplay()->GetScreenImage()));
        app.Set3DAcceleration(true, true);
        EXPECT_TRUE(app.Is3DAccelerated());
        // A widget to draw: its frame is presented, and then nothing more while nothing changes.
        Widget panel;
        panel.Resize(0, 0, 800, 600);
        app.GetWidgetManager()->AddWidget(&panel);
        for (int i = 0; i < 100000 && ClockMillis() < 2500; ++i) app.PumpOrStep(nullptr);
        EXPECT_EQ(app.mDrawCount, 1);
        EXPECT_FALSE(app.mDisplayLost);
        app.GetWidgetManager()->RemoveWidget(&panel);
    }
    SetTickSource(nullptr);
}

// A frame that changes on every update is presented at the display's refresh, in a window and in full screen, and
// the loop gets there by sleeping: the time only moves while the loop sleeps.
TEST(AppOnSdl, ChangingFramesArePresentedAtTheRefreshInAWindowAndInFullScreen) {
    struct Blinking : Widget {
        void Update() override {
            Widget::Update();
            MarkDirty();
        }
        int QuietUpdates() const override { return 0; }  // it changes on every update
    };
    ManualTickSource clock;
    SetTickSource(&clock);
    for (const bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "window" : "full screen");
        TestApp app;
        app.mWidth = 800;
        app.mHeight = 600;
        app.mOnlyAllowOneCopy = false;
        app.mIsWindowed = windowed;
        app.SetMainWindow(CreateSdlWindow());
        app.SetSoundManager(std::make_unique<NullSoundManager>());
        app.InitializeApplication();
        ASSERT_NE(app.GetDisplay(), nullptr);
        Blinking panel;
        panel.Resize(0, 0, 800, 600);
        app.GetWidgetManager()->AddWidget(&panel);
        // A second to settle, then two seconds counted.
        const std::uint32_t start = ClockMillis();
        for (int i = 0; i < 100000 && ClockMillis() - start < 1000; ++i) app.PumpOrStep(nullptr);
        const int drawsBefore = app.mDrawCount;
        for (int i = 0; i < 100000 && ClockMillis() - start < 3000; ++i) app.PumpOrStep(nullptr);
        const int presents = app.mDrawCount - drawsBefore;
        const int refresh = app.GetDisplay()->mRefreshRate;
        EXPECT_LE(presents, 2 * refresh + 2) << "refresh " << refresh;
        EXPECT_GE(presents, 2 * refresh * 9 / 10) << "refresh " << refresh;
        app.GetWidgetManager()->RemoveWidget(&panel);
    }
    SetTickSource(nullptr);
}

// The application makes its hand and dragging cursors before its first window. On a real window system every kind
// but "no cursor" must show a pointer, and the drawn ones must be the application's own, not the arrow.
TEST(AppOnSdl, EveryCursorKindButNoneShowsAPointer) {
    ManualTickSource clock;
    SetTickSource(&clock);
    {
        TestApp app;
        StartOnSdl(app, TempFolder("cursor_kinds"));
        app.mMouseIn = true;
        app.SetCursorKind(CURSOR_POINTER);
        const CursorHandle arrow = app.mCurrentCursor;
        for (int kind = CURSOR_POINTER; kind <= CURSOR_WAIT; ++kind) {
            app.SetCursorKind(kind);
            EXPECT_NE(app.mCurrentCursor, 0u) << "kind " << kind;
            EXPECT_TRUE(app.mSystemCursorInUse) << "kind " << kind;
        }
        // SDL's dummy driver makes no cursors at all; there the arrow stands in for them.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver == nullptr || std::string(driver) != "dummy") {
            app.SetCursorKind(CURSOR_HAND);
            const CursorHandle hand = app.mCurrentCursor;
            app.SetCursorKind(CURSOR_DRAGGING);
            EXPECT_NE(hand, arrow);
            EXPECT_NE(app.mCurrentCursor, arrow);
            EXPECT_NE(app.mCurrentCursor, hand);
        }
        app.SetCursorKind(CURSOR_NONE);
        EXPECT_EQ(app.mCurrentCursor, 0u);
    }
    SetTickSource(nullptr);
}

// Alt+Enter recreates the main window. A window manager answers a new window with expose and focus events, which
// redraw at once: nothing may present through the renderer or texture of the window just destroyed, in either
// direction, with 3-D on or off.
TEST(AppOnSdl, ScreenModeSwitchesWhileWindowEventsArrive) {
    ManualTickSource clock;
    SetTickSource(&clock);
    {
        TestApp app;
        StartOnSdl(app, TempFolder("mode_switch"));
        app.mAllowScreenModeKey = true;
        app.mRunning = true;  // window events redraw only in a running application
        Widget panel;
        panel.Resize(0, 0, 800, 600);
        app.GetWidgetManager()->AddWidget(&panel);
        const auto pump = [&] {
            for (int i = 0; i < 20; ++i) {
                clock.AdvanceMillis(5);
                app.PumpOrStep(nullptr);
            }
        };
        for (int round = 0; round < 4; ++round) {
            app.Set3DAcceleration(round % 4 < 2, true);
            const bool windowed = app.mIsWindowed;
            const WindowHandle window = app.GetMainWindow()->GetHandle();
            PushTestKey(window, "Return", true, {.mAlt = true});
            PushTestKey(window, "Return", false, {.mAlt = true});
            // Events a window manager sends around the switch, for the old window and for the new one.
            PushTestWindowEvent(window, TestWindowEvent::Exposed);
            pump();
            ASSERT_NE(app.mIsWindowed, windowed) << "round " << round;
            const WindowHandle now = app.GetMainWindow()->GetHandle();
            for (TestWindowEvent e : {TestWindowEvent::Exposed, TestWindowEvent::FocusGained, TestWindowEvent::Exposed})
                PushTestWindowEvent(now, e);
            panel.MarkDirty();
            pump();
            EXPECT_FALSE(app.mDisplayLost) << "round " << round;
        }
        app.mRunning = false;
        app.GetWidgetManager()->RemoveWidget(&panel);
    }
    SetTickSource(nullptr);
}
