/*
 * Sends mouse, hover and key calls straight into a scene and checks the messages, flags and cursor
 * requests they leave behind. Box and Item place objects on plain pictures, an event call then
 * posts message names into the scene's set, and Take empties that set, so each comparison covers
 * just the calls since the previous one. No scene update runs here, so positions, scales and
 * timers are seen as the input code itself left them.
 */
#include "tests/scene/SceneFixture.h"

#include <gtest/gtest.h>

namespace Vell::Test {
namespace {

class SceneInput : public ::testing::Test, public SceneFixture {
protected:
    QuestObject& Box(const std::string& name, double x, double y, uint32_t argb = 0xFFFFFFFF, int w = 40, int h = 40) {
        return Object(name, Picture(w, h, argb), x, y);
    }
    // The slot sets only the x position, while the list index comes from the order of calls; the
    // two agree only when items are made from slot 0 upwards. Item k covers 40 pixels from x = 100
    // + 60 * k, and y from 540 to 579.
    QuestObject& Item(const std::string& name, int slot) {
        QuestObject& o = Box(name, mConfig.mInvSlots[static_cast<size_t>(slot)].mX, 540);
        o.mInInventory = true;
        o.mHomeX = o.mX;
        o.mHomeY = o.mY;
        mQuest->mInventory[static_cast<size_t>(mQuest->mInventoryCount++)] = &o;
        return o;
    }
    std::set<std::string> Take() {
        std::set<std::string> out;
        out.swap(mQuest->mMessages);
        return out;
    }
};

TEST_F(SceneInput, ClicksReachObjectsFromTheTopUntilOneStopsThem) {
    Box("under", 0, 0);
    QuestObject& over = Box("over", 20, 20);
    mQuest->MouseDown(30, 30, 0, 1);
    // The boxes overlap from 20 to 39, so (30, 30) is inside both. Plain objects report a click on
    // the press; the release below posts only mouse_up.
    EXPECT_EQ(Take(), (std::set<std::string>{"mouse_down", "over_is_clicked", "under_is_clicked"}));
    over.mStopsClicks = true;
    mQuest->MouseDown(30, 30, 0, 1);
    EXPECT_EQ(Take(), (std::set<std::string>{"mouse_down", "over_is_clicked"}));
    mQuest->MouseDown(30, 30, 1, 1); // a right click passes on
    EXPECT_EQ(Take(), (std::set<std::string>{"mouse_down", "over_is_rclicked", "under_is_rclicked"}));
    mQuest->MouseDown(40, 40, 0, 1); // right and bottom edges are outside
    EXPECT_EQ(Take(), (std::set<std::string>{"mouse_down", "over_is_clicked"}));
    mQuest->MouseUp(30, 30, 0, 1);
    EXPECT_EQ(Take(), (std::set<std::string>{"mouse_up"}));
}

TEST_F(SceneInput, LocksPostNothingButTheButtonsStillCount) {
    Box("thing", 0, 0);
    mQuest->mLockTime = 5;
    mQuest->MouseDown(10, 10, 0, 1);
    mQuest->KeyChar('a');
    mQuest->MouseUp(10, 10, 0, 1);
    EXPECT_TRUE(Take().empty());
    // The press is recorded even under the lock, and the release has not cleared it.
    EXPECT_TRUE(mQuest->mButtonPressed[0]);

    mQuest->mLockTime = 0;
    mQuest->mLockX = 100;
    mQuest->mLockY = 100;
    mQuest->mLockWidth = 50;
    mQuest->mLockHeight = 50;
    mQuest->MouseDown(10, 10, 0, 1); // outside the zone
    mQuest->MouseUp(10, 10, 0, 1);
    EXPECT_EQ(Take(), (std::set<std::string>{"mouse_up"}));
    // The zone starts at 100 and is 50 wide, so 149 is its last inside coordinate and 150 is
    // outside.
    EXPECT_TRUE(mQuest->OutsideLockZone(150, 120));
    EXPECT_FALSE(mQuest->OutsideLockZone(149, 149));
}

TEST_F(SceneInput, PixelTestsReadAlphaMasksAndPaletteImages) {
    // Left half transparent (alpha 20, at the threshold), right half opaque.
    MemoryImage* picture = Picture(40, 40, 0xFF00FF00);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            picture->GetPixels()[y * 40 + x] = 0x1400FF00;
    picture->MarkPixelsChanged();
    ASSERT_TRUE(picture->ConvertToPalette());
    ASSERT_TRUE(picture->IsPalettised());
    ASSERT_EQ(picture->mBits, nullptr); // only the colour table holds the alpha now
    QuestObject& o = Object("leaf", picture, 100, 100);
    o.mPixelTest = true;
    EXPECT_FALSE(mQuest->HitTestObject(o.mIndex, 110, 120, -1));
    EXPECT_TRUE(mQuest->HitTestObject(o.mIndex, 130, 120, -1));
    // The last argument names an object to leave out: the same point that hit with -1 misses here.
    EXPECT_FALSE(mQuest->HitTestObject(o.mIndex, 130, 120, o.mIndex));

    // A click mask decides by its blue channel, 21 or more.
    MemoryImage* mask = Picture(40, 40, 0xFF000014);
    mask->GetPixels()[5 * 40 + 5] = 0xFF000015;
    o.mClickMask = mask;
    o.mHasClickMask = true;
    // The mask replaces the picture's alpha: (105, 105) falls on texel (5, 5), transparent in the
    // picture but 0x15 = 21 in the mask, while (130, 120) is opaque but has only 0x14 = 20.
    EXPECT_TRUE(mQuest->HitTestPixel(o, 105, 105));
    EXPECT_FALSE(mQuest->HitTestPixel(o, 130, 120));

    // A rotated object maps the point back through its box: turned by 90 degrees, the opaque right half of the
    // picture lies in the top half of the box.
    o.mHasClickMask = false;
    o.mRotated = true;
    o.mRotation = 90;
    o.UpdateBounds();
    EXPECT_TRUE(mQuest->HitTestObject(o.mIndex, 120, 105, -1));
    EXPECT_FALSE(mQuest->HitTestObject(o.mIndex, 120, 135, -1));
}

TEST_F(SceneInput, ButtonsPressOnDownClickOnReleaseAndToggle) {
    QuestObject& button = Box("btn", 0, 0);
    // The hover picture makes the object a button, so its click is posted on release instead of on
    // the press.
    button.mHoverImage = Picture(40, 40, 0xFFFF0000);
    mQuest->MouseDown(10, 10, 0, 1);
    EXPECT_EQ(Take(), (std::set<std::string>{"mouse_down"}));
    EXPECT_TRUE(button.mPressed);
    mQuest->MouseUp(10, 10, 0, 1);
    EXPECT_EQ(Take(), (std::set<std::string>{"btn_is_clicked", "mouse_up"}));
    EXPECT_FALSE(button.mPressed);

    button.mToggleMode = true;
    mQuest->MouseDown(10, 10, 0, 1);
    mQuest->MouseUp(10, 10, 0, 1);
    EXPECT_TRUE(button.mToggled);
    EXPECT_TRUE(button.mPressed); // stays down while toggled
    mQuest->MouseDown(10, 10, 0, 1);
    mQuest->MouseUp(10, 10, 0, 1);
    EXPECT_FALSE(button.mToggled);
    EXPECT_FALSE(button.mPressed);

    // Leaving a pressed button releases it.
    button.mToggleMode = false;
    mQuest->MouseDown(10, 10, 0, 1);
    mQuest->HandleOver(300, 300);
    EXPECT_FALSE(button.mPressed);
}

TEST_F(SceneInput, PickAndDropPostTheDropNamesAndRightClicksDrop) {
    QuestObject& key = Item("key", 0);
    QuestObject& door = Box("door", 300, 100);
    mQuest->MouseDown(105, 545, 0, 1);
    EXPECT_EQ(mQuest->mDraggedObject, key.mIndex);
    EXPECT_EQ(mQuest->mPickedObject, key.mIndex);
    EXPECT_EQ(Take(), (std::set<std::string>{"key_is_clicked", "mouse_down"}));
    // The pointer jumps to the item's position, the system's and the scene's alike.
    EXPECT_EQ(mHost.mWarps, (std::vector<std::pair<int, int>>{{100, 540}}));
    EXPECT_EQ(mQuest->mMouseX, 100);
    EXPECT_EQ(mQuest->mMouseY, 540);

    // With an item in hand a press drops it: the door is hit, and names for the item, the target
    // and the pair are posted instead of door_is_clicked.
    mQuest->MouseDown(310, 110, 0, 1);
    EXPECT_EQ(Take(), (std::set<std::string>{"key_is_dropped", "key_on", "key_on_door", "mouse_down", "on_door"}));
    EXPECT_EQ(mQuest->mDraggedObject, -1);
    EXPECT_EQ(mQuest->mPickedObject, -1);

    // A drop onto the target group leaves the item in hand for the script.
    QuestObject& group = Object("doors", nullptr, 0, 0);
    group.mKind = 1;
    group.mMembers[0] = &door;
    group.mMemberCount = 1;
    key.mDropOnGroupOnly = true;
    key.mTargetGroup = group.mIndex;
    mQuest->MouseDown(105, 545, 0, 1);
    Take();
    mQuest->MouseDown(310, 110, 0, 1);
    // key_is_dropped is absent because the door is a member of the target group.
    EXPECT_EQ(Take(), (std::set<std::string>{"key_on", "key_on_door", "mouse_down", "on_door"}));
    EXPECT_EQ(mQuest->mDraggedObject, key.mIndex);

    mQuest->MouseDown(600, 400, 1, 1);
    EXPECT_EQ(Take(), (std::set<std::string>{"key_is_dropped", "mouse_down"}));
    EXPECT_EQ(mQuest->mDraggedObject, -1);
}

TEST_F(SceneInput, DraggedItemsFollowThePointerAndReportWhatTheyAreOver) {
    QuestObject& key = Item("key", 0);
    Box("door", 300, 100);
    mQuest->MouseDown(105, 545, 0, 1);
    Take();
    mQuest->UpdateHover(320, 120);
    // The item keeps the distance at which it was grabbed: 105 - 100 = 5, although the pointer
    // itself was warped to 100.
    EXPECT_EQ(key.mX, 320 - 5);
    // The box has to match the new position before HandleOver compares it with the door.
    key.UpdateBounds();
    mQuest->HandleOver(320, 120);
    EXPECT_EQ(Take(), (std::set<std::string>{"is_in_door", "is_over_door", "key_is_in", "key_is_in_door",
                                             "key_is_over", "key_is_over_door"}));
    EXPECT_EQ(mQuest->mWantedCursorKind, 2);
}

TEST_F(SceneInput, HoverFocusesLabelsAndMagnifiesInventoryItems) {
    QuestObject& lamp = Box("lamp", 500, 100);
    lamp.mCursorMode = 1;
    lamp.mLabel = "Old lamp";
    QuestObject& left = Item("left", 0);
    QuestObject& middle = Item("middle", 1);
    QuestObject& right = Item("right", 2);
    (void)left;
    (void)right;

    mQuest->UpdateHover(510, 110);
    EXPECT_EQ(mQuest->mHoverObject, lamp.mIndex);
    EXPECT_EQ(mQuest->mLabelText, "Old lamp");
    EXPECT_EQ(mQuest->mLabelDelay, mConfig.mLabelDelay);
    EXPECT_EQ(mQuest->mWantedCursorKind, 11); // a loupe object starts the animated cursor
    EXPECT_TRUE(Take().count("lamp_is_focused"));

    mQuest->UpdateHover(165, 545);
    EXPECT_EQ(mQuest->mHoveredInvObject, middle.mIndex);
    EXPECT_EQ(mQuest->mHoveredSlot, 1);
    EXPECT_EQ(middle.mScaleTargetX, mConfig.mHoverScale);
    EXPECT_EQ(mQuest->mLeftNeighbourSlot, 0);
    EXPECT_EQ(mQuest->mRightNeighbourSlot, 2);
    // One hover call moves the neighbours by one step of 5, left and right, not at once by the
    // maximum of 10.
    EXPECT_EQ(mQuest->mOwnSlotShift[0], -mConfig.mSlotShiftStep);
    EXPECT_EQ(mQuest->mOwnSlotShift[2], mConfig.mSlotShiftStep);
    // The label waited less than HIN - HN updates: it does not linger.
    EXPECT_EQ(mQuest->mLabelTime, 0);
}

TEST_F(SceneInput, KeysPostUpperCaseAndSignedCodes) {
    mQuest->KeyChar('x');
    // 0xE9 is 233, which a signed char holds as 233 - 256 = -23.
    mQuest->KeyChar(static_cast<char>(0xE9));
    mQuest->KeyUp('q');
    // The number is the character's code as it came, 120 for x, while the letter form is
    // upper-cased: X, and 0xC9 for 0xE9.
    EXPECT_EQ(Take(), (std::set<std::string>{"#-23_pressed", "#113_unpressed", "#120_pressed", "Q_unpressed",
                                             "X_pressed", "\xC9_pressed"}));
}

} // namespace
} // namespace Vell::Test
