// The gear train on a fixture scene: the driving gear at (100, 300), pegs every 90 pixels to the right of it, the
// driven gear on the last place, two loose gears at home below; all gears 100 pixels wide (outer radius 50).
#include "engine/foundation/Common.h"
#include "game/minigames/MGGears.h"
#include "tests/minigames/MachineFixture.h"

#include <cmath>

namespace Vell::Test {
namespace {

using G = MGGears;

class Gears : public ::testing::Test, public MachineFixture {
protected:
    G& Game() { return *mSet.Get<G>(MiniGameKind::Gears); }
    // finishX: the driven gear's centre x (370 meshes with a gear on peg 2, far away it never does).
    void Started(int finishX = 370, int looseGears = 2) {
        MemoryImage* gear = Picture(100, 100, 0xFFC08030);
        Object("MG_start", gear, 100, 300);
        Object("MG_finish", gear, finishX, 300);
        for (int p = 1; p <= 2; ++p) Object("MG_GP" + std::to_string(p), Picture(40, 40, 0xFF404040), 80 + 90 * p, 280);
        for (int n = 1; n <= looseGears; ++n) Object(StrFormat("MG_gear_%02d", n), gear, 150.0 * n, 450);
        mQuest->Execute("prepare_mg_gears");
        mQuest->Execute("start_mg_gears");
        ASSERT_TRUE(Game().IsRunning());
        // Teeth: loose gears 10, the driving gear 20, the driven gear 10.
        const int count = Game().mGearCount;
        for (int n = 1; n <= count; ++n)
            mQuest->Execute("mg_gears_teeth " + std::to_string(n) + (n == count - 1 ? " 20" : " 10"));
        Posted();
    }
    std::pair<int, int> Centre(int gear) {
        const G::Gear& g = Game().mGears[size_t(gear)];
        return {int(g.CentreX()), int(g.CentreY())};
    }
    // A quick click on the gear picks it up, a move and a second click drop it there.
    void Carry(int gear, int x, int y) {
        const auto [gx, gy] = Centre(gear);
        Game().MouseMove(gx, gy);
        Game().MouseDown(gx, gy, 0, 1);
        Game().MouseUp(gx, gy, 0, 1);
        ASSERT_EQ(Game().mDragged, gear);
        Game().MouseMove(x, y);
        Game().MouseDown(x, y, 0, 1);
        Game().MouseUp(x, y, 0, 1);
    }
    double Speed(int gear) { return Game().mGears[size_t(gear)].mSpeed; }
};

TEST_F(Gears, PrepareBindsPegsGearsAndTheDrivingPair) {
    Started();
    EXPECT_EQ(Game().mPegCount, 2);
    EXPECT_EQ(Game().mPegs[1].mX, 280);
    EXPECT_EQ(Game().mPegs[1].mRadius, 20);
    ASSERT_EQ(Game().mGearCount, 4);
    EXPECT_EQ(Game().mGears[2].mKind, G::Driving);
    EXPECT_EQ(Centre(2), std::make_pair(100, 300));
    EXPECT_EQ(Speed(2), 5);
    EXPECT_EQ(Game().mGears[3].mKind, G::Driven);
    EXPECT_TRUE(mQuest->mNotes.count("mg_gears_shown"));
    // The driving gear turns from the start; loose gears rest.
    Game().UpdateF(1.0f);
    EXPECT_EQ(Game().mGears[2].mAngle, 5);
    EXPECT_EQ(Game().mGears[0].mAngle, 0);
}

TEST_F(Gears, GearNumbersOutsideTheBoundGearsAreRefused) {
    Started();
    mHost.mBoxes.clear();
    for (const char* line : {"mg_gears_teeth 0 7", "mg_gears_teeth 5 7", "mg_gears_inner_r 99 7",
                             "mg_gears_inner_teeth -1 7"})
        mQuest->Execute(line);
    EXPECT_EQ(Boxes().size(), 4u);
    for (const G::Gear& g : Game().mGears) {
        EXPECT_NE(g.mTeeth, 7);
        EXPECT_NE(g.mInnerRadius, 7);
        EXPECT_NE(g.mInnerTeeth, 7);
    }
    mQuest->Execute("mg_gears_inner_teeth 1 7");
    EXPECT_EQ(Game().mGears[0].mInnerTeeth, 7);
}

// Two gears at a distance d: outer rims R 50 + 50 with the band [80, 100); gear 0 has an inner ring of 80, which
// takes gear 1 in [110, 130) only while it has inner teeth; the rim-on-ring bands give the same [110, 130).
TEST_F(Gears, MeshingAtTheBandsEdges) {
    Started(700);
    G& game = Game();
    game.mGears[0].mInnerRadius = 80;
    struct Case {
        int d;
        int innerTeeth;
        bool mesh;
    };
    const Case cases[] = {{79, 0, false}, {80, 0, true},   {99, 0, true},   {100, 0, false},
                          {109, 5, false}, {110, 5, true}, {129, 5, true}, {130, 5, false}, {110, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("d " + std::to_string(c.d));
        game.mGears[0].mInnerTeeth = c.innerTeeth;
        game.mGears[0].mX = 0, game.mGears[0].mY = 0;
        game.mGears[1].mX = c.d, game.mGears[1].mY = 0;
        EXPECT_EQ(game.Mesh(0, 1), c.mesh);
        EXPECT_EQ(game.Mesh(1, 0), c.mesh);
    }
    // The inner ring alone: gear 1 small enough that no rim band reaches.
    game.mGears[1].mRadius = game.mGears[1].mInnerRadius = 10;
    game.mGears[0].mInnerTeeth = 0;
    game.mGears[1].mX = 115, game.mGears[1].mY = 40;  // centres 75 apart: in the ring's [70, 90), not the rims' [40, 60)
    EXPECT_TRUE(game.Mesh(0, 1));  // the ring-and-rim band still holds
    game.mGears[0].mInnerRadius = 50;
    EXPECT_FALSE(game.Mesh(0, 1));
}

TEST_F(Gears, TheTrainDoublesAndAlternatesAndLocksWhenDone) {
    Started();
    Carry(0, 190, 300);
    EXPECT_TRUE(Has(Posted(), "mg_gears_set"));
    EXPECT_TRUE(mQuest->mNotes.count("mg_gears_MG_gear_01_set"));
    EXPECT_EQ(Centre(0), std::make_pair(190, 300));
    EXPECT_EQ(Speed(0), -10);  // teeth 20 to 10: twice as fast, the other way
    EXPECT_EQ(Speed(3), 0);
    EXPECT_FALSE(Game().mDone);
    Carry(1, 280, 300);
    EXPECT_EQ(Speed(1), 10);
    EXPECT_EQ(Speed(3), -10);
    EXPECT_TRUE(Has(Posted(), "mg_gears_done"));
    ASSERT_TRUE(Game().mDone);
    EXPECT_LE(Game().mPasses, 3 * (Game().mGearCount + 1));
    // Locked: the mouse moves nothing, but a press still posts.
    const auto [x, y] = Centre(1);
    Game().MouseMove(x, y);
    Game().MouseDown(x, y, 0, 1);
    Game().MouseUp(x, y, 0, 1);
    EXPECT_EQ(Game().mDragged, -1);
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_gears_click"});
}

TEST_F(Gears, TakingAGearOffStopsTheChainBehindIt) {
    Started(700);
    Carry(0, 190, 300);
    Carry(1, 280, 300);
    ASSERT_EQ(Speed(1), 10);
    const auto [x, y] = Centre(0);
    Game().MouseMove(x, y);
    Game().MouseDown(x, y, 0, 1);
    Game().MouseUp(x, y, 0, 1);
    EXPECT_EQ(Game().mDragged, 0);
    EXPECT_EQ(Speed(0), 0);
    EXPECT_EQ(Speed(1), 0);
    EXPECT_EQ(Speed(2), 5);
    EXPECT_FALSE(mQuest->mNotes.count("mg_gears_MG_gear_01_set"));
}

TEST_F(Gears, ARefusedDropReturnsHomeAtTheReturnSpeed) {
    Started();
    Carry(0, 190, 300);
    Carry(1, 190, 300);  // peg 1 is taken: gear 0's ring lies within reach
    EXPECT_FALSE(Game().mGears[1].mPlaced);
    EXPECT_EQ(Game().mDragged, -1);
    const G::Gear& g = Game().mGears[1];
    const double far = std::hypot(g.mX - g.mHomeX, g.mY - g.mHomeY);
    int steps = 0;
    for (; (g.mX != g.mHomeX || g.mY != g.mHomeY) && steps < 100; ++steps) {
        const double before = std::hypot(g.mX - g.mHomeX, g.mY - g.mHomeY);
        Game().UpdateF(1.0f);
        const double after = std::hypot(g.mX - g.mHomeX, g.mY - g.mHomeY);
        if (after > 0) {
            EXPECT_NEAR(before - after, 20, 1.5);
        }
    }
    // Each step's move is truncated to whole pixels, so the last step may be one more than the straight count.
    EXPECT_GE(steps, int(std::ceil(far / 20)));
    EXPECT_LE(steps, int(std::ceil(far / 20)) + 1);
}

// The driving speed and the way home are per pass: a 60 Hz display's step of 1.667 turns and moves as far as a step
// of 1 does.
TEST_F(Gears, TheTurnAndTheWayHomeGoAsFarEachPassAtAnyStep) {
    Started();
    Carry(0, 190, 300);
    Carry(1, 190, 300);  // refused: it goes home
    const G::Gear &placed = Game().mGears[0], &refused = Game().mGears[1];
    ASSERT_EQ(Speed(0), -10);
    const double angle = placed.mAngle, far = std::hypot(refused.mX - refused.mHomeX, refused.mY - refused.mHomeY);
    ASSERT_GT(far, 40);
    Game().UpdateF(1000.0f / 600.0f);
    EXPECT_DOUBLE_EQ(std::fmod(angle - placed.mAngle + 360, 360), 10);
    EXPECT_NEAR(far - std::hypot(refused.mX - refused.mHomeX, refused.mY - refused.mHomeY), 20, 1.5);
}

// A gear picked up off its middle keeps that offset while it follows the pointer; a peg takes it when the gear's
// middle lies inside the peg's circle (radius 20 here), wherever the pointer is.
TEST_F(Gears, APegTakesTheGearWhoseMiddleIsInsideIt) {
    struct Case {
        int mGrabDX;   // where on the gear the pointer picked it up, from its middle
        int mPointerX; // where the pointer lets go, on the row of peg 1 (middle at x 190)
        bool mPlaced;
    };
    const Case cases[] = {
        {30, 190, false}, // the pointer on the peg's middle, the gear's middle 30 pixels short of it
        {30, 221, true},  // the gear's middle 1 pixel beside the peg's middle
        {0, 209, true},   // 19 pixels off: inside
        {0, 210, false},  // 20 pixels off: on the circle, outside
        {0, 171, true},
        {0, 170, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mGrabDX << " " << c.mPointerX);
        Fresh();
        Started();
        const auto [gx, gy] = Centre(0);
        const int px = gx + c.mGrabDX;
        Game().MouseMove(px, gy);
        Game().MouseDown(px, gy, 0, 1);
        Game().MouseUp(px, gy, 0, 1);
        ASSERT_EQ(Game().mDragged, 0);
        Game().MouseMove(c.mPointerX, 300);
        EXPECT_EQ(Centre(0).first, c.mPointerX - c.mGrabDX) << "the offset from the pick-up stays";
        Game().MouseDown(c.mPointerX, 300, 0, 1);
        Game().MouseUp(c.mPointerX, 300, 0, 1);
        EXPECT_EQ(Game().mGears[0].mPlaced, c.mPlaced);
        if (c.mPlaced) {
            EXPECT_EQ(Centre(0), std::make_pair(190, 300));
        }
    }
}

// Pegs that overlap: after one takes the gear the later ones are tried with its new middle, and a later one that
// contains it and is free takes it in turn.
TEST_F(Gears, ADropGoesOnWithTheNextPegs) {
    Started();
    Object("MG_GP3", Picture(40, 40, 0xFF404040), 185, 280); // middle (205, 300), 15 pixels from peg 1's
    mQuest->Execute("prepare_mg_gears");
    mQuest->Execute("start_mg_gears");
    mQuest->Execute("set_mg_gears_dr 100"); // no ring blocks a peg, not even the gear's own
    ASSERT_EQ(Game().mPegCount, 3);
    Carry(0, 195, 300); // inside peg 1 only; once on peg 1 it lies inside peg 3
    EXPECT_TRUE(Game().mGears[0].mPlaced);
    EXPECT_EQ(Centre(0), std::make_pair(205, 300));
}

TEST_F(Gears, ClickAndDragThresholds) {
    Started();
    G& game = Game();
    const auto [x, y] = Centre(0);
    // The driving gear never leaves its place.
    const auto [sx, sy] = Centre(2);
    game.MouseMove(sx, sy);
    game.MouseDown(sx, sy, 0, 1);
    game.MouseUp(sx, sy, 0, 1);
    EXPECT_EQ(game.mDragged, -1);
    // A press and three small moves: picked up on the drag that finds the counter at 3.
    game.MouseMove(x, y);
    game.MouseDown(x, y, 0, 1);
    for (int k = 1; k <= 3; ++k) game.MouseDrag(x + k, y);
    EXPECT_EQ(game.mDragged, -1);
    game.MouseDrag(x + 4, y);
    EXPECT_EQ(game.mDragged, 0);
    game.MouseDrag(190, 300);
    game.MouseUp(190, 300, 0, 1);
    EXPECT_TRUE(game.mGears[0].mPlaced);
    // A tooth count of 0 is never a divisor: an unset gear on peg 2 takes no speed.
    mQuest->Execute("mg_gears_teeth 2 0");
    Carry(1, 280, 300);
    EXPECT_EQ(Speed(1), 0);
    EXPECT_EQ(Speed(3), 0);
}

// The longest train the table holds, laid so that each pass of the pairs reaches one gear further: the passes
// stay within a bound linear in the gear count.
TEST_F(Gears, ThePassesAreBoundedOnTheFullTable) {
    Started(5000, 97);
    G& game = Game();
    ASSERT_EQ(game.mGearCount, 99);
    for (int n = 0; n < 97; ++n) {
        G::Gear& g = game.mGears[size_t(n)];
        g.mPlaced = true;
        g.mX = 100 + 90 * (97 - n) - 50;  // the highest index nearest the driving gear
        g.mY = 250;
    }
    game.Recompute(true);
    EXPECT_NE(Speed(0), 0);
    EXPECT_LE(game.mPasses, 3 * (99 + 1));
}

} // namespace
} // namespace Vell::Test
