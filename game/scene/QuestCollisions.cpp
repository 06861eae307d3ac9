// Object boxes and the collision tests between two objects: boxes, oriented boxes and opaque pixels.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Rect.h"
#include "game/script/Quest.h"
#include <cmath>

namespace Vell {

namespace {

// Derives an object's four corners from its position, scale and rotation, and tells whether two
// objects meet. UpdateBounds has to run first, because the tests read the corners, world position
// and total rotation it stores. CollideBound is the base test: a plain box comparison when neither
// object is turned, a separating-axis test otherwise. CollidePixel and IsOverBy start from its
// answer and go on with unturned rectangles at rounded world positions.
constexpr double kPi = 3.14159265358979323846;

// Positive angles turn counter-clockwise on screen, where y grows downwards: at 90 degrees a point
// 10 to the right of the centre ends up 10 above it.
void RotatePoint(QuestPoint& p, double degrees, double cx, double cy) {
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    const double dx = p.mX - cx, dy = p.mY - cy;
    p.mX = cx + c * dx + s * dy;
    p.mY = cy - s * dx + c * dy;
}

// Separating-axis test of two turned rectangles, touching counted as intersecting.
bool OrientedOverlap(const QuestObject& a, const QuestObject& b) {
    struct Box {
        double cx, cy, hx, hy, angle;
    };
    auto box = [](const QuestObject& o) {
        // The midpoint of two opposite corners stays the centre after scaling and after turning
        // about any pivot, so the pivot is not needed here.
        return Box{(o.mCorners[0].mX + o.mCorners[2].mX) / 2, (o.mCorners[0].mY + o.mCorners[2].mY) / 2, o.mWidth / 2.0,
                   o.mHeight / 2.0, o.mTotalRotation * kPi / 180};
    };
    const Box boxes[2] = {box(a), box(b)};
    for (const Box& axisBox : boxes) {
        for (int k = 0; k < 2; ++k) {
            const double ux = k == 0 ? std::cos(axisBox.angle) : std::sin(axisBox.angle);
            const double uy = k == 0 ? -std::sin(axisBox.angle) : std::cos(axisBox.angle);
            double reach = 0;
            for (const Box& other : boxes) {
                const double c = std::cos(other.angle), s = std::sin(other.angle);
                // Adds half of each box's extent along the axis. The box's own directions are (c,
                // -s) and (s, c), as RotatePoint turns them, so a change of sign there must be
                // made here too.
                reach += std::fabs(other.hx * (c * ux - s * uy)) + std::fabs(other.hy * (s * ux + c * uy));
            }
            const double distance = std::fabs((boxes[1].cx - boxes[0].cx) * ux + (boxes[1].cy - boxes[0].cy) * uy);
            if (distance > reach) return false;
        }
    }
    return true;
}

Rect RoundedRect(const QuestObject& o) {
    return Rect(static_cast<int>(std::lround(o.mWorldX)), static_cast<int>(std::lround(o.mWorldY)), o.mWidth, o.mHeight);
}

bool OpaqueAt(const QuestObject& o, int x, int y) {
    auto* image = dynamic_cast<MemoryImage*>(o.mImage);
    // Only the upper limits are checked; the caller must keep x and y from being negative. An
    // image that is absent or no MemoryImage counts as transparent.
    if (!image || x >= image->GetWidth() || y >= image->GetHeight()) return false;
    const uint32_t* bits = image->GetPixels();
    // The top byte is the alpha: 20 still counts as see-through, 21 as solid.
    return bits && (bits[static_cast<size_t>(y) * static_cast<size_t>(o.mWidth) + static_cast<size_t>(x)] >> 24) > 20;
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
    // Scaling grows the box evenly about its centre and must come before the turn: a width of 100
    // at scale 1.5 gives ex = 25, so the box runs from mX - 25 to mX + 125.
    if (mScaleX != 1 || mScaleY != 1) {
        const double ex = (w * mScaleX - w) / 2, ey = (h * mScaleY - h) / 2;
        mCorners[0].mX -= ex, mCorners[0].mY -= ey;
        mCorners[1].mX += ex, mCorners[1].mY -= ey;
        mCorners[2].mX += ex, mCorners[2].mY += ey;
        mCorners[3].mX -= ex, mCorners[3].mY += ey;
    }
    if (mRotated || mOscillating) {
        // The swing is added to mRotation itself, so the angle depends on how often this method is
        // called.
        if (mOscillating)
            mRotation += std::sin(2 * kPi * mOscPhase) * static_cast<float>(mOscAmplitude) * kPi / 180;
        const double cx = mX + mWidth / 2 + mPivotX, cy = mY + mHeight / 2 + mPivotY;
        for (QuestPoint& corner : mCorners) RotatePoint(corner, mRotation, cx, cy);
        mBoxRotated = true;
        mTotalRotation += mRotation;
    }
}

bool Quest::CollideBound(QuestObject& a, QuestObject& b) {
    if (a.mWidth < 1 || a.mHeight < 1 || b.mWidth < 1 || b.mHeight < 1) return false;
    if (!a.mBoxRotated && !b.mBoxRotated) {
        const double ax = a.mCorners[0].mX, ay = a.mCorners[0].mY;
        const double aw = a.mCorners[2].mX - ax, ah = a.mCorners[2].mY - ay;
        const double bx = b.mCorners[0].mX, by = b.mCorners[0].mY;
        const double bw = b.mCorners[2].mX - bx, bh = b.mCorners[2].mY - by;
        // Strict comparisons: a box from 0 to 10 and one from 10 to 20 only touch and do not
        // collide.
        return ax + aw > bx && ay + ah > by && bx + bw > ax && by + bh > ay;
    }
    for (int axis = 0; axis < 2; ++axis) {
        auto coordinate = [axis](const QuestPoint& p) { return axis == 0 ? p.mX : p.mY; };
        const bool first = coordinate(a.mCorners[0]) < coordinate(b.mCorners[0]);
        bool allSame = true;
        for (const QuestPoint& pa : a.mCorners)
            for (const QuestPoint& pb : b.mCorners) allSame = allSame && (coordinate(pa) < coordinate(pb)) == first;
        // If all sixteen corner pairs compare the same way, one box lies wholly to one side on
        // this axis, and the costlier test is spared.
        if (allSame) return false;
    }
    return OrientedOverlap(a, b);
}

bool Quest::CollidePrimitive(QuestObject& a, QuestObject& b) { return CollideBound(a, b); }

bool Quest::CollidePixel(QuestObject& a, QuestObject& b) {
    if (!CollideBound(a, b)) return false;
    const Rect ra = RoundedRect(a), rb = RoundedRect(b);
    const Rect overlap = ra.Intersection(rb);
    for (int x = overlap.mX; x < overlap.mX + overlap.mWidth; ++x) {
        for (int y = overlap.mY; y < overlap.mY + overlap.mHeight; ++y) {
            const int ax = x - ra.mX, ay = y - ra.mY, bx = x - rb.mX, by = y - rb.mY;
            // OpaqueAt relies on this check, as it does not look for negative offsets itself.
            if (ax < 0 || ay < 0 || ax >= a.mWidth || ay >= a.mHeight || bx < 0 || by < 0 || bx >= b.mWidth ||
                by >= b.mHeight) {
                ReportError("Error in logic of pixel collision!");
                return false;
            }
            if (OpaqueAt(a, ax, ay) && OpaqueAt(b, bx, by)) return true;
        }
    }
    return false;
}

bool Quest::IsOverBy(const QuestObject& a, const QuestObject& b, double percent) {
    if (!CollideBound(const_cast<QuestObject&>(a), const_cast<QuestObject&>(b))) return false;
    const Rect overlap = RoundedRect(a).Intersection(RoundedRect(b));
    const double area = static_cast<double>(overlap.mWidth) * overlap.mHeight;
    const double areaA = static_cast<double>(a.mWidth) * a.mHeight, areaB = static_cast<double>(b.mWidth) * b.mHeight;
    // Covering enough of either object is sufficient: a 10x10 object inside a 100x100 one is
    // covered by 100 percent but covers only 1, so a limit of 50 is met.
    return (areaB > 0 && percent <= area * 100 / areaB) || (areaA > 0 && percent <= area * 100 / areaA);
}

} // namespace Vell
