// An application with nothing to do sleeps in the window's wait instead of waking every frame; the updates it slept
// through run, all of them, before whatever woke it, so that the game sees the same updates and the same input at
// the same update counts as a loop that never sleeps long.
#include "AppTestSupport.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/ButtonWidget.h"
#include "engine/widgets/EditWidget.h"
#include <optional>

using namespace VellTest;

namespace {

// The in-memory window with a scripted event source: a message arrives, or another thread calls Wake, at a set
// time of the fake clock. A wait moves the clock to whichever comes first, or by its whole timeout.
class ScriptedWaitWindow final : public PlatformWindow {
public:
    ScriptedWaitWindow() : mInner(CreateNullWindow()) {}

    struct Arrival {
        std::uint32_t mAt;
        std::optional<WindowMessage> mMessage;  // none: only the action runs
        std::function<void()> mAction;          // run at that time (another thread may call Wake)
    };
    std::vector<Arrival> mArrivals;  // in time order
    std::vector<int> mTimeouts;      // every wait's timeout

    bool WaitForMessage(int timeoutMs) override {
        mTimeouts.push_back(timeoutMs);
        const std::uint32_t end = ClockMillis() + static_cast<std::uint32_t>(std::max(0, timeoutMs));
        while (!mArrivals.empty() && static_cast<std::int32_t>(mArrivals.front().mAt - end) <= 0) {
            const std::int32_t until = static_cast<std::int32_t>(mArrivals.front().mAt - ClockMillis());
            if (until > 0) SleepMillis(static_cast<std::uint32_t>(until));
            if (Deliver()) return true;
            if (mWoken.exchange(false)) return false;
        }
        if (mWoken.exchange(false)) return false;
        return mInner->WaitForMessage(static_cast<std::int32_t>(end - ClockMillis()));
    }
    void Wake() override { mWoken = true; }
    // A loop that only ever sleeps short finds its input here.
    bool PumpMessages(const MessageSink& sink) override {
        while (!mArrivals.empty() && static_cast<std::int32_t>(mArrivals.front().mAt - ClockMillis()) <= 0) Deliver();
        return mInner->PumpMessages(sink);
    }

    bool Create(const WindowDesc& desc) override { return mInner->Create(desc); }
    void Destroy() override { mInner->Destroy(); }
    bool IsCreated() const override { return mInner->IsCreated(); }
    WindowHandle GetHandle() const override { return mInner->GetHandle(); }
    void* GetNativeWindow() const override { return nullptr; }
    void SetTitle(const std::string& title) override { mInner->SetTitle(title); }
    void Show(bool visible) override { mInner->Show(visible); }
    void Raise() override {}
    bool IsMinimised() const override { return false; }
    bool IsActive() const override { return true; }
    bool SetFullScreen(bool fullScreen) override { return mInner->SetFullScreen(fullScreen); }
    WindowRect GetWindowRect() const override { return mInner->GetWindowRect(); }
    void SetPosition(int x, int y) override { mInner->SetPosition(x, y); }
    WindowRect GetWorkArea() const override { return mInner->GetWorkArea(); }
    void SetScreenSaverPermission(const ScreenSaverPermission& permission) override {
        mInner->SetScreenSaverPermission(permission);
    }
    ScreenSaverPermission GetScreenSaverPermission() const override { return mInner->GetScreenSaverPermission(); }
    void GetCursorPos(int& x, int& y) const override { x = y = 0; }
    bool IsMouseInside() const override { return true; }
    void SetCapture(bool) override {}
    void WarpCursor(int, int) override {}
    void SetTimer(int, int) override {}
    void PostMessage(const WindowMessage& message) override { mInner->PostMessage(message); }
    CursorHandle GetSystemCursor(SystemCursor kind) override { return mInner->GetSystemCursor(kind); }
    CursorHandle CreateBitmapCursor(const std::uint8_t* a, const std::uint8_t* x, int hx, int hy) override {
        return mInner->CreateBitmapCursor(a, x, hx, hy);
    }
    void DestroyCursor(CursorHandle cursor) override { mInner->DestroyCursor(cursor); }
    void SetCursor(CursorHandle cursor) override { mInner->SetCursor(cursor); }

private:
    // True when a message was posted.
    bool Deliver() {
        Arrival arrival = mArrivals.front();
        mArrivals.erase(mArrivals.begin());
        if (arrival.mAction) arrival.mAction();
        if (arrival.mMessage) mInner->PostMessage(*arrival.mMessage);
        return arrival.mMessage.has_value();
    }

