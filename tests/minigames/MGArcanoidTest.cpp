// Breakout: the mirrored layout and its limits, the ball's touch test, the walls, the bat's angle rule, bricks that
// change, vanish or resist, the prices, the end, the mouse, restart and reload, and a golden table in play.
#include "engine/graphics/Graphics.h"
#include "tests/GoldenImage.h"
#include "tests/minigames/BallAndDieSupport.h"

#include <cmath>
#include <set>

namespace Vell::Test {
namespace {

using K = MiniGameKind;
// Turns the radians of atan2 into degrees; the angle checks allow 1e-4, far coarser than its last
// digit.
constexpr double kPi = 3.14159265358979;

// Each test gets a fresh scene through the constructor, so parameters set by script in one test do
// not reach the next. The tests mix script statements with direct writes to the game's members:
// statements where parsing and reporting matter, members where an exact position is needed.
class Breakout : public ::testing::Test, public BallAndDieScene {
protected:
    // The picture sizes are part of the expected numbers below: bricks of 40 by 16, a bat of 80 by
    // 12 whose centre is 40 right of mBatX, a ball of 16 by 16. Pictures end at type 3 on purpose,
    // as two tests need types 4 and 5 to have none.
    Breakout() : BallAndDieScene({K::Arcanoid}) {
        PictureObject("MG_brick_1", 40, 16, 0xFFD04030);
        PictureObject("MG_brick_2", 40, 16, 0xFF3070D0);
        PictureObject("MG_brick_3", 40, 16, 0xFF909090);
        PictureObject("MG_bat", 80, 12, 0xFFE0E0E0);
        PictureObject("MG_ball", 16, 16, 0xFFF0D020);
        // A fixed seed makes the random layout repeatable; the layout test seeds with the same
        // number again, and the golden picture depends on it.
        SeedRandom(77);
    }
    MGArcanoid& Game() { return *mSet.Get<MGArcanoid>(K::Arcanoid); }
    // The game started and in play, with one brick of that type standing at (x, y).
    void PlayWithOneBrick(int type, int x, int y) {
        // The start has to come first, because it lays the bricks and puts bat and ball in place;
        // the lines after it overwrite that state. Script parameters for the types must be set
        // before this call.
        Do("start_mg_arcanoid");
        Game().mWaiting = false;
        Game().mBrickCount = 1;
        // The type counts from 0 while scripts count from 1, so 0 is MG_brick_1. The state -1
        // means standing, and the last 0 is the number of hits taken so far.
        Game().mBricks[0] = {x, y, type, -1.0, 0};
    }
    // The ball at (x, y) going (vx, vy).
    void Ball(double x, double y, double vx, double vy) {
        // Position and speed are written straight into the ball, without the launch by a click.
        // The position is the ball's centre.
        SpinningBall& ball = Game().mBall;
        ball.mX = x, ball.mY = y, ball.mVX = vx, ball.mVY = vy;
    }
};

TEST_F(Breakout, SeededLayoutLiesInMirroredPairsOnTheGrid) {
    // The field starts at (200, 100) with cells of 40 by 20, in 8 columns and 4 rows. The left
    // half thus offers 4 * 4 = 16 cells, plenty for the three pairs asked for.
    Do("set_mg_arcanoid_field 200 100 40 20 8 4");
    Do("set_mg_arcanoid_brick_types 2");
    Do("set_mg_arcanoid_brick_params 1 0 50 3");  // an odd count loses one brick: 2
    Do("set_mg_arcanoid_brick_params 2 1 10 5");  // 4
    Do("start_mg_arcanoid");
    EXPECT_TRUE(Boxes().empty());
    MGArcanoid& game = Game();
    ASSERT_EQ(game.mBrickCount, 6);
    std::set<std::pair<int, int>> cells;
    // Bricks lie in the array as pairs, the picked one at an even index and its mirror right after
    // it, and the types follow in order: indices 0 and 1 are type 0, indices 2 to 5 type 1.
    for (int i = 0; i < game.mBrickCount; i += 2) {
        const MGArcanoid::Brick& picked = game.mBricks[static_cast<size_t>(i)];
        const MGArcanoid::Brick& mirror = game.mBricks[static_cast<size_t>(i + 1)];
        EXPECT_EQ(picked.mType, i < 2 ? 0 : 1);
        EXPECT_EQ(mirror.mType, picked.mType);
        // Column c starts at 200 + 40c and its mirror at 200 + 40(7 - c), so the two add up to 7 *
        // 40 + 2 * 200 = 680. A brick at 240 has its mirror at 440.
        EXPECT_EQ(mirror.mX, 7 * 40 + 2 * 200 - picked.mX);
        EXPECT_EQ(mirror.mY, picked.mY);
        EXPECT_EQ((picked.mX - 200) % 40, 0);
        EXPECT_LT(picked.mX, 200 + 4 * 40) << "picked in the left half";
        EXPECT_EQ((picked.mY - 100) % 20, 0);
        EXPECT_LT(picked.mY, 100 + 4 * 20);
        // Both bricks of a pair go into the set, so a cell used twice, by one type or by two,
        // would leave fewer than six entries.
        cells.insert({picked.mX, picked.mY});
        cells.insert({mirror.mX, mirror.mY});
        EXPECT_EQ(picked.mState, -1.0);
    }
    EXPECT_EQ(cells.size(), 6u) << "no cell twice";
    // Type 1 with new type 0 vanishes when hit and is worth 50.
    EXPECT_EQ(game.mTypes[0].mNewType, -1);
    EXPECT_EQ(game.mTypes[0].mPrice, 50);
    EXPECT_EQ(game.mTypes[1].mNewType, 0);

    // The same seed lays the same wall.
    std::vector<std::pair<int, int>> first;
    for (int i = 0; i < game.mBrickCount; ++i)
        first.push_back({game.mBricks[static_cast<size_t>(i)].mX, game.mBricks[static_cast<size_t>(i)].mY});
    // The seed must be set again before the reload, since the first start has already drawn from
    // the random sequence.
    SeedRandom(77);
    Do("reload_mg_arcanoid");
    for (int i = 0; i < game.mBrickCount; ++i)
        EXPECT_EQ(first[static_cast<size_t>(i)],
                  std::make_pair(game.mBricks[static_cast<size_t>(i)].mX, game.mBricks[static_cast<size_t>(i)].mY));
}

// With no brick parameters at all the start is not an error: no box appears and the empty wall
// counts as cleared. The end is still held back until the first click stops the waiting.
TEST_F(Breakout, UnsetGameLaysNoBricksAndIsDoneAtOnce) {
    Do("start_mg_arcanoid");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Game().mBrickCount, 0);
    EXPECT_TRUE(mQuest->mNotes.count("mg_arcanoid_shown"));
    Step(Game());
    EXPECT_TRUE(mQuest->mMessages.empty()) << "waiting for the first click";
    Game().MouseUp(400, 300, 0, 1);
    EXPECT_FALSE(Game().mWaiting);
    Step(Game());
    EXPECT_TRUE(Posted("mg_arcanoid_done"));
    EXPECT_EQ(mQuest->mWantedCursorKind, 11);
}

TEST_F(Breakout, LimitsAreScriptErrorsThatChangeNothing) {
    // Valid values go in first, so that the checks after the rejected statements can tell an
    // unchanged value from a default one.
    Do("set_mg_arcanoid_brick_types 3");
    Do("set_mg_arcanoid_brick_params 1 2 7 4");
    const struct {
        const char* statement;
    } rejected[] = {{"set_mg_arcanoid_brick_params 0 1 5 2"}, {"set_mg_arcanoid_brick_params 17 1 5 2"},
                    {"set_mg_arcanoid_brick_params 1 17 5 2"}, {"set_mg_arcanoid_brick_types 17"},
                    {"set_mg_arcanoid_brick_types -1"}};
    for (const auto& row : rejected) {
        Do(row.statement);
        // Exactly one box is expected on each pass, which works only because Boxes() hands over
        // what has gathered and leaves the list empty.
        EXPECT_EQ(Boxes().size(), 1u) << row.statement;
    }
    EXPECT_EQ(Game().mTypesInUse, 3);
    // The script's new type 2 is stored as 1, counted from 0; a script's 0 becomes -1, which
    // stands for vanishing.
    EXPECT_EQ(Game().mTypes[0].mNewType, 1);
    EXPECT_EQ(Game().mTypes[0].mPrice, 7);
    EXPECT_EQ(Game().mTypes[0].mInstances, 4);

    // Layouts the game cannot lay: each start reports once and lays what it can.
    const struct {
        const char* field;
        const char* params;
        int laid;
    } layouts[] = {
        {"set_mg_arcanoid_field 150 60 20 10 20 20", "set_mg_arcanoid_brick_params 1 0 1 130", 0},  // over 128
        {"set_mg_arcanoid_field 150 60 20 10 1 20", "set_mg_arcanoid_brick_params 1 0 1 4", 0},    // one column
        {"set_mg_arcanoid_field 150 60 20 10 2 1", "set_mg_arcanoid_brick_params 1 0 1 4", 2},     // room for one pair
        {"set_mg_arcanoid_field 150 60 20 10 4 0", "set_mg_arcanoid_brick_params 1 0 1 2", 0},     // no rows
    };
    // Only type 1 stays in use, so each row's single report and its number of bricks come from the
    // one parameter statement of that row.
    Do("set_mg_arcanoid_brick_types 1");
    for (const auto& row : layouts) {
        Do(row.field);
        Do(row.params);
        Do("start_mg_arcanoid");
        EXPECT_EQ(Boxes().size(), 1u) << row.field << " / " << row.params;
        // Bricks come in pairs or not at all. One column has no mirror column and gives 0; two
        // columns and one row hold one pair, so 2 of the 4 wanted bricks are laid; 130 bricks are
        // refused as a whole, not cut down to 128.
        EXPECT_EQ(Game().mBrickCount, row.laid) << row.field << " / " << row.params;
    }

    // A type in use without its picture is not laid.
    Do("set_mg_arcanoid_field 150 60 20 10 8 4");
    // Types 2 and 3 are in use too but ask for no bricks. Type 4 asks for two without a picture,
    // which gives the one report, while type 1 still gets its pair.
    Do("set_mg_arcanoid_brick_types 4");
    Do("set_mg_arcanoid_brick_params 1 0 1 2");
    Do("set_mg_arcanoid_brick_params 4 0 1 2");
    Do("start_mg_arcanoid");
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Game().mBrickCount, 2);

