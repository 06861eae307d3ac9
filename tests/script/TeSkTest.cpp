#include "engine/foundation/Common.h"
#include "engine/graphics/Font.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "game/script/TeSk.h"
#include "tests/ScriptBox.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Vell;

namespace {

// Seven pixels a character, so that a measured width is easy to predict.
class FixedWidthFont : public Font {
public:
    int StringWidth(const std::string& text) override { return 7 * static_cast<int>(text.size()); }
    Font* Duplicate() override { return new FixedWidthFont(*this); }
};

// Records every box and log line instead of showing or writing them; boxes answer OK.
class RecordingHost : public StandaloneQuestHost {
public:
    int ShowBox(const std::string& text, const std::string& caption, unsigned) override {
        mBoxes.push_back(caption + "|" + text);
        return IDOK;
    }
    void LogLine(const std::string& text) override { mLog.push_back(text); }
    Font* GetFont(int index) override { return index == 3 ? &mFont : nullptr; }

    std::vector<std::string> mBoxes;
    std::vector<std::string> mLog;
    FixedWidthFont mFont;
};

class TeSkTest : public ::testing::Test {
protected:
    void SetUp() override {
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->ResetScene();
        mQuest->mCurrentLine = "7";
        mQuest->mCurrentFile = "game.scr";
    }

    TeSk& Tesk() { return *mQuest->mTeSk; }
    // As the script does it: compiled once at load, evaluated at run time.
    float Eval(const std::string& source) { return Tesk().Evaluate(Tesk().Compile(source)); }
    // The script error texts reported so far, without the box's caption and "Continue?" line.
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (const std::string& box : mHost.mBoxes) {
            const size_t bar = box.find('|');
            const std::string text = VellTest::ScriptBoxMessage(box.substr(bar + 1));
            errors.push_back(box.compare(0, 14, "Error on line ") == 0 ? text : box);
        }
        return errors;
    }
    int MakeObject(const std::string& name) {
        mQuest->MakeObject(std::string(), name, false, false);
        return mQuest->mObjectMap[name];
    }
    void AddMember(int group, int member) {
        QuestObject& g = mQuest->mObjects[static_cast<size_t>(group)];
        g.mMembers[g.mMemberCount++] = &mQuest->mObjects[static_cast<size_t>(member)];
    }

    RecordingHost mHost;
    std::unique_ptr<Quest> mQuest;
};

TEST_F(TeSkTest, CompilesToPostfix) {
    const struct {
        const char* source;
        const char* compiled;
    } cases[] = {
        {"a = b + 1; a * 2", "a = b 1 + ; a 2 * ; "},
        {"", "; "},
        {"1 + 2 * 3", "1 2 3 * + ; "},
        {"sin(x) * 2", "x sin 2 * ; "},
        {"2 * -3", "2 * 3 - ; "},
        {"-3 + 5", "3 ! 5 + ; "},
        {"x = -1", "x = 1 ! ; "},
        {"a=-1", "a =- 1 ; "},
        {"a<=b", "a b <= ; "},
        {"log(2, 8)", "2 8 log ; "},
        {"2 ^ 3 ^ 2", "2 3 ^ 2 ^ ; "},
        {"f = {x * 2}", "f = {x 2 * ; } ; "},
        {"{1 + {2}} * 3", "{1 {2 ; } + ; } 3 * ; "},
        {"door_&n&_is_visible|items", "door_&n&_is_visible items ; "},
    };
    for (const auto& c : cases) EXPECT_EQ(Tesk().Compile(c.source), c.compiled) << c.source;
    EXPECT_TRUE(mHost.mBoxes.empty());
}

TEST_F(TeSkTest, CompileErrorsShowTheirBoxAndKeepWhatTheyCan) {
    // ")" without "(" leaves the statement in written order (with its unary minus already marked).
    EXPECT_EQ(Tesk().Compile("-1 + 2) ; 3 * 4"), "! 1 + 2 ) ; 3 4 * ; ");
    EXPECT_EQ(Tesk().Compile("1 + 2 {3 + 4"), "1 2 + ; ");
    const std::vector<std::string> expected = {"TeSk error|Stack underflow in function parametrizing",
                                               "TeSk error|{{ } mismatch"};
    EXPECT_EQ(mHost.mBoxes, expected);
    // Nesting is bounded rather than recursing without limit.
    const std::string deep = std::string(5000, '{') + std::string(5000, '}');
    EXPECT_FALSE(Tesk().Compile(deep).empty());
}

