// The playroom played by the real game program on SDL's dummy drivers, entered directly: the die lifted by a held
// button, dragged about and thrown by letting go; then the wall broken by steering the bat with pointer moves; then a
// point won at pong by steering the player's bat the same way; then back to the hallway, whose door for the room now
// shows it done; recorded as a demo and replayed from it.
#include "game/minigames/MG3D.h"
#include "game/minigames/MGArcanoid.h"
#include "game/minigames/MGPong.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/demo/DemoPlaySupport.h"

#include <algorithm>
#include <cmath>

using namespace DemoPlay;

namespace {

constexpr double kDegrees = 180 / 3.14159265358979;


// Breakout: while the ball comes down, the bat goes where the ball will meet it, set off from the ball by as many
// pixels as the degrees the ball must leave at to reach a standing brick; while it goes up, the bat waits under it.
void SteerBreakout(Player& p) {
    MGArcanoid* game = p.Running<MGArcanoid>(MiniGameKind::Arcanoid);
    if (!game || game->mWaiting)
        return;
    const SpinningBall& ball = game->mBall;
    if (!(ball.mVY > 0)) {
        p.MoveTo(static_cast<int>(ball.mX), 300);
        return;
    }
    const double meet = game->mBatY - ball.HalfHeight();
    const double low = game->mLeft + ball.HalfWidth(), high = game->mRight - ball.HalfWidth();
    double x = ball.mX + ball.mVX * (meet - ball.mY) / ball.mVY;
    // Folded back off the side walls.
    const double span = 2 * (high - low);
    x = std::fmod(std::fmod(x - low, span) + span, span);
    x = low + (x > high - low ? span - x : x);
    double aim = 0;
    for (int i = 0; i < game->mBrickCount; ++i) {
        const MGArcanoid::Brick& brick = game->mBricks[static_cast<size_t>(i)];
        if (brick.mState < 0) {
            aim = std::atan2(brick.mX + 44 - x, meet - (brick.mY + 10)) * kDegrees;
            break;
        }
    }
    p.MoveTo(static_cast<int>(x - std::clamp(aim, -40.0, 40.0)), 300);
}

// Pong: the player's bat meets the ball 30 pixels below its middle, sending it down and across at 30 degrees,
// steeper than the computer's slow bat can follow.
void SteerPong(Player& p) {
    MGPong* game = p.Running<MGPong>(MiniGameKind::Pong);
    if (game && !game->mWaiting)
        p.MoveTo(300, static_cast<int>(game->mBall.mY) - 30);
}


} // namespace

using PlayroomPlay = DemoGameTest;

TEST_F(PlayroomPlay, DieThrownWallBrokenAndPongWonThenReplayed) {
    EnterDirectly("scenes/playroom/");
    const auto after = [](int updates) { return After(updates); };
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
    const std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"die shown", [](Player& p) { return p.InScene("playroom") && p.Running<MG3D>(MiniGameKind::Dice3D); },
         [](Player&) {}},
        {"press on the die", after(10), [](Player& p) { p.Press(400, 300, true); }},
        {"drag right", after(8), [](Player& p) { p.MoveTo(470, 330); }},
        {"drag up", after(8), [](Player& p) { p.MoveTo(520, 250); }},
        {"die held up", after(12), frame("playroom_held")},
        {"let go", after(1), [](Player& p) { p.Press(520, 250, false); }},
        {"thrown", [](Player& p) { return p.Running<MG3D>(MiniGameKind::Dice3D)->mThrown; }, [](Player&) {}},
        {"rolled", [](Player& p) { return p.Saved("playroom_lucky") || p.Saved("playroom_unlucky"); },
         frame("playroom_rolled")},
        {"wall shown", [](Player& p) { return p.Running<MGArcanoid>(MiniGameKind::Arcanoid) != nullptr; },
         [](Player& p) { p.Click(420, 300); }},
        {"launch", after(5), [](Player& p) { p.Click(420, 300); }},
        {"wall in play",
         [n = 0](Player& p) mutable {
             SteerBreakout(p);
             return ++n > 150;
         },
         frame("playroom_wall")},
        {"wall down",
         [](Player& p) {
             SteerBreakout(p);
             return p.Running<MGPong>(MiniGameKind::Pong) != nullptr;
         },
         [](Player& p) { p.Click(400, 300); }},
        {"serve", after(5), [](Player& p) { p.Click(400, 300); }},
        {"pong in play",
         [n = 0](Player& p) mutable {
             SteerPong(p);
             return ++n > 40;
         },
         frame("playroom_pong")},
        {"point won",
         [](Player& p) {
             SteerPong(p);
             return p.Saved("playroom_done");
         },
         [](Player&) {}},
        {"done frame", after(5), frame("playroom_done")},
        {"way back", after(5), [](Player& p) { p.ClickObject("way_back"); }},
        {"hallway marks the room done",
         [](Player& p) { return p.InScene("hub") && p.Object("done_playroom") && p.Object("done_playroom")->mVisible; },
         [](Player&) {}},
    };

    const Played played = PlayRecordedThenReplayed(steps);
    const RunResult& recorded = played.mRecorded;
    EXPECT_TRUE(recorded.mSaveSet.count("playroom_done"));
    EXPECT_NE(recorded.mSaveSet.count("playroom_lucky"), recorded.mSaveSet.count("playroom_unlucky"));
    EXPECT_EQ(played.mReplayed.mSaveSet, recorded.mSaveSet);
    RecordProperty("updates", recorded.mEndUpdate);
}
