/*
 * Runs a brick-breaking game with pictures taken from the scene's objects and results posted back
 * to the scene as names. Starting binds the pictures first, because the places of bat and ball
 * depend on their sizes and bricks are laid only for types whose pictures were found. The game
 * then waits: a left release inside the field ends the waiting, and the next one launches the
 * resting ball. Each step moves the ball and tests walls, bat and bricks in that order, so a
 * bounce off one already shapes the test against the next.
 */
#include "game/minigames/MGArcanoid.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Graphics.h"
#include "game/minigames/GameInput.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

constexpr double kRadiansPerDegree = 3.1415927 / 180;

// An object number outside the scene's range, such as a negative one from a failed search, gives
// null instead of reading past the objects.
Image* SlotImage(Quest& scene, int object) {
    return object >= 0 && object < scene.mObjectCount ? scene.mObjects[static_cast<size_t>(object)].mImage : nullptr;
}

} // namespace

MGArcanoid::MGArcanoid(MiniGameSet& set) : MiniGame(set, MiniGameKind::Arcanoid) {}

void MGArcanoid::CollectImages() {
    Quest* scene = BindScene();
    for (BrickType& type : mTypes)
        type.mImage = nullptr;  // a picture bound in an earlier scene must not outlive it
    mBatImage = nullptr;
    mBall.mImage = nullptr;
    mImagesFound = 0;
    if (!scene)
        return;
    // The scene counts its brick pictures from 1 and mTypes from 0, so MG_brick_1 lands in slot 0.
    mImagesFound = BindNumbered(*scene, "MG_brick_%d", NumberForms::PlainOnly, kMaxTypes, [&](int object, int n) {
        mTypes[static_cast<size_t>(n - 1)].mImage = SlotImage(*scene, object);
    });
    mBatImage = SlotImage(*scene, scene->find_obj("MG_bat"));
    mBall.mImage = SlotImage(*scene, scene->find_obj("MG_ball"));
}

// Puts the ball in the middle of the field, its height plus the bat's above the bottom, and resets
// the speed gained from bat hits. With a field from 50 to 750, a bottom of 550 and both pictures
// 20 high, it rests at 400, 510. A missing picture counts as height 0.
void MGArcanoid::PlaceBall() {
    const int batHeight = mBatImage ? mBatImage->GetHeight() : 0;
    const int ballHeight = mBall.mImage ? mBall.mImage->GetHeight() : 0;
    mBall.Rest(mLeft + (mRight - mLeft) / 2, mBottom - ballHeight - batHeight);
    mSpeed = mBaseSpeed;
}

// Follows the types a brick passes through as it is hit, starting with the given one, and returns
// the first without a picture, or -1 if all have one. The indexes are zero-based. The chain may
// lead to types beyond mTypesInUse, since that count limits only which types are laid.
int MGArcanoid::TypeWithoutPicture(int type) const {
    // The chain ends when a hit destroys the brick or it comes back to a type already seen; there are only so many.
    std::array<bool, kMaxTypes> seen{};
    while (type >= 0 && type < kMaxTypes && !seen[static_cast<size_t>(type)]) {
        const BrickType& record = mTypes[static_cast<size_t>(type)];
        if (!record.mImage)
            return type;
        seen[static_cast<size_t>(type)] = true;
        type = record.mNewType;
    }
    return -1;
}

