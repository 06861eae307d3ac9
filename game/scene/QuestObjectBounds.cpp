// An object's transformed box, recomputed from its own position, size, scale and rotation.
#include "game/scene/QuestObject.h"
#include <cmath>

namespace Vell {

namespace {

// Rebuilds an object's corners and totals from its own values alone, adding nothing from a parent.
// The plain box is first grown about its centre by the scale, then its corners are turned about
// the pivot. Scaling has to come first, because it shifts the corners along the unturned axes.
constexpr double kPi = 3.14159265358979323846;

// With y growing downward, a positive angle turns counterclockwise: at 90 degrees a point 10 right
// of the centre lands 10 above it.
void RotatePoint(QuestPoint& p, double degrees, double cx, double cy) {
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    const double dx = p.mX - cx, dy = p.mY - cy;
    p.mX = cx + c * dx + s * dy;
    p.mY = cy - s * dx + c * dy;
}

} // namespace

void QuestObject::UpdateBounds() {
    const double w = mWidth, h = mHeight;
    mCorners[0] = {mX, mY};
    mCorners[1] = {mX + w, mY};
    mCorners[2] = {mX + w, mY + h};
    mCorners[3] = {mX, mY + h};
    mBoxRotated = false;
    mTotalRotation = 0;
    mTotalOpacity = mOpacity;
    mTotalScaleX = mScaleX;
    mTotalScaleY = mScaleY;
    mVisible = mOpacity > 0 && mScaleX > 0 && mScaleY > 0;
    mWorldX = mX;
    mWorldY = mY;
    if (mScaleX != 1 || mScaleY != 1) {
        // Half the growth goes to each side: width 100 at scale 1.5 gives ex 25, so x runs from mX
        // - 25 to mX + 125.
        const double ex = (w * mScaleX - w) / 2, ey = (h * mScaleY - h) / 2;
        mCorners[0].mX -= ex, mCorners[0].mY -= ey;
        mCorners[1].mX += ex, mCorners[1].mY -= ey;
        mCorners[2].mX += ex, mCorners[2].mY += ey;
        mCorners[3].mX -= ex, mCorners[3].mY += ey;
    }
    if (mRotated || mOscillating) {
        if (mOscillating)
            mRotation += std::sin(2 * kPi * mOscPhase) * static_cast<float>(mOscAmplitude) * kPi / 180;
        const double cx = mX + mWidth / 2 + mPivotX, cy = mY + mHeight / 2 + mPivotY;
        for (QuestPoint& corner : mCorners) RotatePoint(corner, mRotation, cx, cy);
        mBoxRotated = true;
        mTotalRotation += mRotation;
    }
}

} // namespace Vell
