#pragma once
// The cash register: a memory game built from scene objects. Each round shows a sequence of item icons riding up on
// the tabs above the buttons; the player then presses, in order, the button each icon belongs to. It draws nothing
// itself: it shows, hides and moves the scene's buttons ("MG_but%d"), lit buttons ("MG_butlit%d"), tabs
// ("MG_tab%d") and icons ("MG_ico%d"), and steps after the scene's own update (see MiniGame.h) so that what it
// writes is what the scene draws.
#include "game/minigames/MiniGame.h"

#include <array>

namespace Vell {

class P_MGCashr : public MiniGame {
public:
    static constexpr int kCapacity = 64;

    explicit P_MGCashr(MiniGameSet& set) : MiniGame(set, MiniGameKind::Cashr) {}

    void Start() override;
    void Stop() override;
    // Its scene is being discarded: the keys it would put away there go with it.
    void ForgetScene(const Quest* scene) override;
    // The widget pass steps nothing: the step runs in UpdateAfterScene.
    void UpdateF(float /*step*/) override {}
    void UpdateAfterScene(float step) override { MiniGame::UpdateF(step); }

    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    int PressOffset(double timeLeft) const;
    void EvaluatePress(int button);
    // round multiplier ^ round, by repeated multiplication.
    double RoundScale() const;

    std::array<int, kCapacity> mButtons{};
    std::array<int, kCapacity> mButtonRestY{};
    std::array<double, kCapacity> mPressTimers{};
    std::array<int, kCapacity> mLitButtons{};
    std::array<int, kCapacity> mTabs{};
    std::array<int, kCapacity> mTabRestY{};
    std::array<int, kCapacity> mIconOrder{};
    int mButtonCount = 0;
    std::array<int, kCapacity> mIcons{};
    int mIconCount = 0;
    int mRound = 0;
    int mShown = 0;
    double mStartTimer = 0;
    double mTabInTimer = 0;
    double mTabSeenTimer = 0;
    double mTabOutTimer = 0;
    double mPauseTimer = 0;
    int mProgress = 0;
    int mStartAnim = 200;
    int mTabInAnim = 50;
    int mTabSeenTime = 100;
    int mTabOutAnim = 50;
    int mPause = 100;
    double mRoundMultiplier = 0.95;
    int mButtonTime = 20;
    int mButtonDY = 10;
    int mTabDY = 30;
    int mIconDX = 5, mIconDY = 5;

protected:
    void StepF(float step) override;

private:
    void Shuffle();
};

} // namespace Vell
