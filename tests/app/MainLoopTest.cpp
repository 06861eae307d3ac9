#include "AppTestSupport.h"
#include "engine/platform/ScreenSaverSettings.h"

using namespace VellTest;

namespace {

class MainLoop : public AppFixture {};

Widget* FakeWidget(int n) { return reinterpret_cast<Widget*>(static_cast<std::uintptr_t>(0x1000 * n)); }

} // namespace

TEST_F(MainLoop, HundredUpdatesPerSimulatedSecond) {
    RunFor(100);  // settle
    const int before = mApp->mUpdateCount;
    RunFor(1000);
    EXPECT_NEAR(mApp->mUpdateCount - before, 100, 1);
    EXPECT_EQ(mHost->mUpdates, mApp->mUpdateCount);
}

TEST_F(MainLoop, SpeedFactorsScaleTheUpdateRate) {
    struct Row {
        double mSpeed;
        int mPerSecond;
    };
    for (const Row row : {Row{0.25, 25}, Row{0.5, 50}, Row{2.0, 200}}) {
        mApp->mSpeedFactor = row.mSpeed;
        RunFor(100);
        const int before = mApp->mUpdateCount;
        RunFor(1000);
        EXPECT_NEAR(mApp->mUpdateCount - before, row.mPerSecond, 1) << "speed " << row.mSpeed;
    }
}

TEST_F(MainLoop, SpeedZeroStopsUpdatesButStillHandlesInput) {
    mApp->mSpeedFactor = 0;
    const int before = mApp->mUpdateCount;
    // The message comes once the loop has left its pumping pass, as a window close would.
    for (int i = 0; i < 5; ++i) mApp->PumpOrStep(nullptr);
    mApp->GetMainWindow()->PostMessage(WindowMessage{1, WM_CHAR, 'x', 0});
    const std::uint32_t start = Now();
    for (int i = 0; i < 50; ++i) mApp->PumpOrStep(nullptr);
    EXPECT_EQ(mApp->mUpdateCount, before);
    EXPECT_EQ(mHost->mChars, "x");
    // The stopped loop sleeps between passes instead of spinning.
    EXPECT_GE(Now() - start, 200u);
}

TEST_F(MainLoop, CatchUpAfterAStallIsCappedAt200ms) {
    RunFor(200);
    const int sleepsBefore = mApp->mSleepCount;
    // Run until the loop sleeps, so that the stall starts from an idle loop.
    while (mApp->mSleepCount == sleepsBefore) mApp->PumpOrStep(nullptr);
    Advance(1000);  // the process was stopped for a second
    const int before = mApp->mUpdateCount;
    const int sleeps = mApp->mSleepCount;
    while (mApp->mSleepCount == sleeps) mApp->PumpOrStep(nullptr);
    EXPECT_EQ(mApp->mUpdateCount - before, 20);
}

// A windowed game left alone goes idle for the system screen saver. The idle loop owes no updates for the time and
// wakes only for the idle test, about once a second; input ends the idle state at once, and updates go on at their
// pace, with no burst for the idle time.
TEST_F(MainLoop, IdleSleepsUntilTheNextIdleTestAndInputEndsIt) {
    ScreenSaverSettings settings{3, true, false};  // an idle limit of one second
    const ScreenSaverQuery previous = SetScreenSaverQuery([&] { return settings; });
    ASSERT_TRUE(mApp->mIsWindowed);
    mApp->mLastInputTime = Now();
    RunFor(2500);
    ASSERT_TRUE(mApp->IsIdle());
    const int updates = mApp->mUpdateCount, sleeps = mApp->mSleepCount;
    int passes = 0;
    const std::uint32_t end = Now() + 10000;
    for (; static_cast<std::int32_t>(Now() - end) < 0 && passes < 100000; ++passes) mApp->PumpOrStep(nullptr);
    EXPECT_EQ(mApp->mUpdateCount, updates);
    EXPECT_LE(mApp->mSleepCount - sleeps, 11);
    EXPECT_LE(passes, 40) << "the idle loop does not sleep";

    // Input ends the idle state without waiting for the test's second, which would already make it older than the
    // one-second limit.
    mApp->GetMainWindow()->PostMessage(WindowMessage{1, WM_MOUSEMOVE, 0, MakeLParam(10, 10)});
    RunFor(10);
    ASSERT_FALSE(mApp->IsIdle());
    EXPECT_LE(mApp->mUpdateCount - updates, 2) << "the idle time was caught up";
    const int resumed = mApp->mUpdateCount;
    RunFor(200);
    EXPECT_NEAR(mApp->mUpdateCount - resumed, 20, 2);
    SetScreenSaverQuery(previous);
}

