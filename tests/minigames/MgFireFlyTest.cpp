// The firefly path choice on a fixture scene: what a turn binds and posts, the pool and failed list through right
// and wrong answers, the end after six right answers, the held clicks, and the same turns from the same seed.
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MgFireFly.h"
#include "tests/minigames/LogicBoardTestSupport.h"

#include <algorithm>
#include <set>

namespace Vell::Test {
namespace {

// Each turn takes two steps: the first deals four choices and leaves mState at 2, the second
// judges the click made in between and returns mState to 0. The tests click between steps and read
// the outcome from posted names and from the game's own lists.
class FireFlyLogic : public LogicBoardTest {
protected:
    FireFlyLogic() {
        // Nine paths, each with a small picture, a big one and a firefly, under names numbered 01
        // to 09.
        for (int k = 1; k <= 9; ++k) {
            Object(StrFormat("w2_sm_%.2d", k), Picture(4, 4, 0xFF00FF00), 0, 0);
            Object(StrFormat("w2_%.2d", k), Picture(4, 4, 0xFF00FF00), 0, 0);
            Object(StrFormat("fl_%.2d", k), Picture(4, 4, 0xFFFFFF00), 0, 0);
        }
        for (int n = 1; n <= 4; ++n)
            Object(StrFormat("w2_list_%.2d", n), Picture(20, 20, 0xFF806040), 100 * n, 400);
        // The choices are random, so a fixed seed makes a failing run repeatable.
        SeedRandom(11);
    }
    c_MgFireFly& Start() {
        mHost.mBoxes.clear();
        Run("mg_logic_init firefly");
        return *Logic<c_MgFireFly>();
    }
    // The buttons are 20 pixels square with corners at x 100 to 400, y 400, so button 3 is clicked
    // in its middle at 310, 410.
    void ClickButton(int n) { Click(100 * n + 10, 410); }  // n from 1
    // Every path is in exactly one place: the pool, the failed list, the turn's choices, or gone.
    void ExpectPartition(const c_MgFireFly& f, const std::set<int>& gone) {
        // A multiset keeps duplicates, so a path held in two places fails the comparison just as a
        // lost one does. On a first turn the nine are five in the pool and four choices.
        std::multiset<int> all(f.mPool.begin(), f.mPool.end());
        all.insert(f.mFailed.begin(), f.mFailed.end());
        for (int path : f.mChoices)
            if (std::find(f.mFailed.begin(), f.mFailed.end(), path) == f.mFailed.end())
                all.insert(path);  // a failed path filling a turn stays failed
        all.insert(gone.begin(), gone.end());
        EXPECT_EQ(all, (std::multiset<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_LE(f.mFailed.size(), 2u);
    }
    // Paths count from 0 and object names from 1: path 0 is w2_sm_01.
    std::string PathName(int path) { return StrFormat("w2_sm_%.2d", path + 1); }
};

TEST_F(FireFlyLogic, ATurnBindsItsObjectsAndWaitsForTheRightButton) {
    c_MgFireFly& f = Start();
    Step();
    ASSERT_EQ(f.mState, 2);
    EXPECT_TRUE(Posted("W2_BUTTONS_CHOOSEN_cpp"));
    EXPECT_TRUE(Posted("W2_FL_CHOOSEN_cpp"));
    ASSERT_EQ(f.mChoices.size(), 4u);
    EXPECT_EQ(std::set<int>(f.mChoices.begin(), f.mChoices.end()).size(), 4u);
    const int right = f.mChoices[static_cast<size_t>(f.mRight)];
    EXPECT_EQ(RefersTo("_W2_PATH_BIG"), StrFormat("w2_%.2d", right + 1));
    EXPECT_EQ(RefersTo("_W2_FL"), StrFormat("fl_%.2d", right + 1));
    EXPECT_EQ(RefersTo("_W2_PATH_SM_RIGHT"), PathName(right));
    EXPECT_EQ(RefersTo("_W2_BTN_RIGHT"), StrFormat("w2_list_%.2d", f.mRight + 1));
    // Wrong buttons are numbered 1 to 3 from left to right, skipping the right one: with mRight 1,
    // buttons 1, 3 and 4 become wrong 01, 02 and 03.
    int wrong = 0;
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(RefersTo(StrFormat("_W2_PATH_SM_%.2d", n + 1)), PathName(f.mChoices[static_cast<size_t>(n)]));
        EXPECT_EQ(RefersTo(StrFormat("_W2_BTN_%.2d", n + 1)), StrFormat("w2_list_%.2d", n + 1));
        if (n != f.mRight) {
            ++wrong;
            EXPECT_EQ(RefersTo(StrFormat("_W2_BTN_WRONG_%.2d", wrong)), StrFormat("w2_list_%.2d", n + 1));
        }
    }

    // Held clicks, and clicks beside the buttons, change nothing.
    mQuest->AddNote("w2_base_is_clicked");
    ClickButton(f.mRight + 1);
    Step();
    EXPECT_EQ(f.mState, 2);
    // The step after this also shows that the held click was dropped, not kept until the note went
    // away.
    mQuest->RemoveNote("w2_base_is_clicked");
    Click(10, 10);
    Step();
    EXPECT_EQ(f.mState, 2);
    EXPECT_TRUE(mQuest->mMessages.empty());

    ClickButton(f.mRight + 1);
    Step();
    EXPECT_TRUE(Posted("W2_GOOD_CHOICE_cpp"));
    EXPECT_EQ(f.mState, 0);

    // The next turn keeps the finished one addressable.
    const int oldRight = f.mRight;
    // This step deals a new turn and overwrites mChoices and mRight, so the old values had to be
    // copied first.
    Step();
    EXPECT_EQ(RefersTo("_W2_PATH_SM_RIGHT_OLD"), PathName(right));
    EXPECT_EQ(RefersTo("_W2_BTN_RIGHT_OLD"), StrFormat("w2_list_%.2d", oldRight + 1));
    EXPECT_FALSE(RefersTo("_W2_BTN_WRONG_OLD_03").empty());
    EXPECT_TRUE(std::find(f.mPool.begin(), f.mPool.end(), right) == f.mPool.end());
}

TEST_F(FireFlyLogic, SixRightAnswersUseUpThePaths) {
    c_MgFireFly& f = Start();
    std::set<int> gone;
    for (int turn = 0; turn < 6; ++turn) {
        SCOPED_TRACE(turn);
        Step();
        ASSERT_EQ(f.mState, 2);
        ExpectPartition(f, gone);
        const int right = f.mChoices[static_cast<size_t>(f.mRight)];
        EXPECT_EQ(gone.count(right), 0u) << "a path answered rightly never comes back";
        // Added only after the partition check, since until the answer the path still counts among
        // the choices.
        gone.insert(right);
        ClickButton(f.mRight + 1);
        Step();
        EXPECT_TRUE(Posted("W2_GOOD_CHOICE_cpp"));
    }
    EXPECT_TRUE(Boxes().empty());
    // Six of nine paths are used up, and the three left cannot fill a turn of four.
    for (int i = 0; i < 2; ++i) {  // reported on every step, and nothing else happens
        Step();
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Not enough paths to use!"});
        EXPECT_EQ(f.mState, 0);
        EXPECT_FALSE(Posted("W2_BUTTONS_CHOOSEN_cpp"));
    }
    EXPECT_EQ(f.mPool.size(), 3u);
}

TEST_F(FireFlyLogic, AWrongAnswerBringsThePathBack) {
    c_MgFireFly& f = Start();
    Step();
    const int missed = f.mChoices[static_cast<size_t>(f.mRight)];
    // Any wrong button will do: the first, or the second when the first is right.
    ClickButton(f.mRight == 0 ? 2 : 1);
    Step();
    EXPECT_TRUE(Posted("W2_BAD_CHOICE_cpp"));
    Step();
    EXPECT_EQ(f.mFailed, std::vector<int>{missed});
    std::set<int> gone;
    bool back = false;
    for (int turn = 0; turn < 8 && !back; ++turn) {
        ExpectPartition(f, gone);
        back = std::find(f.mChoices.begin(), f.mChoices.end(), missed) != f.mChoices.end();
        gone.insert(f.mChoices[static_cast<size_t>(f.mRight)]);
        ClickButton(f.mRight + 1);
        // One step judges the answer and the next deals, so each pass of the loop starts with a
        // turn already waiting.
        Step(2);
    }
    EXPECT_TRUE(back);
}

TEST_F(FireFlyLogic, TheSameSeedPlaysTheSameTurns) {
    std::vector<std::vector<int>> runs[2];
    for (auto& run : runs) {
        // Seeding comes before Start so that both runs draw the same numbers from the beginning.
        SeedRandom(5);
        c_MgFireFly& f = Start();
        for (int turn = 0; turn < 5; ++turn) {
            Step();
            run.push_back(f.mChoices);
            run.back().push_back(f.mRight);
            // Odd turns answer rightly and even ones wrongly, so the failed list is replayed too.
            // The wrong pick is the button after the right one, wrapping round: mRight 3 gives
            // button 1.
            ClickButton(turn % 2 ? f.mRight + 1 : (f.mRight + 1) % 4 + 1);
            Step();
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
}

} // namespace
} // namespace Vell::Test
