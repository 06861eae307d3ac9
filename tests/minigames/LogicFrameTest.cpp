// The logic-game frame on a small fixture scene: creation by kind word, stepping, the bridge's readers and signals,
// the pressed-button timing, and the lifetime of a replaced logic.
#include "engine/graphics/MemoryImage.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

namespace Vell::Test {
namespace {

class LogicFrame : public ::testing::Test, public SceneFixture {
protected:
    LogicFrame() {
        Run("make_counter COUNT 7.75");
        Run("make_counter ZERO 0");
        mQuest->SetString("$LIST", "a|b");
        mQuest->SetString("$VEC", "1,2,3,4");
        mHost.mBoxes.clear();
    }
    void Run(const std::string& statement) { mQuest->Execute(statement); }
    FakeLogic* Logic() { return dynamic_cast<FakeLogic*>(mQuest->mLogicGame); }
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const std::string& box : mHost.mBoxes)
            out.push_back(BoxText(box));
        return out;
    }

    // Exactly the one box, or none for an empty text.
    void ExpectBox(const char* box) {
        if (*box)
            EXPECT_EQ(Boxes(), std::vector<std::string>{box});
        else
            EXPECT_TRUE(Boxes().empty());
    }

    FakeLogicKinds mKinds;
};

TEST_F(LogicFrame, InitCommandMakesTheKindWithItsUpdateMode) {
    struct Case {
        const char* mStatement;
        bool mMade;
        bool mAuto;
        const char* mBox;  // empty: none
    };
    const Case cases[] = {
        {"mg_logic_init fake", true, false, ""},
        {"mg_logic_init fake auto_update_before_transforms", true, true, ""},
        {"mg_logic_init Fake auto_update_before_transforms", false, false, ""},
        {"mg_logic_init fake sideways", true, false, "Unknown parameter 'sideways' in command 'mg_logic_init fake sideways'."},
        {"mg_logic_init", false, false, "Syntax error: expecting from 2 to 3 params. Found 1"},
        {"mg_logic_init fake auto_update_before_transforms more", false, false,
         "Syntax error: expecting from 2 to 3 params. Found 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mStatement);
        mQuest->ResetScene();
        mHost.mBoxes.clear();
        Run(c.mStatement);
        ASSERT_EQ(Logic() != nullptr, c.mMade);
        if (c.mMade) {
            EXPECT_EQ(Logic()->mAutoUpdate, c.mAuto);
            EXPECT_EQ(Logic()->mInits, 1);
            EXPECT_EQ(Logic()->mQuest, mQuest.get());
        }
        ExpectBox(c.mBox);
    }
}

TEST_F(LogicFrame, StepCommandAndAutoUpdate) {
    Run("mg_logic");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Logic was not initialized"});

    // A step posts a signal; the same update's script pass sees it, so the step runs before the pass.
    mQuest->PreprocessText("game.scr", "[if STEP_cpp]\n[probe]\n[endif]\n", mQuest->mScript);
    mQuest->BuildLabels();
    mQuest->BuildJumps();
    Run("mg_logic_init fake auto_update_before_transforms");
    Logic()->mOnStep = [](FakeLogic& l) { l.mQuest->Post("STEP_cpp"); };
    mHost.mBoxes.clear();
    mHost.mSeen.clear();
    mQuest->UpdateF(0.5f);
    ASSERT_EQ(Logic()->mSteps, std::vector<float>{0.5f});
    EXPECT_EQ(mHost.mSeen.size(), 1u);

    // "mg_logic" steps with the latest update's step, also an auto-updated logic.
    Run("mg_logic");
    EXPECT_EQ(Logic()->mSteps, (std::vector<float>{0.5f, 0.5f}));

    // While the pause name holds, the scene does not step the logic.
    mQuest->AddNote("PAUSE_CPP_LOGIC");
    Update();
    EXPECT_EQ(Logic()->mSteps.size(), 2u);
    mQuest->RemoveNote("PAUSE_CPP_LOGIC");
    Update();
    EXPECT_EQ(Logic()->mSteps.size(), 3u);

    // Without auto-update only "mg_logic" steps it.
    Run("mg_logic_init fake");
    Update(2);
    EXPECT_TRUE(Logic()->mSteps.empty());
}

TEST_F(LogicFrame, PressedButtonIsSeenByTheNextStepOnly) {
    mQuest->mButtonPressed[0] = true;
    Run("mg_logic_init fake auto_update_before_transforms");
    EXPECT_FALSE(mQuest->mButtonPressed[0]) << "binding clears the pressed bytes";

    std::vector<bool> seen;
    Logic()->mOnStep = [&seen](FakeLogic& l) { seen.push_back(l.mQuest->mButtonPressed[0]); };
    mQuest->MouseDown(5, 5, 0, 1);
    mQuest->MouseUp(5, 5, 0, 1);
    Update(2);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(LogicFrame, ConsumeSignalAgainstEachSet) {
    Run("mg_logic_init fake");
    FakeLogic& logic = *Logic();
    // A note is consumed once.
    mQuest->AddNote("GO_to_cpp");
    EXPECT_TRUE(logic.ConsumeSignal("GO_to_cpp"));
    EXPECT_FALSE(logic.ConsumeSignal("GO_to_cpp"));
    // A message is seen by every test until the message set is emptied.
    mQuest->Post("MSG_to_cpp");
    EXPECT_TRUE(logic.ConsumeSignal("MSG_to_cpp"));
    EXPECT_TRUE(logic.ConsumeSignal("MSG_to_cpp"));
    Update();
    EXPECT_FALSE(logic.ConsumeSignal("MSG_to_cpp"));
    // A save stays true and stays saved.
    mHost.mSaveSet.insert("SAVED_to_cpp");
    EXPECT_TRUE(logic.ConsumeSignal("SAVED_to_cpp"));
    EXPECT_TRUE(logic.ConsumeSignal("SAVED_to_cpp"));
    EXPECT_EQ(mHost.mSaveSet.count("SAVED_to_cpp"), 1u);
    // Any other true condition word counts too; an unknown name does not.
    EXPECT_TRUE(logic.ConsumeSignal("not_NOWHERE_to_cpp"));
    EXPECT_FALSE(logic.ConsumeSignal("NOWHERE_to_cpp"));
}

TEST_F(LogicFrame, NoteSetBeforeInitIsSeenByTheFirstStep) {
    mQuest->AddNote("START_to_cpp");
    bool seenByInit = false;
    FakeLogic::sOnInit = [&seenByInit](FakeLogic& l) { seenByInit = l.mQuest->mNotes.count("START_to_cpp") != 0; };
    Run("mg_logic_init fake");
    std::vector<bool> consumed;
    Logic()->mOnStep = [&consumed](FakeLogic& l) { consumed.push_back(l.ConsumeSignal("START_to_cpp")); };
    Run("mg_logic");
    Run("mg_logic");
    EXPECT_TRUE(seenByInit);  // still there for Init to test, not consumed by binding
    EXPECT_EQ(consumed, (std::vector<bool>{true, false}));
}

TEST_F(LogicFrame, ListAndVectorReaders) {
    Run("mg_logic_init fake");
    FakeLogic& logic = *Logic();

    struct ListCase {
        const char* mText;
        const char* mAfterGetList;
        std::vector<std::string> mLines;
    };
    const ListCase lists[] = {
        {"", "", {}},
        {"a|b", "a|b|", {"a", "b"}},
        {"a|b|", "a|b|", {"a", "b"}},
        {"a||b", "a||b|", {"a", "", "b"}},
        {"|", "|", {""}},
        {"one", "one|", {"one"}},
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.mText);
        mQuest->SetString("$LIST", c.mText);
        std::vector<std::string> lines{"stale"};
        logic.SplitLines("$LIST", lines);
        EXPECT_EQ(lines, c.mLines);
        EXPECT_EQ(logic.GetListVar("$LIST"), c.mAfterGetList);
        EXPECT_EQ(mQuest->mStrings[static_cast<size_t>(mQuest->FindString("$LIST"))].mText, c.mAfterGetList);
    }

    struct VectorCase {
        const char* mText;
        std::vector<int> mValues;
        const char* mBox;
    };
    const VectorCase vectors[] = {
        {"1,2,3,4", {1, 2, 3, 4}, ""},
        {"1,-2,r(5_5),4,", {1, -2, 5, 4}, ""},
        {"1,2,3", {1, 2, 3}, "Size of vector $VEC must be 4 elements. Found: 3"},
        {"1,2,3,4,5", {1, 2, 3, 4, 5}, "Size of vector $VEC must be 4 elements. Found: 5"},
        {"", {}, "Size of vector $VEC must be 4 elements. Found: 0"},
    };
    for (const VectorCase& c : vectors) {
        SCOPED_TRACE(c.mText);
        mQuest->SetString("$VEC", c.mText);
        mHost.mBoxes.clear();
        std::vector<int> values{99};
        logic.ReadIntVector4("$VEC", values);
        EXPECT_EQ(values, c.mValues);
        ExpectBox(c.mBox);
    }
}

TEST_F(LogicFrame, CountersTextsAndStatements) {
    Run("mg_logic_init fake");
    FakeLogic& logic = *Logic();
    EXPECT_EQ(logic.GetCounter("COUNT"), 8);  // the counter's int, rounded when it was made
    EXPECT_DOUBLE_EQ(logic.GetCounterF("COUNT"), 7.75);
    logic.SetCounter("COUNT", 3);
    EXPECT_EQ(logic.GetCounter("COUNT"), 3);
    EXPECT_DOUBLE_EQ(logic.GetCounterF("COUNT"), 3.0);
    EXPECT_EQ(logic.EvalInt("r(6_6)"), 6);

    mHost.mBoxes.clear();
    EXPECT_EQ(logic.GetCounter("MISSING"), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No such counter \"MISSING\""});

    Object("CAR", Picture(4, 4, 0xFFFFFFFF), 0, 0);
    logic.ReferenceObject("_CAR_REF", mQuest->mObjects[static_cast<size_t>(mQuest->FindObjectQuiet("CAR"))]);
    EXPECT_EQ(mQuest->FindReference("_CAR_REF", false), 0);
    logic.RunLines({"post FIRST_cpp", "note SECOND_cpp_note", "set_counter COUNT 11"});
    EXPECT_TRUE(Posted("FIRST_cpp"));
    EXPECT_EQ(mQuest->mNotes.count("SECOND_cpp_note"), 1u);
    EXPECT_EQ(logic.GetCounter("COUNT"), 11);
}