TEST_F(MainLoop, AfterLoadingADrawComesAtLeastEveryTenUpdates) {
    mApp->mLoadingCompletedHookRan = true;
    mHost->mDirty = mHost->mDrawsSomething = true;
    RunFor(200);
    Advance(1000);
    const int draws = mApp->mDrawCount;
    const int before = mApp->mUpdateCount;
    const int sleeps = mApp->mSleepCount;
    while (mApp->mSleepCount == sleeps) mApp->PumpOrStep(nullptr);
    EXPECT_EQ(mApp->mUpdateCount - before, 20);
    EXPECT_GE(mApp->mDrawCount - draws, 2);
}

TEST_F(MainLoop, PresentsOnlyWhatWasDrawnUnlessTheOverlayIsOn) {
    mHost->mDrawsSomething = false;
    RunFor(100);
    int before = mApp->mDrawCount;
    RunFor(3000);
    EXPECT_EQ(mApp->mDrawCount, before);
    // Drawing is asked for after every update, presenting only when something was drawn.
    EXPECT_GE(mHost->mDraws, 290);
    // The developer overlay's figures change by themselves: it is presented once a second.
    mApp->mShowOverlay = true;
    before = mApp->mDrawCount;
    RunFor(3000);
    EXPECT_NEAR(mApp->mDrawCount - before, 3, 1);
}

TEST_F(MainLoop, StepModeRunsOneUpdateAndOneDrawThenPauses) {
    mHost->mDirty = mHost->mDrawsSomething = true;
    RunFor(100);
    const int updates = mApp->mUpdateCount;
    const int draws = mApp->mDrawCount;
    mApp->mStepMode = 1;
    const std::uint32_t start = Now();
    for (int i = 0; i < 40; ++i) mApp->PumpOrStep(nullptr);
    EXPECT_EQ(mApp->mUpdateCount, updates + 1);
    EXPECT_EQ(mApp->mDrawCount, draws + 1);
    EXPECT_EQ(mApp->mStepMode, 2);
    // Paused passes each idle one frame time.
    EXPECT_GT(Now() - start, 100u);
    mApp->mStepMode = 0;
    RunFor(100);
    EXPECT_GT(mApp->mUpdateCount, updates + 5);
}

TEST_F(MainLoop, DeferredDeletionWaitsForTheLoopDepthItWasQueuedAt) {
    bool checkedInsideNested = false;
    mHost->mOnUpdate = [&] {
        if (mHost->mUpdates == 2) {
            mApp->DeferWidgetDeletion(FakeWidget(2));  // queued inside the modal loop (depth 2)
            return;
        }
        if (mHost->mUpdates != 1) return;
        mApp->DeferWidgetDeletion(FakeWidget(1));  // queued by the outer loop (depth 1)
        // A modal loop runs inside this update; its passes end at depth 2.
        for (int pass = 0; pass < 100 && mHost->mDeleted.empty(); ++pass) mApp->PumpOrStep(nullptr);
        checkedInsideNested = true;
        EXPECT_EQ(mHost->mDeleted, std::vector<Widget*>{FakeWidget(2)});
        EXPECT_EQ(mApp->mDeferredDeletes.size(), 1u);
    };
    for (int i = 0; i < 200 && mHost->mDeleted.size() < 2; ++i) mApp->PumpOrStep(nullptr);
    EXPECT_TRUE(checkedInsideNested);
    EXPECT_EQ(mHost->mDeleted, (std::vector<Widget*>{FakeWidget(2), FakeWidget(1)}));
}

TEST_F(MainLoop, LoadingHookRunsOnceAndTheCompletedHookOnTheMainThread) {
    EXPECT_EQ(mApp->GetLoadingProgress(), 0.0);
    mApp->StartLoadingThread();
    mApp->StartLoadingThread();
    double progress = 0.0;
    for (int i = 0; i < 1000000 && !mApp->mLoadingCompletedHookRan; ++i) {
        mApp->PumpOrStep(nullptr);
        const double now = mApp->GetLoadingProgress();
        EXPECT_GE(now, progress);
        EXPECT_LE(now, 1.0);
        progress = now;
        std::this_thread::yield();
    }
    RunFor(100);
    EXPECT_EQ(mApp->mLoadCalls.load(), 1);
    EXPECT_EQ(mApp->mFinishCalls, 1);
    EXPECT_NE(mApp->mLoadThread, std::this_thread::get_id());
    EXPECT_EQ(mApp->mFinishThread, std::this_thread::get_id());
    EXPECT_FALSE(mApp->mLoadingThrottle);
    EXPECT_EQ(mApp->GetLoadingProgress(), 1.0);
}

