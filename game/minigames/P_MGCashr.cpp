/*
 * Runs a watch-and-repeat game as a chain of countdown timers over objects of the bound scene.
 * Start binds the objects and shuffles the icon order; StepF then runs a start delay and the tab
 * in, seen and out phases, raising mShown after each tab. Once mShown passes mRound the player may
 * press: MouseUp starts a key's timer, and halfway through it StepF calls EvaluatePress, which
 * moves on to the next press or round, or back to round 0. Positions are computed from rest places
 * kept by Start, so offsets do not add up from frame to frame.
 */
#include "game/minigames/P_MGCashr.h"

#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

namespace Vell {

namespace {

// Moves the object's box so that its top-left corner stands at (x, y), keeping its shape.
void SetTopLeft(QuestObject& o, double x, double y) {
    const double dx = x - o.mCorners[0].mX, dy = y - o.mCorners[0].mY;
    for (QuestPoint& p : o.mCorners) {
        p.mX += dx;
        p.mY += dy;
    }
}

} // namespace

// Round 0 gives 1, and with the default multiplier of 0.95 round 2 gives 0.9025, so the tabs move
// faster each round.
double P_MGCashr::RoundScale() const {
    double scale = 1.0;
    for (int r = 0; r < mRound; ++r) scale *= mRoundMultiplier;
    return scale;
}

void P_MGCashr::Shuffle() {
    for (int n = 0; n < 1000; ++n) std::swap(mIconOrder[0], mIconOrder[size_t(RandomInt(mIconCount))]);
}

void P_MGCashr::Start() {
    Quest* scene = BindScene();
    if (!scene) return;
    mRound = mProgress = mButtonCount = 0;
    // The lit object and the tab of every button, and an icon for every button, are needed: without them the
    // game would move the null object or read order entries that were never drawn. Refused, naming what is missing.
    std::string missing;
    BindNumbered(*scene, "MG_but%d", NumberForms::PlainOnly, kCapacity, [&](int object, int n) {
        const size_t b = size_t(mButtonCount++);
        mButtons[b] = object;
        mButtonRestY[b] = TruncToInt(scene->mObjects[size_t(object)].mCorners[0].mY);
        mPressTimers[b] = 0;
        const std::string lit = "MG_butlit" + std::to_string(n), tab = "MG_tab" + std::to_string(n);
        mLitButtons[b] = scene->FindObjectQuiet(lit);
        mTabs[b] = scene->FindObjectQuiet(tab);
        if (mLitButtons[b] < 0) missing += " " + lit;
        if (mTabs[b] < 0) missing += " " + tab;
        else mTabRestY[b] = TruncToInt(scene->mObjects[size_t(mTabs[b])].mCorners[0].mY);
    });
    // The keys count from 1 and end at the first number missing: a key 0, or one past the gap, stands in the scene
    // but is no key of the till, and no press of it is right.
    WarnUnboundNumbers(*scene, "MG_but", mButtonCount,
                       {"start_mg_cashr", "keys", "key", "till", "a press of it is never right"});
    mIconCount = BindNumbered(*scene, "MG_ico%d", NumberForms::PlainOnly, kCapacity,
                              [&](int object, int n) { mIcons[size_t(n - 1)] = object; });
    // The icon order is indexed by tab and by press, both running up to mButtonCount - 1, so there
    // must be at least as many icons as keys.
    if (mIconCount == 0) missing += " icons (MG_ico1)";
    else if (mIconCount < mButtonCount)
        missing += " icons (" + std::to_string(mIconCount) + " for " + std::to_string(mButtonCount) + " buttons)";
    if (!missing.empty()) {
        // With the counts at zero, the Stop below moves no keys. A refused restart thus also ends
        // the game that was running.
        mButtonCount = mIconCount = 0;
        scene->ReportError("Cashr mini-game does not start, missing:" + missing);
        if (IsRunning()) Stop();
        return;
    }
    for (int j = 0; j < mIconCount; ++j) mIconOrder[size_t(j)] = j;
    Shuffle();
    mStartTimer = mStartAnim;
    mTabInTimer = mTabSeenTimer = mTabOutTimer = mPauseTimer = 0;
    mShown = 0;
    MiniGame::Start();
}

void P_MGCashr::Stop() {
    if (Quest* scene = Scene())
        for (int b = 0; b < mButtonCount; ++b) scene->mObjects[size_t(mButtons[size_t(b)])].mY = -1000.0;
    MiniGame::Stop();
}

void P_MGCashr::ForgetScene(const Quest* scene) {
    // Clearing the counts first keeps a Stop from writing into the objects of the discarded scene.
    if (scene && scene == Scene())
        mButtonCount = mIconCount = 0;
    MiniGame::ForgetScene(scene);
}

// A triangle over the time left, furthest from rest at the middle. With a time of 20 and a dY of
// 10, t = 20 gives 0, 15 gives 5, 10 gives 10 and 5 gives 5 again. A time of 0 or less returns
// before the division.
int P_MGCashr::PressOffset(double t) const {
    const int T = mButtonTime, half = T / 2;
    if (T <= 0) return 0;
    const double offset = t < half ? 2 * t / T * mButtonDY : 2 * (T - t) / T * mButtonDY;
    return TruncToInt(offset);
}

void P_MGCashr::EvaluatePress(int button) {
    Quest* scene = Scene();
    if (!scene || mButtonCount == 0) return;
    // Spare icons wrap around the keys: with 3 keys and 5 icons, MG_ico5 has index 4, and 4 % 3 =
    // 1 is MG_but2.
    const int expected = mIconOrder[size_t(mProgress)] % mButtonCount;
    if (button == expected) {
        scene->Post("mg_cashr_right");
        if (mProgress < mRound) {
            ++mProgress;
        } else if (mRound < mButtonCount - 1) {
            ++mRound;
            mProgress = mShown = 0;
            // Read after mRound has gone up, so the new round's scale applies: 0.95 * 50 = 47.5
            // for round 1. The pause set below holds this timer back in StepF.
            mTabInTimer = RoundScale() * mTabInAnim;
            scene->Post("mg_cashr_new_round");
            mPauseTimer = mPause;
        } else {
            scene->Post("mg_cashr_done");
            mPauseTimer = mPause;
        }
        return;
    }
    scene->Post("mg_cashr_wrong");
    // A wrong press draws a new order and returns to round 0, whose scale is 1, so the tab time
    // goes in unscaled.
    Shuffle();
    mProgress = mShown = mRound = 0;
    mPauseTimer = mPause;
    mTabInTimer = mTabInAnim;
}

void P_MGCashr::StepF(float stepF) {
    Quest* scene = Scene();
    if (!scene) return;
    const double step = stepF;
    auto object = [&](int index) -> QuestObject& { return scene->mObjects[size_t(index)]; };
    if (mPauseTimer > 0) mPauseTimer -= step;

    const int half = mButtonTime / 2;
    for (int b = 0; b < mButtonCount; ++b) {
        double& t = mPressTimers[size_t(b)];
        QuestObject& button = object(mButtons[size_t(b)]);
        QuestObject& lit = object(mLitButtons[size_t(b)]);
        if (t > 0) {
            button.mVisible = true;
            lit.mVisible = false;
            const double old = t;
            t -= step;
            // True in just one step of a press, when the time left crosses the middle, so a press
            // is judged once. This comes before the mShown test below, so a round that begins here
            // already has this key shown plain.
            if (t <= half && old > half) EvaluatePress(b);
            if (t <= 0) t = 0;
        } else {
            button.mVisible = false;
            lit.mVisible = true;
        }
        SetTopLeft(button, button.mCorners[0].mX, mButtonRestY[size_t(b)] + PressOffset(t));
        if (mShown <= mRound) {
            button.mVisible = true;
            lit.mVisible = false;
        }
    }

    if (mStartTimer > 0) {
        mStartTimer -= step;
        if (mStartTimer <= 0) {
            mStartTimer = 0;
            mTabInTimer = mTabInAnim;
        }
    }
    // Taken after the key loop, because EvaluatePress may have changed the round.
    const double scale = RoundScale();
    // The phases are tested in sequence, so one that ends hands over within the same step and the
    // next loses its first step at once: 50, 100 and 50 with a step of 1 last 198 steps, not 200.
    if (mTabInTimer > 0 && mPauseTimer <= 0) {
        mTabInTimer -= step;
        if (mTabInTimer <= 0) {
            mTabInTimer = 0;
            mTabSeenTimer = scale * mTabSeenTime;
        }
    }
    if (mTabSeenTimer > 0) {
        mTabSeenTimer -= step;
        if (mTabSeenTimer <= 0) {
            mTabSeenTimer = 0;
            mTabOutTimer = scale * mTabOutAnim;
        }
    }
    if (mTabOutTimer > 0) {
        mTabOutTimer -= step;
        if (mTabOutTimer <= 0) {
            mTabOutTimer = 0;
            ++mShown;
            // After the last tab no timer is set, and mShown = mRound + 1 gives the player the
            // turn.
            if (mShown <= mRound) mTabInTimer = scale * mTabInAnim;
        }
    }

    for (int b = 0; b < mButtonCount; ++b) {
        QuestObject& tab = object(mTabs[size_t(b)]);
        SetTopLeft(tab, tab.mCorners[0].mX, mTabRestY[size_t(b)] + mTabDY);
    }
    const bool showing = mShown <= mRound && mShown < mButtonCount;
    if (showing) {
        QuestObject& tab = object(mTabs[size_t(mShown)]);
        const double rest = mTabRestY[size_t(mShown)];
        double y = rest + mTabDY;
        if (mTabInTimer > 0) y = rest + mTabDY * mTabInTimer / (scale * mTabInAnim);
        else if (mTabSeenTimer > 0) y = rest;
        else if (mTabOutTimer > 0) y = rest + mTabDY * (1 - mTabOutTimer / (scale * mTabOutAnim));
        SetTopLeft(tab, tab.mCorners[0].mX, y);
    }
    // The icon takes its place from the tab, so this has to follow the tab's move. The tab is
    // chosen by position in the sequence, not by the key the icon belongs to.
    for (int j = 0; j < mIconCount; ++j) {
        QuestObject& icon = object(mIcons[size_t(j)]);
        if (showing && mIconOrder[size_t(mShown)] == j) {
            const QuestObject& tab = object(mTabs[size_t(mShown)]);
            icon.mVisible = true;
            icon.mOpacity = 1.0;
            SetTopLeft(icon, tab.mCorners[0].mX + mIconDX, tab.mCorners[0].mY + mIconDY);
        } else {
            icon.mVisible = false;
            icon.mOpacity = 0;
        }
    }
}

void P_MGCashr::MouseDown(int x, int y, int button, int clickCount) { PassMouseDownToScene(x, y, button, clickCount); }

void P_MGCashr::MouseUp(int x, int y, int button, int clickCount) {
    Quest* scene = Scene();
    if (!scene) return;
    // An event the scene routed reaches its own handler right after; only one from elsewhere is passed on.
    if (!mSet->mRouting) scene->MouseUp(x, y, button, clickCount);
    if (mShown <= mRound || scene->mLockTime != 0) return;
    // A key still moving has a timer above 0 and ignores further clicks; one at rest gets the full
    // time, which StepF counts down.
    for (int b = 0; b < mButtonCount; ++b) {
        const QuestObject& o = scene->mObjects[size_t(mButtons[size_t(b)])];
        const int left = TruncToInt(o.mCorners[0].mX), top = TruncToInt(o.mCorners[0].mY);
        if (x >= left && x < left + o.mWidth && y >= top && y < top + o.mHeight && mPressTimers[size_t(b)] == 0)
            mPressTimers[size_t(b)] = mButtonTime;
    }
}

} // namespace Vell
