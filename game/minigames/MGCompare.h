#pragma once
// The second pointer of a spot-the-difference scene whose two pictures lie side by side: it keeps the point in the
// other half that matches the real pointer, draws a copy of the cursor there, and the scene handles each down, up and
// move a second time at it. Near the bottom, where the scene's interface lies, the second pointer slides back onto
// the real one and fades out.
#include "game/minigames/MiniGame.h"

namespace Vell {

class Image;

class MGCompare : public MiniGame {
public:
    // How much the fade changes per unit of the frame step.
    static constexpr double kFadeRate = 0.03;

    explicit MGCompare(MiniGameSet& set) : MiniGame(set, MiniGameKind::Compare) {}

    void Start() override;
    bool SecondPointer(int x, int y, int& sx, int& sy) const override;

    double mFade = 0;
    int mMargin = 100;
    int mSecondX = 0, mSecondY = 0;
    int mRealX = 0, mRealY = 0;
    // The cursor copy; the application's when null.
    Image* mCursorCopy = nullptr;

protected:
    bool BindsSceneObjects() const override { return false; }
    void StepF(float step) override;
    void Paint(Graphics* g) override;
};

} // namespace Vell
