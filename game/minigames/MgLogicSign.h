#pragma once
// The sign-drawing logic (kind word "sign"): the player draws a series of signs with a pen. While the left button is
// held a brush is stamped along the pointer's path into a drawing surface that the logic puts into "DRAW_ZONE"; on
// release the drawing is judged against the current pattern (SignJudge.h). A good drawing moves on to the next
// pattern, a bad one is wiped and may be drawn again. See docs/minigames/sign.md for what a scene provides.
#include "game/minigames/MgLogicBase.h"
#include "game/minigames/SignJudge.h"

#include <memory>
#include <vector>

namespace Vell {

class Image;
class MemoryImage;

class c_MgLogicSign : public c_MgLogicBase {
public:
    enum State { kIdle, kAnnounce, kWaitPress, kDrawing };

    c_MgLogicSign();
    ~c_MgLogicSign() override;

    void Init() override;
    void DoUpdateF(float step) override;

    void DrawStroke();
    // The drawing against the current pattern.
    bool Judge();
    // The patterns that are played: those with a configuration.
    int PatternCount() const { return static_cast<int>(std::min(mPatterns.size(), mConfigs.size())); }

    int mPen = 0, mWindow = 0, mZone = 0, mBrush = 0, mBigDot = 0;
    std::vector<int> mPatterns;
    std::vector<int> mPaths;
    std::vector<SignConfig> mConfigs;
    int mCurrent = 0;
    int mPenSpotX = 0, mPenSpotY = 0;
    int mPrevX = -1, mPrevY = -1;
    int mCurX = -1, mCurY = -1;
    int mState = kIdle;
    bool mDrawn = false;
    bool mInitPending = false;
    MemoryImage* mSurface = nullptr;  // owned through the frame, shown by DRAW_ZONE
    std::unique_ptr<MemoryImage> mStroke;

private:
    void SetCursorKind(int kind);
    int CursorKind() const;
    void WipeSurface();
    Image* mZoneOwnImage = nullptr;  // what DRAW_ZONE showed before, given back when the logic goes
    int mCursorKind = -1;            // without application: the last kind asked for
};

} // namespace Vell
