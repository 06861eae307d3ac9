// State commands: tests that answer by posting names, counters, the three name sets, timers, pause and locks.
#include "ScriptCmdTestSupport.h"

namespace VellTest {
namespace {

using StateTest = ScriptTest;

// Answers are names in a set, so the expected list is in sorted order, not in statement order.
// is_visible and name answer under the word of the statement, _r, while is_moving answers under
// the object's own name, box.
TEST_F(StateTest, CheckPostsPropertiesAndStates) {
    mQuest->MakeObject("", "box", false, false);
    QuestObject& box = Object("box");
    box.mX = 150;
    // Truncated to -90, then brought into one turn: 360 - 90 = 270.
    box.mRotation = -90.7;
    box.mSlideSpeedX = 0.5;
    box.mAnimated = true;
    // mAnimated alone is not enough: with a frame speed of 0 no is_animating is posted.
    box.mFrameSpeed = 0;
    Run("reference _r box");
    for (const char* statement : {"check box x 100", "check box x", "check box rot", "check box opacity 1",
                                  "check _r is_moving", "check _r is_visible", "check _r name", "check box is_animating",
                                  "check box is_fading", "check box unknown_property"})
        Run(statement);
    EXPECT_EQ(Messages(), "_r_is_visible _r_name=box box_is_moving box_opacity=1.00 box_rot=270 box_x=150 box_x>100.00");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StateTest, CheckDirectionToPointerStaysWithinOneTurnAboveThreeSixty) {
    mQuest->MakeObject("", "o", false, false);
    QuestObject& o = Object("o");
    o.mWidth = 20;
    o.mHeight = 20;  // centre at (10, 10)
    struct Case {
        int mMouseX, mMouseY;
        const char* mPosted;
    };
    // Pointer left of, above, right of and below the centre, and on a diagonal. Degrees come from a pi written
    // to seven places, a little above the true one, so a quarter turn truncates to 89.
    const Case cases[] = {{0, 10, "o_mrot=449"}, {10, 0, "o_mrot=360"}, {20, 10, "o_mrot=631"},
                          {10, 20, "o_mrot=540"}, {0, 0, "o_mrot=404"}};
    // Left of the centre gives 360 + 89 = 449. Right of it gives 631, which is 360 + 271, with 271
    // = 360 - 89: a quarter turn the other way, truncated in the same manner. The diagonal's 45
    // comes to 44, hence 404.
    for (const Case& c : cases) {
        mQuest->mMessages.clear();
        mQuest->mMouseX = c.mMouseX;
        mQuest->mMouseY = c.mMouseY;
        Run("check o mrot");
        EXPECT_EQ(Messages(), c.mPosted) << c.mMouseX << "," << c.mMouseY;
    }
}

TEST_F(StateTest, CheckCollisionKindsAndOverlapShare) {
    mQuest->MakeObject("", "a", false, false);
    mQuest->MakeObject("", "b", false, false);
    QuestObject& a = Object("a");
    QuestObject& b = Object("b");
    a.mWidth = a.mHeight = 100;
    b.mWidth = b.mHeight = 10;
    b.mX = 95;  // half of b lies over a
    Run("check a is_collide b bound");
    // b spans 95 to 105 and a ends at 100, so 5 of b's 10 units lie over a. The share is measured
    // against b and its limit is inclusive: 50 is posted, 60 is not.
    Run("check a is_over b by 50");
    Run("check a is_over b by 60");
    Run("check a is_over b");
    Run("check a is_collide b sideways");
    EXPECT_EQ(Messages(), "a_is_collide_b_bound a_is_over_b a_is_over_b_bound a_is_over_b_by_50");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Found:\"sideways\""), std::string::npos);
    mQuest->mMessages.clear();
    b.mX = 100;  // edges that only touch do not collide
    Run("check a is_collide b bound");
    EXPECT_EQ(Messages(), "");
}

TEST_F(StateTest, CountersTestAndChange) {
    Run("make_counter c 7");
    Run("check_counter c");
    Run("check_counter c 7");
    Run("check_counter c 9");
    EXPECT_EQ(Messages(), "c<9 c=07 c=7");
    Run("set_counter c 0");
    // The fraction is kept in mDouble, and mValue is its rounding with halves going to the even
    // number: 0.5 gives 0, and the second step reaches 1.0.
    Run("inc_counter c 0.5");
    EXPECT_EQ(Counter("c").mValue, 0) << "0.5 rounds to even";
    Run("inc_counter c 0.5");
    EXPECT_EQ(Counter("c").mValue, 1);
    EXPECT_DOUBLE_EQ(Counter("c").mDouble, 1.0);
    Run("dec_counter c");
    // The plain step before took 1 off and left 0. Now -2.5 is kept in full and rounds to the even
    // -2, not -3.
    Run("dec_counter c 2.5");
    EXPECT_DOUBLE_EQ(Counter("c").mDouble, -2.5);
    EXPECT_EQ(Counter("c").mValue, -2);
    mQuest->mMessages.clear();
    Run("check_counter c 12");
    EXPECT_EQ(Messages(), "c<12");
}