// Fills the left half of the grid at random and mirrors each brick to the right half, so the field
// is symmetric. The old bricks are dropped first, so every early return leaves an empty field or
// just the pairs laid so far.
void MGArcanoid::LayOutBricks() {
    mBrickCount = 0;
    Quest* scene = Scene();
    long long total = 0;
    // Bricks come in pairs, so an odd count is rounded down: 5 asks for 4. Negative counts add
    // nothing, and the wide total keeps large counts from overflowing before the limit is checked.
    for (int j = 0; j < mTypesInUse; ++j)
        total += std::max(0, mTypes[static_cast<size_t>(j)].mInstances / 2) * 2;
    if (total == 0 || !scene)
        return;
    if (total > kMaxBricks) {
        scene->ReportError(StrFormat("Arcanoid lays at most %d bricks, the brick types ask for %lld", kMaxBricks, total));
        return;
    }
    // Pairs are picked in the left half of the grid; without two columns there is no half to pick from.
    if (mColumns < 2 || mRows < 1) {
        scene->ReportError("Arcanoid field needs at least two columns and one row to lay bricks in pairs");
        return;
    }
    // A cell already taken is picked again; a half grid without room for every pair would pick for ever, so the
    // picking gives up after many more tries than a grid with one free cell left needs.
    const long long cells = static_cast<long long>(mColumns / 2) * mRows;
    // Each pair gets this budget anew. Ten columns and five rows give 25 cells to pick from and
    // 1664 tries; the cap bounds the work on huge grids.
    const long long triesPerBrick = std::min(64 * cells + 64, 1000000LL);
    // Taking a brick's x from this sum gives the mirrored column. With ten columns of width 40
    // starting at 50 the sum is 460, so column 2 at 130 pairs with column 7 at 330. With an odd
    // number of columns the middle one stays empty.
    const long long mirrorBase = static_cast<long long>(mColumns - 1) * mCellWidth + 2LL * mGridX;
    for (int j = 0; j < mTypesInUse; ++j) {
        const BrickType& type = mTypes[static_cast<size_t>(j)];
        if (type.mInstances < 2)
            continue;
        // A brick that turned into a type without a picture could neither be seen nor hit, yet would hold up the
        // end for ever; so every type along the chain of hits must have its picture.
        const int missing = TypeWithoutPicture(j);
        if (missing == j) {
            scene->ReportError(StrFormat("Arcanoid brick type %d has no picture: the scene has no MG_brick_%d", j + 1,
                                         j + 1));
            continue;
        }
        if (missing >= 0) {
            scene->ReportError(StrFormat("Arcanoid brick type %d turns into type %d, which has no picture: the scene "
                                         "has no MG_brick_%d",
                                         j + 1, missing + 1, missing + 1));
            continue;
        }
        for (int k = 1; k <= type.mInstances / 2; ++k) {
            int x = 0, y = 0;
            bool free = false;
            for (long long tries = 0; tries < triesPerBrick && !free; ++tries) {
                const int c = RandomInt(mColumns / 2), r = RandomInt(mRows);
                x = Truncated(mGridX + static_cast<double>(c) * mCellWidth);
                y = Truncated(mGridY + static_cast<double>(r) * mCellHeight);
                // Checking the left cell is enough: bricks are laid only in mirrored pairs, so a
                // free left cell means a free right one.
                free = std::none_of(mBricks.begin(), mBricks.begin() + mBrickCount,
                                    [&](const Brick& b) { return b.mX == x && b.mY == y; });
            }
            if (!free) {
                scene->ReportError(StrFormat("Arcanoid field has no room left for a pair of type %d bricks", j + 1));
                return;
            }
            // The state -1 marks a standing brick; StepF and Paint skip a brick once it is 0 or
            // more.
            mBricks[static_cast<size_t>(mBrickCount++)] = {x, y, j, -1.0, 0};
            mBricks[static_cast<size_t>(mBrickCount++)] = {Truncated(static_cast<double>(mirrorBase - x)), y, j, -1.0, 0};
        }
    }
}

// Pictures are bound before anything is placed, because the bat, the ball and the brick checks all
// read them. The bat is centred on the field and stands on its bottom edge.
void MGArcanoid::Start() {
    mWaiting = true;
    CollectImages();
    const int batWidth = mBatImage ? mBatImage->GetWidth() : 0;
    const int batHeight = mBatImage ? mBatImage->GetHeight() : 0;
    mBatX = mLeft + (mRight - mLeft) / 2 - batWidth / 2;
    mBatY = mBottom - batHeight;
    PlaceBall();
    LayOutBricks();
    MiniGame::Start();
    mSpeed = mBaseSpeed;
}

void MGArcanoid::Stop() { MiniGame::Stop(); }

// Only the ball and its speed go back; the bricks, the bat and the waiting state stay as they are.
void MGArcanoid::Restart() { PlaceBall(); }

// Binds the pictures and lays the bricks anew, but unlike Start it leaves the bat's place and the
// waiting state alone.
void MGArcanoid::Reload() {
    CollectImages();
    PlaceBall();
    LayOutBricks();
}

// A refused count changes nothing. An accepted one shows only when bricks are next laid, by Start
// or Reload.
bool MGArcanoid::SetTypesInUse(int count) {
    if (count < 0 || count > kMaxTypes)
        return false;
    mTypesInUse = count;
    return true;
}

// Script numbers count from 1 and are stored from 0. A new type of 0 or less becomes -1, which
// means a hit destroys the brick; type 3 turning into 2 is stored in slot 2 with new type 1.
// Giving a type its own number makes it turn into itself.
bool MGArcanoid::SetBrickType(int type, int newType, int price, int instances) {
    if (type < 1 || type > kMaxTypes || newType > kMaxTypes)
        return false;
    BrickType& record = mTypes[static_cast<size_t>(type - 1)];
    record.mNewType = std::max(newType, 0) - 1;
    record.mPrice = price;
    record.mInstances = instances;
    return true;
}

// The distance from the bat's middle in pixels is used as an angle in degrees from straight up. A
// ball 30 pixels to the right leaves at 30 degrees, with half the speed sideways and about 0.87 of
// it upwards. Past 90 pixels the cosine turns negative, and the absolute value keeps the ball
// going up.
void MGArcanoid::SendUp() {
    const int batWidth = mBatImage ? mBatImage->GetWidth() : 0;
    const double a = (mBall.mX - (mBatX + batWidth / 2)) * kRadiansPerDegree;
    mBall.mVX = std::sin(a) * mSpeed;
    mBall.mVY = -std::fabs(std::cos(a) * mSpeed);
}

