// Flow commands driven through whole script passes: what runs, how often, and what the question text holds.
#include "ScriptCmdTestSupport.h"

namespace VellTest {
namespace {

using FlowTest = ScriptTest;

struct PassCase {
    const char* mScript;
    const char* mMessages;  // the message set after one pass, joined by blanks
};

TEST_F(FlowTest, BlocksAndLoopsRunWhatTheirConditionsSay) {
    const PassCase cases[] = {
        // if with short-circuit lists: a false value before "and" ends the list even with a later "or"
        {"[post a][if a and not_b][post yes][endif][if b and a or a][post no][endif][post end]", "a end yes"},
        {"[post a][if not_a][post no][endif][post end]", "a end"},
        // comment blocks are never run
        {"[skip][post no][ends][post end]", "end"},
        // while: the condition is tested again within the same pass
        {"[make_counter c][while not_c=3][inc_counter c][check_counter c 3][endw][post end]", "c<3 c=3 end"},
        // repeat ... until runs the body again while the condition is false
        {"[make_counter c][repeat][inc_counter c][check_counter c 2][until c=2][post end]", "c<2 c=2 end"},
        // counting for loop over {i=1..3}
        {"[for {i=1..3}][post i_{i}][endf][post end]", "end i_01 i_02 i_03"},
        // general for: init once, then the condition each round
        {"[for {j=10} {j=j-1; j>7}][post j_{j}][endf]", "j_08 j_09"},
        // repeat block binds 01, 02, 03 and resets the question text after
        {"[3x][post m_?][endx][post after_?]", "after_? m_01 m_02 m_03"},
        {"[0x][post no][endx][post end]", "end"},
        // no_more ends the pass
        {"[post a][no_more][post b]", "a"},
    };
    for (const PassCase& c : cases) {
        SetUp();
        Load(c.mScript);
        Pass();
        EXPECT_EQ(Messages(), c.mMessages) << c.mScript;
        EXPECT_TRUE(Boxes().empty()) << c.mScript << ": " << (Boxes().empty() ? "" : Boxes()[0]);
    }
}

// A count below 0 in either repeat form, written or computed, runs nothing and is one error for the loaded script,
// however many passes run it.
TEST_F(FlowTest, NegativeRepeatCountIsOneErrorAndRunsNothing) {
    for (const char* script : {"[-1x] [post a] [endx][post end]", "[-3x post a][post end]",
                               "[let {n = -2}][{n}x][post a][endx][post end]"}) {
        SetUp();
        Load(script);
        for (int pass = 0; pass < 3; ++pass) Pass();
        EXPECT_EQ(Messages(), "end") << script;
        ASSERT_EQ(Boxes().size(), 1u) << script;
        EXPECT_NE(Boxes()[0].find("Repeat count -"), std::string::npos) << Boxes()[0];
        Load(script);  // the boxes are cleared, and a new load reports again
        Pass();
        EXPECT_EQ(Boxes().size(), 1u) << script;
    }
}

TEST_F(FlowTest, OnceBlockRunsOnFirstPassUntilScriptIsLoadedAgain) {
    const char* script = "[once][post first][endo][post every]";
    Load(script);
    Pass();
    EXPECT_EQ(Messages(), "every first");
    mQuest->mMessages.clear();
    Pass();
    Pass();
    EXPECT_EQ(Messages(), "every");
    Load(script);
    mQuest->mMessages.clear();
    Pass();
    EXPECT_EQ(Messages(), "every first");
}

TEST_F(FlowTest, ExpectBindsWildcardsFromGreatestMatchingMessage) {
    Load("[expect a_?][post got_?][ende][post q_?][expect x*y][post star_?][ende][expect none_?][post no][ende]");
    mQuest->Post("a_1");
    mQuest->Post("a_2");
    mQuest->Post("a_13");
    mQuest->Post("xzy");
    Pass();
    EXPECT_TRUE(Posted("got_2"));
    EXPECT_FALSE(Posted("got_1"));
    EXPECT_TRUE(Posted("q_?")) << "ende puts the question text back";
    EXPECT_TRUE(Posted("star_z"));
    EXPECT_FALSE(Posted("no"));
    EXPECT_EQ(mQuest->mQuestion, "?");
}

TEST_F(FlowTest, ForEachRunsBodyPerMatchInAscendingOrder) {
    Load("[for_each a_?][post b_?][post a_9][endfe][post end_?]");
    mQuest->mQuestion = "?";
    mQuest->Post("a_1");
    mQuest->Post("a_2");
    mQuest->Post("a_13");
    Pass();
    // a_9 posted by the body does not join the walk, a_13 has another length.
    EXPECT_EQ(Messages(), "a_1 a_13 a_2 a_9 b_1 b_2 end_?");
}

TEST_F(FlowTest, ForEachBodyEndedByNoMoreEndsOnlyThatRound) {
    Load("[for_each k?][post r?][no_more][post never][endfe][post end]");
    mQuest->mQuestion = "?";
    mQuest->Post("k1");
    mQuest->Post("k2");
    Pass();
    EXPECT_EQ(Messages(), "end k1 k2 r1 r2");
}

TEST_F(FlowTest, QuestionTextCommands) {
    Load("[make_counter c 7][expect_counter c 000][post a_?][expect_counter c][post b_?]"
         "[fill_q_with {1234}][post c_?][fill_qq_with {7}][post d_?][fill_qqq_with {1234}][post e_?]"
         "[fill_qqq_with {5}][post f_?][push_q][fill_q_with {3}][pop_q][post g_?][pop_q][post h_?]"
         "[fill_qqq_with {45}][post i_?]");
    Pass();
    EXPECT_EQ(Messages(), "a_007 b_7 c_4 d_07 e_234 f_005 g_005 h_005 i_045");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "'pop_q' error: Stack of question marks is empty");
}

TEST_F(FlowTest, GotoGosubAndLabels) {
    Load("[goto @skip][post no][@skip][post a]"
         "[post flag][goto @b if flag][post no2][@b][goto @c if_not flag][post c1][@c]"
         "[goto @d if missing][post d1][@d][goto @e if_not missing][post no3][@e]"
         "[gosub @sub][post back][no_more]"
         "[sub][@sub][post in_sub][return]");
    Pass();
    EXPECT_EQ(Messages(), "a back c1 d1 flag in_sub");
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

TEST_F(FlowTest, SubBodyIsSkippedFromAbove) {
    Load("[sub][@s][post inside][return][post after]");
    Pass();
    EXPECT_EQ(Messages(), "after");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FlowTest, LetEvaluatesOnItsCondition) {
    Load("[let {v = 5}][post flag][let {w = 1} if flag][let {x = 1} if_not flag][let {y = 2} if]"
         "[post v_{v}_{w}_{x}_{y}]");
    Pass();
    EXPECT_TRUE(Posted("v_05_01_00_02"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "No conditions given for conditional 'let'");
}

TEST_F(FlowTest, ErrorsAreReportedAndThePassGoesOn) {
    struct ErrorCase {
        const char* mScript;
        const char* mBox;
    };
    const ErrorCase cases[] = {
        {"[goto @nowhere][post end]", "No such label: '@nowhere'"},
        {"[goto][post end]", "No label for goto"},
        {"[goto @l when x][post end][@l]", "There shoud be an 'if' or 'if_not' in conditional goto"},
        {"[gosub @nowhere][post end]", "No such subroutine: '@nowhere'"},
        {"[return][post end]", "'return' called with empty return stack"},
        {"[expect][post end]", "No messages set for expectation"},
        {"[for_each][post end]", "No messages set for expectation in 'for_each'"},
        {"[expect_counter][post end]", "No counter set for expectation"},
        {"[fill_qq_with][post end]", "Nothing set for 'fill_??_with'"},
        {"[let][post end]", "'let' error: nothing to process'"},
        {"[if a b][endif][post end]", "'if' error: Nor \"or\" neither \"and\" found between statements"},
    };
    for (const ErrorCase& c : cases) {
        SetUp();
        Load(c.mScript);
        Pass();
        EXPECT_TRUE(Posted("end")) << c.mScript;
        ASSERT_FALSE(Boxes().empty()) << c.mScript;
        EXPECT_EQ(Boxes()[0], c.mBox) << c.mScript;
    }
}

TEST_F(FlowTest, ForThatCannotRunSkipsItsLoopInsteadOfCirclingBack) {
    for (const char* script : {"[for {i=3..1}][post body][endf][post end]", "[for {i=1}][post body][endf][post end]"}) {
        SetUp();
        Load(script);
        Pass();
        EXPECT_EQ(Messages(), "end") << script;
        EXPECT_EQ(Boxes().size(), 1u) << script;
    }
}

TEST_F(FlowTest, BlockWithoutItsEndEndsThePassInsteadOfStartingOver) {
    // The loader reports the missing ends; running the statement must not loop back to the start of the text.
    Load("[post a][if missing][post b][skip][post c]");
    Pass();
    EXPECT_EQ(Messages(), "a");
    Load("[post a][skip][post b]");
    mQuest->mMessages.clear();
    Pass();
    EXPECT_EQ(Messages(), "a");
}

TEST_F(FlowTest, LoopBudgetCountsTurnsBackAndInlineRounds) {
    mQuest->mJumpBudget = 1000;
    // Skipping an if block is a jump forward: 900 rounds over one fit a budget of 1000.
    Load("[make_counter n 0][while {n < 900}][if never][post no][endif][inc_counter n][endw][post end]");
    Pass();
    EXPECT_EQ(Counter("n").mValue, 900);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Posted("end"));

    // An inline repeat spends the same budget, and the pass goes on after the report.
    mQuest->mJumpBudget = Quest::kJumpBudget;
    Load("[make_counter n 0][50000000x inc_counter n][post end]");
    Pass();
    EXPECT_EQ(Counter("n").mValue, Quest::kJumpBudget);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].find("More than 100000 loop turns in one pass"), 0u);
    EXPECT_TRUE(Posted("end"));
}