TEST_F(StateTest, KillCounterClosesTheGapAndKeepsNamesFindable) {
    for (const char* s : {"make_counter a 1", "make_counter b 2", "make_counter c 3"}) Run(s);
    Run("kill_counter b");
    Run("kill_counter missing");
    EXPECT_EQ(mQuest->mCounterCount, 3);
    EXPECT_EQ(Counter("a").mValue, 1);
    EXPECT_EQ(Counter("c").mValue, 3);
    EXPECT_EQ(mQuest->FindCounterQuiet("b"), -1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StateTest, SaveReplacesOnlyTheNumberedEntryOfItsName) {
    std::set<std::string>& saves = mHost.SaveSet();
    // Only lvl_2 is the name, an underscore and a whole number. The others each miss in one way: a
    // tail that is no number, another name, more text after the number.
    saves = {"lvl_bonus", "lvl_2", "lvlx_9", "lvl_2_done"};
    Run("save lvl 5");
    EXPECT_EQ(saves, (std::set<std::string>{"lvl_5", "lvl_bonus", "lvlx_9", "lvl_2_done"}));
    Run("save lvl 12");
    Run("save flag");
    EXPECT_EQ(saves, (std::set<std::string>{"flag", "lvl_12", "lvl_bonus", "lvlx_9", "lvl_2_done"}));
    Run("make_counter c");
    Run("load_counter lvl c");
    EXPECT_EQ(Counter("c").mValue, 12);
    // Put into the set directly, since save would drop the other numbered entry of the name. The
    // load then picks by number among -3, 12 and 40.
    saves.insert("lvl_-3");
    saves.insert("lvl_40");
    Run("load_counter lvl c");
    EXPECT_EQ(Counter("c").mValue, 40) << "the greatest numbered entry";
    Run("load_counter nothing c");
    EXPECT_EQ(Counter("c").mValue, 40) << "no entry leaves the counter alone";
    EXPECT_TRUE(Boxes().empty());
    Run("save a b c");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Too much arguments for a mere 'save'");
}

TEST_F(StateTest, ForgetClearsAllThreeSetsAndPatternsCoverEveryDigit) {
    std::set<std::string>& saves = mHost.SaveSet();
    saves = {"a_00", "a_57", "a_5", "keep"};
    mQuest->mNotes = {"a_99", "a_x1"};
    mQuest->mMessages = {"a_10", "b_10"};
    // The character that stands for a digit is held by the quest, so the test gives it here.
    mQuest->mQuestion = "?";
    // Each mark covers one digit and nothing else: a_00, a_57, a_99 and a_10 go, while a_5 is too
    // short and a_x1 has a letter.
    Run("forget_all a_??");
    EXPECT_EQ(saves, (std::set<std::string>{"a_5", "keep"}));
    EXPECT_EQ(mQuest->mNotes, (std::set<std::string>{"a_x1"}));
    EXPECT_EQ(Messages(), "b_10");
    Run("forget keep");
    Run("forget b_10");
    EXPECT_EQ(saves, (std::set<std::string>{"a_5"}));
    EXPECT_EQ(Messages(), "");
    // Six marks in one pattern bring up a box, where the two above did not.
    Run("forget_all x??????");
    ASSERT_EQ(Boxes().size(), 1u);
}

TEST_F(StateTest, PostNoteAndMissingWords) {
    Run("post hello extra");
    Run("note n");
    EXPECT_EQ(Messages(), "hello");
    EXPECT_EQ(mQuest->mNotes.count("n"), 1u);
    for (const char* s : {"post", "note", "save", "forget", "forget_all", "load_counter x"}) Run(s);
    // Words a command does not read are ignored: a warning for the tools, never a box; the commands' own errors
    // keep theirs.
    const std::vector<std::string> expected = {"No posts given", "No notes given", "No save data given",
                                               "No forget data given", "No forget data given",
                                               "'load_counter' needs a save name and a counter to store save value"};
    EXPECT_EQ(Boxes(), expected);
    EXPECT_EQ(mHost.mWarnings,
              std::vector<std::string>{"Warning: 'post' ignores the words from 'extra' on: [post hello extra]"});
}

TEST_F(StateTest, PauseAndLocks) {
    mHost.mDefaultPause = 30;
    Run("pause 0");
    // A pause of 0 becomes 0.01 and not none; without a number the host's default is used.
    EXPECT_DOUBLE_EQ(mQuest->mPauseTimer, 0.01);
    Run("pause");
    EXPECT_DOUBLE_EQ(mQuest->mPauseTimer, 30);
    mQuest->mHoverObject = 3;
    Run("lock");
    EXPECT_DOUBLE_EQ(mQuest->mLockTime, 1e10);
    EXPECT_EQ(mQuest->mHoverObject, -1);
    mQuest->mWidth = 800;
    mQuest->mHeight = 600;
    // Unlocking does not zero the time: it leaves 0.01 for the scene update to run out, and the
    // zone takes the scene's size, here 800 wide.
    Run("unlock");
    EXPECT_DOUBLE_EQ(mQuest->mLockTime, 0.01);
    EXPECT_EQ(mQuest->mLockWidth, 800);
    Run("lock_zone 1 2 3 4");
    EXPECT_EQ(mQuest->mLockX + mQuest->mLockY + mQuest->mLockWidth + mQuest->mLockHeight, 10);
    Run("unlock_zone");
    EXPECT_EQ(mQuest->mLockX, -10000);
    mQuest->MakeObject("", "o", false, false);
    QuestObject& o = Object("o");
    // Corners 0 and 2 are opposite ones. The size is the difference first and the truncation
    // after: 25.1 - 20.2 = 4.9 gives 4, where truncating first would give 25 - 20 = 5.
    o.mCorners[0] = {10.7, 20.2};
    o.mCorners[2] = {40.9, 25.1};
    Run("lock_to_object o");
    EXPECT_EQ(mQuest->mLockX, 10);
    EXPECT_EQ(mQuest->mLockY, 20);
    EXPECT_EQ(mQuest->mLockWidth, 30);
    EXPECT_EQ(mQuest->mLockHeight, 4);
    // One statement sets both the lock and a named timer, to the same time.
    Run("locking_timer t 5");
    EXPECT_DOUBLE_EQ(mQuest->mLockTime, 5);
    EXPECT_DOUBLE_EQ(mQuest->mTimers[static_cast<size_t>(mQuest->FindTimerQuiet("t"))].mTime, 5);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StateTest, LockRunsOutThroughTheSceneUpdate) {
    Run("lock 2");
    std::set<std::string> read;
    // The set handed to the watch is copied, because it is looked at after UpdateF has returned.
    mQuest->mPassWatch = [&read](const std::set<std::string>& messages) { read = messages; };
    mQuest->UpdateF(1);
    EXPECT_EQ(read.count("unlocked"), 0u);
    // 2 - 1 - 1 = 0: the update that uses up the time is also the one whose pass reads the
    // message.
    mQuest->UpdateF(1);
    EXPECT_EQ(read.count("unlocked"), 1u);
}

TEST_F(StateTest, NamedTimers) {
    Run("set_timer t 5");
    Run("make_timer u");
    Run("check_timer t is_active");
    Run("check_timer t 3");
    Run("check_timer u 0");
    Run("check_timer missing is_active");
    EXPECT_EQ(Messages(), "t>3 t_is_active u=0");
    Run("make_timer t");
    EXPECT_DOUBLE_EQ(mQuest->mTimers[static_cast<size_t>(mQuest->FindTimerQuiet("t"))].mTime, 0);
    EXPECT_EQ(mQuest->mTimerCount, 3) << "an existing timer is found, not made again";
}

// The hold is for the named timers only: a statement delayed beside them comes due as usual, so a wait that must
// stand still under a held scene is a timer, not a delay.
TEST_F(StateTest, HaltTimersHoldsEveryTimerForOneUpdateButNotTheDelayedStatements) {
    Run("set_timer t 1");
    Run("set_timer u 3");
    Run("delay 1 note delay_ran");
    Run("halt_timers");
    const auto time = [&](const char* name) {
        return mQuest->mTimers[static_cast<size_t>(mQuest->FindTimerQuiet(name))].mTime;
    };
    mQuest->UpdateF(1);
    EXPECT_DOUBLE_EQ(time("t"), 1);
    EXPECT_DOUBLE_EQ(time("u"), 3);
    EXPECT_EQ(mQuest->mNotes.count("delay_ran"), 1u) << "the delayed statement ran under the hold";
    EXPECT_FALSE(mQuest->mHaltTimers) << "the update that honoured the hold cleared it";
    mQuest->UpdateF(1);
    EXPECT_DOUBLE_EQ(time("t"), 0);
    EXPECT_DOUBLE_EQ(time("u"), 2);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StateTest, TimerTableWarnsWhenFullAndRefusesMore) {
    // Starts at the present count, so exactly the free slots are filled. The warning comes with
    // the timer that takes the last slot, before one is refused.
    for (int k = mQuest->mTimerCount; k < Quest::kMaxTimers; ++k) Run("make_timer t" + std::to_string(k));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Warning: max number of timers reached!");
    Run("set_timer one_more 3");
    EXPECT_EQ(mQuest->mTimerCount, Quest::kMaxTimers);
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(mQuest->FindTimerQuiet("one_more"), -1);
}

TEST_F(StateTest, BackgroundNamesAnImageTableEntry) {
    mQuest->mSceneFolder = "scene/";
    // The flag it does not take is reported, and the background is set all the same, under the
    // scene folder's path.
    Run("back bg.jpg 16bit");
    ASSERT_GE(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Not supported flag: 16bit");
    // The value is one more than the image's index, which leaves 0 for no background. The
    // assertion keeps the subtraction below from going under zero.
    ASSERT_GT(mQuest->mBackground, 0) << "the first image of the table is a background too";
    EXPECT_EQ(mQuest->mImages[static_cast<size_t>(mQuest->mBackground - 1)].mName, "scene/bg.jpg");
}

} // namespace
} // namespace VellTest
