/*
 * Spins, bounces, tests and draws the ball. A bounce changes only the speed's sign, so a ball past
 * a wall stays there until later moves carry it back. Touch tests use whole-pixel rectangles,
 * while position, speed and angle stay doubles. Without an image both half sizes are 0 and Draw
 * does nothing.
 */
#include "game/minigames/SpinningBall.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Transform2D.h"

namespace Vell {

namespace {

constexpr double kRoot3 = 1.7320508;

// Strict overlap: rectangles whose edges only meet do not overlap.
// Sums are taken wide, so that boxes far out of the screen cannot overflow.
bool Overlap(const Rect& a, const Rect& b) {
    using W = long long;
    return W(a.mX) < W(b.mX) + b.mWidth && W(b.mX) < W(a.mX) + a.mWidth && W(a.mY) < W(b.mY) + b.mHeight &&
           W(b.mY) < W(a.mY) + a.mHeight;
}

} // namespace

void SpinningBall::Rest(double x, double y) {
    mX = x;
    mY = y;
    mVX = mVY = 0;
    mSpinAngle = 0;
    // The spin speed goes back to its default too, so one set earlier does not outlast Rest.
    mSpinSpeed = 4.0;
}

void SpinningBall::Spin() {
    mSpinAngle += mSpinSpeed;
    // A spin speed a script cannot reach would loop for ever here; the two loops only run for a finite angle.
    if (!std::isfinite(mSpinAngle)) {
        mSpinAngle = 0;
        return;
    }
    // 725 becomes 365 and then 5; exactly 360 stays as it is.
    while (mSpinAngle > 360)
        mSpinAngle -= 360;
    while (mSpinAngle < 0)
        mSpinAngle += 360;
}

int SpinningBall::HalfWidth() const { return mImage ? mImage->GetWidth() / 2 : 0; }

int SpinningBall::HalfHeight() const { return mImage ? mImage->GetHeight() / 2 : 0; }

std::array<bool, 4> SpinningBall::BounceOffWalls(double left, double top, double right, double bottom) {
    const int w = HalfWidth(), h = HalfHeight();
    // The speed gets a fixed sign below instead of being flipped, so a ball still past the wall on
    // the next step is not turned back into it.
    const std::array<bool, 4> past = {mX > right - w, mX < left + w, mY < top + h, mY > bottom - h};
    if (past[0])
        mVX = -std::fabs(mVX);
    if (past[1])
        mVX = std::fabs(mVX);
    if (past[2])
        mVY = std::fabs(mVY);
    if (past[3])
        mVY = -std::fabs(mVY);
    return past;
}

bool SpinningBall::TouchesAt(double x, double y, const Rect& target) const {
    if (target.mWidth <= 0 || target.mHeight <= 0)
        return false;
    const int r = HalfWidth(), s = HalfHeight();
    const auto box = [](double left, double top, double width, double height) {
        return Rect(Truncated(left), Truncated(top), Truncated(width), Truncated(height));
    };
    // For a 40 by 40 image at (100, 100) the two boxes are 20 by 34 and 34 by 20 pixels, since
    // Truncated drops the fractions.
    const Rect shape[4] = {
        box(x - r, y, 2 * r, 1),
        box(x, y - s, 1, 2 * s),
        box(x - r / 2, y - s * kRoot3 / 2, r, s * kRoot3),
        box(x - s * kRoot3 / 2, y - s / 2, r * kRoot3, s),
    };
    for (const Rect& part : shape)
        if (Overlap(part, target))
            return true;
    return false;
}

void SpinningBall::Draw(Graphics* g) const {
    if (!mImage)
        return;
    Transform2D turn;
    turn.RotateDeg(static_cast<float>(mSpinAngle));
    turn.Translate(static_cast<float>(mX), static_cast<float>(mY));
    g->DrawImageTransformF(mImage, turn, 0, 0);
}

Rect ImageBox(const Image* image, double x, double y) {
    return Rect(Truncated(x), Truncated(y), image ? image->GetWidth() : 0, image ? image->GetHeight() : 0);
}

} // namespace Vell