TEST_F(TeSkTest, ArithmeticPrecedenceAndFunctions) {
    const struct {
        const char* source;
        float value;
    } cases[] = {
        {"", 0}, {";", 0}, {"5", 5}, {"1 + 2 * 3", 7}, {"(1 + 2) * 3", 9}, {"2 ^ 3 ^ 2", 64},
        {"-3 + 5", 2}, {"2 * -3", -3}, {"10 - 4 - 3", 3}, {"7 / 2", 3.5f}, {"8 / 2 / 2", 2},
        {"7 // 2", 3}, {"-7 // 2", -3}, {"-7 \\ 2", -1}, {"7 \\ (-2)", 1}, {"7 \\ -2", -2}, {"3 ~ 4", 5},
        {"2 log 8", 3}, {"log(2, 8)", 3}, {"lg(100)", 2}, {"ln(exp(2))", 2}, {"abs(-4)", 4},
        {"sign(-4)", -1}, {"sign(0)", 0}, {"trunc(-2.7)", -2}, {"trunc(2.7)", 2},
        {"1 < 2", 1}, {"2 <= 1", 0}, {"2 >= 2", 1}, {"3 > 2 and 1 < 2", 1}, {"2 == 2", 1}, {"2 != 2", 0},
        {"1 <> 2", 1}, {"1 or 1", 2}, {"arccos(-1)", 3.14159274f}, {"pi", 3.14159274f}, {"cos(0)", 1},
        {"arcsin(1 / 2) * 6", 3.14159274f}, {"16777217", 16777216}, {"1.5 + 1.25", 2.75f}, {"1.2.3", 0},
        {"2 * (3 + 4) - 10 / 5", 12}, {"0 - -3", -3}, {"- 4", -4}, {"/ 4", 0}, {"/", HUGE_VALF},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.source), c.value) << c.source;
    EXPECT_TRUE(mHost.mBoxes.empty());
}

TEST_F(TeSkTest, IntegerConversionsAreDefinedEverywhere) {
    const struct {
        const char* source;
        float value;
    } cases[] = {
        {"1 // 0", static_cast<float>(INT_MIN)},
        {"0 // 0", static_cast<float>(INT_MIN)},
        {"10 ^ 12 // 1", static_cast<float>(INT_MIN)},
        {"trunc(10 ^ 12)", static_cast<float>(INT_MIN)},
        {"trunc(0 / 0)", static_cast<float>(INT_MIN)},
        {"7 \\ 0", 0},
        {"7 \\ 0.5", 0},
        {"(-2147483648) \\ (-1)", 0},
        {"10 ^ 12 \\ 7", static_cast<float>(INT_MIN % 7)},
        {"10 ^ 400", HUGE_VALF},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.source), c.value) << c.source;
    EXPECT_TRUE(mHost.mBoxes.empty());
}

TEST_F(TeSkTest, VariablesAssignAndHideOtherMeanings) {
    EXPECT_EQ(Eval("x = 5"), 0);
    ASSERT_NE(Tesk().FindVariable("x"), nullptr);
    EXPECT_EQ(Eval("x"), 5);
    EXPECT_EQ(Eval("x = x + 1"), 0);
    EXPECT_EQ(Tesk().FindVariable("x")->mValue, 6);
    EXPECT_EQ(Tesk().GetStackTop(), 1);
    EXPECT_EQ(Eval("y = 2; x * y"), 12);
    // "=-" names nothing: no assignment happens.
    EXPECT_EQ(Eval("z=-1"), 1);
    EXPECT_EQ(Tesk().FindVariable("z"), nullptr);

    // An assignment to a counter's name makes a variable that hides the counter from then on.
    QuestCounter& counter = mQuest->mCounters[1];
    counter.mName = "score";
    counter.SetValue(3);
    mQuest->mCounterMap["score"] = 1;
    mQuest->mCounterCount = 2;
    EXPECT_EQ(Eval("score + 1"), 4);
    EXPECT_EQ(Eval("score = 10"), 3);  // the counter's value stays under the new variable
    EXPECT_EQ(Eval("score"), 10);
    EXPECT_EQ(counter.mDouble, 3);

    mQuest->ResetScene();
    EXPECT_EQ(Tesk().FindVariable("x"), nullptr);
    EXPECT_EQ(Eval("score"), 3);
    EXPECT_TRUE(mHost.mBoxes.empty());
}

