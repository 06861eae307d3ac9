// The spot-the-difference cursor on a fixture scene without application: the pointer is the scene's last one, and
// two objects, one in each half, show where the scene handled a click.
#include "game/minigames/MGCompare.h"
#include "tests/minigames/PointerGameFixture.h"

namespace Vell::Test {
namespace {

using K = MiniGameKind;

// Tests start the game by its command, place the pointer, then step; the second pointer's position
// is read only after a step, since it is worked out in the update.
class Compare : public ::testing::Test, public PointerGameFixture {
protected:
    MGCompare& Game() { return *mSet.Get<MGCompare>(K::Compare); }
    void Start() {
        // A failed assertion here ends only this helper, not the test that called it.
        mQuest->Execute("start_mg_compare");
        ASSERT_TRUE(Game().IsRunning());
    }
    void Point(int x, int y) {
        // Sets the scene's pointer fields directly, with no mouse event sent.
        mQuest->mMouseX = x;
        mQuest->mMouseY = y;
    }
    void Step(int count = 1) {
        for (int n = 0; n < count; ++n) Game().UpdateF(1.0f);
    }
};

TEST_F(Compare, TheSecondPointerLiesInTheOtherHalf) {
    Start();
    EXPECT_EQ(mQuest->FindObjectQuiet("MG_COMPARE") > 0, true);  // its placeholder
    EXPECT_EQ(mQuest->mNotes.count("mg_compare_shown"), 1u);
    Point(100, 300);
    // The fade has to be full first, because the offset between the two pointers grows with it up
    // to 400 pixels.
    Step(34);
    ASSERT_EQ(Game().mFade, 1.0);
    // The offset wraps at the width of 800: 399 + 400 gives 799, while 400 + 400 comes back to 0.
    for (const auto& [x, second] : std::vector<std::pair<int, int>>{{399, 799}, {400, 0}, {0, 400}, {799, 399}}) {
        Point(x, 250);
        Step();
        EXPECT_EQ(Game().mSecondX, second) << x;
        EXPECT_EQ(Game().mSecondY, 250) << x;
    }
}

TEST_F(Compare, FadesInOverThirtyFourStepsAndBackInTheBottomMargin) {
    Start();
    Point(100, 300);
    // Each step adds 0.03, so 33 steps reach about 0.99 and the 34th is capped at exactly 1.
    Step(33);
    EXPECT_LT(Game().mFade, 1.0);
    EXPECT_EQ(Game().mSecondX, 100 + int(400 * Game().mFade));
    Step();
    EXPECT_EQ(Game().mFade, 1.0);
    EXPECT_EQ(Game().mSecondX, 500);
    // In the bottom margin the second pointer slides back onto the real one.
    Point(100, 550);
    Step(17);
    EXPECT_NEAR(Game().mFade, 0.49, 1e-9);
    // 0.49 less 17 times 0.03 would be -0.02; the fade stops at 0, so the pointers coincide.
    Step(17);
    EXPECT_EQ(Game().mFade, 0.0);
    EXPECT_EQ(Game().mSecondX, 100);
    // A narrower margin leaves y = 550 outside it.
    mQuest->Execute("set_mg_compare_margin 40");
    // With a margin of 40 the band starts at y = 560, so 550 is above it and the fade rises again
    // from 0.
    Step();
    EXPECT_NEAR(Game().mFade, 0.03, 1e-9);
    mQuest->Execute("set_mg_compare_margin");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Margin for a compare mini-game is a number"});
}

TEST_F(Compare, WhileMutedItFollowsThePointerAndKeepsItsFade) {
    Start();
    Point(100, 300);
    Step(10);
    const double fade = Game().mFade;
    mSet.mMuted = true;
    Point(120, 310);
    Step(5);
    EXPECT_EQ(Game().mFade, fade);
    // The fade of about 0.3 is kept but not applied: with it the second pointer would be near 240.
    EXPECT_EQ(Game().mSecondX, 120);
    EXPECT_EQ(Game().mSecondY, 310);
}

TEST_F(Compare, TheSceneHandlesEachClickASecondTimeUnlessHalted) {
    Object("LEFT", Picture(40, 40, 0xFF808080), 100, 100);
    Object("RIGHT", Picture(40, 40, 0xFF808080), 500, 100);
    Update();
    Start();
    Point(110, 110);
    // At full fade the second pointer is at (510, 110), inside RIGHT, while the real one is inside
    // LEFT.
    Step(34);
    // Empties the posted messages so that the counts below belong to this click alone.
    Posted("");
    mQuest->MouseDown(110, 110, 0, 1);
    std::vector<std::string> both = Posted("");
    EXPECT_EQ(std::count(both.begin(), both.end(), "RIGHT_is_clicked"), 1);
    EXPECT_EQ(std::count(both.begin(), both.end(), "LEFT_is_clicked"), 1);
    mQuest->Execute("halt_mg");
    mQuest->MouseDown(110, 110, 0, 1);
    both = Posted("");
    EXPECT_EQ(std::count(both.begin(), both.end(), "RIGHT_is_clicked"), 0);
    EXPECT_EQ(std::count(both.begin(), both.end(), "LEFT_is_clicked"), 1);
}

TEST_F(Compare, StoppingKeepsTheNoteWhileTheSceneIsHidden) {
    Start();
    mQuest->mVisible = false;
    mQuest->Execute("stop_mg_compare");
    EXPECT_EQ(mQuest->mNotes.count("mg_compare_shown"), 1u);
    mQuest->mVisible = true;
    // The first stop ended the game, so it must run again for the second stop to remove the note.
    Start();
    mQuest->Execute("stop_mg_compare");
    EXPECT_EQ(mQuest->mNotes.count("mg_compare_shown"), 0u);
    EXPECT_EQ(mSet.mCursorKind, 1);
}

TEST_F(Compare, GoldenSecondCursor) {
    MemoryImage* arrow = Picture(16, 24, 0);
    // Row y is filled up to x = y * 2 / 3, a triangle one pixel wide at the top and 16 at the
    // bottom.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x <= y * 2 / 3 && x < 16; ++x) arrow->GetPixels()[y * 16 + x] = 0xFFF0F0F0;
    arrow->MarkPixelsChanged();
    Game().mCursorCopy = arrow;
    Start();
    Point(200, 300);
    // Twenty steps give a fade of about 0.6, which puts the copy near x = 440.
    Step(20);  // part faded in: the copy is on its way to (600, 300), not yet opaque
    CheckFrame("compare_cursor", MG_COMPARE);
}

} // namespace
} // namespace Vell::Test
