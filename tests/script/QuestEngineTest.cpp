/*
 * Runs statements through the quest script engine and checks the strings, boxes and messages that
 * come out. Statements go in by two routes: Execute takes one directly, while LoadText compiles a
 * script that Process or UpdateF then runs as a pass. Many checks read back a $name statement,
 * which stores a string for FindStringQuiet to find. There -1 means the statement did not run, and
 * a hit is 1 or more because index 0 holds the null string. Reported errors collect in mBoxes, and
 * mAnswer sets the reply the boxes get.
 */
#include "ScriptTestSupport.h"

namespace VellTest {

using EngineTest = ScriptFixture;

// Copies just the first mWordCount entries, so whatever else mWords holds stays out of the
// comparison.
static std::vector<std::string> Words(const Quest& q) {
    return std::vector<std::string>(q.mWords.begin(), q.mWords.begin() + q.mWordCount);
}

// A run of separators splits once, but one at either end leaves an empty word there, and so does a
// closing quote at the end of the statement; a closing brace does not. Outside expect, a question
// mark becomes mQuestion, here 7.
TEST_F(EngineTest, TokenizerSplitsWordsAtSeparatorsOutsideQuotesAndBraces) {
    struct Case {
        const char* mStatement;
        std::vector<std::string> mWords;
    };
    const Case cases[] = {
        {" a b", {"", "a", "b"}},
        {"post a b ", {"post", "a", "b", ""}},
        {"say \"a b\" c", {"say", "a b", "c"}},
        {"say \"a b\"", {"say", "a b", ""}},
        {"a,,;|\tb", {"a", "b"}},
        {"let {x = 1 , y}", {"let", "{x = 1 , y}"}},
        {"text one`two", {"text", "one\ntwo"}},
        {"post a_?", {"post", "a_7"}},
        {"expect a_? b?", {"expect", "a_?", "b?"}},
        {"?x", {"7x"}},
        {"\xE9t\xE9 x", {"\xE9t\xE9", "x"}},
    };
    mQuest->mQuestion = "7";
    for (const Case& c : cases) {
        mQuest->Execute(c.mStatement);
        EXPECT_EQ(Words(*mQuest), c.mWords) << c.mStatement;
    }
}

TEST_F(EngineTest, MoreThanTwentyFourWordsAreReportedAndTheStatementIsNotRun) {
    std::string statement = "$s";
    // The keyword counts as a word too: $s plus 24 makes 25, one over the limit. Cutting the last
    // two characters, a blank and a w, gives exactly 24.
    for (int i = 0; i < 24; ++i) statement += " w";
    mQuest->Execute(statement);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Too many words in one statement (more than 24)"});
    EXPECT_EQ(mQuest->FindStringQuiet("$s"), -1);
    mBoxes.clear();
    mQuest->Execute(statement.substr(0, statement.size() - 2));  // 24 words
    EXPECT_TRUE(mBoxes.empty());
    EXPECT_GE(mQuest->FindStringQuiet("$s"), 1);
}

TEST_F(EngineTest, UnknownKeywordsReportTheWordVerbatim) {
    // The percent signs would be eaten or misread if the word were ever used as a format string.
    // The label, the stray endif_x and the blank statement must pass without a box.
    LoadText("[frobnicate a][%s%n%x]\n[@label][endif_x][ ][$ok done]");
    mQuest->Process();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"No such operator\"frobnicate\"", "No such operator\"%s%n%x\""}));
    EXPECT_EQ(mBoxes[0].mCaption, "Error on line 1 in " + mFolder + "game.scr (t: 0.00)");
    EXPECT_EQ(mQuest->mStrings[static_cast<size_t>(mQuest->FindStringQuiet("$ok"))].mText, "done");
    EXPECT_EQ(mQuest->mCurrentLine, "3");
}

TEST_F(EngineTest, CancelledErrorEmptiesTheScriptAndEndsThePass) {
    // Cancel throws the script away, so $after is not reached and the second Process finds nothing
    // left to report.
    mAnswer = IDCANCEL;
    LoadText("[bad][$after x]");
    mQuest->Process();
    EXPECT_EQ(mQuest->mScript, "");
    EXPECT_EQ(mQuest->FindStringQuiet("$after"), -1);
    mQuest->Process();
    EXPECT_EQ(mBoxes.size(), 1u);
}

