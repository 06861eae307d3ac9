/*
 * Pins the state a new Quest starts in: objects, strings, counters, lists and timers count 1 from
 * the start for their null entry, while images, sounds and references start at 0.
 */
#include "game/script/Quest.h"
#include <gtest/gtest.h>

using namespace Vell;

TEST(QuestTables, FreshSceneHasItsNullEntries) {
    auto quest = std::make_unique<Quest>(nullptr, 0);
    EXPECT_EQ(quest->mObjectCount, 1);
    EXPECT_EQ(quest->mObjects[0].mName, "NULL_OBJ");
    EXPECT_EQ(quest->mObjZBuf[0], &quest->mObjects[0]);
    EXPECT_EQ(quest->mStringCount, 1);
    EXPECT_EQ(quest->mStrings[0].mName, "NULL_STR");
    EXPECT_EQ(quest->mCounterCount, 1);
    EXPECT_EQ(quest->mListCount, 1);
    EXPECT_EQ(quest->mTimerCount, 1);
    EXPECT_EQ(quest->mImageCount, 0);
    EXPECT_EQ(quest->mSoundCount, 0);
    EXPECT_EQ(quest->mReferenceCount, 0);
}