void MGArcanoid::StepF(float /*step*/) {
    if (mWaiting || IsMuted())
        return;
    Quest* scene = Scene();
    mBall.Spin();
    mBall.Move();
    // The names pair up by index with the flags from BounceOffWalls, so the order must match; only
    // the fourth entry counts as a miss.
    static const char* const kWallNames[] = {"mg_arcanoid_wall", "mg_arcanoid_wall", "mg_arcanoid_wall",
                                             "mg_arcanoid_fail"};
    const std::array<bool, 4> past = mBall.BounceOffWalls(mLeft, mTop, mRight, mBottom);
    for (size_t k = 0; k < past.size(); ++k)
        if (past[k])
            scene->Post(kWallNames[k]);
    if (mBall.Touches(ImageBox(mBatImage, mBatX, mBatY))) {
        scene->Post("mg_arcanoid_bat");
        SendUp();
        // The factor is applied after SendUp, so this bounce still uses the old speed and the gain
        // shows at the next bat hit.
        mSpeed *= mSpeedFactor;
    }
    int remaining = 0;
    for (int i = 0; i < mBrickCount; ++i) {
        Brick& brick = mBricks[static_cast<size_t>(i)];
        if (brick.mState >= 0)
            continue;
        const Rect box = ImageBox(mTypes[static_cast<size_t>(brick.mType)].mImage, brick.mX, brick.mY);
        // Each axis is tried alone, one move ahead, so the touch tells which component to turn
        // round. A flipped velocity is used at once for the bricks that follow in the loop.
        const bool hx = mBall.TouchesAt(mBall.mX + mBall.mVX, mBall.mY, box);
        if (hx)
            mBall.mVX = -mBall.mVX;
        const bool hy = mBall.TouchesAt(mBall.mX, mBall.mY + mBall.mVY, box);
        if (hy)
            mBall.mVY = -mBall.mVY;
        if (hx || hy) {
            const BrickType& type = mTypes[static_cast<size_t>(brick.mType)];
            scene->Post("mg_arcanoid_brick");
            // The score is posted before the type changes, so it is the price of the type that was
            // hit.
            scene->Post(PaddedName("mg_arcanoid_scored_", type.mPrice, 4));
            if (type.mNewType < 0)
                brick.mState = 0.0;
            else
                brick.mType = type.mNewType;
            // This ends even a brick that turns into itself: with a limit of 3 it survives three
            // hits and goes on the fourth.
            if (++brick.mHits > mHitLimit)
                brick.mState = 0.0;
        }
        // A brick that turns into itself is unbreakable and does not hold up the end; one destroyed in this very
        // step still counts, so the end is posted one step later.
        if (mTypes[static_cast<size_t>(brick.mType)].mNewType != brick.mType)
            ++remaining;
    }
    if (remaining == 0)
        scene->Post("mg_arcanoid_done");
    WantCursorKind(*scene, 11);
}

void MGArcanoid::MouseMove(int x, int y) {
    (void)y;
    if (mWaiting)
        return;
    const int batWidth = mBatImage ? mBatImage->GetWidth() : 0;
    // The bat is centred on the pointer and kept inside the field: a bat 100 wide in a field from
    // 50 to 750 stays between 50 and 650.
    mBatX = std::min<double>(std::max<double>(x - batWidth / 2, mLeft), mRight - batWidth);
}

void MGArcanoid::MouseDown(int x, int y, int button, int clickCount) {
    if (mWaiting)
        PassMouseDownToScene(x, y, button, clickCount);
}

void MGArcanoid::MouseUp(int x, int y, int button, int clickCount) {
    // The state is read once, before the release is passed on, so the click is handled by the
    // state it arrived in. The release that ends the waiting therefore does not launch the ball as
    // well.
    const bool waiting = mWaiting;
    if (waiting)
        PassMouseUpToScene(*this, x, y, button, clickCount);
    if (button == 0) {
        if (!waiting) {
            // The launch is not a bat hit: the speed stays.
            if (mBall.Resting())
                SendUp();
        } else if (mLeft <= x && x < mRight && mTop <= y && y < mBottom) {
            mWaiting = false;
            SetCursorKind(11);
        }
    } else if (button == 1) {
        // The right button pauses: StepF and MouseMove do nothing until a left release inside the
        // field, and the ball then goes on with the velocity it had.
        mWaiting = true;
        SetCursorKind(1);
    }
}

// Bricks are drawn last and so cover the ball and the bat where they overlap.
void MGArcanoid::Paint(Graphics* g) {
    mBall.Draw(g);
    if (mBatImage)
        g->DrawImage(mBatImage, Truncated(mBatX), Truncated(mBatY));
    for (int i = 0; i < mBrickCount; ++i) {
        const Brick& brick = mBricks[static_cast<size_t>(i)];
        if (brick.mState < 0 && brick.mType >= 0)
            if (Image* image = mTypes[static_cast<size_t>(brick.mType)].mImage)
                g->DrawImage(image, brick.mX, brick.mY);
    }
}

} // namespace Vell
