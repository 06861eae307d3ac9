// Object-to-object overlap tests on the transformed boxes: by box, by pixels, and by the share of the overlap.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Rect.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

constexpr int kPixelAlphaThreshold = 20;

bool HasArea(const QuestObject& o) { return o.mWidth >= 1 && o.mHeight >= 1; }

// The object's box as integers, placed at its rounded world position.
Rect IntegerBox(const QuestObject& o) {
    return Rect(static_cast<int>(std::lround(o.mWorldX)), static_cast<int>(std::lround(o.mWorldY)), o.mWidth,
                o.mHeight);
}

// Projections of both boxes on the axis overlap or touch.
bool OverlapOnAxis(const QuestObject& a, const QuestObject& b, double ax, double ay) {
    double minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
    for (const QuestPoint& p : a.mCorners) {
        const double d = p.mX * ax + p.mY * ay;
        minA = std::min(minA, d), maxA = std::max(maxA, d);
    }
    for (const QuestPoint& p : b.mCorners) {
        const double d = p.mX * ax + p.mY * ay;
        minB = std::min(minB, d), maxB = std::max(maxB, d);
    }
    return !(maxA < minB || maxB < minA);
}

// Two boxes given by their corners intersect, touching included: no edge direction of either separates them. The
// corners carry the boxes' scale as well as their rotation, so a scaled box is tested at the size it is drawn.
bool OrientedBoxesMeet(const QuestObject& a, const QuestObject& b) {
    for (const QuestObject* o : {&a, &b}) {
        const QuestPoint* c = o->mCorners;
        const double axes[2][2] = {{c[1].mY - c[0].mY, c[0].mX - c[1].mX}, {c[3].mY - c[0].mY, c[0].mX - c[3].mX}};
        for (const auto& axis : axes)
            if ((axis[0] != 0 || axis[1] != 0) && !OverlapOnAxis(a, b, axis[0], axis[1])) return false;
    }
    return true;
}

// Alpha of the object's picture at a point of its box. The box maps onto the whole picture, so an object drawn at
// another size than its image still reads inside the image; no pixels means nothing opaque.
int AlphaAt(const QuestObject& o, int x, int y) {
    auto* image = dynamic_cast<MemoryImage*>(o.mImage);
    if (!image || image->GetWidth() < 1 || image->GetHeight() < 1) return 0;
    const uint32_t* bits = image->GetPixels();
    if (!bits) return 0;
    const int64_t ix = static_cast<int64_t>(x) * image->GetWidth() / o.mWidth;
    const int64_t iy = static_cast<int64_t>(y) * image->GetHeight() / o.mHeight;
    return static_cast<int>(bits[iy * image->GetWidth() + ix] >> 24);
}

// The box test shared by every kind of collision.
bool BoxesMeet(const QuestObject& a, const QuestObject& b) {
    if (!HasArea(a) || !HasArea(b)) return false;
    if (!a.mBoxRotated && !b.mBoxRotated) {
        const double ax = a.mCorners[0].mX, ay = a.mCorners[0].mY;
        const double aw = a.mCorners[2].mX - ax, ah = a.mCorners[2].mY - ay;
        const double bx = b.mCorners[0].mX, by = b.mCorners[0].mY;
        const double bw = b.mCorners[2].mX - bx, bh = b.mCorners[2].mY - by;
        return ax + aw > bx && ay + ah > by && bx + bw > ax && by + bh > ay;
    }
    // Quick rejection on the screen axes first; like the exact test it lets touching boxes through, whichever of
    // the two comes first.
    if (!OverlapOnAxis(a, b, 1, 0) || !OverlapOnAxis(a, b, 0, 1)) return false;
    return OrientedBoxesMeet(a, b);
}

} // namespace

float ClampFloat(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }

bool Quest::CollideBound(QuestObject& a, QuestObject& b) { return BoxesMeet(a, b); }

bool Quest::CollidePrimitive(QuestObject& a, QuestObject& b) { return CollideBound(a, b); }

bool Quest::CollidePixel(QuestObject& a, QuestObject& b) {
    if (!CollideBound(a, b)) return false;
    const Rect boxA = IntegerBox(a), boxB = IntegerBox(b);
    const Rect both = boxA.Intersection(boxB);
    for (int x = both.mX; x < both.mX + both.mWidth; ++x) {
        for (int y = both.mY; y < both.mY + both.mHeight; ++y) {
            const int ax = x - boxA.mX, ay = y - boxA.mY, bx = x - boxB.mX, by = y - boxB.mY;
            if (ax < 0 || ay < 0 || ax >= a.mWidth || ay >= a.mHeight || bx < 0 || by < 0 || bx >= b.mWidth ||
                by >= b.mHeight) {
                ReportError("Error in logic of pixel collision!");
                return false;
            }
            if (AlphaAt(a, ax, ay) > kPixelAlphaThreshold && AlphaAt(b, bx, by) > kPixelAlphaThreshold) return true;
        }
    }
    return false;
}

bool Quest::IsOverBy(const QuestObject& a, const QuestObject& b, double percent) {
    if (!BoxesMeet(a, b)) return false;
    const Rect both = IntegerBox(a).Intersection(IntegerBox(b));
    const double overlap = static_cast<double>(both.mWidth) * both.mHeight * 100;
    const double areaA = static_cast<double>(a.mWidth) * a.mHeight, areaB = static_cast<double>(b.mWidth) * b.mHeight;
    return percent <= overlap / areaB || percent <= overlap / areaA;
}

} // namespace Vell
