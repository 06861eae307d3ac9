// Pong: where a start puts things, the serve, the computer's bat and its speed bound, the bats' angle rule and the
// speed factor, points with play going on, the polled pointer and buttons, and a golden table in play.
#include "engine/graphics/Graphics.h"
#include "tests/GoldenImage.h"
#include "tests/minigames/BallAndDieSupport.h"

#include <cmath>

namespace Vell::Test {
namespace {

using K = MiniGameKind;
constexpr double kPi = 3.14159265358979;

class Pong : public ::testing::Test, public BallAndDieScene {
protected:
    Pong() : BallAndDieScene({K::Pong}) {
        PictureObject("MG_bat1", 12, 80, 0xFFE0E0E0);
        PictureObject("MG_bat2", 20, 60, 0xFFE08040);
        PictureObject("MG_ball", 16, 16, 0xFFF0D020);
        SeedRandom(5);
    }
    MGPong& Game() { return *mSet.Get<MGPong>(K::Pong); }
    void Playing() {
        Do("start_mg_pong");
        Game().MouseUp(400, 300, 0, 1);
        ASSERT_FALSE(Game().mWaiting);
    }
    void Ball(double x, double y, double vx, double vy) {
        SpinningBall& ball = Game().mBall;
        ball.mX = x, ball.mY = y, ball.mVX = vx, ball.mVY = vy;
    }
};

TEST_F(Pong, StartPlacesBatsAndBallAndWaits) {
    Do("start_mg_pong");
    MGPong& game = Game();
    EXPECT_TRUE(game.mWaiting);
    EXPECT_TRUE(mQuest->mNotes.count("mg_pong_shown"));
    EXPECT_EQ(game.mBatX, 146);
    EXPECT_EQ(game.mBatY, 57 + 220 - 40);
    // The computer's bat stands where the player's picture says: the wider one reaches past the right edge.
    EXPECT_EQ(game.mOpponentX, 695 - 12);
    EXPECT_EQ(game.mOpponentY, game.mBatY);
    EXPECT_EQ(game.mBall.mX, 146 + 274);
    EXPECT_EQ(game.mBall.mY, 57 + 220);
    EXPECT_TRUE(game.mBall.Resting());
    Step(game, 5);
    EXPECT_TRUE(mQuest->mMessages.empty());
    EXPECT_TRUE(game.mBall.Resting());

    Do("stop_mg_pong");
    EXPECT_FALSE(game.IsRunning());
    EXPECT_FALSE(mQuest->mNotes.count("mg_pong_shown"));
    EXPECT_EQ(mSet.mCursorKind, 1);
}

TEST_F(Pong, ServeFromAnywhereKeepsTheSpeed) {
    Playing();
    MGPong& game = Game();
    // A click outside the area serves: the serve does not look at the position.
    game.MouseUp(5, 5, 0, 1);
    EXPECT_FALSE(game.mBall.Resting());
    EXPECT_NEAR(std::hypot(game.mBall.mVX, game.mBall.mVY), 5, 1e-9);
    EXPECT_EQ(game.mSpeed, 5) << "a serve is not a bat hit";
    // Whole degrees from 0 to 44, downwards or level, to either side.
    bool left = false, right = false;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        Do("restart_mg_pong");
        game.MouseUp(400, 300, 0, 1);
        const double angle = std::atan2(game.mBall.mVY, std::fabs(game.mBall.mVX)) * 180 / kPi;
        EXPECT_GE(angle, -1e-9);
        EXPECT_LT(angle, 44.5);
        EXPECT_NEAR(angle, std::round(angle), 1e-4);
        (game.mBall.mVX < 0 ? left : right) = true;
    }
    EXPECT_TRUE(left && right);
    // A second click does not serve again.
    const double vx = game.mBall.mVX;
    game.MouseUp(400, 300, 0, 1);
    EXPECT_EQ(game.mBall.mVX, vx);
}

TEST_F(Pong, ComputersBatMovesAtMostItsSpeedPerStep) {
    Do("set_mg_pong_params 2 5");
    Playing();
    MGPong& game = Game();
    game.mOpponentY = 250;
    Ball(400, 100, 3, 0);  // far above the bat's middle
    // The bat's speed counts the step; the ball moves by its speed each pass, whatever the step.
    const struct {
        float dt;
        double y;
    } steps[] = {{1, 248}, {1, 246}, {0.5f, 245}, {2, 241}};
    double ballX = 400;
    for (const auto& step : steps) {
        mQuest->mMessages.clear();
        game.UpdateF(step.dt);
        EXPECT_DOUBLE_EQ(game.mOpponentY, step.y) << step.dt;
        EXPECT_DOUBLE_EQ(game.mBall.mX, ballX += 3) << step.dt;
    }
    // Within reach it lands on the ball; it stays inside the area.
    game.mOpponentY = 237;
    Ball(400, 268, 0.001, 0);
    Step(game);
    EXPECT_DOUBLE_EQ(game.mOpponentY, 268 - 30);
    game.mOpponentY = 58;
    Ball(400, 70, 0.001, 0);
    Step(game);
    EXPECT_EQ(game.mOpponentY, 57);
    EXPECT_EQ(mQuest->mWantedCursorKind, 11);
}

TEST_F(Pong, BatsReturnTheBallAndSpeedItUp) {
    Playing();
    MGPong& game = Game();
    mQuest->mMouseY = 300;  // the player's bat follows the polled pointer: its top at 260
    // 10 pixels below the middle of the player's bat: back to the right at 10 degrees downwards.
    Ball(166, 310, -4, 0);
    Step(game);
    EXPECT_EQ(game.mBatY, 260);
    EXPECT_TRUE(Posted("mg_pong_bat"));
    EXPECT_NEAR(std::atan2(game.mBall.mVY, game.mBall.mVX) * 180 / kPi, 10, 1e-4);
    EXPECT_DOUBLE_EQ(game.mSpeed, 5 * 1.01);
    // A ball going away from a bat passes through it.
    Step(game);
    EXPECT_FALSE(Posted("mg_pong_bat"));
    // The computer's bat sends it back to the left, and the speed grows again.
    game.mOpponentY = 200;
    Ball(675, 220, 4, 0);
    Step(game);
    EXPECT_TRUE(Posted("mg_pong_bat"));
    EXPECT_LT(game.mBall.mVX, 0);
    EXPECT_NEAR(std::atan2(game.mBall.mVY, -game.mBall.mVX) * 180 / kPi, -10, 1e-4);
    EXPECT_DOUBLE_EQ(game.mSpeed, 5 * 1.01 * 1.01);
}

TEST_F(Pong, PointsAreReportedAndPlayGoesOn) {
    Playing();
    MGPong& game = Game();
    mQuest->mMouseY = 500;  // the player's bat out of the way, at the bottom
    const struct {
        double x, y, vx, vy;
        const char* name;
        double vx2, vy2;
    } rows[] = {
        {690, 200, 3, 1, "mg_pong_win", -3, 1},
        {150, 100, -3, 1, "mg_pong_fail", 3, 1},
        {400, 62, 1, -3, "mg_pong_wall", 1, 3},
        {400, 493, 1, 3, "mg_pong_wall", 1, -3},
    };
    for (const auto& row : rows) {
        game.mOpponentY = 400;
        Ball(row.x, row.y, row.vx, row.vy);
        Step(game);
        EXPECT_TRUE(Posted(row.name)) << row.name;
        EXPECT_EQ(game.mBall.mVX, row.vx2) << row.name;
        EXPECT_EQ(game.mBall.mVY, row.vy2) << row.name;
        EXPECT_TRUE(game.IsRunning());
    }
    Do("restart_mg_pong");
    EXPECT_TRUE(game.mBall.Resting());
    EXPECT_EQ(game.mBall.mX, 420);
    EXPECT_EQ(game.mBatY, 418) << "bats stay";
}

TEST_F(Pong, HeldButtonsServeAndPause) {
    Playing();
    MGPong& game = Game();
    mFiles.mButtons[0] = true;
    Step(game);
    EXPECT_FALSE(game.mBall.Resting());
    mFiles.mButtons[0] = false;
    mFiles.mButtons[1] = true;
    Step(game);
    EXPECT_TRUE(game.mWaiting);
    const double x = game.mBall.mX;
    Step(game, 3);
    EXPECT_EQ(game.mBall.mX, x) << "paused";

    Do("set_mg_pong_params 3");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Pong params are opponent speed and ball speed"});
    EXPECT_EQ(game.mOpponentSpeed, 1);
    EXPECT_EQ(game.mBaseSpeed, 5);
}

TEST_F(Pong, GoldenTableInPlay) {
    Playing();
    MGPong& game = Game();
    mQuest->mMouseY = 180;
    game.MouseUp(400, 300, 0, 1);
    Step(game, 60);
    MemoryImage screen;
    ASSERT_TRUE(screen.Create(800, 600));
    std::fill_n(screen.GetPixels(), 800 * 600, 0xFF1E5030u);
    screen.MarkPixelsChanged();
    Graphics g(&screen);
    game.DrawForScene(&g);
    VellTest::ExpectGoldenImage(screen.GetPixels(), 800, 600,
                                std::string(VELL_TEST_DATA_DIR "/../minigames/golden/pong_table.png"), "pong_table",
                                {8, 20, true});
}

} // namespace
} // namespace Vell::Test