    // The two long statements are one value short, 3 of 4 and 5 of 6, and the other two have none.
    // The texts are compared whole, so a change of wording has to be made here as well.
    const std::pair<const char*, const char*> tooFew[] = {
        {"set_mg_arcanoid_brick_types", "Arcanoid brick types - is the number of types used in game"},
        {"set_mg_arcanoid_brick_params 1 2 3",
         "Arcanoid brick parameters are: type number, new type after hit (-1 if it disappears), score price and a "
         "number of instances"},
        {"set_mg_arcanoid_max_hit_count", "Arcanoid hint count is the number of hits enough to break unbreakable"},
        {"set_mg_arcanoid_field 1 2 3 4 5",
         "Arcanoid field parameters are: pair of coordinates, pair of cell width and height, number of bricks in a "
         "row, number of bricks in a col"},
    };
    for (const auto& [statement, message] : tooFew) {
        Do(statement);
        EXPECT_EQ(Boxes(), std::vector<std::string>{message}) << statement;
    }
    // The columns are still those of the last valid field statement, so the five values of the
    // short one were not partly taken over. No statement in this test set a hit limit, so 20 is
    // the game's own starting value.
    EXPECT_EQ(Game().mColumns, 8);
    EXPECT_EQ(Game().mHitLimit, 20);
}

