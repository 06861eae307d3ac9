// The switch-sequence logic stepped by "mg_logic" with a script stand-in that echoes the switches it is shown: the
// three phases to the end, a wrong switch, a click noted early, empty phases and lengths beyond the eleven switches.
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MgLogicTank3.h"
#include "tests/minigames/LogicBoardTestSupport.h"

#include <set>

namespace Vell::Test {
namespace {

class Tank3Logic : public LogicBoardTest {
protected:
    Tank3Logic() {
        Lengths(3, 4, 5);
        Counter("03_PLAY_THIS_SW_cpp", 0);
        Counter("03_THIS_SW_CLICKED", 0);
        Counter("03_CURRENT_PHASE_cpp", 0);
        SeedRandom(3);
    }
    void Lengths(int a, int b, int c) {
        Counter("03_PH1_NUM_SEQ", a);
        Counter("03_PH2_NUM_SEQ", b);
        Counter("03_PH3_NUM_SEQ", c);
    }
    c_MgLogicTank3& Start() {
        Run("mg_logic_init tank3");
        return *Logic<c_MgLogicTank3>();
    }
    // Steps while the game plays and notes each switch it asks the script to show.
    std::vector<int> Watch() {
        std::vector<int> shown;
        for (;;) {
            Step();
            if (!Posted("03_SW_MUST_PLAY_cpp"))
                return shown;
            shown.push_back(CounterValue("03_PLAY_THIS_SW_cpp"));
        }
    }
    void ClickSwitch(int number) {
        mQuest->AddNote("03_USER_CLICKED_SW");
        Counter("03_THIS_SW_CLICKED", number);
    }
};

TEST_F(Tank3Logic, EchoingEachSequencePlaysThreePhasesThenRests) {
    c_MgLogicTank3& t = Start();
    EXPECT_TRUE(HasNote("03_PLAYING_SW_cpp"));
    EXPECT_EQ(CounterValue("03_CURRENT_PHASE_cpp"), 1);
    const int lengths[] = {3, 4, 5};
    for (int phase = 0; phase < 3; ++phase) {
        SCOPED_TRACE(phase);
        const std::vector<int> shown = Watch();
        ASSERT_EQ(shown.size(), static_cast<size_t>(lengths[phase]));
        EXPECT_EQ(std::set<int>(shown.begin(), shown.end()).size(), shown.size()) << "a phase repeats no switch";
        for (int s : shown)
            EXPECT_TRUE(s >= 1 && s <= 11);
        EXPECT_FALSE(HasNote("03_PLAYING_SW_cpp"));
        EXPECT_TRUE(HasNote("03_REPEATING_SW_cpp"));
        for (size_t k = 0; k < shown.size(); ++k) {
            ClickSwitch(shown[k]);
            Step();
            EXPECT_FALSE(HasNote("03_USER_CLICKED_SW"));
            EXPECT_TRUE(Posted(k + 1 == shown.size() ? "03_REPEATING_SUCCESS_cpp" : "03_URSER_CLICKED_RIGHT_cpp"));
        }
        Step();  // on to the next phase
        EXPECT_FALSE(HasNote("03_REPEATING_SW_cpp"));
        EXPECT_EQ(CounterValue("03_CURRENT_PHASE_cpp"), phase + 2);
    }
    // No fourth phase: the game rests and plays nothing until a new init.
    EXPECT_EQ(t.mPhase, c_MgLogicTank3::kFinished);
    EXPECT_FALSE(HasNote("03_PLAYING_SW_cpp"));
    ClickSwitch(1);
    Step(3);
    EXPECT_TRUE(mQuest->mMessages.empty());
    EXPECT_EQ(CounterValue("03_CURRENT_PHASE_cpp"), 4);
    EXPECT_TRUE(HasNote("03_USER_CLICKED_SW"));
}

TEST_F(Tank3Logic, AWrongSwitchStartsOverWithNewSequences) {
    c_MgLogicTank3& t = Start();
    // Through phases 1 and 2, then a wrong last switch in phase 3.
    for (int phase = 0; phase < 3; ++phase) {
        const std::vector<int> shown = Watch();
        for (size_t k = 0; k < shown.size(); ++k) {
            const bool last = phase == 2 && k + 1 == shown.size();
            ClickSwitch(last ? shown[k] % 11 + 1 : shown[k]);
            Step();
        }
        if (phase < 2)
            Step();
    }
    EXPECT_TRUE(Posted("03_REPEATING_FAILED_cpp"));
    EXPECT_EQ(t.mPhase, -1);
    Step();
    EXPECT_EQ(CounterValue("03_CURRENT_PHASE_cpp"), 1);
    EXPECT_TRUE(HasNote("03_PLAYING_SW_cpp"));
    EXPECT_FALSE(HasNote("03_REPEATING_SW_cpp"));
    // The new phase 1 plays its own new sequence of its own length.
    EXPECT_EQ(Watch().size(), 3u);
}

TEST_F(Tank3Logic, AClickNotedWhilePlayingCountsOnceRepeatingBegins) {
    c_MgLogicTank3& t = Start();
    Step();  // the first switch is shown
    const int first = CounterValue("03_PLAY_THIS_SW_cpp");
    ClickSwitch(first);
    std::vector<int> rest = Watch();
    EXPECT_EQ(rest.size(), 2u);
    EXPECT_TRUE(HasNote("03_USER_CLICKED_SW")) << "not tested while playing";
    Step();
    EXPECT_TRUE(Posted("03_URSER_CLICKED_RIGHT_cpp"));
    EXPECT_EQ(t.mRepeated, 1);
}

TEST_F(Tank3Logic, EmptyPhasesAndLengthsBeyondTheSwitches) {
    Lengths(0, 11, 2);
    c_MgLogicTank3& t = Start();
    EXPECT_TRUE(Boxes().empty());
    Step();  // phase 1 is empty: straight to repeating
    EXPECT_EQ(t.mState, 1);
    EXPECT_FALSE(Posted("03_SW_MUST_PLAY_cpp"));
    Step();  // and on to phase 2 without a success
    EXPECT_FALSE(Posted("03_REPEATING_SUCCESS_cpp"));
    EXPECT_EQ(CounterValue("03_CURRENT_PHASE_cpp"), 2);
    const std::vector<int> all = Watch();
    EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), 11u);

    // A phase longer than the switches, or shorter than none, is a data error and is cut to what can be drawn.
    Lengths(12, -2, 99);
    c_MgLogicTank3& cut = Start();
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0], "03_PH1_NUM_SEQ must be 0 to 11, found 12");
    EXPECT_EQ(cut.mLengths[0], 11);
    EXPECT_EQ(cut.mLengths[1], 0);
    EXPECT_EQ(cut.mLengths[2], 11);
}

} // namespace
} // namespace Vell::Test
