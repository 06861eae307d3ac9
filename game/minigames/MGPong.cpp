/*
 * Runs a two-bat ball game in which StepF does nearly everything: it polls the pointer and
 * buttons, moves the ball, posts wall and bat hits and lets the computer's bat follow. While
 * mWaiting is set the step does nothing, and mouse events go to the scene instead; a left release
 * inside the play area begins play and the right button pauses it. The ball rests in the middle
 * until it is served. mSpeed is shared by the serve and the bat returns: it grows with each return
 * and falls back to the base speed when the ball is placed anew.
 */
#include "game/minigames/MGPong.h"

#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Graphics.h"
#include "game/minigames/GameInput.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

// Degrees to radians: 45 * kDegree is about 0.785.
constexpr double kDegree = 3.1415927 / 180;

// A missing object gives a null picture, which Width and Height count as 0, so the position
// arithmetic still works without it.
Image* ObjectImage(Quest& scene, const char* name) {
    const int object = scene.find_obj(name);
    return object >= 0 && object < scene.mObjectCount ? scene.mObjects[static_cast<size_t>(object)].mImage : nullptr;
}

int Height(const Image* image) { return image ? image->GetHeight() : 0; }
int Width(const Image* image) { return image ? image->GetWidth() : 0; }

} // namespace

MGPong::MGPong(MiniGameSet& set) : MiniGame(set, MiniGameKind::Pong) {}

void MGPong::PlaceBall() {
    // The middle of the play area: with the default edges x is 146 + 549 / 2 = 420 and y is 57 +
    // 441 / 2 = 277 in whole pixels.
    mBall.Rest(mLeft + (mRight - mLeft) / 2, mTop + (mBottom - mTop) / 2);
    mSpeed = mBaseSpeed;
}

void MGPong::Start() {
    mWaiting = true;
    // Pictures of an earlier scene are dropped first, so none is left when binding fails.
    mBatImage = mOpponentImage = mBall.mImage = nullptr;
    if (Quest* scene = BindScene()) {
        mBatImage = ObjectImage(*scene, "MG_bat1");
        mOpponentImage = ObjectImage(*scene, "MG_bat2");
        mBall.mImage = ObjectImage(*scene, "MG_ball");
    }
    // Both bats stand where the player's picture says: a wider computer's bat reaches past the right edge.
    mBatX = mLeft;
    // Half the bat's height is taken off to centre it: a bat 80 high on the default area starts at
    // 277 - 40 = 237.
    mBatY = mTop + (mBottom - mTop) / 2 - Height(mBatImage) / 2;
    mOpponentX = mRight - Width(mBatImage);
    mOpponentY = mBatY;
    PlaceBall();
    MiniGame::Start();
}

void MGPong::Stop() { MiniGame::Stop(); }

// Only the ball and its speed start over; the bats stay where they are and a pause is not lifted.
void MGPong::Restart() { PlaceBall(); }

void MGPong::Return(double batY, const Image* bat, bool toRight) {
    // A hit 30 pixels below the middle with factor 1 and speed 5 leaves at 30 degrees: about 4.33
    // across and 2.5 down. The absolute value keeps the ball going the way toRight says, even for
    // an angle past 90 degrees. The speed is raised afterwards, so the gain shows from the next
    // return on.
    const double a = (mBall.mY - (batY + Height(bat) / 2)) * mAngleFactor * kDegree;
    const double across = std::fabs(std::cos(a) * mSpeed);
    mBall.mVX = toRight ? across : -across;
    mBall.mVY = std::sin(a) * mSpeed;
    mSpeed *= mSpeedFactor;
}