TEST_F(TeSkTest, MacrosRunTheirOneStatementOnTheSameStack) {
    EXPECT_EQ(Eval("f = {x * 2}"), 0);
    ASSERT_NE(Tesk().FindMacro("f"), nullptr);
    EXPECT_EQ(Tesk().FindMacro("f")->mBody, (std::vector<std::string>{"x", "2", "*"}));
    EXPECT_EQ(Eval("x = 4"), 0);
    EXPECT_EQ(Eval("f + 1"), 9);
    // A body ends at its first ';': the rest runs with the enclosing statement.
    EXPECT_EQ(Eval("g = {1 ; 2}"), 2);
    EXPECT_EQ(Eval("g"), 1);
    // Redefinition replaces the body, also for texts evaluated before.
    const std::string uses = Tesk().Compile("f + 1");
    EXPECT_EQ(Tesk().Evaluate(uses), 9);
    Eval("f = {x * 3}");
    EXPECT_EQ(Tesk().Evaluate(uses), 13);
    // A variable of the same name comes first.
    Eval("f = 1");
    EXPECT_EQ(Tesk().Evaluate(uses), 2);
    EXPECT_TRUE(mHost.mBoxes.empty());
}

TEST_F(TeSkTest, UnknownNamesReadAsZeroAndAreLoggedInDebugMode) {
    EXPECT_EQ(Eval("nothing + 1"), 1);
    EXPECT_TRUE(mHost.mLog.empty());
    // Two unknown names compared or combined, pass after pass, never underflow.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(Eval("a == b"), 1);
        EXPECT_EQ(Eval("a - b * c"), 0);
        EXPECT_EQ(Eval("(a < b) + 2"), 2);
    }
    // A new variable still takes its value without leaving anything behind.
    EXPECT_EQ(Eval("fresh = fresh + 4 ; fresh * 2"), 8);
    EXPECT_TRUE(mHost.mBoxes.empty());
    mHost.mDebugMode = true;
    EXPECT_EQ(Eval("nothing ; nothing"), 0);
    // The name is an argument of the line, never its format.
    Eval("%%%%");
    const std::vector<std::string> expected = {"nothing - not found, used as an new variable",
                                               "nothing - not found, used as an new variable",
                                               "%%%% - not found, used as an new variable"};
    EXPECT_EQ(mHost.mLog, expected);
    EXPECT_TRUE(mHost.mBoxes.empty());
}

// A scene reads a name nobody set on every update; only a tool that asks keeps the names it met.
TEST_F(TeSkTest, UnknownNamesAreKeptOnlyWhenAsked) {
    const std::string compiled = Tesk().Compile("never_set == 1");
    for (int pass = 0; pass < 1000; ++pass) Tesk().Evaluate(compiled);
    EXPECT_TRUE(Tesk().mUnknownNames.empty());
    Tesk().mCollectUnknownNames = true;
    Eval("x = never_set + 1");
    EXPECT_EQ(Tesk().mUnknownNames, std::vector<std::string>{"never_set"});
}

