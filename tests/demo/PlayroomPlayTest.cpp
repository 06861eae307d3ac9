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
#include <array>
#include <vector>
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


namespace dietray {

// The board's green inside its wooden frame, as the room's picture draws them.
constexpr int kFrameLeft = 120, kFrameTop = 31, kFrameRight = 721, kFrameBottom = 524;
constexpr int kFeltLeft = 146, kFeltTop = 57, kFeltRight = 695, kFeltBottom = 498;

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 8) return false;
    return true;
}

bool Felt(uint32_t c) { return Near(c, 0xFF2E6B45u) || Near(c, 0xFF24573Au); }

// A pip's colour, lit or shaded: dark red (the gold die's) or near black (the ivory die's; its faces, shaded down to
// a fifth, stay lighter than its pips at full light).
bool PipColour(uint32_t c) {
    const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    return (r > 2 * g && std::abs(g - b) < 12) || (std::max({r, g, b}) < 40 && std::abs(r - g) < 8 && std::abs(g - b) < 8);
}

// The frame as presented: the die (and its shadow) stay on the green, the wooden frame shows as the room's picture
// draws it, and, for a die at rest, no pip-coloured speck lies on the die's outline (the pips sit well inside each
// face; in flight a face turned almost edge-on shows its pips as a thin dark line, as a real die's would).
void ExpectDieOnTheGreen(const fs::path& root, Player& p, const std::string& name, bool atRest) {
    const fs::path shot = root / ("dietray_" + name + ".png");
    ASSERT_TRUE(p.mApp.GetDisplay()->WriteScreenshot(shot.string()));
    ImageLib::ImagePtr frame = ImageLib::LoadImageFile(shot.string(), false);
    ImageLib::ImagePtr room = ImageLib::LoadImageFile((root / "game/scenes/playroom/bk.png").string(), false);
    ASSERT_TRUE(frame && room);
    const int w = frame->GetWidth();
    const auto at = [w](const ImageLib::Image& i, int x, int y) { return i.GetBits()[size_t(y) * size_t(w) + size_t(x)]; };
    // The die's cube is 56 pixels wide at rest; turned and lifted to the room's ceiling it may reach about 160.
    int onWood = 0, specks = 0, mouseX = 0, mouseY = 0, left = kFeltRight, right = kFeltLeft, top = kFeltBottom,
        bottom = kFeltTop;
    p.mApp.GetMousePosition(mouseX, mouseY);
    for (int y = kFrameTop; y < kFrameBottom; ++y)
        for (int x = kFrameLeft; x < kFrameRight; ++x) {
            const uint32_t c = at(*frame, x, y);
            if (x < kFeltLeft || x >= kFeltRight || y < kFeltTop || y >= kFeltBottom) {
                onWood += !Near(c, at(*room, x, y));
                continue;
            }
            const uint32_t under = at(*room, x, y);
            bool drawn = false;
            for (int shift = 0; shift < 24; shift += 8)
                drawn = drawn || std::abs(int((c >> shift) & 255) - int((under >> shift) & 255)) > 24;
            if (drawn) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            if (!PipColour(c) || (std::abs(x - mouseX) < 40 && std::abs(y - mouseY) < 40)) continue; // the pointer
            bool besideFelt = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) besideFelt = besideFelt || Felt(at(*frame, x + dx, y + dy));
            specks += besideFelt;
        }
    EXPECT_EQ(onWood, 0) << name << ": the die is drawn over the board's frame";
    EXPECT_LE(right - left, 160) << name << ": the die is drawn too big";
    EXPECT_LE(bottom - top, 160) << name << ": the die is drawn too big";
    if (atRest) {
        EXPECT_EQ(specks, 0) << name << ": dark specks along the die's edges";
    }
}

} // namespace dietray

} // namespace

using PlayroomPlay = DemoGameTest;

TEST_F(PlayroomPlay, DieThrownWallBrokenAndPongWonThenReplayed) {
    EnterDirectly("scenes/playroom/");
    const auto after = [](int updates) { return After(updates); };
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
    const auto onGreen = [this](const char* name, bool atRest) {
        return [this, name, atRest](Player& p) {
            Frame(p.mApp, name);
            dietray::ExpectDieOnTheGreen(mRoot, p, name, atRest);
        };
    };
    int stillSince = -1;
    const std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"die shown", [](Player& p) { return p.InScene("playroom") && p.Running<MG3D>(MiniGameKind::Dice3D); },
         [](Player&) {}},
        {"press on the die", after(10), [](Player& p) { p.Press(400, 300, true); }},
        {"drag right", after(8), [](Player& p) { p.MoveTo(470, 330); }},
        {"drag up", after(8), [](Player& p) { p.MoveTo(520, 250); }},
        {"die held up", after(12), onGreen("playroom_held", false)},
        {"let go", after(1), [](Player& p) { p.Press(520, 250, false); }},
        {"thrown", [](Player& p) { return p.Running<MG3D>(MiniGameKind::Dice3D)->mThrown; }, [](Player&) {}},
        {"mid-throw", after(25), onGreen("playroom_throw", false)},
        // The roll is told as soon as the die first looks still on the screen: over a tenth of a second it moves and
        // turns by less than a pixel and a degree (half a second of settling allowed). A die left to creep onto its
        // face by hundredths of a degree an update looks still for seconds before it tells its roll.
        {"rolled",
         [&stillSince, window = std::vector<std::array<float, 6>>{}](Player& p) mutable {
             if (MG3D* die = p.Running<MG3D>(MiniGameKind::Dice3D)) {
                 window.push_back({die->mPosition.x, die->mPosition.y, die->mPosition.z, die->mAngles.x,
                                   die->mAngles.y, die->mAngles.z});
                 if (window.size() > 10) window.erase(window.begin());
                 bool still = window.size() == 10;
                 for (size_t i = 0; still && i < 6; ++i) still = std::fabs(window.back()[i] - window.front()[i]) < 1;
                 if (still && stillSince < 0) stillSince = p.mApp.mUpdateCount;
             }
             return p.Saved("playroom_lucky") || p.Saved("playroom_unlucky");
         },
         [&](Player& p) {
             // (A roll told while the die still settles is in time too.)
             EXPECT_TRUE(stillSince < 0 || p.mApp.mUpdateCount - stillSince <= 50)
                 << "the die rested " << p.mApp.mUpdateCount - stillSince << " updates before its roll was told";
             onGreen("playroom_rolled", true)(p);
         }},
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
         [](Player& p) {
             EXPECT_EQ(p.Text("$title"), "Well done: the wall is down. Now win a point at pong.");
             p.Click(400, 300);
         }},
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