TEST_F(LogicFrame, RandomRangeOfZeroOrBelowIsADataError) {
    Run("mg_logic_init fake");
    FakeLogic& logic = *Logic();
    for (int range : {0, -3}) {
        mHost.mBoxes.clear();
        int out = 5;
        EXPECT_FALSE(logic.DrawRandom(range, "the house pictures", out));
        EXPECT_EQ(out, 0);
        ASSERT_EQ(mHost.mBoxes.size(), 1u);
        EXPECT_NE(mHost.mBoxes[0].find("the house pictures"), std::string::npos);
    }
    mHost.mBoxes.clear();
    for (int i = 0; i < 50; ++i) {
        int out = -1;
        ASSERT_TRUE(logic.DrawRandom(3, "three", out));
        EXPECT_TRUE(out >= 0 && out < 3);
    }
    EXPECT_TRUE(mHost.mBoxes.empty());
}

// A step whose statements step the same logic again (a slip in a game's animation lines) is refused, not recursed.
TEST_F(LogicFrame, AStepDoesNotStepItselfAgain) {
    Run("mg_logic_init fake");
    Logic()->mOnStep = [](FakeLogic& l) { l.RunLines({"mg_logic"}); };
    mHost.mBoxes.clear();
    Run("mg_logic");
    EXPECT_EQ(Logic()->mSteps.size(), 1u);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Logic step called from inside its own step"});
    Run("mg_logic");  // and the next step runs as ever
    EXPECT_EQ(Logic()->mSteps.size(), 2u);
}