TEST_F(MainLoop, StopFromAnotherThreadOnlySetsTheFlag) {
    std::thread([&] { mApp->StopApplication(); }).join();
    EXPECT_TRUE(mApp->mStopRequested);
    EXPECT_FALSE(mApp->mShutdown);
    EXPECT_EQ(mApp->mPreShutdownCalls, 0);
    for (int i = 0; i < 10 && !mApp->mShutdown; ++i) mApp->PumpOrStep(nullptr);
    EXPECT_TRUE(mApp->mShutdown);
    EXPECT_EQ(mApp->mPreShutdownCalls, 1);
    mApp->StopApplication();  // a second stop does nothing more
    EXPECT_EQ(mApp->mPreShutdownCalls, 1);
    EXPECT_FALSE(mApp->PumpOrStep(nullptr));
}

// The stop writes the settings, and the end of the run writes them again.
TEST_F(MainLoop, ARunEndedByTheStopWritesTheSettingsAtTheStopAndAtTheEnd) {
    std::thread([&] { mApp->StopApplication(); }).join();
    mApp->RunApplication();
    EXPECT_TRUE(mApp->mShutdown);
    EXPECT_EQ(mApp->mSaveSettingsCalls, 2);
}

TEST_F(MainLoop, MinimisedApplicationCountsUpdatesButDoesNotUpdateWidgets) {
    Send(WM_SIZE, SIZE_MINIMIZED);
    HandleAll();
    const int widgetUpdates = mHost->mUpdates;
    const int before = mApp->mUpdateCount;
    RunFor(500);
    EXPECT_GT(mApp->mUpdateCount, before + 40);
    EXPECT_EQ(mHost->mUpdates, widgetUpdates);
}

// A renderer without vertical-blank waits returns from a present at once: the loop itself must keep presents at the
// display's refresh, in full screen as in a window, whether or not the player asked for vertical sync, by sleeping.
TEST_F(MainLoop, PresentsKeepToTheRefreshInFullScreenAndInAWindowBySleeping) {
    struct Row {
        const char* mWhat;
        bool mWindowed, mSmooth, mVSync;
    };
    const Row rows[] = {{"full screen, smooth", false, true, true},  {"full screen, fixed step", false, false, true},
                        {"window, smooth", true, true, true},        {"window, no vertical sync", true, true, false},
                        {"window, fixed step", true, false, false}};
    mApp->mLoadingCompletedHookRan = true;
    mHost->mDirty = mHost->mDrawsSomething = true;
    for (const Row& row : rows) {
        mApp->mIsPhysWindowed = row.mWindowed;
        mApp->mSmoothUpdateMode = row.mSmooth;
        mApp->mWaitForVSync = row.mVSync;
        RunFor(200);
        const int presents = mApp->mPresentCount, updates = mApp->mUpdateCount, sleeps = mApp->mSleepCount;
        const std::uint32_t end = Now() + 1000;
        int passes = 0;
        while (static_cast<std::int32_t>(Now() - end) < 0 && passes < 100000) {
            mApp->PumpOrStep(nullptr);
            ++passes;
        }
        // Time moves only while the loop sleeps: a spinning loop would use up the passes without reaching the end.
        EXPECT_LT(passes, 100000) << row.mWhat;
        EXPECT_LE(mApp->mPresentCount - presents, mApp->mRefreshRate + 1) << row.mWhat;
        EXPECT_GE(mApp->mPresentCount - presents, mApp->mRefreshRate * 9 / 10) << row.mWhat;
        // The game's time keeps its hundred updates a second however the frames are paced.
        EXPECT_NEAR(mApp->mUpdateCount - updates, 100, 2) << row.mWhat;
        // Updates at the refresh's pace are drawn and shown on the wake that runs them: one rest a frame, not two.
        if (row.mSmooth) {
            EXPECT_LE(mApp->mSleepCount - sleeps, mApp->mPresentCount - presents + 2) << row.mWhat;
        }
    }
}