TEST_F(Breakout, EveryTypeABrickCanBecomeNeedsItsPicture) {
    // The scene has pictures for types 1 to 3 only; a brick that turned into type 5 could never be seen nor hit
    // and would hold up the end for ever.
    Do("set_mg_arcanoid_field 200 100 40 20 8 4");
    Do("set_mg_arcanoid_brick_types 1");
    const struct {
        // One or two statements that build the chain of types; the second is null when one is
        // enough. Type 2 asks for 0 bricks and lies beyond the one type in use, yet it is still
        // followed as something type 1 can become.
        const char* chain[2];
        const char* box;  // null: laid
    } rows[] = {
        {{"set_mg_arcanoid_brick_params 1 5 10 2", nullptr},
         "Arcanoid brick type 1 turns into type 5, which has no picture: the scene has no MG_brick_5"},
        {{"set_mg_arcanoid_brick_params 1 2 10 2", "set_mg_arcanoid_brick_params 2 5 10 0"},
         "Arcanoid brick type 1 turns into type 5, which has no picture: the scene has no MG_brick_5"},
        {{"set_mg_arcanoid_brick_params 1 2 10 2", "set_mg_arcanoid_brick_params 2 1 10 0"}, nullptr},  // a loop
        {{"set_mg_arcanoid_brick_params 1 2 10 2", "set_mg_arcanoid_brick_params 2 0 10 0"}, nullptr},
        {{"set_mg_arcanoid_brick_params 1 1 10 2", nullptr}, nullptr},  // unbreakable
    };
    // The rows share one game, so parameters stay from row to row. A row that leads through type 2
    // therefore sets type 2 itself.
    for (const auto& row : rows) {
        for (const char* statement : row.chain)
            if (statement)
                Do(statement);
        Do("start_mg_arcanoid");
        const std::vector<std::string> boxes = Boxes();
        if (row.box)
            EXPECT_EQ(boxes, std::vector<std::string>{row.box}) << row.chain[0];
        else
            EXPECT_TRUE(boxes.empty()) << row.chain[0] << " / " << (row.chain[1] ? row.chain[1] : "");
        // One broken chain leaves the wall empty, while the loop and the unbreakable type lay
        // their pair as usual.
        EXPECT_EQ(Game().mBrickCount, row.box ? 0 : 2) << row.chain[0];
    }

    // What the script sees: the game that cannot lay its bricks ends at once instead of never.
    Do("set_mg_arcanoid_brick_params 1 5 10 2");
    Do("start_mg_arcanoid");
    Game().MouseUp(400, 300, 0, 1);
    Step(Game());
    EXPECT_TRUE(Posted("mg_arcanoid_done"));
}

