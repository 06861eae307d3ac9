/*
 * Checks how the words of a script statement become numbers, truth values, texts and table
 * indices, and which boxes appear when they cannot. The tests set the Quest's fields directly and
 * call its conversions and lookups without running a script, then compare both the result and the
 * collected texts. Those texts pile up within a test, so mBoxes is cleared between groups of
 * checks. The objects and strings meant by "it" and "$it" carry over from one lookup to the next,
 * so the order of those checks matters.
 */
#include "ScriptTestSupport.h"
#include <set>

namespace VellTest {

using ArgsTest = ScriptFixture;

TEST_F(ArgsTest, IntegerAndDoubleConversionsWithTheirErrors) {
    mQuest->mMouseX = 31;
    mQuest->mMouseY = 47;
    // The arr_ form picks the item whose number, counted from 1, is the question text: "2" makes
    // arr_10_20_30 give 20, while arr_10 has no second item and is reported.
    mQuest->mQuestion = "2";
    struct Case {
        const char* mWord;
        int mInt;
        // A null error means that the conversion must show no box at all.
        const char* mIntError;
        double mDouble;
        const char* mDoubleError;
    };
    // A word that is not understood gives 0 and a box, but a bad range such as r(5_1) gives its
    // first bound, 5, along with its box. The rnd form without choices gives 0 silently.
    const Case cases[] = {
        {"-12", -12, nullptr, -12, nullptr},
        {"0x1F", 0, "Parameter '0x1F' should be integer", 0, "Parameter '0x1F' should be double"},
        {"1.5", 0, "Parameter '1.5' should be integer", 1.5, nullptr},
        {"x", 31, nullptr, 31, nullptr},
        {"y", 47, nullptr, 47, nullptr},
        {"r(3_3)", 3, nullptr, 3, nullptr},
        {"rnd_", 0, nullptr, 0, nullptr},
        {"rnd", 0, nullptr, 0, nullptr},
        {"arr_10_20_30", 20, nullptr, 20, nullptr},
        {"arr_10_20.5", 0, "Parameter '20.5' should be integer", 20.5, nullptr},
        {"arr_10", 0, "The question text '2' names no item of 'arr_10'", 0, "The question text '2' names no item of 'arr_10'"},
        {"r(3", 0, "Bad format of r() function.", 0, "Bad format of r() function."},
        {"r(3)", 0, "Bad format of r() function.", 0, "Bad format of r() function."},
        {"r(5_1)", 5, "Bad range in r() function: 'r(5_1)'", 5, "Bad range in r() function: 'r(5_1)'"},
        {"r(0_10_0)", 0, "Bad range in r() function: 'r(0_10_0)'", 0, "Bad range in r() function: 'r(0_10_0)'"},
        {"", 0, "Parameter '' should be integer", 0, "Parameter '' should be double"},
        {"%s%n", 0, "Parameter '%s%n' should be integer", 0, "Parameter '%s%n' should be double"},
        // Number characters that make no number are refused; a lone sign or point is a number the conversion reads
        // as 0 (a point is no integer character).
        {"1..2", 0, "Parameter '1..2' should be integer", 0, "Parameter '1..2' should be double"},
        {"--1", 0, "Parameter '--1' should be integer", 0, "Parameter '--1' should be double"},
        {"1-2", 0, "Parameter '1-2' should be integer", 0, "Parameter '1-2' should be double"},
        {"1.2.3", 0, "Parameter '1.2.3' should be integer", 0, "Parameter '1.2.3' should be double"},
        {"-", 0, nullptr, 0, nullptr},
        {".", 0, "Parameter '.' should be integer", 0, nullptr},
        {"-.", 0, "Parameter '-.' should be integer", 0, nullptr},
        {"-.5", 0, "Parameter '-.5' should be integer", -0.5, nullptr},
        {"5.", 0, "Parameter '5.' should be integer", 5, nullptr},
    };
    for (const Case& c : cases) {
        mBoxes.clear();
        // No row expects 99, so a conversion that left its output untouched would fail.
        int i = 99;
        mQuest->ArgToInt(c.mWord, i);
        EXPECT_EQ(i, c.mInt) << c.mWord;
        EXPECT_EQ(Texts(), c.mIntError ? std::vector<std::string>{c.mIntError} : std::vector<std::string>{}) << c.mWord;
        // The same word now goes through the second conversion, and for "0x1F" the integer error
        // would otherwise still be in the list.
        mBoxes.clear();
        double d = 99;
        mQuest->ArgToDouble(c.mWord, d);
        EXPECT_DOUBLE_EQ(d, c.mDouble) << c.mWord;
        EXPECT_EQ(Texts(), c.mDoubleError ? std::vector<std::string>{c.mDoubleError} : std::vector<std::string>{}) << c.mWord;
    }
}

// The sets are compared whole, so each choice has to turn up and nothing else may. The 400 rounds
// make it very unlikely that a choice is missed by chance.
TEST_F(ArgsTest, RandomFormsStayWithinTheirChoices) {
    std::set<int> ints, steps, picks;
    std::set<double> doubleSteps;
    // Both start outside the range drawn from, so the first draw replaces them.
    double low = 1e9, high = -1e9;
    for (int n = 0; n < 400; ++n) {
        int v = 0;
        mQuest->ArgToInt("r(0_10_5)", v);
        steps.insert(v);
        mQuest->ArgToInt("r(1_3)", v);
        ints.insert(v);
        mQuest->ArgToInt("rnd_4_7_9", v);
        picks.insert(v);
        double d = 0;
        mQuest->ArgToDouble("r(0_10_5)", d);
        doubleSteps.insert(d);
        mQuest->ArgToDouble("r(2_3)", d);
        low = std::min(low, d);
        high = std::max(high, d);
    }
    EXPECT_EQ(steps, (std::set<int>{0, 5, 10}));
    EXPECT_EQ(ints, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(picks, (std::set<int>{4, 7, 9}));
    // With a step the double form stops short of the upper bound: r(0_10_5) gives 0 or 5, where
    // the integer form also gives 10.
    EXPECT_EQ(doubleSteps, (std::set<double>{0, 5}));
    EXPECT_GE(low, 2.0);
    EXPECT_LE(high, 3.0);
    EXPECT_TRUE(mBoxes.empty());
}

TEST_F(ArgsTest, TruthAndTextArguments) {
    bool flag = false;
    for (const char* word : {"true", "on", "yes"}) {
        // Set to the opposite of the expected value before each word, so a word that changed
        // nothing would be noticed.
        flag = false;
        mQuest->ArgToBool(word, flag);
        EXPECT_TRUE(flag) << word;
    }
    for (const char* word : {"false", "off", "no"}) {
        flag = true;
        mQuest->ArgToBool(word, flag);
        EXPECT_FALSE(flag) << word;
    }
    // An unknown word leaves the flag as it was, unlike the number conversions, which write 0.
    flag = true;
    mQuest->ArgToBool("maybe", flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Parameter should be convertible to bool ('true','on','yes','false','off','no')."});

    mBoxes.clear();
    mQuest->SetString("$greet", "hello");
    std::string text;
    mQuest->ArgToText("$greet", text);
    EXPECT_EQ(text, "hello");
    mQuest->ArgToText("plain", text);
    EXPECT_EQ(text, "plain");
    // A word starting with $ is looked up as a string name. An unknown one replaces the old text
    // with NULL_STR, so the earlier "plain" does not linger.
    mQuest->ArgToText("$missing", text);
    EXPECT_EQ(text, "NULL_STR");
    EXPECT_EQ(Texts(), std::vector<std::string>{"No such string \"$missing\""});
}

TEST_F(ArgsTest, ObjectLookupsWithItAndReferences) {
    mQuest->MakeObject("", "box", false, false);
    mQuest->MakeObject("", "lid", false, false);
    // Binds _r to object 1, the box; the two objects made above take indices 1 and 2.
    mQuest->mReferences[0] = {"_r", 1};
    mQuest->mReferenceCount = 1;

    EXPECT_EQ(mQuest->find_obj("lid"), 2);
    EXPECT_EQ(mQuest->mItObject, 2);
    mQuest->mItUsed = false;  // a new statement
    EXPECT_EQ(mQuest->find_obj("it"), 2);
    // Naming the box through its reference also moves "it" to it, which is why the next "it" gives
    // 1 and no longer 2.
    EXPECT_EQ(mQuest->find_obj("_r"), 1);
    EXPECT_TRUE(mBoxes.empty());
    // "it" after another name in the same statement warns and still gives the object named before.
    EXPECT_EQ(mQuest->find_obj("it"), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"The 'it' doesn't mean what you think it does."});

    mBoxes.clear();
    // An unknown name gives index 0, not a negative value, so only the box tells the failure from
    // a real result.
    EXPECT_EQ(mQuest->find_obj("ghost"), 0);
    EXPECT_EQ(mQuest->find_obj("_none"), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"No such object or reference\"ghost\"", "No such object or reference\"_none\""}));