// A logic replaced by a statement it runs itself is deleted only after its own step has returned; one replaced by
// the script is deleted once that statement is over.
TEST_F(LogicFrame, ReplacedLogicIsDeletedAfterItsOwnCodeUnwinds) {
    Run("mg_logic_init fake");
    FakeLogic* first = Logic();
    int deletedDuringStep = -1;
    first->mOnStep = [&deletedDuringStep](FakeLogic& l) {
        l.RunLines({"mg_logic_init fake2", "post AFTER_cpp"});
        deletedDuringStep = FakeLogic::sDeleted;
    };
    Run("mg_logic");
    EXPECT_EQ(deletedDuringStep, 0);
    EXPECT_EQ(FakeLogic::sDeleted, 1);
    EXPECT_NE(Logic(), nullptr);
    EXPECT_NE(Logic(), first);
    EXPECT_TRUE(Posted("AFTER_cpp"));
    EXPECT_TRUE(mQuest->mRetiredLogics.empty());

    // Replaced by the script: gone right after the statement.
    Run("mg_logic_init fake");
    EXPECT_EQ(FakeLogic::sDeleted, 2);

    // A scene reset from inside the logic's step waits for the step too.
    Logic()->mOnStep = [&deletedDuringStep](FakeLogic& l) {
        l.mQuest->ResetScene();
        deletedDuringStep = FakeLogic::sDeleted;
    };
    Run("mg_logic");
    EXPECT_EQ(deletedDuringStep, 2);
    EXPECT_EQ(FakeLogic::sDeleted, 3);
    EXPECT_EQ(Logic(), nullptr);

    // Replaced from its Init: the half-made one goes once Init is over.
    bool nested = false;
    FakeLogic::sOnInit = [&nested](FakeLogic& l) {
        if (nested)
            return;
        nested = true;
        l.mQuest->Execute("mg_logic_init fake2");
    };
    Run("mg_logic_init fake");
    EXPECT_NE(Logic(), nullptr);
    EXPECT_TRUE(mQuest->mRetiredLogics.empty());
    EXPECT_EQ(FakeLogic::sDeleted, 4);  // the one made inside Init, retired by the outer statement
}

