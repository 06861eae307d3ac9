#pragma once
// The match-three game: the player swaps two neighbouring tokens of the token net, and only a swap that makes a run
// of three stays. Drawn by the scene at its "MG_MATCH3" placeholder; presses and drags come forwarded by the scene.
#include "game/minigames/MiniGame.h"
#include "game/minigames/TokenNet.h"

namespace Vell {

class MGMatch3 : public MiniGame {
public:
    explicit MGMatch3(MiniGameSet& set) : MiniGame(set, MiniGameKind::Match3) {}

    void Start() override;

    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    // Puts the hint object on the centre of a token whose swap makes a run of its own kind, preferring one that
    // clears a cell; the token becomes selected. Nothing when the game is not running or no such swap exists.
    void PlaceHint(int hintObject);

    TokenNet mNet;
    int mSelected = -1;
    double mPhase = 0;
    bool mIdle = false;
    char mLineMode = 'l';
    double mWinCondition = 1.0;
    int mOffsetX = 3;
    int mOffsetY = 16;
    double mChosenSpeed = 0.2;
    double mReturnSpeed = 10.0;
    double mFadeTime = 30.0;
    double mClearingTime = 100.0;
    int mWobbleX = 4;
    int mWobbleY = 4;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    void Press(int x, int y);
    RemovalRules Rules() const;
};

} // namespace Vell