    mBoxes.clear();
    // With -1 no object has been named yet; "it" then gives 1023 where an unknown name gives 0.
    mQuest->mItObject = -1;
    mQuest->mItUsed = false;
    EXPECT_EQ(mQuest->find_obj("it"), 1023);
    EXPECT_EQ(mQuest->FindObjectQuiet("it"), -1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"'it' object is not defined"});

    mBoxes.clear();
    // The quiet lookups still resolve names and references, but show no box and leave mItObject at
    // -1, as checked below.
    EXPECT_EQ(mQuest->FindObjectQuiet("box"), 1);
    EXPECT_EQ(mQuest->FindObjectQuiet("_r"), 1);
    EXPECT_EQ(mQuest->FindObjectQuiet("ghost"), -1);
    EXPECT_EQ(mQuest->mItObject, -1);
    // Compares addresses, so a returned copy of the record would fail.
    EXPECT_EQ(&mQuest->FindObjectRecord("lid"), &mQuest->mObjects[2]);
    EXPECT_EQ(mQuest->FindObjectByScan("lid"), 2);
    EXPECT_EQ(mQuest->FindObjectByScan("_r"), 1);
    EXPECT_EQ(mQuest->FindReference("_r", false), 0);
    EXPECT_EQ(mQuest->FindReference("_x", false), -1);
    EXPECT_TRUE(mBoxes.empty());
    // The flag asks for a report and also changes the fallback, from -1 to 99.
    EXPECT_EQ(mQuest->FindReference("_x", true), 99);
    EXPECT_EQ(mQuest->FindObjectByScan("ghost"), 1023);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"No such reference \"_x\"", "No such object \"ghost\""}));
}

