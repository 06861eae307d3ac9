// The fixed-step main loop: real time becomes updates of the frame time, a frame is drawn only after an update, and
// the rest of each frame is slept away. Input is handled between updates, one queued message per pass.
#include "engine/app/VellAppBase.h"
#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundManager.h"
#include "engine/foundation/PerfTimer.h"
#include "engine/widgets/Widget.h"
#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

void SleepFor(int ms) {
    if (ms > 0) SleepMillis(static_cast<std::uint32_t>(ms));
}

} // namespace

void VellAppBase::RunUntilShutdown() {
    while (!mShutdown) {
        mLoopBreak = false;
        StepUntilUpdated();
    }
}

bool VellAppBase::StepUntilUpdated() {
    for (;;) {
        bool updated = false;
        if (!PumpOrStep(&updated)) return false;
        if (updated) return true;
    }
}

bool VellAppBase::PumpOrStep(bool* updated) {
    if (updated) *updated = false;
    if (mLoopBreak) return false;
    if (mLoopState == 3) mLoopState = 0;
    ++mLoopDepth;
    if (mLoopState == 0) {
        if (mWindow) {
            mWindow->PumpMessages([this](const WindowMessage& message) {
                if (!mShutdown) AppWindowProc(message);
            });
            int x = 0, y = 0;
            mWindow->GetCursorPos(x, y);
            if (x != mPumpedCursorX || y != mPumpedCursorY) {
                mPumpedCursorX = x;
                mPumpedCursorY = y;
                if (mCursorThreadRunning) WakeCursorThread();
            }
        }
        // The cursor thread may have moved the software cursor; only this thread may show it.
        if (mDisplay && mRunning) mDisplay->ShowScreenChanges();
        if (mSingleInstance && mSingleInstance->PollRaiseRequest())
            AppWindowProc(WindowMessage{mWindow ? mWindow->GetHandle() : 0, mNotifyMessage, 0, 0});
        HandleQueuedInput();
        if (mInputQueue.empty()) mLoopState = 1;
    } else if (mStepMode == 2) {
        SleepFor(mFrameTime);
        mLoopState = 3;
    } else if (mStepMode == 1) {
        mStepMode = 2;
        DoUpdateFrames();
        UpdateFrameF(1.0f);
        DrawDirtyStuff();
    } else {
        const int before = mUpdateCount;
        RunTimedStep(true);
        if (updated) *updated = mUpdateCount != before;
    }
    --mLoopDepth;
    return true;
}