TEST_F(FlowTest, OnceInsideAnInlineRepeatSpendsTheRepeat) {
    Load("[3x once post m_?][post end]");
    Pass();
    EXPECT_EQ(Messages(), "end m_01 m_02 m_03");
    mQuest->mMessages.clear();
    Pass();
    EXPECT_EQ(Messages(), "end");
}

TEST_F(FlowTest, RunInsideForEachEndsThePass) {
    std::string other;
    for (int i = 0; i < 40; ++i) other += "[post from_other]";
    mHost.mFiles["other.scr"] = other;
    Load("[for_each m_?][post round_?][run other.scr][endfe][post after]");
    mQuest->mQuestion = "?";
    mQuest->Post("m_1");
    mQuest->Post("m_2");
    Pass();
    EXPECT_EQ(Messages(), "m_1 m_2 round_1");
    EXPECT_TRUE(Boxes().empty());
    Pass();
    EXPECT_TRUE(Posted("from_other"));
}

// Over the following passes: the round that ran "run" is the old script's last, and from the next pass on the new
// script runs from its start and alone. Each pass starts with an empty message set so that its own names show.
TEST_F(FlowTest, RunInsideForEachHandsTheFollowingPassesToTheNewScript) {
    std::string other = "[post other_start]";
    for (int i = 0; i < 8; ++i) other += "[post other_tail]";
    mHost.mFiles["other.scr"] = other;
    Load("[for_each m_?][post round_?][run other.scr][endfe][post after]");
    mQuest->mQuestion = "?";
    mQuest->Post("m_1");
    mQuest->Post("m_2");
    Pass();
    EXPECT_EQ(Messages(), "m_1 m_2 round_1");
    for (int pass = 2; pass <= 4; ++pass) {
        mQuest->mMessages.clear();
        Pass();
        EXPECT_EQ(Messages(), "other_start other_tail") << pass;
    }
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

TEST_F(FlowTest, UntilAndEndsWithoutTheirHeadMakeNoJump) {
    Load("[post a][until no][endw][endf][endx][post b]");
    Pass();
    EXPECT_EQ(Messages(), "a b");
    EXPECT_FALSE(mQuest->mLoopReentry);
}

} // namespace
} // namespace VellTest