TEST_F(ArgsTest, TableLookupsGiveTheirFallbacks) {
    // Each record is entered by hand in three places: its name in the slot, its index in the map,
    // and a count one past the last used slot. For the sound no map is filled and slot 0 is used.
    mQuest->mCounters[1].mName = "coins";
    mQuest->mCounterMap["coins"] = 1;
    mQuest->mCounterCount = 2;
    mQuest->mLists[1].mName = "items";
    mQuest->mListMap["items"] = 1;
    mQuest->mListCount = 2;
    mQuest->mTimers[1].mName = "t";
    mQuest->mTimerMap["t"] = 1;
    mQuest->mTimerCount = 2;
    mQuest->mSounds[0].mName = "ding";
    mQuest->mSoundCount = 1;

    EXPECT_EQ(mQuest->FindCounter("coins"), 1);
    EXPECT_EQ(mQuest->FindList("items"), 1);
    EXPECT_EQ(mQuest->FindTimerQuiet("t"), 1);
    EXPECT_EQ(mQuest->FindSound("ding"), 0);
    EXPECT_TRUE(mBoxes.empty());
    EXPECT_EQ(mQuest->FindCounterQuiet("x"), -1);
    EXPECT_EQ(mQuest->FindListQuiet("x"), -1);
    EXPECT_EQ(mQuest->FindTimerQuiet("x"), -1);
    // The reporting lookups do not share one fallback: counters and lists give 1023, sounds give
    // -1, and the quiet forms give -1 throughout.
    EXPECT_EQ(mQuest->FindCounter("x"), 1023);
    EXPECT_EQ(mQuest->FindList("x"), 1023);
    EXPECT_EQ(mQuest->FindSound("x"), -1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"No such counter \"x\"", "No such list \"x\"", "No such sound \"x\""}));
}

