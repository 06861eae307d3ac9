// The fixed-step main loop: real time becomes updates of the frame time, a frame is drawn only after an update, and
// the rest of each frame is slept away. Input is handled between updates, one queued message per pass.
#include "engine/app/VellAppBase.h"
#include "engine/audio/MusicInterface.h"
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
        if (mWindow) mWindow->PumpMessages([this](const WindowMessage& message) {
            if (!mShutdown) AppWindowProc(message);
        });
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

    const bool refreshDriven = !DemoPlaying() && mSmoothUpdateMode && !mNothingDrawn && !mRefreshUnreliable &&
                               (!mIsPhysWindowed || (mWaitForVSync && !mSoftVSyncWait));
    if (mSpeedFactor <= 0) {
        // Stopped time still pumps messages each pass (the window must stay closable), and rests a frame between.
        mLoopState = 3;
        ProcessDeferredDeletes();
        if (!maySleep) return false;
        SleepFor(mFrameTime);
        return true;
    }
    double budget = mFrameTime / mSpeedFactor;
    float step = 1.0f;
    if (mSmoothUpdateMode) {
        budget = 1000.0 / mRefreshRate / mSpeedFactor;
        step = 1000.0f / static_cast<float>(mFrameTime * mRefreshRate);
    }

    const std::uint32_t start = ClockMillis();
    if (!refreshDriven) AccumulateElapsedTime();
    int slept = 0;
    bool drawOrSleep = false;

    if (mLoopState == 1) {
        ++mConsecutiveUpdates;
        const bool mustDraw =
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
        mFractionAccumulator += step - 1;
        ProcessDeferredDeletes();
        while (mFractionAccumulator >= 1) {
            ++mConsecutiveUpdates;
            if (!DoUpdateFrames()) break;
            ProcessDeferredDeletes();
            mFractionAccumulator -= 1;
        }
        UpdateFrameF(step);
        ProcessDeferredDeletes();
        mUpdateAccumulator -= budget;
        if (refreshDriven) mUpdateAccumulator = std::max(0.0, mUpdateAccumulator - 0.2);
        if (mNoUpdateDelay > 0) mUpdateAccumulator = 0;
    } else {
        drawOrSleep = true;
    }

    if (drawOrSleep) {
        mLoopState = 3;
        mConsecutiveUpdates = 0;
        if (mHasPendingDraw) {
            DrawDirtyStuff();
        } else {
            // Rounded up: at a speed factor the budget has a fraction, and a rest truncated to 0 would spin
            // without sleeping until the clock crossed the fraction.
            const int rest = static_cast<int>(std::ceil(budget - mUpdateAccumulator));
            if (rest > 0) {
                if (!maySleep) return false;
                SleepFor(rest);
                slept = rest;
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
    UpdateFrame();
    return true;
}

void VellAppBase::RunLoadingHook() {
    mLoadingCompletedHookRan = true;
    mLoadingThrottle = false;
    FinishBackgroundLoad();
}

void VellAppBase::UpdateFrame() {
    ++mUpdateCount;
    // A minimised application keeps its clock and music going but does not update its widgets.
    if (!mMinimized && mWidgetManager->UpdateFrame()) ++mDirtyUpdateCount;
    if (mMusicInterface) mMusicInterface->Update();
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
    const bool drew = mWidgetManager->DrawScreen();
    mDrawing = false;

    const std::uint32_t now = ClockMillis();
    const bool wantPresent = drew || static_cast<std::int32_t>(now - mLastPresentTime) >= 1000 || mCursorImageChanged;
    if (!wantPresent || static_cast<std::int32_t>(now - mEarliestNextPresent.load()) < 0) return nothingDrawn();

    ++mDrawCount;
    mNothingDrawn = false;
    const int drawTime = static_cast<int>(now - drawStart);
    mDrawTime += drawTime;
    mDrawTimeSinceStats += drawTime;
    DrawDiagnosticOverlays();
    if (mWaitForVSync && mIsPhysWindowed && mSoftVSyncWait && mDisplay) {
        const int wait = mDisplay->mRefreshPeriodMs - static_cast<std::int32_t>(now - mLastPresentTime);
        if (wait > 0) SleepFor(wait);
    }
    const std::uint32_t presentStart = ClockMillis();
    mLastPresentTime = presentStart;
    Redraw();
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

void VellAppBase::Redraw() {
    if (mDrawing || mShutdown || !mDisplay || IsIdle()) return;
    ++mPresentCount;
    if (mDisplay->Redraw()) {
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