bool VellAppBase::RunTimedStep(bool maySleep) {
    if (mStopRequested.exchange(false)) StopApplication();
    bool demoHandled = false;
    const bool demoResult = DemoFastForwardStep(maySleep, demoHandled);
    if (demoHandled) return demoResult;

    if (IsIdle()) return RestWhileIdle(maySleep);
    // Only a present that itself waits for the vertical blank can set the pace; one that returns at once would let
    // a full-screen loop present as fast as it can draw.
    const bool refreshDriven = !DemoPlaying() && mSmoothUpdateMode && !mNothingDrawn && !mRefreshUnreliable &&
                               !mSoftVSyncWait && (!mIsPhysWindowed || mWaitForVSync);
    if (mSpeedFactor <= 0) {
        // Stopped time still pumps messages each pass (the window must stay closable), and rests a frame between.
        mLoopState = 3;
        ProcessDeferredDeletes();
        if (!maySleep) return false;
        SleepFor(mFrameTime);
        return true;
    }
    const double budget = mSmoothUpdateMode ? 1000.0 / mRefreshRate / mSpeedFactor : mFrameTime / mSpeedFactor;
    const float step = UpdateStepFraction();

    const std::uint32_t start = ClockMillis();
    if (!refreshDriven) AccumulateElapsedTime();
    int slept = 0;
    bool drawOrSleep = false;

    bool mustDraw = false;
    if (mLoopState == 1) {
        ++mConsecutiveUpdates;
        mustDraw =
            mConsecutiveUpdates >= static_cast<int>(std::ceil(mSpeedFactor * 10)) && mLoadingCompletedHookRan;
        const bool due = refreshDriven
                             ? (!mHasPendingDraw || mUpdateAccumulator >= static_cast<int>(budget * 0.75))
                             : mUpdateAccumulator >= budget;
        if (mustDraw || !due) {
            drawOrSleep = true;
        } else {
            if (!DemoPlaying() && mSpeedFactor == 1.0) CountUpdateForTooFastDetector(start);
            if (DoUpdateFrames()) mLoopState = 2;
            mHasPendingDraw = true;
        }
    } else if (mLoopState == 2) {
        mLoopState = 3;
        RunCatchUpUpdates(step, true);
        mUpdateAccumulator -= budget;
        if (refreshDriven) mUpdateAccumulator = std::max(0.0, mUpdateAccumulator - 0.2);
        if (mNoUpdateDelay > 0) mUpdateAccumulator = 0;
    } else {
        drawOrSleep = true;
    }

    if (drawOrSleep) {
        mLoopState = 3;
        mConsecutiveUpdates = 0;
        // A catch-up after a stall still shows a frame every few updates, whatever the refresh.
        const int untilPresent = mustDraw ? 0 : MillisUntilPresentDue(ClockMillis());
        if (mHasPendingDraw && untilPresent <= 0) {
            DrawDirtyStuff();
        } else if (mHasPendingDraw) {
            // The frame waits for the refresh; an update due sooner runs first, and the frame shows its result.
            int rest = static_cast<int>(std::ceil(budget - mUpdateAccumulator));
            if (rest > 0) {
                if (!maySleep) return false;
                // Updates at the refresh's own pace that come due just before each present would wake the loop
                // twice a frame, once to update and once to present. The next update is put off once, to just
                // after the present following this one: from then on each update is drawn and shown on the same
                // wake, and no update is lost, only this one shown a frame later.
                if (untilPresent < rest && std::abs(budget - 1000.0 / std::max(1, mRefreshRate)) < 0.01) {
                    mUpdateAccumulator = -(untilPresent + kUpdateAfterPresentMs);
                    rest = static_cast<int>(std::ceil(budget - mUpdateAccumulator));
                }
                slept = std::min(rest, untilPresent);
                SleepFor(slept);
                ++mSleepCount;
            }
        } else {
            // Rounded up: at a speed factor the budget has a fraction, and a rest truncated to 0 would spin
            // without sleeping until the clock crossed the fraction.
            const int rest = static_cast<int>(std::ceil(budget - mUpdateAccumulator));
            if (rest > 0) {
                if (!maySleep) return false;
                const int quiet = QuietUpdatesAhead();
                if (quiet > 0) {
                    slept = WaitThroughQuietUpdates(rest, quiet, budget);
                } else {
                    SleepFor(rest);
                    slept = rest;
                }
                ++mSleepCount;
            }
        }
    }

    // While the loading thread works, the main thread leaves it most of the processor: it sleeps about twice what
    // it worked, so the loading screen keeps drawing without slowing the loading down.
    if (mLoadingThrottle && mLoadingThreadStarted && !mLoadingCompletedHookRan) {
        const int worked = static_cast<int>(ClockMillis() - start) - slept;
        const int extra = std::min(250, 2 * worked - slept);
        if (extra >= 0) {
            if (!maySleep) return false;
            SleepFor(extra);
        }
    }
    ProcessDeferredDeletes();
    return true;
}

float VellAppBase::UpdateStepFraction() const {
    return mSmoothUpdateMode ? 1000.0f / static_cast<float>(mFrameTime * mRefreshRate) : 1.0f;
}

void VellAppBase::RunCatchUpUpdates(float step, bool countConsecutive) {
    mFractionAccumulator += step - 1;
    ProcessDeferredDeletes();
    while (mFractionAccumulator >= 1) {
        if (countConsecutive) ++mConsecutiveUpdates;
        if (!DoUpdateFrames()) break;
        ProcessDeferredDeletes();
        mFractionAccumulator -= 1;
    }
    // The scenes' step is part of the update's cost, though not an update of its own.
    PerfTimer timer;
    timer.Start();
    UpdateFrameF(step);
    AddFrameTime(false, timer.GetDuration(), 0);
    ProcessDeferredDeletes();
}

