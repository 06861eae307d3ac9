#pragma once
// The sliding-lines game on the token net: the player grabs a token and drags, the whole line through it slides
// along the drag and wraps around at its ends, and on release it settles by whole cells; a slide that makes no run
// springs back. Drawn in the scene's pass of the self-drawn games (under the scene's objects), with the full-screen
// mask image over the board so that the copies of a sliding line beyond the board stay hidden.
#include "game/minigames/MiniGame.h"
#include "game/minigames/TokenNet.h"

namespace Vell {

class Image;

class MGBloppit : public MiniGame {
public:
    // Equal votes in a row that fix the drag axis for the rest of the drag.
    static constexpr int kAxisVotes = 5;

    explicit MGBloppit(MiniGameSet& set) : MiniGame(set, MiniGameKind::Bloppit) {}

    void Start() override;

    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void MouseMove(int x, int y) override;

    TokenNet mNet;
    Image* mMask = nullptr;
    Image* mHighlight = nullptr;
    int mGrabbed = -1;
    int mSelected = -1;
    double mPhase = 0;
    bool mIdle = false;
    char mLineMode = 'l';
    int mGrabX = 0, mGrabY = 0;
    int mCurrentX = 0, mCurrentY = 0;
    char mAxis = 'n'; // 'c': the selected token's i-line slides along j; 'r': its j-line slides along i
    int mRVotes = 0;
    int mCVotes = 0;
    double mStepX = 0, mStepY = 0;
    int mJExtent = 0;
    int mIExtent = 0;
    double mWinCondition = 1.0;
    int mOffsetX = 3;
    int mOffsetY = 16;
    double mChosenSpeed = 1.0;
    double mReturnSpeed = 10.0;
    double mFadeTime = 30.0;
    double mClearingTime = 100.0;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    void StepVector();
    // The number of the token of the line (alongJ: the selected token's i-line) whose image centre is nearest the
    // point, as a position along that line.
    int NearestInLine(bool alongJ, int x, int y) const;
    int Extent(bool alongJ) const;
};

} // namespace Vell