// The touch shape is checked without a running game. With the centre at 100 and a width of 20,
// each line covers the pixels 90 to 109, so a target starting at 109 touches and one starting at
// 110 does not.
TEST_F(Breakout, TouchTable) {
    // A ball 20 pixels across at (100, 100): a cross of two lines and two boxes at 60 degrees.
    SpinningBall ball;
    MemoryImage twenty;
    // The ball takes its size from its picture, so a blank image of 20 by 20 is enough.
    twenty.Create(20, 20);
    ball.mImage = &twenty;
    // At 60 degrees the half sides are 10 * 0.5 = 5 and 10 * 0.866 = 8.66, once upright and once
    // lying. A target at (104, 104) is within 5 of the centre and touches; one from (105, 105) on
    // is outside the short side of both boxes. The position 100.9 counts as 100, so the line still
    // ends at 109.
    const struct {
        double x, y;
        Rect target;
        bool touches;
        const char* why;
    } rows[] = {
        {100, 100, Rect(109, 100, 5, 1), true, "the horizontal line's last pixel"},
        {100, 100, Rect(110, 100, 5, 1), false, "edges that only meet"},
        {100, 100, Rect(86, 100, 5, 1), true, "left end"},
        {100, 100, Rect(100, 109, 1, 5), true, "the vertical line's last pixel"},
        {100, 100, Rect(100, 110, 1, 5), false, "below the vertical line"},
        {100, 100, Rect(104, 104, 2, 2), true, "inside a diagonal box"},
        {100, 100, Rect(105, 105, 3, 3), false, "the corner the shape leaves out"},
        {100, 100, Rect(80, 80, 12, 12), false, "the opposite corner"},
        {100.9, 100.9, Rect(110, 100, 5, 1), false, "positions are truncated"},
        {100, 100, Rect(100, 100, 0, 0), false, "an empty target"},
        {100, 100, Rect(0, 0, 800, 600), true, "a target around the ball"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ball.TouchesAt(row.x, row.y, row.target), row.touches) << row.why;
}

TEST_F(Breakout, WallsBottomAndTheBatsAngleRule) {
    Do("start_mg_arcanoid");
    MGArcanoid& game = Game();
    game.mWaiting = false;
    // The bat spans 300 to 380 with its centre at 340. A ball at 370 is 30 pixels to the right,
    // and the rule gives one degree for each pixel.
    game.mBatX = 300;
    game.mBatY = 486;
    // A ball coming down 30 pixels right of the bat's centre leaves at 30 degrees from the vertical, to the right.
    Ball(370, 480, 0, 1);
    Step(game);
    EXPECT_TRUE(Posted("mg_arcanoid_bat"));
    // Since y grows downwards, -mVY is the upward part; atan2 with x first then gives the angle
    // from the vertical, positive to the right.
    EXPECT_NEAR(std::atan2(game.mBall.mVX, -game.mBall.mVY) * 180 / kPi, 30, 1e-4);
    // The ball arrived with speed 1 and leaves with 5: the bounce sets the length from mSpeed
    // instead of keeping that of the arriving ball. The factor 1.01 is applied after that, so it
    // first shows in the next bounce from the bat.
    EXPECT_NEAR(std::hypot(game.mBall.mVX, game.mBall.mVY), 5, 1e-9);
    EXPECT_DOUBLE_EQ(game.mSpeed, 5 * 1.01) << "every bat hit speeds the ball up";

    // Walls turn the ball; the bottom line reports the miss and sends the ball back up.
    const struct {
        double x, y, vx, vy;
        const char* name;
        double vx2, vy2;
    } rows[] = {
        {690, 300, 3, 1, "mg_arcanoid_wall", -3, 1},
        {150, 300, -3, 1, "mg_arcanoid_wall", 3, 1},
        {400, 62, 1, -3, "mg_arcanoid_wall", 1, 3},
        {400, 493, 1, 3, "mg_arcanoid_fail", 1, -3},
    };
    // The bat now covers only 146 to 226, so the ball falling at x = 400 reaches the bottom line
    // instead of the bat.
    game.mBatX = 146;
    for (const auto& row : rows) {
        Ball(row.x, row.y, row.vx, row.vy);
        Step(game);
        EXPECT_TRUE(Posted(row.name)) << row.x << ", " << row.y;
        // Exact comparison is right here: a wall changes the sign of one part of the speed and
        // leaves the other untouched.
        EXPECT_EQ(game.mBall.mVX, row.vx2) << row.x << ", " << row.y;
        EXPECT_EQ(game.mBall.mVY, row.vy2) << row.x << ", " << row.y;
    }

    // The launch of a resting ball follows the same rule but keeps the speed.
    Do("restart_mg_arcanoid");
    // The restart puts the ball back to rest and drops the gain from the bat hit, so the speed is
    // 5 again and not 5.05.
    EXPECT_TRUE(game.mBall.Resting());
    EXPECT_EQ(game.mSpeed, 5);
    game.mBatX = game.mBall.mX - 40 + 10;  // the ball 10 pixels left of the bat's centre
    // The click at x = 600 does not pull the bat along; otherwise the launch angle would not be
    // -10 degrees.
    game.MouseUp(600, 300, 0, 1);
    EXPECT_NEAR(std::atan2(game.mBall.mVX, -game.mBall.mVY) * 180 / kPi, -10, 1e-4);
    EXPECT_EQ(game.mSpeed, 5);
}

// The fate of a hit brick depends on its new type: none makes it vanish, another type replaces it,
// its own type makes it unbreakable.
TEST_F(Breakout, BricksPostTheirPricesAndChangeVanishOrResist) {
    Do("set_mg_arcanoid_brick_params 1 0 7 2");
    Do("set_mg_arcanoid_brick_params 2 1 1234 2");
    Do("set_mg_arcanoid_brick_params 3 3 42 2");  // turns into itself: unbreakable
    Do("set_mg_arcanoid_max_hit_count 2");
    // Types count from 0 here. The price is posted as part of the message name, padded to four
    // digits, so 7 becomes 0007.
    const struct {
        int type;
        const char* price;
        int typeAfter;
        bool standing;
    } rows[] = {{0, "mg_arcanoid_scored_0007", 0, false},
                {1, "mg_arcanoid_scored_1234", 0, true},
                {2, "mg_arcanoid_scored_0042", 2, true}};
    for (const auto& row : rows) {
        // Each row starts the game again, which also sets the hit count back to 0.
        PlayWithOneBrick(row.type, 400, 200);
        // Going right into the brick's left side: the horizontal test turns it.
        Ball(385, 208, 4, 0);
        Step(Game());
        EXPECT_TRUE(Posted("mg_arcanoid_brick")) << row.type;
        EXPECT_TRUE(Posted(row.price)) << row.type;
        EXPECT_LT(Game().mBall.mVX, 0) << row.type;
        EXPECT_EQ(Game().mBricks[0].mType, row.typeAfter);
        EXPECT_EQ(Game().mBricks[0].mState < 0, row.standing);
    }

    // The unbreakable brick does not hold up the end, and goes after more hits than the limit.
    EXPECT_TRUE(Posted("mg_arcanoid_done"));
    // The first hit came from the table's last row, and the game is not started again, so counting
    // goes on at 2. With a limit of 2 the brick survives the second hit and goes at the third.
    for (int hit = 2; hit <= 3; ++hit) {
        Ball(385, 208, 4, 0);
        Step(Game());
        EXPECT_EQ(Game().mBricks[0].mHits, hit);
        EXPECT_EQ(Game().mBricks[0].mState < 0, hit <= 2) << hit;
        EXPECT_TRUE(Posted("mg_arcanoid_done"));
    }
}

TEST_F(Breakout, DoneComesOneStepAfterTheLastBreakableBrick) {
    Do("set_mg_arcanoid_brick_params 1 0 5 2");
    PlayWithOneBrick(0, 400, 200);
    // A ball without speed, away from the brick, shows that a step alone does not end the game
    // while a breakable brick stands.
    Ball(300, 300, 0, 0);
    Step(Game());
    EXPECT_FALSE(Posted("mg_arcanoid_done"));
    Ball(385, 208, 4, 0);
    Step(Game());
    EXPECT_TRUE(Posted("mg_arcanoid_brick"));
    // The state has left -1, so the brick no longer stands, but the end is not reported in the
    // step of the hit itself.
    EXPECT_EQ(Game().mBricks[0].mState, 0.0);
    EXPECT_FALSE(Posted("mg_arcanoid_done"));
    Step(Game());
    EXPECT_TRUE(Posted("mg_arcanoid_done"));
    Step(Game());
    EXPECT_TRUE(Posted("mg_arcanoid_done")) << "again at every step";
}

TEST_F(Breakout, MouseWaitingPlayingAndTheBat) {
    Do("start_mg_arcanoid");
    MGArcanoid& game = Game();
    EXPECT_EQ(game.mBatX, 146 + 274 - 40);
    EXPECT_EQ(game.mBatY, 498 - 12);
    EXPECT_EQ(game.mBall.mX, 146 + 274);
    EXPECT_EQ(game.mBall.mY, 498 - 16 - 12);
    game.MouseMove(200, 300);
    EXPECT_EQ(game.mBatX, 380) << "the bat waits too";
    game.MouseUp(100, 300, 0, 1);
    EXPECT_TRUE(game.mWaiting) << "a click outside the area";
    // The area's top left corner belongs to the area, so a click exactly on it starts play.
    game.MouseUp(146, 57, 0, 1);
    EXPECT_FALSE(game.mWaiting);
    EXPECT_EQ(mSet.mCursorKind, 11);
    // The bat's centre follows the pointer: 300 - 40 = 260. Near the sides it is held within the
    // area: 150 would give 110 and is raised to 146, 690 would give 650 and is lowered to 615.
    for (const auto& [x, batX] : std::vector<std::pair<int, double>>{{300, 260}, {150, 146}, {690, 615}}) {
        // The height 10 is above the area, yet the bat follows: only x counts for it, and a drag
        // moves it like a plain move.
        game.MouseDrag(x, 10);
        EXPECT_EQ(game.mBatX, batX) << x;
    }
    // A release of the other button sends the running game back to waiting and changes the cursor
    // back.
    game.MouseUp(300, 300, 1, 1);
    EXPECT_TRUE(game.mWaiting);
    EXPECT_EQ(mSet.mCursorKind, 1);

    // Stopping also takes back the note that the start had set.
    Do("stop_mg_arcanoid");
    EXPECT_FALSE(game.IsRunning());
    EXPECT_FALSE(mQuest->mNotes.count("mg_arcanoid_shown"));
}

TEST_F(Breakout, GoldenTableInPlay) {
    // Three types give 8 + 6 + 4 = 18 bricks, and the 6 by 6 cells of the left half leave room for
    // their 9 pairs.
    Do("set_mg_arcanoid_field 186 90 40 18 12 6");
    Do("set_mg_arcanoid_brick_types 3");
    Do("set_mg_arcanoid_brick_params 1 0 10 8");
    Do("set_mg_arcanoid_brick_params 2 1 20 6");
    Do("set_mg_arcanoid_brick_params 3 3 0 4");
    Do("start_mg_arcanoid");
    // The bat stands still while the game waits, so one click must come before the move; the
    // second is made with the bat already in its new place.
    Game().MouseUp(400, 300, 0, 1);
    Game().MouseMove(380, 400);
    Game().MouseUp(400, 300, 0, 1);
    // The number of steps is part of the golden picture: another count would show the ball
    // elsewhere.
    Step(Game(), 40);
    MemoryImage screen;
    ASSERT_TRUE(screen.Create(800, 600));
    // The game draws onto the existing pixels, so a known background colour is laid first. The
    // pixels are written directly, hence the call that marks them as changed before drawing
    // begins.
    std::fill_n(screen.GetPixels(), 800 * 600, 0xFF203040u);
    screen.MarkPixelsChanged();
    Graphics g(&screen);
    Game().DrawForScene(&g);
    VellTest::ExpectGoldenImage(screen.GetPixels(), 800, 600,
                                std::string(VELL_TEST_DATA_DIR "/../minigames/golden/breakout_table.png"),
                                "breakout_table", {8, 20, true});
}

} // namespace
} // namespace Vell::Test
