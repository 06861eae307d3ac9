/*
 * Turns a press, a drag and a release into a rotation of one line of the token net. A press
 * records the grabbed token and the line lengths, a drag picks the axis and keeps an offset along
 * it, and only the release changes the net, undoing the change if no match results. Until then the
 * slide exists only in Paint, which shifts the line by the distance between the grab point and the
 * current point. StepF lets the tokens glide and resolves matches once they rest, and its idle
 * flag decides whether a press is accepted.
 */
#include "game/minigames/MGBloppit.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <cmath>

namespace Vell {

void MGBloppit::Start() {
    mPhase = 0;
    mRVotes = mCVotes = 0;
    // The selection is an index into the net's tokens, so it is dropped together with them, even
    // when no scene can be bound.
    mGrabbed = mSelected = -1;
    mAxis = 'n';
    mNet.Clear();
    Quest* scene = BindScene();
    if (!scene) return;
    mMask = scene->mObjects[static_cast<size_t>(scene->find_obj("MG_mask"))].mImage;
    mHighlight = scene->mObjects[static_cast<size_t>(scene->find_obj("MG_HL"))].mImage;
    if (!mNet.LayForStart(*scene, false, mOffsetX, mOffsetY, "Bloppit", "set_mg_bloppit_dXY", "start_mg_bloppit")) {
        if (IsRunning()) Stop(); // a running game on a net that became unplayable stops
        return;
    }
    MiniGame::Start();
}

void MGBloppit::StepF(float step) {
    mPhase += step * mChosenSpeed;
    // While the glide is unfinished, matches wait and MouseDown refuses presses.
    mIdle = mNet.Glide(step, mReturnSpeed);
    if (!mIdle) return;
    RemovalRules rules;
    rules.mPrefix = "mg_bloppit";
    rules.mLineMode = mLineMode;
    rules.mFlashOnRun = true;
    rules.mPostKinds = false;
    rules.mRefillNeedsMove = false;
    rules.mFadeTime = mFadeTime;
    rules.mClearingTime = mClearingTime;
    rules.mWinCondition = mWinCondition;
    // The names are gathered first and posted after the net has finished its work, so that nothing
    // a post sets off can meet a half-changed net.
    std::vector<std::string> names;
    mNet.ResolveMatches(rules, names);
    Quest* scene = Scene();
    for (const std::string& name : names) scene->Post(name);
}

// Measures the selected token's line from its lowest to its highest index, so gaps count as cells:
// indices 2, 3 and 6 give 5. Paint uses it as the distance, in cells, between copies of the line.
int MGBloppit::Extent(bool alongJ) const {
    const Token& s = mNet.mTokens[static_cast<size_t>(mSelected)];
    int low = alongJ ? s.mJ : s.mI, high = low;
    for (const Token& t : mNet.mTokens) {
        if (alongJ ? t.mI != s.mI : t.mJ != s.mJ) continue;
        const int n = alongJ ? t.mJ : t.mI;
        low = std::min(low, n), high = std::max(high, n);
    }
    return high - low + 1;
}

void MGBloppit::MouseDown(int x, int y, int /*button*/, int /*clickCount*/) {
    if (!mIdle) return;
    Quest* scene = Scene();
    const int token = mNet.TokenUnder(x, y);
    if (token < 0) {
        scene->Post("mg_bloppit_click");
        return;
    }
    scene->Post("mg_bloppit_ball");
    // A token already held keeps its grab point; a second press must not restart the drag.
    if (mGrabbed >= 0) return;
    mGrabX = mCurrentX = x;
    mGrabY = mCurrentY = y;
    mPhase = 0;
    mGrabbed = mSelected = token;
    // Both lengths are measured now because the axis is not known until the pointer moves.
    mJExtent = Extent(true);
    mIExtent = Extent(false);
}

// Finds the pixel distance from one cell to the next along the chosen axis, taken from the resting
// places of the selected token and a neighbour. The neighbour before is preferred; either one
// gives a vector pointing towards higher indices. With no neighbour the step stays zero and
// MouseDrag holds the line still.
void MGBloppit::StepVector() {
    mStepX = mStepY = 0;
    if (mAxis != 'c' && mAxis != 'r') return;
    const Token& s = mNet.mTokens[static_cast<size_t>(mSelected)];
    const int di = mAxis == 'r' ? 1 : 0, dj = mAxis == 'c' ? 1 : 0;
    const int before = mNet.TokenAt(s.mI - di, s.mJ - dj);
    const int after = mNet.TokenAt(s.mI + di, s.mJ + dj);
    if (before >= 0) {
        mStepX = s.mX - mNet.mTokens[static_cast<size_t>(before)].mX;
        mStepY = s.mY - mNet.mTokens[static_cast<size_t>(before)].mY;
    } else if (after >= 0) {
        mStepX = mNet.mTokens[static_cast<size_t>(after)].mX - s.mX;
        mStepY = mNet.mTokens[static_cast<size_t>(after)].mY - s.mY;
    }
}

void MGBloppit::MouseDrag(int x, int y) {
    // The widget covers the screen; the pointer is over it while it lies inside its rectangle.
    if (!GetRect().Contains(x, y) || mSelected < 0) return;
    mCurrentX = x;
    mCurrentY = y;
    const double dx = x - mGrabX, dy = y - mGrabY;
    // A vote for one axis clears the other's count, so a wavering drag can still change axis. Once
    // either count reaches kAxisVotes the axis stays until release.
    if (mRVotes < kAxisVotes && mCVotes < kAxisVotes) {
        // Offsets of the same sign choose 'c'; everything else, a zero included, chooses 'r'. A
        // drag of (4, 3) votes 'c', while (4, 0) and (4, -3) vote 'r'.
        if (dx * dy > 0) {
            mAxis = 'c';
            ++mCVotes;
            mRVotes = 0;
        } else {
            mAxis = 'r';
            ++mRVotes;
            mCVotes = 0;
        }
    }
    StepVector();
    if (mAxis == 'n') return;
    // Both lengths are tested because a zero step would divide by zero below and a zero drag has
    // nothing to project.
    const double stepLength = std::sqrt(mStepX * mStepX + mStepY * mStepY);
    const double dragLength = std::sqrt(dx * dx + dy * dy);
    if (stepLength > 0.0001 && dragLength > 0.0001) {
        // The line only moves along itself: the drag projected onto the step's direction.
        const double along = (dx * mStepX + dy * mStepY) / (stepLength * stepLength);
        // With a step of (30, 40) and a drag of (60, 0), along is 1800 / 2500 = 0.72, so the line
        // is shown shifted by (21, 28).
        mCurrentX = mGrabX + TruncToInt(along * mStepX);
        mCurrentY = mGrabY + TruncToInt(along * mStepY);
    } else {
        mCurrentX = mGrabX;
        mCurrentY = mGrabY;
    }
}

// Distances are taken to the tokens' resting places, as a drag moves only the current point and
// not the tokens.
int MGBloppit::NearestInLine(bool alongJ, int x, int y) const {
    const Token& s = mNet.mTokens[static_cast<size_t>(mSelected)];
    int nearest = mSelected;
    // If no centre of the line is closer than this limit, the selected token itself is the answer
    // and the shift comes out as zero.
    double best = 2.0 * mWidth;
    for (size_t t = 0; t < mNet.mTokens.size(); ++t) {
        const Token& token = mNet.mTokens[t];
        const Image* image = mNet.TokenImage(static_cast<int>(t));
        if ((alongJ ? token.mI != s.mI : token.mJ != s.mJ) || !image) continue;
        const double cx = token.mX + image->GetWidth() / 2.0 - x, cy = token.mY + image->GetHeight() / 2.0 - y;
        const double distance = std::sqrt(cx * cx + cy * cy);
        if (distance < best) {
            best = distance;
            nearest = static_cast<int>(t);
        }
    }
    return mNet.LinePosition(nearest, alongJ);
}

void MGBloppit::MouseUp(int x, int y, int /*button*/, int /*clickCount*/) {
    if (mSelected >= 0 && (mAxis == 'r' || mAxis == 'c')) {
        // The line settles by whole cells: the grabbed token goes to the cell of its line nearest the pointer.
        const bool alongJ = mAxis == 'c';
        // The shift is a signed count of positions along the line: from position 1 to position 4
        // it is 3, and from 4 to 1 it is -3.
        const int shift = NearestInLine(alongJ, x, y) - mNet.LinePosition(mSelected, alongJ);
        mLineMode = alongJ ? 'l' : 'r';
        const Token& s = mNet.mTokens[static_cast<size_t>(mSelected)];
        // Copied before the rotation, since s refers to a token in the net and the inLine test
        // must keep meaning the same line afterwards.
        const int line = alongJ ? s.mI : s.mJ;
        const auto inLine = [&](const Token& t) { return (alongJ ? t.mI : t.mJ) == line; };
        mNet.RotateLine(mSelected, alongJ, shift);
        for (Token& t : mNet.mTokens)
            if (inLine(t)) t.mFade = 0.001; // snaps to its new cell
        if (!mNet.HasMatch()) {
            // The match test needs the rotated net, so the move is made first and taken back by
            // the opposite shift when it brings nothing.
            mNet.RotateLine(mSelected, alongJ, -shift);
            // After a long drag the line fades back in at its old cells; a short one just snaps back.
            const bool longDrag = mRVotes >= kAxisVotes || mCVotes >= kAxisVotes;
            for (Token& t : mNet.mTokens)
                if (inLine(t)) t.mFade = longDrag ? mFadeTime : 0.01;
        }
    }
    // Runs for every release, also one without an axis, so the next press starts with no selection
    // and no votes.
    mSelected = -1;
    mGrabbed = -1;
    mAxis = 'n';
    mRVotes = mCVotes = 0;
}

void MGBloppit::MouseMove(int x, int y) { PassMouseMoveToScene(x, y); }

void MGBloppit::Paint(Graphics* g) {
    mNet.DrawCells(g, mClearingTime);
    // This offset can stay non-zero after a release; it does not show, because only the selected
    // token's highlight and a sliding line use it.
    const int ox = mCurrentX - mGrabX, oy = mCurrentY - mGrabY;
    const Token* selected = mSelected >= 0 ? &mNet.mTokens[static_cast<size_t>(mSelected)] : nullptr;
    for (size_t t = 0; t < mNet.mTokens.size(); ++t) {
        const Token& token = mNet.mTokens[t];
        Image* image = mNet.TokenImage(static_cast<int>(t));
        if (static_cast<int>(t) == mSelected && mHighlight && image)
            g->DrawImage(mHighlight, TruncToInt(token.mX + image->GetWidth() / 2.0 - mHighlight->GetWidth() / 2.0) + ox,
                         TruncToInt(token.mY + image->GetHeight() / 2.0 - mHighlight->GetHeight() / 2.0) + oy);
        const bool sliding =
            selected && ((mAxis == 'c' && token.mI == selected->mI) || (mAxis == 'r' && token.mJ == selected->mJ));
        if (!sliding) {
            mNet.DrawToken(g, static_cast<int>(t), TruncToInt(token.mX), TruncToInt(token.mY), mFadeTime);
            continue;
        }
        if (!image) continue;
        // The line seems endless: copies one and two line lengths away on both sides, which the mask hides
        // beyond the board.
        const int extent = mAxis == 'c' ? mJExtent : mIExtent;
        // With an extent of 5 and a step of 60 pixels across, the copies lie 300 and 600 pixels to
        // either side of the token, which itself is k = 0.
        for (const int k : {0, 1, -1, 2, -2})
            g->DrawImage(image, TruncToInt(token.mX + ox + k * extent * mStepX),
                         TruncToInt(token.mY + oy + k * extent * mStepY));
    }
    // Drawn last, because it has to cover the copies drawn above.
    if (mMask) g->DrawImage(mMask, 0, 0);
}

} // namespace Vell