TEST_F(EngineTest, OneShotStatementRunsOnceAndBlanksOnlyItsOwnStatement) {
    LoadText("[once $a hello][once $b world]");
    mQuest->Process();
    // Blanking the first letter is enough: the statement then starts with a separator, its keyword
    // is empty, and later passes skip it. The text keeps its length, so positions in the script
    // stay valid.
    EXPECT_EQ(mQuest->mScript.find("[ nce $a hello][ nce $b world]") != std::string::npos, true) << mQuest->mScript;
    mQuest->SetString("$a", "changed");
    mQuest->Process();
    EXPECT_EQ(mQuest->mStrings[static_cast<size_t>(mQuest->FindStringQuiet("$a"))].mText, "changed");
    EXPECT_TRUE(mBoxes.empty());

    // Run from outside a pass (a delayed statement, a logic game), the form spends nothing in the script.
    const std::string before = mQuest->mScript;
    // Points into the loaded script, so a blank written there by mistake would show in the
    // comparison.
    mQuest->mStatementStart = 1;
    mQuest->Execute("once $c x");
    EXPECT_EQ(mQuest->mScript, before);
    EXPECT_GE(mQuest->FindStringQuiet("$c"), 1);
}

TEST_F(EngineTest, InlineRepeatNumbersItsRoundsAndRestoresTheQuestion) {
    mQuest->mQuestion = "q";
    // Round numbers have two digits and replace the question mark in every word, so round 2 stores
    // v02 under $m_02. A count of 0 runs nothing.
    LoadText("[3x $m_? v?][0x $none x][{n}x $never x]");
    mQuest->Process();
    for (const char* name : {"$m_01", "$m_02", "$m_03"}) EXPECT_GE(mQuest->FindStringQuiet(name), 1) << name;
    EXPECT_EQ(mQuest->mStrings[static_cast<size_t>(mQuest->FindStringQuiet("$m_02"))].mText, "v02");
    EXPECT_EQ(mQuest->FindStringQuiet("$m_04"), -1);
    EXPECT_EQ(mQuest->FindStringQuiet("$none"), -1);
    EXPECT_EQ(mQuest->mQuestion, "q");
    mQuest->Execute("12x $t_? x");
    EXPECT_GE(mQuest->FindStringQuiet("$t_10"), 1);
    EXPECT_GE(mQuest->FindStringQuiet("$t_12"), 1);
}

TEST_F(EngineTest, UsageCountersCountNothingForTheEnginesOwnForms) {
    LoadText("[$a b][@l][once $c d]");
    mQuest->Process();
    int total = 0;
    for (int count : mQuest->mCommandUsage) total += count;
    EXPECT_EQ(total, 0);
}

TEST_F(EngineTest, UpdateCountsTimersWaitsAndRunsDelayedStatements) {
    LoadText("[$pass {time}]");
    // Slot 0 is the null timer, so two timers in slots 1 and 2 make a count of 3.
    mQuest->mTimerCount = 3;
    mQuest->mTimers[1] = {"t1", 2.0};
    mQuest->mTimers[2] = {"idle", 0.0};
    mQuest->mDelayed.push_back({1.5, "$late yes", "f.scr", "42"});
    mQuest->mPauseTimer = 1.5;
    std::set<std::string> read;
    mQuest->mPassWatch = [&read](const std::set<std::string>& messages) { read = messages; };

    // After one second t1 has 1.0 left, and the delayed statement and the pause 0.5 each, so
    // nothing is due. The second update brings all three to their end.
    mQuest->UpdateF(1.0f);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(mQuest->FindStringQuiet("$late"), -1);
    EXPECT_EQ(mQuest->FindStringQuiet("$pass"), -1);  // the pause held the pass
    mQuest->UpdateF(1.0f);
    EXPECT_EQ(read.count("t1_time_out"), 1u);
    EXPECT_GE(mQuest->FindStringQuiet("$late"), 1);
    EXPECT_EQ(mQuest->mCurrentFile, mFolder + "game.scr");  // the pass ran after the delayed statement
    EXPECT_GE(mQuest->FindStringQuiet("$pass"), 1);
    EXPECT_TRUE(mQuest->mDelayed.empty());
    mQuest->UpdateF(1.0f);
    EXPECT_EQ(read.count("t1_time_out"), 0u);
    EXPECT_TRUE(mQuest->mMessages.empty()) << "the update empties the set it read";
    EXPECT_DOUBLE_EQ(mQuest->mSceneTime, 3.0);

    mQuest->mLockTime = 0.5;
    mQuest->UpdateF(1.0f);
    EXPECT_EQ(read.count("unlocked"), 1u);
}