int VellAppBase::QuietUpdatesAhead() {
    if (mDemoRecorder && (DemoPlaying() || DemoRecording())) return 0;
    if (mStepMode != 0 || mSpeedFactor <= 0 || mShutdown || mCrashed) return 0;
    if (mLoadingThreadStarted && !mLoadingCompletedHookRan) return 0;
    if (mLoadingThreadCompleted && !mLoadingCompletedHookRan) return 0;
    if (!mInputQueue.empty() || mHasPendingDraw || mCursorImageChanged || mDisplayLost || IsIdle()) return 0;
    // A pending web address is watched on every timer message; the overlays change every frame.
    if (mNoUpdateDelay > 0 || mURLPending || mShowOverlay) return 0;
    // The manager's own dirty mark is never cleared; a top-level widget's is, when it is drawn.
    if (!mWidgetManager || mWidgetManager->mHeldButtons != 0) return 0;
    for (const Widget* widget : mWidgetManager->mWidgets)
        if (widget->mDirty) return 0;
    if (mMusicInterface && mMusicInterface->IsFading()) return 0;
    return mWidgetManager->QuietUpdatesAll();
}

int VellAppBase::WaitThroughQuietUpdates(int rest, int quiet, double budget) {
    // The first update that may change something is due after the quiet ones, which count updates of the frame
    // time whatever the pace of the passes.
    const double update = mFrameTime / mSpeedFactor;
    const double untilDue = rest + std::min(static_cast<double>(quiet), kMaxQuietWaitMs / update + 1) * update;
    const int timeout = static_cast<int>(std::min<double>(kMaxQuietWaitMs, std::ceil(untilDue)));
    ShowCursorBeforeWaiting();
    const std::uint32_t start = ClockMillis();
    if (mWindow) mWindow->WaitForMessage(timeout);
    else SleepFor(timeout);
    const std::uint32_t now = ClockMillis();
    // Unlike a stall, the time slept is made up in full: its updates were put off, not lost. They run before the
    // input that ended the wait is pumped, as they would have on time.
    if (mTimeSampled) mUpdateAccumulator += std::max(0, static_cast<std::int32_t>(now - mLastTimeSample));
    mLastTimeSample = now;
    mTimeSampled = true;
    while (mUpdateAccumulator >= budget && !mLoopBreak) {
        if (!DoUpdateFrames()) break;
        mHasPendingDraw = true;
        // A smooth pass runs its fraction of an update and the scenes' step, as the timed step does.
        if (mSmoothUpdateMode) RunCatchUpUpdates(UpdateStepFraction(), false);
        else ProcessDeferredDeletes();
        mUpdateAccumulator -= budget;
    }
    mUpdateAccumulator = std::min(200.0, mUpdateAccumulator);
    return static_cast<int>(now - start);
}

// Idle, nothing is updated or drawn (the system screen saver may start over the window). An update left due would
// keep the loop from ever sleeping; none is owed for idle time, as none is for a stall, and the loop wakes only for
// a message or for the next idle test, which ends the idle state once input came.
bool VellAppBase::RestWhileIdle(bool maySleep) {
    mLoopState = 3;
    mConsecutiveUpdates = 0;
    mHasPendingDraw = false;
    ProcessDeferredDeletes();
    RunIdleTestWhenDue(ClockMillis());
    if (IsIdle()) {
        if (!maySleep) return false;
        const int timeout = std::max(1, MillisUntilIdleTest(ClockMillis()));
        if (mWindow) mWindow->WaitForMessage(timeout);
        else SleepFor(timeout);
        ++mSleepCount;
        // The window's timer did not tick during the wait: input that ended it came now, not at the tick before.
        mLastTimerTime = ClockMillis();
        RunIdleTestWhenDue(mLastTimerTime);
    }
    ResetUpdateTimer();
    return true;
}

void VellAppBase::ShowCursorBeforeWaiting() {
    if (!mWindow || !mDisplay || !mRunning) return;
    int x = 0, y = 0;
    mWindow->GetCursorPos(x, y);
    {
        std::lock_guard<CriticalSection> lock(mDisplay->GetLock());
        int drawnX = 0, drawnY = 0;
        mDisplay->GetDrawnCursorPos(drawnX, drawnY);
        if (x != drawnX || y != drawnY) mDisplay->SetCursorPos(x, y);
    }
    mDisplay->ShowScreenChanges();
}

void VellAppBase::CountUpdateForTooFastDetector(std::uint32_t now) {
    if (++mTooFastUpdates < (mFrameTime + 999) / mFrameTime) return;
    // A second's worth of updates in 800 ms or less, three times running, means the refresh timing lies.
    if (static_cast<std::int32_t>(now - mTooFastSecondStart) <= 800) {
        if (++mTooFastSeconds >= 3) mRefreshUnreliable = true;
    } else {
        mTooFastSeconds = 0;
    }
    mTooFastSecondStart = now;
    mTooFastUpdates = 0;
}