TEST_F(ArgsTest, StringsAndItString) {
    mQuest->mItString = -1;
    // With no current string the result is 4095, the last slot of the table.
    EXPECT_EQ(mQuest->FindString("$it"), 4095);
    EXPECT_EQ(Texts(), std::vector<std::string>{"'$it' string is not defined"});
    mBoxes.clear();
    // Must be set before the strings are made, as a new string takes its justification from it; $b
    // is checked for it below.
    mQuest->mDefaultJustify = 1;
    mQuest->SetString("$a", "one");
    mQuest->SetString("$b", "two");
    // One slot is in use from the start, so $a gets index 1, $b gets 2 and the count is 3.
    EXPECT_EQ(mQuest->mStringCount, 3);
    // Setting a string makes it the current one, so this is $b; looking up $a then moves "$it" to
    // 1.
    EXPECT_EQ(mQuest->FindString("$it"), 2);
    EXPECT_EQ(mQuest->FindString("$a"), 1);
    EXPECT_EQ(mQuest->mItString, 1);
    // Setting a name that exists changes its text in place and takes no new slot.
    mQuest->SetString("$b", "again");
    EXPECT_EQ(mQuest->mStringCount, 3);
    const QuestString& b = mQuest->mStrings[2];
    EXPECT_EQ(b.mText, "again");
    EXPECT_EQ(b.mWrapWidth, 800);
    EXPECT_EQ(b.mJustify, 1);
    EXPECT_EQ(b.mAnchor, 'N');
    EXPECT_EQ(b.mOpacity, 0);
    EXPECT_EQ(b.mParentObject, -1);
    EXPECT_TRUE(mBoxes.empty());
    // A failed lookup gives 0 and also makes slot 0 the current string, while the quiet form gives
    // -1.
    EXPECT_EQ(mQuest->FindString("$zz"), 0);
    EXPECT_EQ(mQuest->mItString, 0);
    EXPECT_EQ(mQuest->FindStringQuiet("$zz"), -1);

    // The table holds 4096 texts; the warning comes once, when the last slot is taken, and later texts are refused.
    mBoxes.clear();
    // Starting from a count of 3, the texts numbered 3 to 4095 fill the table and the last four,
    // 4096 to 4099, are dropped without a further box.
    for (int i = mQuest->mStringCount; i < 4100; ++i) mQuest->SetString("$s" + std::to_string(i), "x");
    EXPECT_EQ(mQuest->mStringCount, 4096);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Warning: max number of strings reached."});
}

TEST_F(ArgsTest, ParamCountMessages) {
    EXPECT_TRUE(mQuest->CheckParamCount(3, 2, 4));
    // The count found comes first, then the least and the most allowed. Equal bounds give the
    // shorter message with a single number.
    EXPECT_FALSE(mQuest->CheckParamCount(2, 3, 3));
    EXPECT_FALSE(mQuest->CheckParamCount(5, 2, 4));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Syntax error: expecting 3 params. Found 2",
                                                  "Syntax error: expecting from 2 to 4 params. Found 5"}));
}

} // namespace VellTest
