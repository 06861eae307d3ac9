// The pushing box on a fixture scene: which objects take part, which one a press selects, and what a drag does to
// the dragged object and to those it runs into.
#include "game/minigames/MGBox.h"
#include "game/scene/QuestObject.h"
#include "tests/minigames/MovingPiecesFixture.h"

#include <cmath>

namespace Vell::Test {
namespace {

class Box : public ::testing::Test, public MovingPiecesFixture {
protected:
    MGBox& Game() { return *mSet.Get<MGBox>(MiniGameKind::Box); }
    // Crate n, 50 by 50, at (x, y).
    QuestObject& Crate(int n, double x, double y) {
        return Object(StrFormat("MG_box_obj_%d", n), Picture(50, 50, 0xFF806040), x, y);
    }
    QuestObject& At(int slot) { return mQuest->mObjects[size_t(slot)]; }
    void Drag(int fromX, int fromY, int toX, int toY) {
        mQuest->MouseDown(fromX, fromY, 0, 1);
        mQuest->MouseDrag(toX, toY);
        mQuest->MouseUp(toX, toY, 0, 1);
    }
};

TEST_F(Box, StartBindsTheVisibleObjectsUpToTheFirstHiddenOne) {
    Crate(1, 200, 200);
    Object("MG_box_obj_02", Picture(50, 50, 0xFF806040), 300, 200); // the padded form below ten
    Crate(3, 400, 200).mVisible = false;
    Crate(4, 500, 200);
    mQuest->Execute("start_mg_box");
    EXPECT_TRUE(Game().IsRunning());
    ASSERT_EQ(Game().mObjects.size(), 2u);
    // Number 4 cannot be dragged.
    const int four = mQuest->FindObjectQuiet("MG_box_obj_4");
    Drag(520, 220, 540, 240);
    EXPECT_EQ(At(four).mX, 500);
    // A drag moves the pressed object by the pointer's way, step by step.
    const int two = mQuest->FindObjectQuiet("MG_box_obj_02");
    mQuest->MouseDown(320, 220, 0, 1);
    mQuest->MouseDrag(325, 230);
    mQuest->MouseDrag(330, 250);
    mQuest->MouseUp(330, 250, 0, 1);
    EXPECT_EQ(At(two).mX, 310);
    EXPECT_EQ(At(two).mY, 230);
    mQuest->MouseDrag(340, 260); // released: nothing selected
    EXPECT_EQ(At(two).mX, 310);
}

TEST_F(Box, OfOverlappingObjectsTheLowerNumberIsSelected) {
    Crate(1, 200, 200);
    Crate(2, 230, 230);
    mQuest->Execute("start_mg_box");
    mQuest->MouseDown(240, 240, 0, 1);
    EXPECT_EQ(Game().mSelected, 0);
    mQuest->MouseUp(240, 240, 0, 1);
    EXPECT_EQ(Game().mSelected, -1);
    mQuest->MouseDown(270, 270, 0, 1); // only 2 is under the pointer
    EXPECT_EQ(Game().mSelected, 1);
}

// The pointer ends exactly on the touched crate's centre: it is pushed along the drag without turning, and its
// position stays a number.
TEST_F(Box, APushAtTheCentreMovesWithoutTurning) {
    const int d = Crate(1, 200, 200).mIndex;
    const int o = Crate(2, 240, 200).mIndex;
    mQuest->Execute("start_mg_box");
    Drag(210, 225, 265, 225);
    EXPECT_EQ(At(d).mX, 255);
    EXPECT_DOUBLE_EQ(At(o).mX, 295);
    EXPECT_DOUBLE_EQ(At(o).mY, 200);
    EXPECT_EQ(At(o).mRotation, 0);
}

// Past the crate's side the push turns it, by at most twice the drag length plus 0.02 degrees, the way the push
// goes round its centre; a push straight at it (pointer short of the centre) does not turn it.
TEST_F(Box, APushPastTheSideTurnsTheCrateWithinItsBound) {
    struct Case {
        int mToX, mToY; // the pointer's end; the press is at (230, 225)
        int mSign;      // of the turn
    };
    const Case cases[] = {
        {250, 225, 0},  // straight at the centre line
        {230, 205, -1}, // upwards, the crate to the right
        {230, 245, 1},  // downwards
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StrFormat("to %d,%d", c.mToX, c.mToY));
        Fresh();
        Crate(1, 200, 200);
        const int o = Crate(2, 245, 200).mIndex;
        mQuest->Execute("start_mg_box");
        Drag(230, 225, c.mToX, c.mToY);
        const double length = std::hypot(c.mToX - 230, c.mToY - 225);
        const double turn = At(o).mRotation;
        EXPECT_FALSE(std::isnan(turn));
        EXPECT_LE(std::abs(turn), 2 * length + 0.02 + 1e-9);
        if (c.mSign == 0)
            EXPECT_NEAR(turn, 0, 1e-9);
        else
            EXPECT_GT(turn * c.mSign, 0.01);
        EXPECT_TRUE(At(o).mRotated || c.mSign == 0);
    }
}

TEST_F(Box, ADragLeavingTheAreaKeepsTheObjectWhilePushedObjectsMoved) {
    const int d = Crate(1, 105, 200).mIndex;
    const int o = Crate(2, 130, 240).mIndex;
    mQuest->Execute("start_mg_box");
    Drag(120, 220, 110, 220); // 10 to the left: the crate's left side would be at 95
    EXPECT_EQ(At(d).mX, 105);
    EXPECT_LT(At(o).mX, 130);
    EXPECT_NE(At(o).mRotation, 0);
    // A push that would carry the touched crate out of the area puts it back as it was.
    Fresh();
    const int d2 = Crate(1, 600, 200).mIndex;
    const int o2 = Crate(2, 645, 210).mIndex; // its right side at 695, five short of the area's
    mQuest->Execute("start_mg_box");
    Drag(630, 225, 650, 225);
    EXPECT_EQ(At(d2).mX, 620);
    EXPECT_EQ(At(o2).mX, 645);
    EXPECT_EQ(At(o2).mY, 210);
    EXPECT_EQ(At(o2).mRotation, 0);
}

// Once stopped the game lets go of the scene's objects: a drag that was under way moves nothing.
TEST_F(Box, StopLetsGoOfTheObjects) {
    const int d = Crate(1, 200, 200).mIndex;
    mQuest->Execute("start_mg_box");
    mQuest->MouseDown(210, 210, 0, 1);
    mQuest->Execute("stop_mg_box");
    EXPECT_TRUE(Game().mObjects.empty());
    Game().MouseDrag(260, 260); // as the widget manager could still hand it on
    EXPECT_EQ(At(d).mX, 200);
}

} // namespace
} // namespace Vell::Test