    std::unique_ptr<PlatformWindow> mInner;
    std::atomic<bool> mWoken{false};
};

// The real widget manager, noting when (clock, update count) each frame that drew something was drawn and at which
// update count each typed character arrived.
class NotingManager final : public WidgetManager {
public:
    explicit NotingManager(VellAppBase* app) : WidgetManager(app) {}
    bool DrawScreen() override {
        const bool drew = WidgetManager::DrawScreen();
        if (drew) mFrames.push_back({ClockMillis(), mApp->mUpdateCount});
        return drew;
    }
    void KeyChar(char c) override {
        WidgetManager::KeyChar(c);
        mChars.push_back({c, mApp->mUpdateCount});
    }
    bool UpdateFrameF(float fraction) override {
        mSteps += fraction;
        return WidgetManager::UpdateFrameF(fraction);
    }
    double mSteps = 0;  // the scenes' smooth steps so far
    struct Frame {
        std::uint32_t mAt;
        int mUpdate;
    };
    std::vector<Frame> mFrames;
    std::vector<std::pair<char, int>> mChars;
};

class SleeplessApp final : public TestApp {
public:
    bool mMaySleepLong = true;
    int QuietUpdatesAhead() override { return mMaySleepLong ? VellAppBase::QuietUpdatesAhead() : 0; }
};

class IdleLoop : public ::testing::Test {
public:
    void SetUp() override {
        mFolder = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        mClock.AdvanceMillis(1000);
        SetTickSource(&mClock);
    }
    void TearDown() override {
        mApp.reset();
        SetTickSource(nullptr);
        std::filesystem::remove_all(mFolder);
    }

    void Start(bool maySleepLong = true) {
        mApp = std::make_unique<SleeplessApp>();
        mApp->mMaySleepLong = maySleepLong;
        auto window = std::make_unique<ScriptedWaitWindow>();
        mWindow = window.get();
        mApp->SetMainWindow(std::move(window));
        auto manager = std::make_unique<NotingManager>(mApp.get());
        mManager = manager.get();
        mApp->SetWidgetManager(std::move(manager));
        mApp->SetDisplay(std::make_unique<NullDisplay>(800, 600));
        mApp->SetSoundManager(std::make_unique<NullSoundManager>());
        mApp->SetConfigFolder((mFolder / "config").string());
        mApp->mProductName = "VellIdleTest";
        mApp->mWidth = 800;
        mApp->mHeight = 600;
        mApp->mOnlyAllowOneCopy = false;
        mApp->mAutoStartLoadingThread = false;
        if (mBeforeStart) mBeforeStart();
        mApp->InitializeApplication();
        mScreen.Create(800, 600);
        mManager->SetScreenImage(&mScreen);
        mEdit = std::make_unique<EditWidget>(1, nullptr);
        mEdit->Resize(10, 10, 200, 24);
        mManager->AddWidget(mEdit.get());
    }

    // A fresh application on a fresh clock; returns the clock's time.
    std::uint32_t Restart(bool maySleepLong) {
        mApp.reset();
        mClock = ManualTickSource();
        mClock.AdvanceMillis(1000);
        Start(maySleepLong);
        return ClockMillis();
    }
    // The frames drawn so far: (time since start, update count).
    std::vector<std::pair<std::uint32_t, int>> FramesSince(std::uint32_t start) const {
        std::vector<std::pair<std::uint32_t, int>> frames;
        for (const auto& frame : mManager->mFrames) frames.emplace_back(frame.mAt - start, frame.mUpdate);
        return frames;
    }

    void RunFor(std::uint32_t ms) {
        const std::uint32_t end = ClockMillis() + ms;
        for (int guard = 0; static_cast<std::int32_t>(ClockMillis() - end) < 0 && guard < 100000; ++guard)
            mApp->PumpOrStep(nullptr);
    }
    void RunUntilCharHandled() {
        for (int guard = 0; mManager->mChars.empty() && guard < 100000; ++guard) mApp->PumpOrStep(nullptr);
    }
    int LongWaits() const {
        return static_cast<int>(std::count_if(mWindow->mTimeouts.begin(), mWindow->mTimeouts.end(),
                                              [](int timeout) { return timeout > 10; }));
    }