TEST_F(LogicFrame, DeletedLogicLeavesNoPointerToItselfOrItsPictures) {
    FakeLogic::sOnInit = [](FakeLogic& l) { l.PublishInstance(&FakeLogic::sCurrent); };
    Run("mg_logic_init fake");
    EXPECT_EQ(FakeLogic::sCurrent, Logic());

    QuestObject& front = Object("ELEM_1", Picture(4, 4, 0xFFFFFFFF), 0, 0);
    QuestObject& back = Object("ELEM_OLD_1", nullptr, 0, 0);
    QuestObject& other = Object("OTHER", Picture(4, 4, 0xFF00FF00), 0, 0);
    Image* other_image = other.mImage;
    auto surface = std::make_unique<MemoryImage>();
    surface->Create(4, 4);
    Image* owned = Logic()->OwnImage(std::move(surface));
    front.SetImage(owned);
    back.mImage = owned;  // a copy of the front's look, as a cell's back object takes
    mQuest->SetString("$PAD", "x");
    mQuest->mStrings[static_cast<size_t>(mQuest->FindString("$PAD"))].mPadImage = owned;

    Run("mg_logic_init fake2");  // replaced: the new one publishes itself in the same slot
    EXPECT_EQ(FakeLogic::sCurrent, Logic());
    EXPECT_EQ(front.mImage, nullptr);
    EXPECT_EQ(back.mImage, nullptr);
    EXPECT_EQ(mQuest->mStrings[static_cast<size_t>(mQuest->FindString("$PAD"))].mPadImage, nullptr);
    EXPECT_EQ(other.mImage, other_image);

    mQuest->UnloadScene();
    EXPECT_EQ(mQuest->mLogicGame, nullptr);
    EXPECT_EQ(FakeLogic::sCurrent, nullptr);
    EXPECT_EQ(FakeLogic::sDeleted, 2);
}

} // namespace
} // namespace Vell::Test