// What evaluation passes over, judged from the compiled text alone.
TEST_F(TeSkTest, FaultsOfCompiledTexts) {
    const struct {
        const char* source;
        std::vector<std::string> stray;
        bool lacks;
        bool unclosed = false;
    } cases[] = {
        {"1 + 2 * 3", {}, false},
        {"x = x + 1; x", {}, false},
        {"-3 + 5", {}, false},
        {"abs(-3) + log(2, 8)", {}, false},
        {"f = {x * 2}", {}, false},
        {"obj_&i&_x + rnd * 3", {}, false},
        {"y = 1 +", {}, true},
        {"2 * -3", {}, true},
        {"abs -3", {}, true},
        {"x > -1", {}, true},
        {"log(2, -8)", {}, true},
        {"f = {* 2}", {}, true},
        {"2 +* 3", {"+*"}, false},
        // A '(' that nothing closes is left in the compiled text: a ')' is missing, which is no stray name.
        {"x = (1 + ", {}, true, true},
        {"x = (1 + 2", {}, false, true},
        {"((1 + 2) * 3", {}, false, true},
        {"a % b % c", {"%"}, false},
        // Nothing to take at all ends the evaluation with the evaluator's own error.
        {"*", {}, false},
    };
    for (const auto& c : cases) {
        const TeSk::Faults faults = Tesk().FindFaults(Tesk().Compile(c.source));
        EXPECT_EQ(faults.mStrayTokens, c.stray) << c.source;
        EXPECT_EQ(faults.mLacksOperand, c.lacks) << c.source;
        EXPECT_EQ(faults.mUnclosed, c.unclosed) << c.source;
    }
    EXPECT_TRUE(mHost.mBoxes.empty());
}

TEST_F(TeSkTest, QuestionMarkIsReportedAndEvaluationGoesOn) {
    EXPECT_EQ(Eval("2 + a?b"), 2);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Found undefined '?' in statement"});
    ASSERT_EQ(mHost.mBoxes.size(), 1u);
    EXPECT_EQ(mHost.mBoxes[0].substr(0, mHost.mBoxes[0].find('|')), "Error on line 7 in game.scr (t: 0.00)");
}

TEST_F(TeSkTest, StackFaultsEndTheEvaluationInsideTheStack) {
    // A push past the last entry.
    std::string pushes;
    for (int i = 0; i < 1100; ++i) pushes += "1 ";
    EXPECT_EQ(Eval(pushes), 1);
    // Operators that would read below the bottom entry, also after an assignment emptied the stack.
    EXPECT_EQ(Eval("*"), 0);
    Eval("x = 1");
    EXPECT_EQ(Tesk().Evaluate("x = ; ! 5 ;"), 0);
    EXPECT_EQ(Tesk().Evaluate("log ;"), 0);
    // "=" with no name before it, at the start of a text and of a macro body.
    EXPECT_EQ(Tesk().Evaluate("= 5 ;"), 0);
    Eval("m = {= 3}");
    EXPECT_EQ(Eval("m"), 0);
    // Macros that expand themselves, directly or through another.
    Eval("f = {f + 1}");
    EXPECT_EQ(Eval("f"), 0);
    Eval("g = {1 h}");
    Eval("h = {g}");
    Eval("g");
    const std::vector<std::string> expected = {
        "TeSk stack overflow!",         "TeSk stack underflow!",        "TeSk stack underflow!",
        "TeSk stack underflow!",        "'=' has no name before it",    "'=' has no name before it",
        "Macro 'f' expands itself",     "Macro 'g' expands itself",
    };
    EXPECT_EQ(Errors(), expected);
    // The evaluator is intact: its scene binding and the stack work as before.
    EXPECT_EQ(Tesk().GetQuest(), mQuest.get());
    EXPECT_EQ(Eval("2 * -3"), -3);
    EXPECT_EQ(Eval("(1 + 2) * 3"), 9);
}

TEST_F(TeSkTest, MacrosThatMultiplyEachOtherStopWithinABudget) {
    Eval("f0 = {1}");
    for (int i = 1; i <= 40; ++i) Eval(StrFormat("f%d = {f%d f%d +}", i, i - 1, i - 1));
    EXPECT_EQ(Eval("f10"), 1024);
    EXPECT_TRUE(mHost.mBoxes.empty());
    Eval("f40");  // 2^40 expansions unless stopped
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("' expands too often"), std::string::npos) << Errors()[0];
    EXPECT_EQ(Eval("f10 + 1"), 1025);
}