void VellAppBase::AccumulateElapsedTime() {
    const std::uint32_t now = ClockMillis();
    if (mTimeSampled) {
        const int elapsed = std::max(0, static_cast<std::int32_t>(now - mLastTimeSample));
        mUpdateAccumulator = std::min(200.0, mUpdateAccumulator + elapsed);
        if (mNoUpdateDelay > 0) mNoUpdateDelay = std::max(0, mNoUpdateDelay - elapsed);
    }
    mLastTimeSample = now;
    mTimeSampled = true;
}

void VellAppBase::ResetUpdateTimer() {
    mUpdateAccumulator = 0;
    mLastTimeSample = ClockMillis();
    mTimeSampled = true;
}

bool VellAppBase::DoUpdateFrames() {
    // Idle: the system screen saver may start over the window, so nothing moves.
    if (IsIdle()) return false;
    // A synchronised operation of the last update found the run off its recording and ended the playback; the run
    // ends with it.
    if (mDemoRecorder && DemoPlaying() && !mDemoRecorder->Failure().empty()) {
        FailDemo(mDemoRecorder->Failure());
        return false;
    }
    if (mDemoRecorder && DemoPlaying() && !mDemoRecorder->PlaybackEnded()) {
        // The recorded loading-completed event runs the hook; an update waits while an event is still due.
        ReplayDueDemoEvents();
        if (mShutdown) return false;
        if (!mDemoRecorder->PlaybackEnded() && mDemoRecorder->NextDue()) return false;
    } else if (mLoadingThreadCompleted && !mLoadingCompletedHookRan) {
        // Written before the hook runs: the hook's own recorded operations must follow it in the stream.
        if (mDemoRecorder && DemoRecording()) mDemoRecorder->WriteLong(DEMO_LOADING_COMPLETED);
        RunLoadingHook();
    }
    PerfTimer timer;
    timer.Start();
    UpdateFrame();
    AddFrameTime(false, timer.GetDuration());
    return true;
}

void VellAppBase::RunLoadingHook() {
    mLoadingCompletedHookRan = true;
    mLoadingThrottle = false;
    UpdateScreenSaverPermission();
    FinishBackgroundLoad();
}

void VellAppBase::UpdateFrame() {
    ++mUpdateCount;
    // A minimised application keeps its clock and music going but does not update its widgets.
    if (!mMinimized && mWidgetManager->UpdateFrame()) ++mDirtyUpdateCount;
    if (mMusicInterface) mMusicInterface->Update();
    if (mSoundManager) mSoundManager->Update();
    CleanSharedImages();
    if (mDemoTraceOn) FoldDemoTrace();
}

void VellAppBase::UpdateFrameF(float fraction) {
    if (mSmoothUpdateMode && !mMinimized) mWidgetManager->UpdateFrameF(fraction);
}

bool VellAppBase::DrawDirtyStuff() {
    const auto nothingDrawn = [this] {
        mHasPendingDraw = false;
        mNothingDrawn = true;
        return false;
    };
    if (mDisplayLost) {
        Redraw();
        return nothingDrawn();
    }
    const std::uint32_t drawStart = ClockMillis();
    RefreshDiagnostics(drawStart);
    if (IsIdle()) return nothingDrawn();
    mDrawing = true;
    PerfTimer drawTimer;
    drawTimer.Start();
    const bool drew = mWidgetManager->DrawScreen();
    if (drew) AddFrameTime(true, drawTimer.GetDuration());
    mDrawing = false;

    const std::uint32_t now = ClockMillis();
    // Nothing drawn, nothing presented: the window system keeps the last frame, and an exposed window asks for it
    // again (WM_PAINT). Only the developer overlay, whose figures change by themselves, is refreshed once a second.
    const bool wantPresent = drew || mCursorImageChanged ||
                             (mShowOverlay && static_cast<std::int32_t>(now - mLastPresentTime) >= 1000);
    if (!wantPresent || static_cast<std::int32_t>(now - mEarliestNextPresent.load()) < 0) return nothingDrawn();

    ++mDrawCount;
    mNothingDrawn = false;
    const int drawTime = static_cast<int>(now - drawStart);
    mDrawTime += drawTime;
    mDrawTimeSinceStats += drawTime;
    DrawDiagnosticOverlays();
    const std::uint32_t presentStart = ClockMillis();
    SchedulePresentAfter(presentStart);
    mLastPresentTime = presentStart;
    Redraw(true);
    AccumulateElapsedTime();
    const std::uint32_t presented = ClockMillis();
    mLastPresentDuration = static_cast<int>(presented - presentStart);
    if (mLoadingThreadStarted && !mLoadingCompletedHookRan) {
        // While loading, frames are spaced out to leave the loading thread its time.
        const std::uint32_t throttled = mEarliestNextPresent.load() + std::max(15, drawTime) + 35;
        mEarliestNextPresent = static_cast<std::int32_t>(presented - throttled) > 0 ? presented : throttled;
    } else {
        mEarliestNextPresent = presented;
    }
    mHasPendingDraw = false;
    mCursorImageChanged = false;
    return true;
}

