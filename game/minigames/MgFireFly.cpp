/*
 * Runs the matching turns as two states stepped by DoUpdateF. In state 0 SetupTurn closes the
 * previous turn, draws four paths and binds the script's references to them; in state 2 WaitClick
 * waits for a press on a button, posts the verdict and goes back to state 0. The answered turn
 * stays in mChoices until the next step, because CloseTurn still has to sort its paths into mPool
 * and mFailed.
 */
#include "game/minigames/MgFireFly.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "game/script/Quest.h"

#include <algorithm>

namespace Vell {

// Paths count from 0 here but from 1 in object names, so path 0 is "w2_sm_01", "w2_01" and
// "fl_01". mChoices must end up empty, since SetupTurn takes a filled list for a turn to close.
void c_MgFireFly::Init() {
    for (int k = 0; k < kPaths; ++k) {
        mSmall[static_cast<size_t>(k)] = &Object(StrFormat("w2_sm_%.2d", k + 1));
        mLarge[static_cast<size_t>(k)] = &Object(StrFormat("w2_%.2d", k + 1));
        mFireflies[static_cast<size_t>(k)] = &Object(StrFormat("fl_%.2d", k + 1));
    }
    for (int n = 0; n < kChoices; ++n)
        mButtons[static_cast<size_t>(n)] = &Object(StrFormat("w2_list_%.2d", n + 1));
    mPool.clear();
    for (int k = 0; k < kPaths; ++k)
        mPool.push_back(k);
    mChoices.clear();
    mFailed.clear();
    mLastRight = false;
    mState = 0;
}

bool c_MgFireFly::Failed(int path) const { return std::find(mFailed.begin(), mFailed.end(), path) != mFailed.end(); }

// Walks from the end and swaps each place with a random one at or before it, so a settled place is
// not touched again.
void c_MgFireFly::Shuffle(std::vector<int>& list) {
    for (size_t i = list.size(); i > 1; --i)
        std::swap(list[i - 1], list[static_cast<size_t>(RandomInt(static_cast<int>(i)))]);
}

// The finished turn: its objects stay addressable as the "_OLD" references, its wrong paths go back into play, and a
// wrongly answered path waits in the failed list (at most two wait; the oldest then goes back first).
void c_MgFireFly::CloseTurn() {
    int wrong = 0;
    for (int i = 0; i < static_cast<int>(mChoices.size()); ++i) {
        const int path = mChoices[static_cast<size_t>(i)];
        QuestObject& button = *mButtons[static_cast<size_t>(i)];
        if (i == mRight) {
            ReferenceObject("_W2_PATH_SM_RIGHT_OLD", *mSmall[static_cast<size_t>(path)]);
            ReferenceObject("_W2_BTN_RIGHT_OLD", button);
            continue;
        }
        ++wrong;
        ReferenceObject(StrFormat("_W2_PATH_SM_WRONG_OLD_%.2d", wrong), *mSmall[static_cast<size_t>(path)]);
        ReferenceObject(StrFormat("_W2_BTN_WRONG_OLD_%.2d", wrong), button);
        // A failed path that only filled up a button is still in mFailed; pooling it too would put
        // it in both lists.
        if (!Failed(path))
            mPool.push_back(path);
    }
    if (!mLastRight)
        mFailed.push_back(mChoices[static_cast<size_t>(mRight)]);
    mChoices.clear();
    // With 3 and 5 waiting and 7 just missed, path 3 returns to the pool while 5 and 7 wait.
    if (mFailed.size() > 2) {
        mPool.push_back(mFailed.front());
        mFailed.erase(mFailed.begin());
    }
}

bool c_MgFireFly::ChooseTurn() {
    // Each right answer takes one path out of play: after six of them three of the nine are left,
    // too few for four buttons, and the turn is refused.
    if (mPool.empty() || mPool.size() + mFailed.size() < kChoices) {
        mQuest->ReportError("Not enough paths to use!");
        return false;
    }
    Shuffle(mPool);
    if (mPool.size() >= kChoices) {
        for (int n = 0; n < kChoices; ++n) {
            mChoices.push_back(mPool.back());
            mPool.pop_back();
        }
        mRight = RandomInt(kChoices);
        return true;
    }
    // Fewer fresh paths than buttons: the right one is fresh, the failed ones fill up the rest and stay failed.
    const int right = mPool[static_cast<size_t>(RandomInt(static_cast<int>(mPool.size())))];
    // Three fresh paths take one failed path, two take two; the check at the top ensures there are
    // enough. The shuffle moves the right path, so its place is looked up afterwards.
    mChoices = mPool;
    mPool.clear();
    for (size_t f = 0; mChoices.size() < kChoices; ++f)
        mChoices.push_back(mFailed[f]);
    Shuffle(mChoices);
    mRight = static_cast<int>(std::find(mChoices.begin(), mChoices.end(), right) - mChoices.begin());
    return true;
}

void c_MgFireFly::BindTurn() {
    for (int n = 0; n < kChoices; ++n) {
        ReferenceObject(StrFormat("_W2_PATH_SM_%.2d", n + 1), *mSmall[static_cast<size_t>(mChoices[static_cast<size_t>(n)])]);
        ReferenceObject(StrFormat("_W2_BTN_%.2d", n + 1), *mButtons[static_cast<size_t>(n)]);
    }
    const int right = mChoices[static_cast<size_t>(mRight)];
    ReferenceObject("_W2_FL", *mFireflies[static_cast<size_t>(right)]);
    ReferenceObject("_W2_PATH_BIG", *mLarge[static_cast<size_t>(right)]);
    Post("W2_BUTTONS_CHOOSEN_cpp");
    Post("W2_FL_CHOOSEN_cpp");
    int wrong = 0;
    // Wrong buttons are numbered without gaps: with the right one second, buttons 1, 3 and 4
    // become wrong 01, 02 and 03. CloseTurn counts the same way, so its "_OLD" numbers match.
    for (int n = 0; n < kChoices; ++n) {
        QuestObject& small = *mSmall[static_cast<size_t>(mChoices[static_cast<size_t>(n)])];
        QuestObject& button = *mButtons[static_cast<size_t>(n)];
        if (n == mRight) {
            ReferenceObject("_W2_PATH_SM_RIGHT", small);
            ReferenceObject("_W2_BTN_RIGHT", button);
        } else {
            ++wrong;
            ReferenceObject(StrFormat("_W2_PATH_SM_WRONG_%.2d", wrong), small);
            ReferenceObject(StrFormat("_W2_BTN_WRONG_%.2d", wrong), button);
        }
    }
}

void c_MgFireFly::SetupTurn() {
    if (!mChoices.empty())
        CloseTurn();
    if (!ChooseTurn())
        return;
    BindTurn();
    mState = 2;
}

void c_MgFireFly::WaitClick() {
    if (!LeftPressed() || mQuest->EvalCondition("w2_base_is_clicked"))
        return;
    for (int n = 0; n < kChoices; ++n) {
        if (!HitTest(*mButtons[static_cast<size_t>(n)], mMouseX, mMouseY))
            continue;
        mLastRight = n == mRight;
        Post(mLastRight ? "W2_GOOD_CHOICE_cpp" : "W2_BAD_CHOICE_cpp");
        mState = 0;
        return;
    }
}

void c_MgFireFly::DoUpdateF(float /*step*/) {
    mMouseX = MouseX();
    mMouseY = MouseY();
    if (mState == 0)
        SetupTurn();
    else if (mState == 2)
        WaitClick();
}

} // namespace Vell