TEST_F(TeSkTest, ObjectProperties) {
    const int door = MakeObject("door");
    const int group = MakeObject("grp");
    const int other = MakeObject("other");
    QuestObject& d = mQuest->mObjects[static_cast<size_t>(door)];
    d.mX = 10.5;
    d.mY = -4;
    d.mWidth = 30;
    d.mHeight = 40;
    d.mRotation = -30;
    d.mRotationSpeed = 2;
    d.mOpacity = 0.5;
    d.mFrame = 3;
    d.mScaleX = 2;
    d.mStretchY = 1.5;
    d.mSlideSpeedX = 0.001;
    d.mFrameSpeed = 1;
    d.mChecked = true;
    mQuest->mObjects[static_cast<size_t>(other)].mVisible = false;
    AddMember(group, door);
    AddMember(group, other);

    const struct {
        const char* source;
        float value;
    } cases[] = {
        {"door_x", 10.5f}, {"door_y", -4}, {"door_w", 30}, {"door_h", 40}, {"door_no", float(door)},
        {"grp_children", 2}, {"grp_children_visible", 1}, {"door_group_n", float(group)}, {"grp_group_n", 0},
        {"door_rot", 330}, {"door_drot", 2}, {"door_opacity", 0.5f}, {"door_frame", 3}, {"door_scaleX", 2},
        {"door_scaleY", 1}, {"door_stretchY", 1.5f}, {"door_is_visible", 1}, {"other_is_visible", 0},
        {"door_is_moving", 1}, {"other_is_moving", 0}, {"door_is_animating", 1}, {"door_is_checked", 1},
        {"door_is_inventory", 0}, {"door_is_ready", 1}, {"door_x + door_w * 2", 70.5f},
        {"it_x", 0},  // "it" is the object made last
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.source), c.value) << c.source;
    EXPECT_TRUE(mHost.mBoxes.empty());
}

TEST_F(TeSkTest, PropertyLookupCutsTwiceAndReportsUnknownProperties) {
    const int door7 = MakeObject("door_07");
    mQuest->mObjects[static_cast<size_t>(door7)].mX = 70;
    MakeObject("door_is");
    const int item = MakeObject("obj_12");
    mQuest->mObjects[static_cast<size_t>(item)].mY = 12;
    Eval("n = 7");
    Eval("i = 12");
    EXPECT_EQ(Eval("door_&n&_is_visible"), 1);
    EXPECT_EQ(Eval("door_&n&_x"), 70);
    EXPECT_EQ(Eval("obj_&i&_y"), 12);
    EXPECT_EQ(Eval("door_is_visible"), 0);  // "door_is" is found first and has no "_visible"
    EXPECT_EQ(Eval("door_07_colour"), 0);
    EXPECT_EQ(Eval("&n&"), 7);  // rewritten to "07", a number
    const std::vector<std::string> expected = {"door_is doesn't have '_visible' property",
                                               "door_07 doesn't have '_colour' property"};
    EXPECT_EQ(Errors(), expected);
}

TEST_F(TeSkTest, DirectionToThePointer) {
    const int arrow = MakeObject("arrow");
    QuestObject& a = mQuest->mObjects[static_cast<size_t>(arrow)];
    a.mX = 100;
    a.mY = 100;
    a.mWidth = 21;  // half of it counts as 10
    a.mHeight = 20;
    const struct {
        int mouseX, mouseY, angleOffset;
        float value;
    } cases[] = {
        {110, 210, 0, 180}, {110, 10, 0, 0}, {10, 110, 0, 89}, {210, 110, 0, 271}, {110, 210, 90, 90},
        {110, 110, 0, 180},  // pointer on the centre: no direction, still an angle in range
    };
    for (const auto& c : cases) {
        mQuest->mMouseX = c.mouseX;
        mQuest->mMouseY = c.mouseY;
        a.mAngleOffset = c.angleOffset;
        const float value = Eval("arrow_mrot");
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 360);
        if (c.mouseX != 110 || c.mouseY != 110) {
            EXPECT_EQ(value, c.value) << c.mouseX << "," << c.mouseY;
        }
    }
}

