/*
 * Runs a game of swapping neighbouring tokens to form runs, with the board itself kept in mNet.
 * Each StepF glides the tokens towards their places, and only once they rest does it resolve
 * matches and post the resulting events to the scene. Presses and drags select a token or try a
 * swap, and are ignored until mIdle says that the net is at rest. PlaceHint looks for a useful
 * swap by trying swaps on the live net and undoing them.
 */
#include "game/minigames/MGMatch3.h"

#include "engine/graphics/Image.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <cmath>

namespace Vell {

void MGMatch3::Start() {
    mSelected = -1;
    mPhase = 0;
    // Cleared before the scene is bound, so a failed start does not leave the old tokens on the
    // board.
    mNet.Clear();
    Quest* scene = BindScene();
    if (!scene) return;
    if (!mNet.LayForStart(*scene, true, mOffsetX, mOffsetY, "Match3", "set_mg_match3_dXY", "start_mg_match3")) {
        if (IsRunning()) Stop(); // a running game on a net that became unplayable stops
        return;
    }
    MiniGame::Start();
}

// Built afresh for each resolve, so changed times, line mode or win condition apply from the next
// step.
RemovalRules MGMatch3::Rules() const {
    RemovalRules rules;
    rules.mPrefix = "mg_match3";
    rules.mLineMode = mLineMode;
    rules.mFlashOnRun = false;
    rules.mPostKinds = true;
    rules.mRefillNeedsMove = true;
    rules.mFadeTime = mFadeTime;
    rules.mClearingTime = mClearingTime;
    rules.mWinCondition = mWinCondition;
    return rules;
}

void MGMatch3::StepF(float step) {
    // The wobble goes on while tokens glide, as this comes before the early return.
    mPhase += step * mChosenSpeed;
    mIdle = mNet.Glide(step, mReturnSpeed);
    if (!mIdle) return;
    std::vector<std::string> names;
    const bool refilled = mNet.ResolveMatches(Rules(), names);
    Quest* scene = Scene();
    // Events are posted before the refill is judged, so those of the last removal still reach the
    // scene when the game ends.
    for (const std::string& name : names) scene->Post(name);
    if (!refilled) {
        scene->ReportError("Match3 mini-game ends: no refill with a move found");
        Stop();
    }
}

void MGMatch3::Press(int x, int y) {
    if (!mIdle) return;
    const int token = mNet.TokenUnder(x, y);
    if (token < 0) return;
    if (mSelected < 0) {
        mSelected = token;
        mPhase = 0;
        return;
    }
    if (mNet.AreNeighbours(mSelected, token)) {
        // The swap is made for real so that HasMatch can judge it, and undone when it brings
        // nothing. A refused swap leaves the second token selected; a good one clears the
        // selection.
        mNet.SwapCells(mSelected, token);
        if (mNet.HasMatch()) {
            mSelected = -1;
        } else {
            mNet.SwapCells(mSelected, token);
            mSelected = token;
        }
        // Set after a refused swap too; Rules hands it to the next resolve.
        mLineMode = 'l';
        return;
    }
    // A token that is not a neighbour simply becomes the new selection.
    mSelected = token;
    mPhase = 0;
}

void MGMatch3::MouseDown(int x, int y, int /*button*/, int /*clickCount*/) { Press(x, y); }

void MGMatch3::MouseDrag(int x, int y) {
    // Dragging from the selected token onto its neighbour swaps them, without restarting the wobble.
    if (mSelected < 0 || mNet.TokenUnder(x, y) < 0) return;
    // Press zeroes the phase when it only selects, which would restart the wobble at each drag
    // event over the same token.
    const double phase = mPhase;
    Press(x, y);
    mPhase = phase;
}

void MGMatch3::PlaceHint(int hintObject) {
    Quest* scene = Scene();
    if (!IsRunning() || !InItsScene() || hintObject <= 0 || hintObject >= scene->mObjectCount) return;
    static constexpr int kTried[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    // Whether swapping the token with its neighbour makes the first run of the net one of the token's kind (and,
    // when asked, one lying on an uncleared cell).
    const auto makesOwnRun = [&](int token, int other, bool onUncleared) {
        // The trial changes the live net, so every path must reach the swap back below.
        mNet.SwapCells(token, other);
        int centre = -1;
        bool alongJLine = false;
        // centre is only read when FirstRun has found a run.
        bool ok = mNet.FirstRun(centre, alongJLine) &&
                  mNet.mTokens[size_t(centre)].mKind == mNet.mTokens[size_t(token)].mKind;
        if (ok && onUncleared) {
            const Token& c = mNet.mTokens[static_cast<size_t>(centre)];
            bool uncleared = false;
            for (int step = -1; step <= 1; ++step) {
                // Checks the run's centre and one cell on either side. For a centre at (4, 2) with
                // alongJLine set, these are (3, 2), (4, 2) and (5, 2).
                const int cell = mNet.CellAt(c.mI + (alongJLine ? step : 0), c.mJ + (alongJLine ? 0 : step));
                uncleared = uncleared || mNet.mCells[static_cast<size_t>(cell)].mUncleared;
            }
            ok = uncleared;
        }
        mNet.SwapCells(token, other);
        return ok;
    };
    int chosen = -1;
    // The first pass accepts only runs touching an uncleared cell; the second takes any. Within a
    // pass the lowest token index wins, then the order in kTried.
    for (const bool onUncleared : {true, false}) {
        for (size_t t = 0; t < mNet.mTokens.size() && chosen < 0; ++t) {
            for (const auto& step : kTried) {
                const Token& token = mNet.mTokens[t];
                const int other = mNet.TokenAt(token.mI + step[0], token.mJ + step[1]);
                if (other >= 0 && makesOwnRun(static_cast<int>(t), other, onUncleared)) {
                    chosen = static_cast<int>(t);
                    break;
                }
            }
        }
        if (chosen >= 0) break;
    }
    if (chosen < 0) return;
    const Token& token = mNet.mTokens[static_cast<size_t>(chosen)];
    const Image* image = mNet.TokenImage(chosen);
    QuestObject& hint = scene->mObjects[static_cast<size_t>(hintObject)];
    // The hint goes to the middle of the token: at x 100 with an image 41 wide it lands on 120.5.
    // Corner 0 is moved along with the position.
    hint.mX = token.mX + (image ? image->GetWidth() : 0) / 2.0;
    hint.mY = token.mY + (image ? image->GetHeight() : 0) / 2.0;
    hint.mCorners[0].mX = hint.mX;
    hint.mCorners[0].mY = hint.mY;
    // The hinted token is also selected, so the player only has to press its neighbour.
    mSelected = chosen;
}

void MGMatch3::Paint(Graphics* g) {
    mNet.DrawCells(g, mClearingTime);
    for (size_t t = 0; t < mNet.mTokens.size(); ++t) {
        const Token& token = mNet.mTokens[t];
        double x = token.mX, y = token.mY;
        if (static_cast<int>(t) == mSelected) {
            // Both axes share one sine, so the token swings along a straight line and starts from
            // its own place at phase 0. Only the drawn position moves; the token's stored one
            // stays.
            x += mWobbleX * std::sin(mPhase);
            y += mWobbleY * std::sin(mPhase);
        }
        mNet.DrawToken(g, static_cast<int>(t), TruncToInt(x), TruncToInt(y), mFadeTime);
    }
}

} // namespace Vell
