#pragma once
// Pong against the computer: the player's bat at the left edge of a fixed play area follows the pointer up and down,
// the computer's bat at the right edge follows the ball at a limited speed, and the spinning ball (the one breakout
// uses) bounces between them off the top and bottom walls. The bats' and the ball's pictures come from scene
// objects ("MG_bat1", "MG_bat2", "MG_ball"); wins, misses, wall and bat hits are posted as "mg_pong_..." names, and
// play goes on after a point until the script restarts or stops it.
#include "game/minigames/MiniGame.h"
#include "game/minigames/SpinningBall.h"

namespace Vell {

class MGPong : public MiniGame {
public:
    explicit MGPong(MiniGameSet& set);

    void Start() override;
    void Stop() override;
    void Restart();

    // A drag is a move, and a move does nothing: the step reads the pointer itself.
    void MouseDrag(int x, int y) override { MouseMove(x, y); }
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    Image* mBatImage = nullptr;       // the player's
    Image* mOpponentImage = nullptr;  // the computer's
    double mBatX = 0;
    double mBatY = 0;
    double mOpponentX = 0;
    double mOpponentY = 0;
    SpinningBall mBall;
    bool mWaiting = true;
    double mSpeed = 5.0;
    int mLeft = 146;
    int mTop = 57;
    int mRight = 695;
    int mBottom = 498;
    double mBaseSpeed = 5.0;
    double mSpeedFactor = 1.01;
    double mOpponentSpeed = 1.0;
    double mAngleFactor = 1.0;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    void PlaceBall();
    // The ball sent back off a bat whose top is at batY: the offset from the bat's middle, in pixels, taken as
    // degrees; toRight tells which way it goes.
    void Return(double batY, const Image* bat, bool toRight);
};

} // namespace Vell
