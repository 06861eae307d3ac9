#pragma once
// Turns of a matching choice over nine paths: each turn shows one path large with its firefly, and four buttons show
// small versions of four paths, one of them the shown one; the player clicks the matching button. A path answered
// rightly leaves the game; one answered wrongly comes back in a later turn. The game moves no object: it binds
// references to the objects of the turn and posts names, and the script shows, animates and hides them.
//
// Every draw, the shuffles included, comes from the program's seeded generator, so a recorded demo replays the turns.
#include "game/minigames/MgLogicBase.h"

#include <array>
#include <vector>

namespace Vell {

class QuestObject;

class c_MgFireFly : public c_MgLogicBase {
public:
    static constexpr int kPaths = 9;
    static constexpr int kChoices = 4;

    void Init() override;
    void DoUpdateF(float step) override;

    std::array<QuestObject*, kPaths> mSmall{};
    std::array<QuestObject*, kPaths> mLarge{};
    std::array<QuestObject*, kPaths> mFireflies{};
    std::array<QuestObject*, kChoices> mButtons{};

    std::vector<int> mPool;     // paths not played yet, 0 to 8
    std::vector<int> mFailed;   // paths answered wrongly, in order
    std::vector<int> mChoices;  // the turn's four paths, in button order
    int mRight = 0;             // the right one's place among the choices
    bool mLastRight = false;
    int mState = 0;  // 0 set up a turn, 2 wait for a click
    int mMouseX = 0;
    int mMouseY = 0;

private:
    void SetupTurn();
    void CloseTurn();
    bool ChooseTurn();
    void BindTurn();
    void WaitClick();
    void Shuffle(std::vector<int>& list);
    bool Failed(int path) const;
};

} // namespace Vell