// The display shows no more frames than its refresh, in a window or full screen and whatever the vertical-sync
// option says: a frame presented sooner is never seen, so the loop sleeps until the next refresh instead. The
// schedule keeps the period's fraction, so that 60 Hz gets 60 presents a second and not the 62 of a whole 16 ms; a
// present that comes a whole period late starts a new schedule. A present that waits for the vertical blank itself
// needs none of this.
void VellAppBase::SchedulePresentAfter(std::uint32_t now) {
    const double period = 1000.0 / std::max(1, mRefreshRate);
    const double sinceDue = static_cast<std::int32_t>(now - mPresentDueTime) - mPresentDueFraction;
    if (!mPresentDueSet || sinceDue >= period || sinceDue < -period) {
        mPresentDueSet = true;
        mPresentDueTime = now;
        mPresentDueFraction = 0;
    }
    const double next = mPresentDueFraction + period;
    mPresentDueTime += static_cast<std::uint32_t>(next);
    mPresentDueFraction = next - std::floor(next);
}

int VellAppBase::MillisUntilPresentDue(std::uint32_t now) const {
    if (!mSoftVSyncWait || !mPresentDueSet) return 0;
    const double until = mPresentDueFraction - static_cast<std::int32_t>(now - mPresentDueTime);
    return until > 0 ? static_cast<int>(std::ceil(until)) : 0;
}

void VellAppBase::Redraw(bool changesOnly) {
    if (mDrawing || mShutdown || !mDisplay || IsIdle()) return;
    ++mPresentCount;
    // Taken on every present, so that each account starts at the frame the window was last given.
    std::vector<Rect> changed;
    const bool known = mWidgetManager && mWidgetManager->TakeChangedArea(changed);
    mDisplay->SetChangedArea(changesOnly && known ? &changed : nullptr);
    if (mDisplay->Redraw(changesOnly)) {
        mDisplayLost = false;
        return;
    }
    mDisplayLost = true;
    const std::uint32_t now = ClockMillis();
    const bool mayRetry = mActive || (mIsPhysWindowed && static_cast<std::int32_t>(now - mLastRestoreAttempt) > 1000);
    if (!mayRetry || mMinimized || (mWindow && mWindow->IsMinimised())) return;
    mLastRestoreAttempt = now;
    mWidgetManager->SetScreenImage(nullptr);
    const int result = InitDisplay();
    if (result == RESULT_INVALID_COLORDEPTH && mIsWindowed && mActive) {
        mForceFullscreen = true;
        SetWindowedMode(false);
    } else if (result == RESULT_3D_FAIL) {
        Set3DAcceleration(false, true);
    } else if (result == RESULT_OK) {
        mDisplayLost = false;
        mWidgetManager->SetScreenImage(mDisplay->GetScreenImage());
        mWidgetManager->MarkAllDirty();
        mLastRedrawTime = now;
    }
}

void VellAppBase::DeferWidgetDeletion(Widget* widget) { mDeferredDeletes.emplace_back(mLoopDepth, widget); }

void VellAppBase::ProcessDeferredDeletes() {
    // A widget queued inside a nested loop goes when that loop's pass ends; the outer loop's entries wait for it.
    for (auto it = mDeferredDeletes.begin(); it != mDeferredDeletes.end();) {
        if (it->first >= mLoopDepth) {
            Widget* widget = it->second;
            it = mDeferredDeletes.erase(it);
            if (mWidgetManager) mWidgetManager->DeleteWidget(widget);
        } else {
            ++it;
        }
    }
}

} // namespace Vell
