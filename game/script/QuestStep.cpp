// The script's share of a scene update (Quest::UpdateF runs these in its order): the wait times and the input
// lock, named timers, delayed statements and one pass over the script while no wait runs.
#include "game/script/Quest.h"

namespace Vell {

void Quest::CountDownWaits(double step) {
    mLabelTimer = mLabelTimer - step > 0 ? mLabelTimer - step : 0;
    mPauseTimer = mPauseTimer - step > 0 ? mPauseTimer - step : 0;
    if (mLockTime > 0) {
        mLockTime -= step;
        if (mLockTime <= 0) {
            mLockTime = 0;
            Post("unlocked");
        }
    }
}

void Quest::CountDownTimers(double step) {
    if (mHaltTimers) {
        mHaltTimers = false;
        return;
    }
    for (int i = 1; i < mTimerCount; ++i) {
        QuestTimer& timer = mTimers[static_cast<size_t>(i)];
        if (timer.mTime <= 0) continue;
        timer.mTime -= step;
        if (timer.mTime <= 0) {
            timer.mTime = 0;
            Post(timer.mName + "_time_out");
        }
    }
}

void Quest::RunDelayedStatements(double step) {
    // Statements queued while the due ones run wait for the next update.
    std::vector<DelayedStatement> due;
    size_t kept = 0;
    for (size_t i = 0; i < mDelayed.size(); ++i) {
        DelayedStatement& entry = mDelayed[i];
        entry.mTime -= step;
        if (entry.mTime <= 0) due.push_back(std::move(entry));
        else if (kept++ != i) mDelayed[kept - 1] = std::move(entry);
    }
    mDelayed.resize(kept);
    for (const DelayedStatement& entry : due) {
        mCurrentLine = entry.mLine;
        mCurrentFile = entry.mFile;
        mRunningDelayed = true;
        ExecuteTold(entry.mText, entry.mStatement);
        mRunningDelayed = false;
    }
}

void Quest::RunPassIfIdle() {
    mClockRead = false;
    if (mLabelTimer <= 0 && mPauseTimer <= 0) Process();
    if (mPassWatch) mPassWatch(mMessages);
}

} // namespace Vell
