// Hint, cursor, screen-mode and inventory commands: hint targets and the hint matrix, cursor and screen calls,
// inventory slots, saving and restoring the inventory, the held object and picking up.
#include "ObjectCmdTestSupport.h"
#include "engine/foundation/MersenneTwister.h"

namespace VellTest {
namespace {

using HintTest = ObjectCmdTest;

TEST_F(HintTest, AnyModeKeepsItsVisibleTargetAndReportsWhenNoneIsVisible) {
    Run("make_hint h");
    for (const char* name : {"a", "b", "c", "d"}) {
        Make(name);
        Run(std::string("set_hint h ") + name);
    }
    // Only b and d remain as candidates. The test accepts either, since the choice between them is
    // not fixed.
    Object("a").mVisible = Object("c").mVisible = false;
    Run("hint h any 50");
    Run("show_hint");
    const int chosen = mQuest->mHintChosen;
    EXPECT_TRUE(chosen == Object("b").mIndex || chosen == Object("d").mIndex);
    EXPECT_DOUBLE_EQ(mQuest->mHintTimer, 50);
    EXPECT_TRUE(Object("h").mFadeTrackActive) << "the hint blinks";
    // Repeated calls must stay with the chosen target while it is visible, instead of choosing
    // again between b and d.
    for (int k = 0; k < 5; ++k) {
        Run("show_hint");
        EXPECT_EQ(mQuest->mHintChosen, chosen);
    }
    // With the last targets hidden, show_hint posts a message and resets the current hint to -1.
    Object("b").mVisible = Object("d").mVisible = false;
    Run("show_hint");
    EXPECT_EQ(Messages(), "nothing_to_hint");
    EXPECT_EQ(mQuest->mHint, -1);
    Make("x");
    // x was made as a plain object and not by make_hint, so it can't take targets.
    Run("set_hint x a");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Group setting error: object x is not a hint"}));
}

TEST_F(HintTest, MatrixHintsTheFirstCellNotDoneAndNotesACompletedRow) {
    Run("make_hint h");
    for (const char* name : {"a0", "a1", "b0"}) Make(name);
    Run("put_in_hint_matrix a0 A 0");
    Run("put_in_hint_matrix a1 A 1");
    // Without a cell number the object goes into cell 0, which separate_hint_matrix names below.
    Run("put_in_hint_matrix b0 B");
    // With cell 0 of row A done, the first open cell is A 1, so the hint must hold a1 alone.
    Run("do_hint_matrix A 0");
    Run("hint h");
    Run("show_hint");
    QuestObject& h = Object("h");
    // Stops the test before mMembers[0] is read if the hint has no target.
    ASSERT_EQ(h.mMemberCount, 1);
    EXPECT_EQ(h.mMembers[0]->mName, "a1");
    EXPECT_EQ(String("$hint_object_name_01").mText, "a1");
    // This was the last open cell of row A, so the row is noted as complete and the next hint
    // moves on to row B.
    Run("do_hint_matrix A 1");
    EXPECT_EQ(mQuest->mNotes.count("A_complete"), 1u);
    Run("separate_hint_matrix B 0");
    Run("show_hint");
    EXPECT_EQ(h.mMembers[0]->mName, "b0");
    EXPECT_EQ(mQuest->mHintMode, 0) << "a separated cell is hinted one target at a time";
    // Opening a cell of a completed row again leaves a note of its own.
    Run("undo_hint_matrix A 1");
    EXPECT_EQ(mQuest->mNotes.count("A_undone"), 1u);
    EXPECT_TRUE(Boxes().empty());
    // Four refusals, one box each: a cell past the end of row A, an unknown row, a negative cell
    // and a huge one. Accepting the last would stretch the row to a billion cells.
    Run("do_hint_matrix A 5");
    Run("do_hint_matrix Z 0");
    Run("put_in_hint_matrix a0 A -1");
    Run("put_in_hint_matrix a0 A 1000000000");
    ASSERT_EQ(Boxes().size(), 4u);
    EXPECT_EQ(Boxes()[0], "No cell number in this task for marking hint matrix cell done");
    EXPECT_EQ(Boxes()[1], "No task found in hint matrix");
    EXPECT_EQ(mQuest->mHintMatrix[0].mCells.size(), 2u) << "refused cells make no rows longer";
}

TEST_F(HintTest, MatrixFillerCellsStartDoneSoTheHintFindsTheFilledOne) {
    Run("make_hint h");
    Make("c2");
    // Putting an object straight into cell 2 also creates cells 0 and 1, which hold no object.
    // They start as done; otherwise the search for the first open cell would stop at an empty one.
    Run("put_in_hint_matrix c2 C 2");
    ASSERT_EQ(mQuest->mHintMatrix[0].mDone, (std::vector<bool>{true, true, false}));
    Run("hint h");
    Run("show_hint");
    QuestObject& h = Object("h");
    ASSERT_EQ(h.mMemberCount, 1);
    EXPECT_EQ(h.mMembers[0]->mName, "c2");
}

TEST_F(HintTest, HintTargetsStopAtTheMemberLimit) {
    Run("make_hint h");
    // One target more than the limit: the last is refused with a box and the count stays at the
    // maximum.
    for (int i = 0; i < QuestObject::kMaxMembers + 1; ++i) {
        Make("t" + std::to_string(i));
        Run("set_hint h t" + std::to_string(i));
    }
    EXPECT_EQ(Object("h").mMemberCount, QuestObject::kMaxMembers);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(HintTest, CursorAndScreenCallsReachTheApplication) {
    for (const char* statement : {"cursor_finger", "cursor_loupe", "enable_custom_cursors", "disable_custom_cursors",
                                  "screen_mode full", "screen_mode", "screen_mode tiny"})
        Run(statement);
    // Seven statements give six calls. A bare screen_mode counts as full, while the unknown word
    // tiny gives only the box checked next.
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"cursor 1", "cursor 0", "custom on", "custom off", "full",
                                                       "full"}));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"You can set 'screen_mode' 'full' or 'windowed' only"}));
    Run("cursor_none");
    EXPECT_EQ(mQuest->mCursorLetter, 'n');
    // Emptied so that the list below holds nothing but the pointer moves.
    mHost.mCalls.clear();
    Run("tport_cursor to 30 40");
    // "to" sets the position and "by" adds to it: 30 + 5 = 35 and 40 - 5 = 35.
    Run("tport_cursor by 5 -5");
    Run("tport_cursor over 1 2");  // another word does nothing
    EXPECT_EQ(mQuest->mMouseX, 35);
    EXPECT_EQ(mQuest->mMouseY, 35);
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"warp 30 40", "warp 35 35"})) << "the system pointer moves too";
    Run("tport_cursor to 30");
    EXPECT_EQ(Boxes().back(), "'tport_cursor' requires 'by' or 'to' and a pair of ccordinates");
}