TEST_F(EngineTest, DelayedStatementErrorsNameTheLineThatQueuedThem) {
    mQuest->mDelayed.push_back({0.5, "nonsense", "scene/game.scr", "7"});
    mQuest->UpdateF(1.0f);
    ASSERT_EQ(mBoxes.size(), 1u);
    // The time shown is the scene time at which the statement ran, 1.00, while the file and line
    // are those stored with it in the queue.
    EXPECT_EQ(mBoxes[0].mCaption, "Error on line 7 in scene/game.scr (t: 1.00)");
    EXPECT_EQ(mBoxes[0].mWhole, mBoxes[0].mText + "\n\nscene/game.scr, line 7\n\nContinue?")
        << "the box names the place in its text, where no title bar can cut it off";
}

} // namespace VellTest

namespace VellTest {

TEST_F(EngineTest, ExpressionsInsideWordsBecomeTwoDigitIntegers) {
    LoadText("[$x_{1+1} {2 * 3}][$y_{15-3} a{7 / 2}b{-1}][{2}x $r_? v][let {n = 2}][{n}x $k_? v]");
    mQuest->Process();
    EXPECT_TRUE(mBoxes.empty());
    const auto text = [&](const char* name) {
        // The index must be tested first: -1 cast to size_t would read far outside mStrings.
        const int index = mQuest->FindStringQuiet(name);
        return index < 0 ? std::string("<none>") : mQuest->mStrings[static_cast<size_t>(index)].mText;
    };
    EXPECT_EQ(text("$x_02"), "{2 3 * ; }");  // a whole expression stays for its command
    // 7 / 2 gives 3.5, which is cut to 3 and padded to 03, while -1 already fills two places.
    EXPECT_EQ(text("$y_12"), "a03b-1");
    EXPECT_EQ(text("$r_02"), "v");
    EXPECT_EQ(text("$k_02"), "v");
    EXPECT_EQ(text("$k_03"), "<none>");
}

TEST_F(EngineTest, ExpressionArgumentsAndConditions) {
    mQuest->mTeSk->Evaluate(mQuest->mTeSk->Compile("v = 7 / 2"));
    int i = 0;
    mQuest->ArgToInt("{v}", i);
    EXPECT_EQ(i, 3);
    mQuest->ArgToInt("{0 v -}", i);  // words hold compiled text
    // Conversion cuts toward zero: 0 - 3.5 becomes -3, where rounding down would give -4.
    EXPECT_EQ(i, -3);
    double d = 0;
    mQuest->ArgToDouble("{v}", d);
    EXPECT_DOUBLE_EQ(d, 3.5);
    bool b = false;
    mQuest->ArgToBool("{v 3 >}", b);
    EXPECT_TRUE(b);
    // A value this close to zero counts as false, both here and in EvalCondition.
    mQuest->ArgToBool("{0.00001}", b);
    EXPECT_FALSE(b);
    EXPECT_TRUE(mQuest->EvalCondition("{v 3 >}"));
    EXPECT_FALSE(mQuest->EvalCondition("{0.00001}"));
    EXPECT_TRUE(mQuest->EvalCondition("not_{0}"));
    EXPECT_TRUE(mBoxes.empty());
}

} // namespace VellTest
