/*
 * Drives a scene's text box through a real widget manager: the fixture registers the quest and
 * borrows its input, then the tests type through the manager and read back the edit's text, the
 * messages left on the quest and the box's position.
 */
#include "game/scene/WInput.h"

#include "engine/widgets/EditWidget.h"
#include "tests/scene/SceneFixture.h"

#include <gtest/gtest.h>

namespace Vell::Test {
namespace {

class TextEntry : public ::testing::Test, public SceneFixture {
protected:
    TextEntry() : mManager(nullptr) {
        mManager.Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        mManager.AddWidget(mQuest.get());
        mInput = mQuest->mInput;
    }
    // Unregisters the quest while both it and the manager still exist; members and bases are
    // destroyed only after this body.
    ~TextEntry() override { mManager.RemoveWidget(mQuest.get()); }

    WidgetManager mManager;
    WInput* mInput = nullptr;
};

TEST_F(TextEntry, TheSceneMakesAHiddenBoxWithTheConfiguredLength) {
    ASSERT_NE(mInput, nullptr);
    ASSERT_NE(mInput->mEdit, nullptr);
    EXPECT_FALSE(mInput->mVisible);
    EXPECT_FALSE(mInput->mEdit->mVisible);
    EXPECT_EQ(mInput->mEdit->mMaxChars, mConfig.mLongestName);
    EXPECT_TRUE(mManager.HasWidget(mInput->mEdit));
}

TEST_F(TextEntry, TypedCharactersPostTheirNamesAndForbiddenOnesAreRefused) {
    mInput->mForbidden = "0123456789";
    mInput->Show();
    mManager.KeyChar('7');
    EXPECT_EQ(mInput->GetText(), "");
    EXPECT_TRUE(mQuest->mMessages.empty());
    mManager.KeyChar('x');
    mManager.KeyChar(static_cast<char>(0xE9));
    EXPECT_EQ(mInput->GetText(), "x\xE9");
    // Each accepted character leaves two messages, one with its code and one with its uppercase
    // form. The code is a signed char's value, so 0xE9 (233) gives 233 - 256 = -23. The refused
    // '7' left none.
    EXPECT_EQ(mQuest->mMessages, (std::set<std::string>{"w_input_#-23_pressed", "w_input_#120_pressed",
                                                          "w_input_X_pressed", "w_input_\xC9_pressed"}));
    mQuest->mMessages.clear();
    EXPECT_TRUE(mInput->AllowEditKey(1, 37));
    EXPECT_TRUE(mQuest->mMessages.count("w_input_#37_key_down"));
    mInput->SetText("Anna");
    EXPECT_EQ(mInput->GetText(), "Anna");
    mInput->SetMaxLength(3);
    EXPECT_EQ(mInput->mEdit->mMaxChars, 3);
}

TEST_F(TextEntry, APlacedBoxMovesOnlyWhenShownAgain) {
    mInput->mBoxX = 50;
    mInput->mBoxY = 60;
    mInput->Show();
    EXPECT_EQ(mInput->mEdit->mX, 50);
    // Changing the field alone leaves the edit at 50; the next Show applies 300.
    mInput->mBoxX = 300;
    EXPECT_EQ(mInput->mEdit->mX, 50);
    mInput->Hide();
    EXPECT_FALSE(mInput->mEdit->mVisible);
    mInput->Show();
    EXPECT_EQ(mInput->mEdit->mX, 300);
    EXPECT_EQ(mInput->mEdit->mWidth, 100);
    EXPECT_EQ(mInput->mEdit->mHeight, 25);
}

} // namespace
} // namespace Vell::Test
