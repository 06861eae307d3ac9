/*
 * Checks how a quest turns a condition word, or a list of them, into true or false. Single words
 * go straight to EvalCondition, which finds them as posted, noted or saved names, as object
 * states, or as host state behind a '^'. Lists go through SetWords first, which fills the quest's
 * word slots by hand; EvalConditionList then reads those slots, so it depends on that order. It
 * starts at slot 1, since slot 0 holds the statement's keyword.
 */
#include "ScriptTestSupport.h"

namespace VellTest {

class ConditionsTest : public ScriptFixture {
protected:
    // The word slots as the tokenizer leaves them for a statement whose words are separated by single blanks.
    void SetWords(const std::string& statement) {
        // Slots past the count may keep words of an earlier statement, so the count tells which
        // are current.
        mQuest->mWordCount = 0;
        size_t start = 0;
        for (;;) {
            const size_t end = statement.find(' ', start);
            // For the last word end is npos, and substr cuts the huge length to what is left. A
            // blank at the end of the statement gives one more word, an empty one.
            mQuest->mWords[static_cast<size_t>(mQuest->mWordCount++)] = statement.substr(start, end - start);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
};

TEST_F(ConditionsTest, NamesAreTrueInAnyOfTheThreeSetsAndNotNegates) {
    mQuest->mNotes.insert("noted");
    mQuest->Post("posted");
    mHost.mSaveSet.insert("saved");
    mQuest->AddNote("gone");
    mQuest->RemoveNote("gone");
    mQuest->mNotes.insert("not_");
    struct Case {
        const char* mWord;
        bool mValue;
    };
    // The prefix can be stacked: not_not_saved comes down to saved, which is true, and is turned
    // twice, back to true.
    const Case cases[] = {
        {"noted", true}, {"posted", true}, {"saved", true}, {"gone", false}, {"other", false},
        {"not_noted", false}, {"not_other", true}, {"not_not_saved", true}, {"not_", true},
        {"and", true}, {"or", false}, {"^unknown", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mQuest->EvalCondition(c.mWord), c.mValue) << c.mWord;
}

TEST_F(ConditionsTest, ObjectReadinessAndVisibilityWords) {
    mQuest->MakeObject("", "box", false, false);
    mQuest->MakeObject("", "lid", false, false);
    QuestObject& box = mQuest->mObjects[1];
    QuestObject& lid = mQuest->mObjects[2];
    EXPECT_TRUE(mQuest->EvalCondition("box_is_ready"));
    EXPECT_TRUE(mQuest->EvalCondition("box_is_visible"));
    box.mForcedReadiness = 2;
    EXPECT_FALSE(mQuest->EvalCondition("box_is_ready"));
    lid.mTotalOpacity = 0.5;
    EXPECT_FALSE(mQuest->EvalCondition("lid_is_ready"));
    // A forced value goes before opacity and visibility: 2 made the box not ready, and 1 makes a
    // hidden, half-faded lid ready.
    lid.mForcedReadiness = 1;
    lid.mVisible = false;
    EXPECT_TRUE(mQuest->EvalCondition("lid_is_ready"));
    EXPECT_FALSE(mQuest->EvalCondition("lid_is_visible"));
    EXPECT_FALSE(mQuest->EvalCondition("ghost_is_visible"));
    EXPECT_FALSE(mQuest->EvalCondition("is_visible"));
    mQuest->mNotes.insert("is_visible");
    EXPECT_TRUE(mQuest->EvalCondition("is_visible"));
    EXPECT_TRUE(mBoxes.empty());
}

TEST_F(ConditionsTest, SystemWordsReadTheHost) {
    mHost.mCoverLevel = 255;
    EXPECT_TRUE(mQuest->EvalCondition("^covered"));
    // 254 is neither: 255 counts as covered and 0 as uncovered, with nothing between them
    // matching.
    mHost.mCoverLevel = 254;
    EXPECT_FALSE(mQuest->EvalCondition("^covered"));
    EXPECT_FALSE(mQuest->EvalCondition("^uncovered"));
    mHost.mCoverLevel = 0;
    EXPECT_TRUE(mQuest->EvalCondition("^uncovered"));
    mHost.mWindowed = false;
    EXPECT_TRUE(mQuest->EvalCondition("^fullscreen"));
    EXPECT_FALSE(mQuest->EvalCondition("^windowed"));
    mHost.mFirstLaunch = true;
    EXPECT_TRUE(mQuest->EvalCondition("^first_launch"));
    mHost.mCustomCursors = true;
    EXPECT_TRUE(mQuest->EvalCondition("^custom_cursors"));
    EXPECT_FALSE(mQuest->EvalCondition("^no_custom_cursors"));
}

TEST_F(ConditionsTest, ShortCircuitAndPlainListsDifferOnlyAfterAFalseAnd) {
    mQuest->mNotes = {"t"};
    struct Case {
        const char* mStatement;
        bool mShortCircuit;
        bool mPlain;
    };
    // Take f and t or t: the short-circuit list stops at the false 'and' and gives false, while
    // the plain one goes on, and (f and t) or t is true.
    const Case cases[] = {
        {"if t", true, true},
        {"if f", false, false},
        {"if t and t", true, true},
        {"if t and f", false, false},
        {"if f or t", true, true},
        {"if f and t or t", false, true},
        {"if t and f or t", false, true},
        {"if not_f and not_f ", true, true},
    };
    for (const Case& c : cases) {
        SetWords(c.mStatement);
        EXPECT_EQ(mQuest->EvalConditionList(1, true, "short"), c.mShortCircuit) << c.mStatement;
        EXPECT_EQ(mQuest->EvalConditionList(1, false, "plain"), c.mPlain) << c.mStatement;
    }
    EXPECT_TRUE(mBoxes.empty());
}

TEST_F(ConditionsTest, TwoConditionsWithoutJoinWordReportAndKeepTheFirstValue) {
    mQuest->mNotes = {"a"};
    // b is in no set and would be false by itself, so the true result is the value of a.
    SetWords("if a b");
    EXPECT_TRUE(mQuest->EvalConditionList(1, true, "'if' error: Nor \"or\" neither \"and\" found between statements"));
    EXPECT_EQ(Texts(), std::vector<std::string>{"'if' error: Nor \"or\" neither \"and\" found between statements"});
}

} // namespace VellTest