TEST_F(HintTest, SlotsAreCheckedAndMoveTheirObject) {
    Make("a");
    Make("b");
    Run("set_slot 1 10 100");
    Run("set_slot 2 60 100");
    // Objects take the slots in the order they are invented, so a is in slot 1 and b in slot 2.
    Run("invent a");
    Run("invent b");
    EXPECT_DOUBLE_EQ(Object("b").mX, 60);
    // Moving an occupied slot carries its object along, home position included; a in slot 1 stays
    // where it was.
    Run("set_slot 2 70 90");
    EXPECT_DOUBLE_EQ(Object("b").mX, 70);
    EXPECT_DOUBLE_EQ(Object("b").mHomeY, 90);
    EXPECT_DOUBLE_EQ(Object("a").mX, 10);
    EXPECT_TRUE(Boxes().empty());
    // Slot numbers start at 1 in statements but at 0 in mInvSlots. The three numbers here are out
    // of range, and slot 2, at index 1, keeps its place.
    Run("set_slot 0 1 1");
    Run("set_slot 33 1 1");
    Run("merge_slots 40");
    EXPECT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(mQuest->mInvSlots[1].mX, 70);
}

TEST_F(HintTest, SaveAndLoadInventoryKeepTheOrderOfTheSlots) {
    // A name with a blank stays one name through the saved entry and back.
    for (const char* name : {"key", "old coin", "map"}) {
        Make(name);
        Run(std::string("invent \"") + name + "\"");
    }
    // The saved order follows the home x and not the order of inventing: 100, 200, 300 gives old
    // coin, map, key as entries 0, 1, 2.
    Object("key").mHomeX = 300;
    Object("old coin").mHomeX = 100;
    Object("map").mHomeX = 200;
    Run("save_inventory");
    // Held by reference, so the check after load_inventory sees the entries removed.
    std::set<std::string>& saves = mHost.SaveSet();
    EXPECT_EQ(saves, (std::set<std::string>{"_INV_0_old coin", "_INV_1_map", "_INV_2_key"}));
    // Slots at x 100, 200 and 300; the map, restored as the second object, must therefore stand at
    // 200.
    for (int i = 0; i < 3; ++i) mQuest->mInvSlots[static_cast<size_t>(i)] = {100 * (i + 1), 500};
    Run("load_inventory");
    EXPECT_TRUE(saves.empty()) << "restored entries are forgotten";
    ASSERT_EQ(mQuest->mInventoryCount, 3);
    EXPECT_EQ(mQuest->mInventory[0]->mName, "old coin");
    EXPECT_EQ(mQuest->mInventory[2]->mName, "key");
    EXPECT_DOUBLE_EQ(Object("map").mX, 200);
    EXPECT_TRUE(Object("map").mVisible);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(HintTest, LoadInventoryRestoresNoMoreThanTheSlots) {
    for (int i = 0; i < Quest::kInvSlots + 2; ++i) {
        Make("o" + std::to_string(i));
        // The entries are written directly in the saved form, two more than there are slots. Each
        // one that finds no slot gives a box.
        mHost.SaveSet().insert("_INV_" + std::to_string(i) + "_o" + std::to_string(i));
    }
    Run("load_inventory");
    EXPECT_EQ(mQuest->mInventoryCount, Quest::kInvSlots);
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(HintTest, TakeDropAndPickUp) {
    QuestObject& o = Make("obj");
    o.mWidth = 20;
    o.mHeight = 10;
    Run("take obj center");
    // Taken by its center, the object is held at half its size: 20 / 2 = 10 and 10 / 2 = 5.
    EXPECT_EQ(mQuest->mGrabOffsetX, 10);
    EXPECT_EQ(mQuest->mGrabOffsetY, 5);
    Make("other");
    // Naming an object that is not held drops nothing; without a name, drop lets go of whatever is
    // held.
    Run("drop other");
    EXPECT_EQ(mQuest->mHeldObject, o.mIndex);
    Run("drop");
    EXPECT_EQ(mQuest->mHeldObject, -1);
    Run("let_it_be obj");
    EXPECT_TRUE(o.mNeverDropped && o.mIgnoresClicks);

    o.mVisible = false;
    Run("pick_up obj");
    EXPECT_EQ(o.mFlightTime, 0) << "a hidden object is not picked up";
    o.mVisible = true;
    QuestObject& icon = Make("icon");
    Run("invent obj");
    mQuest->mInvSlots[0] = {100, 550};
    // Taking obj out again frees slot 1, which is where the icon's path has to end.
    Run("deinvent obj");
    // With "as", the icon enters the inventory in place of obj, but its flight starts from where
    // obj stands.
    Run("pick_up obj as icon");
    EXPECT_TRUE(icon.mInInventory);
    EXPECT_FALSE(o.mInInventory);
    // The path runs from the start (u = 1) to slot 1 (u = -1).
    EXPECT_DOUBLE_EQ(icon.mFlightCoef[0] + icon.mFlightCoef[1] + icon.mFlightCoef[2], o.mX);
    // For a path c0 + c1 u + c2 u², u = -1 turns only the sign of the middle term, and the sum
    // must be the slot's x of 100.
    EXPECT_DOUBLE_EQ(icon.mFlightCoef[0] - icon.mFlightCoef[1] + icon.mFlightCoef[2], 100);
}

} // namespace
} // namespace VellTest
