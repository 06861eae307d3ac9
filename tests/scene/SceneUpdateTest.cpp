/*
 * Checks what one scene update does and in which order: waits and timers count down, the script
 * pass runs on the messages posted so far, and the set is then emptied before names for the next
 * pass are added. The tests fill the quest's tables directly, call Update, and read the result
 * from the quest's fields or from the host, which records the messages seen at each [probe] and
 * the boxes raised.
 */
#include "tests/scene/SceneFixture.h"

#include <gtest/gtest.h>

namespace Vell::Test {
namespace {

class SceneUpdate : public ::testing::Test, public SceneFixture {
protected:
    // The messages the script pass saw at its [probe] statement, per update, as one string each.
    std::string SeenAtProbe(size_t box) const {
        // Every name is followed by a space, so expected strings end in one too. Names come out in
        // alphabetical order, as the message set is sorted, not in the order they were posted.
        std::string out;
        for (const std::string& name : mHost.mSeen.at(box))
            out += name + " ";
        return out;
    }
};

TEST_F(SceneUpdate, PassSeesNamesPostedBeforeItAndTheSetIsEmptiedAtTheEnd) {
    Quest& q = *mQuest;
    q.mScript = "[probe]";
    // Timers are filled from slot 1 here, and the count is one past the last slot used, so one
    // timer means a count of 2.
    q.mTimers[1] = {"egg", 1.0};
    q.mTimerCount = 2;
    // An update takes a whole unit off the lock, so 0.5 runs out in the first update and
    // "unlocked" is there for that same pass.
    q.mLockTime = 0.5;
    q.MouseDown(10, 10, 0, 1); // between updates: locked, so nothing posted
    Update();
    ASSERT_EQ(mHost.mSeen.size(), 1u);
    EXPECT_EQ(SeenAtProbe(0), "egg_time_out unlocked ");
    EXPECT_EQ(q.mMessages, std::set<std::string>{"scene_is_ready"}); // kept for the next pass only
    EXPECT_EQ(q.mTimers[1].mTime, 0); // stays in the table at 0
    EXPECT_EQ(q.mTimerCount, 2);
    EXPECT_TRUE(q.mSceneReady);

    q.MouseDown(10, 10, 0, 1);
    EXPECT_TRUE(q.mButtonPressed[0]);
    Update();
    EXPECT_EQ(SeenAtProbe(1), "mouse_down scene_is_ready "); // no second time-out
    EXPECT_TRUE(q.mMessages.empty());
    EXPECT_FALSE(q.mButtonPressed[0]);
    EXPECT_EQ(q.mSceneTime, 2.0f);
    EXPECT_EQ(q.mUpdateCount, 2);
}

// The flag lasts for one update: the timer stays at 5 through the first and drops to 4 in the
// second without the test clearing it.
TEST_F(SceneUpdate, HaltTimersFreezesThemForExactlyOneUpdate) {
    Quest& q = *mQuest;
    q.mTimers[1] = {"t", 5.0};
    q.mTimerCount = 2;
    q.mHaltTimers = true;
    Update();
    EXPECT_EQ(q.mTimers[1].mTime, 5.0);
    Update();
    EXPECT_EQ(q.mTimers[1].mTime, 4.0);
}

// Waits drop by one before the due check, so records with 0 and 1 both run in the first update and
// the one with 3 runs in the third. Each statement's text turns up in a box, which shows what ran
// and when.
TEST_F(SceneUpdate, DelayedStatementsRunWhenDueAndRecordsQueuedMeanwhileWaitAnUpdate) {
    Quest& q = *mQuest;
    q.mDelayed.push_back({0, "first", "a.scr", "7"});
    q.mDelayed.push_back({1, "second", "a.scr", "8"});
    q.mDelayed.push_back({3, "later", "a.scr", "9"});
    bool queued = false;
    mHost.mOnBox = [&](const std::string& text) {
        if (!queued && text.find("first") != std::string::npos) {
            queued = true;
            // This grows the table while its due records are being run. The new record has no wait
            // left, yet it must not run until the next update.
            q.mDelayed.push_back({0, "queued", "b.scr", "1"});
        }
    };
    Update();
    ASSERT_EQ(mHost.mBoxes.size(), 2u);
    EXPECT_NE(mHost.mBoxes[0].find("first"), std::string::npos);
    EXPECT_NE(mHost.mBoxes[1].find("second"), std::string::npos); // both due: table order
    ASSERT_EQ(q.mDelayed.size(), 2u);                              // "later" and the one queued by "first"
    EXPECT_EQ(q.mDelayed[0].mText, "later");
    EXPECT_EQ(q.mDelayed[1].mText, "queued");
    Update();
    ASSERT_EQ(mHost.mBoxes.size(), 3u);
    EXPECT_NE(mHost.mBoxes[2].find("queued"), std::string::npos);
    EXPECT_EQ(q.mCurrentFile, "b.scr");
    Update();
    EXPECT_NE(mHost.mBoxes.back().find("later"), std::string::npos);
    EXPECT_TRUE(q.mDelayed.empty());
}

// A pause of 2 skips one pass only, since it reaches 0 in the second update before the pass is
// decided. A hidden scene still counts down its lock but freezes timers, clock and script.
TEST_F(SceneUpdate, PauseStopsThePassAndAHiddenSceneOnlyCountsItsWaits) {
    Quest& q = *mQuest;
    q.mScript = "[probe]";
    q.mPauseTimer = 2;
    Update();
    EXPECT_TRUE(mHost.mSeen.empty());
    Update();
    EXPECT_EQ(mHost.mSeen.size(), 1u); // the pause ran out in this update: the pass runs

    q.mVisible = false;
    q.mLockTime = 1;
    q.mTimers[1] = {"t", 1.0};
    q.mTimerCount = 2;
    const float clock = q.mSceneTime;
    Update();
    EXPECT_EQ(mHost.mSeen.size(), 1u);
    EXPECT_TRUE(Posted("unlocked")); // kept until the scene runs again
    EXPECT_EQ(q.mTimers[1].mTime, 1.0);
    EXPECT_EQ(q.mSceneTime, clock);
}

TEST_F(SceneUpdate, TextsFadeTypeSlideAndFollowTheirObject) {
    Quest& q = *mQuest;
    QuestObject& holder = Object("holder", Picture(10, 10, 0xFFFFFFFF), 50, 60);
    holder.mOpacity = 0.25;
    q.SetString("$a", "hello");
    q.SetString("$b", "hi");
    // New strings go at the end of the table, so the last two slots are $a and $b. Both are set
    // before either reference is taken.
    QuestString& a = q.mStrings[static_cast<size_t>(q.mStringCount - 2)];
    QuestString& b = q.mStrings[static_cast<size_t>(q.mStringCount - 1)];
    a.mFadeSpeed = 0.4;
    a.mTypingRate = 2;
    a.mSpeedX = 3.7; // per update, truncated
    a.mTargetX = 10;
    b.mParentObject = holder.mIndex;
    b.mParentOffsetX = 5;
    b.mParentOffsetY = -5;
    // After three updates typing would show 6 characters but "hello" has 5, and x has moved 3 * 3
    // = 9. The fourth step would reach 12 and stops at the target 10.
    Update(3);
    EXPECT_DOUBLE_EQ(a.mOpacity, 1.0);
    EXPECT_EQ(a.mFadeSpeed, 0);
    EXPECT_EQ(a.mShownChars, 5); // clamped to the length
    EXPECT_EQ(a.mX, 9);
    Update();
    EXPECT_EQ(a.mX, 10);
    EXPECT_EQ(a.mSpeedX, 0);
    EXPECT_EQ(b.mX, 55);
    EXPECT_EQ(b.mY, 55);
    EXPECT_DOUBLE_EQ(b.mOpacity, 0.25);
}

// At opacity 0.5, b counts as visible but not ready, so only grp_is_ready_all is absent. An empty
// group posts nothing, not even the "all" names.
TEST_F(SceneUpdate, GroupStatesPostEveryNameThatHolds) {
    Quest& q = *mQuest;
    QuestObject& a = Object("a", Picture(4, 4, 0xFFFFFFFF), 0, 0);
    QuestObject& b = Object("b", Picture(4, 4, 0xFFFFFFFF), 0, 0);
    QuestObject& group = Object("grp", nullptr, 0, 0);
    group.mKind = 1;
    group.mMembers[0] = &a;
    group.mMembers[1] = &b;
    group.mMemberCount = 2;
    b.mOpacity = 0.5;
    b.UpdateBounds();
    q.PostGroupStates(group.mIndex);
    EXPECT_EQ(q.mMessages, (std::set<std::string>{"grp_is_ready_any", "grp_is_visible_all", "grp_is_visible_any"}));
    q.mMessages.clear();
    group.mMemberCount = 0;
    q.PostGroupStates(group.mIndex);
    EXPECT_TRUE(q.mMessages.empty());
}

TEST_F(SceneUpdate, RemovingATimerClosesTheGap) {
    Quest& q = *mQuest;
    q.mTimers[1] = {"a", 1};
    q.mTimers[2] = {"b", 2};
    q.mTimers[3] = {"c", 3};
    q.mTimerCount = 4;
    q.RemoveTimer(2);
    EXPECT_EQ(q.mTimerCount, 3);
    EXPECT_EQ(q.mTimers[2].mName, "c");
    // The test never fills the name map, so this entry comes from RemoveTimer recording the new
    // slot of the timer it shifted down.
    EXPECT_EQ(q.mTimerMap.at("c"), 2);
}

} // namespace
} // namespace Vell::Test