TEST_F(TeSkTest, StringTimerCounterAndListValues) {
    mQuest->SetString("$msg", "hello");
    QuestString& s = mQuest->mStrings[static_cast<size_t>(mQuest->mItString)];
    s.mX = 12;
    s.mOpacity = 0.5;
    s.mColor = Color(1, 2, 3, 200);
    s.mFontNumber = 3;
    s.mShownChars = 2;
    s.mTypingRate = 0.5;
    mQuest->mTimers[1] = QuestTimer{"wait", 12.7};
    mQuest->mTimers[2] = QuestTimer{"late", -3};
    mQuest->mTimerMap = {{"wait", 1}, {"late", 2}};
    mQuest->mTimerCount = 3;
    mQuest->mCounters[1].mName = "coins";
    mQuest->mCounters[1].SetValue(2.5);
    mQuest->mCounterMap["coins"] = 1;
    mQuest->mCounterCount = 2;
    mQuest->mLists[1] = QuestList{"items", {"10", "20", "-3.5"}};
    mQuest->mListMap["items"] = 1;
    mQuest->mListCount = 2;

    const struct {
        const char* source;
        float value;
    } cases[] = {
        {"$msg_x", 12}, {"$msg_opacity", 100}, {"$msg_length", 5}, {"$msg_px_length", 35}, {"$msg_printed", 2},
        {"$msg_is_printing", 1}, {"$msg_is_fading", 0}, {"$msg_is_visible", 1}, {"$msg_font_number", 3},
        {"$it_length", 5}, {"wait", 12}, {"late", 0}, {"coins * 2", 5}, {"2 items", 20}, {"3 items", -3.5f},
        {"1.9 items + 1", 11},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.source), c.value) << c.source;
    EXPECT_TRUE(mHost.mBoxes.empty());

    EXPECT_EQ(Eval("items"), 0);
    EXPECT_EQ(Eval("4 items"), 4);
    EXPECT_EQ(Eval("$msg_size"), 0);
    const std::vector<std::string> expected = {"(0)items is out of range", "(4)items is out of range",
                                               "$msg doesn't have '_size' property"};
    EXPECT_EQ(Errors(), expected);
}

TEST_F(TeSkTest, ConstantsReadTheSceneAndTheGame) {
    mQuest->mSceneTime = 12.25;
    mQuest->mMouseX = 300;
    mQuest->mMouseY = 200;
    mHost.mCoverLevel = 128;
    mHost.mButtons[1] = true;
    mHost.mMusicVolume = 0.25;
    const struct {
        const char* source;
        float value;
    } cases[] = {
        {"time", 12.25f}, {"mouse_x + mouse_y", 500}, {"covered", 128}, {"mouse_lb", 0}, {"mouse_rb", 1},
        {"music_volume", 0.25f}, {"debug_mode", 0}, {"time * 2", 24.5f},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.source), c.value) << c.source;
    for (int i = 0; i < 20; ++i) {
        const float r = Eval("rnd");
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 1);
    }
}

TEST_F(TeSkTest, ParsedFormsFollowTheTextAndTheScene) {
    // A text changed in place is parsed again, never mistaken for its old self.
    std::string text = "1 2 + ; ";
    EXPECT_EQ(Tesk().Evaluate(text), 3);
    text[0] = '5';
    EXPECT_EQ(Tesk().Evaluate(text), 7);
    // A name evaluated before it meant anything sees the variable made later.
    const std::string uses = Tesk().Compile("later * 2");
    EXPECT_EQ(Tesk().Evaluate(uses), 0);
    Eval("later = 4");
    EXPECT_EQ(Tesk().Evaluate(uses), 8);
    mQuest->ResetScene();
    EXPECT_EQ(Tesk().Evaluate(uses), 0);
    // Many different texts do not stop evaluation from working.
    for (int i = 0; i < 20000; ++i) EXPECT_EQ(Tesk().Evaluate(std::to_string(i) + " 1 + ;"), i + 1) << i;
}

TEST(TeSkUnbound, EvaluatesToZeroUntilBound) {
    TeSk tesk;
    EXPECT_EQ(tesk.Compile("1 + 2"), "1 2 + ; ");
    EXPECT_EQ(tesk.Evaluate("1 2 + ; "), 0);
    EXPECT_EQ(tesk.Precedence("*"), 4);
    EXPECT_EQ(tesk.Precedence("nothing"), 0);
    EXPECT_EQ(tesk.CharClass(','), 0);
    EXPECT_EQ(tesk.CharClass('?'), 1);
    EXPECT_EQ(tesk.CharClass('}'), 3);
    EXPECT_EQ(tesk.CharClass('\\'), 4);
    EXPECT_EQ(tesk.CharClass(200), 5);
}

} // namespace