void MGPong::StepF(float step) {
    if (mWaiting || IsMuted())
        return;
    Quest* scene = Scene();
    int mx = 0, my = 0;
    PolledPointer(*scene, mx, my);
    // The bat's middle follows the pointer, held inside the area: a bat 80 high can stand from 57
    // to 418 with the default edges.
    mBatY = std::min<double>(std::max<double>(my - Height(mBatImage) / 2, mTop), mBottom - Height(mBatImage));
    // Holding the left button serves a resting ball, holding the right one pauses.
    if (PolledButton(*scene, 0))
        MouseUp(0, 0, 0, 0);
    // The zero positions given to MouseUp do not matter: mWaiting was false on entry to this step,
    // so the release is neither forwarded nor tested against the play area.
    if (PolledButton(*scene, 1))
        MouseUp(0, 0, 1, 0);
    mBall.Spin();
    mBall.Move();
    // The names are matched by index with the flags that BounceOffWalls returns, so the two orders
    // must agree.
    static const char* const kWallNames[] = {"mg_pong_win", "mg_pong_fail", "mg_pong_wall", "mg_pong_wall"};
    const std::array<bool, 4> past = mBall.BounceOffWalls(mLeft, mTop, mRight, mBottom);
    for (size_t k = 0; k < past.size(); ++k)
        if (past[k])
            scene->Post(kWallNames[k]);
    // A bat acts only on a ball coming towards it. Return reverses the ball's direction, so a ball
    // still overlapping the bat in the next step is not hit twice.
    if (mBall.mVX < 0 && mBall.Touches(ImageBox(mBatImage, mBatX, mBatY))) {
        scene->Post("mg_pong_bat");
        Return(mBatY, mBatImage, true);
    }
    if (mBall.mVX > 0 && mBall.Touches(ImageBox(mOpponentImage, mOpponentX, mOpponentY))) {
        scene->Post("mg_pong_bat");
        Return(mOpponentY, mOpponentImage, false);
    }
    // The computer's bat moves at most its speed per step towards the ball, so a fast ball gets past it.
    const double target = mBall.mY - Height(mOpponentImage) / 2;
    const double reach = static_cast<double>(step) * mOpponentSpeed;
    // Within one step's reach the bat lands exactly on its target instead of swinging back and
    // forth around it.
    if (std::fabs(target - mOpponentY) < reach)
        mOpponentY = target;
    else
        mOpponentY += target > mOpponentY ? reach : -reach;
    mOpponentY = std::min<double>(std::max<double>(mOpponentY, mTop), mBottom - Height(mOpponentImage));
    WantCursorKind(*scene, 11);
}

// During play a press needs no handling here, because the step polls the buttons itself.
void MGPong::MouseDown(int x, int y, int button, int clickCount) {
    if (mWaiting)
        PassMouseDownToScene(x, y, button, clickCount);
}

void MGPong::MouseUp(int x, int y, int button, int clickCount) {
    // The state on entry decides the whole call, so the release that begins play does not also
    // serve the ball.
    const bool waiting = mWaiting;
    if (waiting)
        PassMouseUpToScene(*this, x, y, button, clickCount);
    Quest* scene = Scene();
    if (button == 0) {
        if (!waiting) {
            // The serve does not look at the position, and it is not a bat hit: the speed stays.
            if (mBall.Resting()) {
                // The serve leaves at 0 to 44 degrees. The sine is not negative, so it goes level
                // or downwards on the screen, to the left or right with equal chance.
                const double e = RandomInt(45) * kDegree;
                const int side = RandomInt(2);
                const double across = std::fabs(std::cos(e) * mSpeed);
                mBall.mVX = side == 1 ? -across : across;
                mBall.mVY = std::sin(e) * mSpeed;
            }
        } else if (mLeft <= x && x < mRight && mTop <= y && y < mBottom) {
            mWaiting = false;
            if (scene)
                WantCursorKind(*scene, 11);
        }
    } else if (button == 1) {
        // Waiting stops the steps but leaves the ball's velocity alone, so play resumes with the
        // ball flying as before.
        mWaiting = true;
        if (scene)
            WantCursorKind(*scene, 1);
    }
}

void MGPong::Paint(Graphics* g) {
    mBall.Draw(g);
    // Positions are kept as doubles, so slow movement adds up over the steps, and are cut to whole
    // pixels only for drawing.
    if (mBatImage)
        g->DrawImage(mBatImage, Truncated(mBatX), Truncated(mBatY));
    if (mOpponentImage)
        g->DrawImage(mOpponentImage, Truncated(mOpponentX), Truncated(mOpponentY));
}

} // namespace Vell