    std::filesystem::path mFolder;
    ManualTickSource mClock;
    std::unique_ptr<SleeplessApp> mApp;
    ScriptedWaitWindow* mWindow = nullptr;
    NotingManager* mManager = nullptr;
    MemoryImage mScreen;
    std::unique_ptr<EditWidget> mEdit;
    std::function<void()> mBeforeStart;
};

// Typed text arrives at several points of a long idle stretch; it must reach the widgets at the update count a
// loop waking every frame gives it, with the same frames drawn at the same times.
// Smooth update mode, whose passes follow the refresh, sleeps the same way and makes up its passes the same way.
TEST_F(IdleLoop, InputWakesTheLoopAndArrivesAtTheSameUpdateAsInAnAlwaysAwakeLoop) {
    for (const bool smooth : {false, true})
    for (const std::uint32_t after : {3u, 355u, 999u, 2504u}) {
        SCOPED_TRACE(smooth ? "smooth" : "fixed");
        mBeforeStart = [&] { mApp->mSmoothUpdateMode = smooth; };
        int handledAt[2] = {};
        double steps[2] = {};
        std::vector<std::pair<std::uint32_t, int>> frames[2];
        for (int sleepy = 0; sleepy < 2; ++sleepy) {
            const std::uint32_t start = Restart(sleepy == 1);
            mWindow->mArrivals.push_back({start + 500 + after, WindowMessage{1, WM_CHAR, 'k', 0}, {}});
            RunUntilCharHandled();
            ASSERT_EQ(mManager->mChars.size(), 1u) << after;
            handledAt[sleepy] = mManager->mChars[0].second;
            steps[sleepy] = mManager->mSteps;
            RunFor(100);
            frames[sleepy] = FramesSince(start);
            if (sleepy == 1) {
                // It waited about once a second, not once a frame.
                EXPECT_GE(LongWaits(), 1) << after;
                EXPECT_LE(LongWaits(), static_cast<int>((500 + after) / 1000) + 2) << after;
            }
        }
        EXPECT_EQ(handledAt[1], handledAt[0]) << "arrival after " << after << " ms";
        EXPECT_DOUBLE_EQ(steps[1], steps[0]) << after;
        EXPECT_NEAR(handledAt[1], static_cast<int>((500 + after) / 10), 1) << after;
        EXPECT_EQ(frames[1], frames[0]) << after;
    }
}

// The focused edit field's caret turns over every 41 updates: the idle loop wakes for exactly that update, draws the
// caret when a loop awake every frame would, and sleeps through the rest.
TEST_F(IdleLoop, WakesForTheNextUpdateThatChangesSomething) {
    std::vector<std::pair<std::uint32_t, int>> frames[2];
    for (int sleepy = 0; sleepy < 2; ++sleepy) {
        const std::uint32_t start = Restart(sleepy == 1);
        mManager->SetFocus(mEdit.get());
        RunFor(2000);
        frames[sleepy] = FramesSince(start);
        if (sleepy == 1) {
            // Four turns of the caret a second, each after one wait (and a first frame for the focus).
            EXPECT_NEAR(LongWaits(), static_cast<int>(mManager->mFrames.size()), 2);
        }
        EXPECT_GE(mApp->mUpdateCount, 199);
    }
    EXPECT_GE(frames[0].size(), 5u);
    EXPECT_EQ(frames[1], frames[0]);
}

// What a standard widget says of its coming updates holds: that many updates change nothing on the screen, and
// (unless it said none ever will) the next one does.
TEST(QuietUpdates, StandardWidgetsTellWhenTheyNextChange) {
    struct Row {
        const char* mWhat;
        std::function<void(WidgetManager&, std::vector<std::unique_ptr<Widget>>&)> mSetUp;
    };
    const auto edit = [](WidgetManager& manager, std::vector<std::unique_ptr<Widget>>& owned, bool focused) {
        auto widget = std::make_unique<EditWidget>(1, nullptr);
        widget->Resize(10, 10, 200, 24);
        manager.AddWidget(widget.get());
        if (focused) manager.SetFocus(widget.get());
        owned.push_back(std::move(widget));
    };
    const auto button = [](WidgetManager& manager, std::vector<std::unique_ptr<Widget>>& owned, bool over,
                           double alpha) {
        auto widget = std::make_unique<ButtonWidget>(1, nullptr);
        widget->Resize(10, 50, 100, 30);
        widget->mOverAlphaSpeed = 0.1;
        widget->mOverAlphaFadeInSpeed = 0.1;
        widget->mIsOver = over;
        widget->mOverAlpha = alpha;
        manager.AddWidget(widget.get());
        owned.push_back(std::move(widget));
    };
    const Row rows[] = {
        {"focused edit field", [&](auto& m, auto& o) { edit(m, o, true); }},
        {"edit field without focus", [&](auto& m, auto& o) { edit(m, o, false); }},
        {"button highlight fading out", [&](auto& m, auto& o) { button(m, o, false, 0.5); }},
        {"button highlight fading in", [&](auto& m, auto& o) { button(m, o, true, 0.5); }},
        {"button at rest", [&](auto& m, auto& o) { button(m, o, false, 0); }},
        {"both at rest and a focused edit field",
         [&](auto& m, auto& o) {
             button(m, o, false, 0);
             edit(m, o, true);
         }},
    };
    for (const Row& row : rows) {
        MemoryImage screen;
        screen.Create(800, 600);
        std::vector<std::unique_ptr<Widget>> owned;
        WidgetManager manager(nullptr);
        manager.Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        manager.SetScreenImage(&screen);
        row.mSetUp(manager, owned);
        for (int i = 0; i < 3; ++i) manager.UpdateFrame();  // past the first steps after being added
        manager.DrawScreen();
        const int quiet = manager.QuietUpdatesAll();
        for (int i = 0; i < std::min(quiet, 300); ++i) {
            manager.UpdateFrame();
            ASSERT_FALSE(manager.DrawScreen()) << row.mWhat << ": update " << i + 1 << " of " << quiet;
        }
        if (quiet != WidgetContainer::kQuietForever) {
            manager.UpdateFrame();
            EXPECT_TRUE(manager.DrawScreen()) << row.mWhat << ": the update after " << quiet;
        }
        manager.RemoveAllWidgets();
    }
}

// Another thread stopping the application ends the wait at once instead of at the next second.
TEST_F(IdleLoop, AStopFromAnotherThreadEndsTheWait) {
    Start();
    RunFor(200);
    const std::uint32_t stopAt = ClockMillis() + 120;
    mWindow->mArrivals.push_back(
        {stopAt, std::nullopt, [this] { std::thread([this] { mApp->StopApplication(); }).join(); }});
    for (int guard = 0; !mApp->mShutdown && guard < 1000; ++guard) mApp->PumpOrStep(nullptr);
    EXPECT_TRUE(mApp->mShutdown);
    EXPECT_LT(ClockMillis() - stopAt, 15u);
}

// Whenever something other than the widgets wants time, the loop keeps its frame-by-frame rest.
TEST_F(IdleLoop, KeepsFrameTimingWhileAnythingIsGoingOn) {
    struct Row {
        const char* mWhat;
        std::function<void(IdleLoop&)> mBefore;  // before the application starts
        std::function<void(IdleLoop&)> mAfter;
    };
    const auto nothing = [](IdleLoop&) {};
    const Row rows[] = {
        {"recording a demo",
         [](IdleLoop& t) {
             t.mApp->mRecordingDemo = true;
             t.mApp->mDemoFileName = (t.mFolder / "idle.dmo").string();
         },
         nothing},
        {"web address pending", nothing, [](IdleLoop& t) { t.mApp->mURLPending = true; }},
        {"button held", nothing, [](IdleLoop& t) { t.mManager->mHeldButtons = 1; }},
        {"developer overlay", nothing, [](IdleLoop& t) { t.mApp->mShowOverlay = true; }},
        {"loading", nothing, [](IdleLoop& t) { t.mApp->mLoadingThreadStarted = true; }},
    };
    for (const Row& row : rows) {
        mBeforeStart = [&] { row.mBefore(*this); };
        Restart(true);
        row.mAfter(*this);
        mWindow->mTimeouts.clear();
        const int first = mApp->mUpdateCount;
        RunFor(500);
        EXPECT_EQ(LongWaits(), 0) << row.mWhat;
        EXPECT_GT(mApp->mUpdateCount - first, 40) << row.mWhat;
        mApp->mURLPending = false;
    }
}

} // namespace
