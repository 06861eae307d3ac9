#pragma once
// Rectangles (int and double), the integer point and the span of span fills.
#include <algorithm>

namespace Vell {

template <typename T>
struct TRect {
    T mX = 0;
    T mY = 0;
    T mWidth = 0;
    T mHeight = 0;

    constexpr TRect() = default;
    constexpr TRect(T x, T y, T width, T height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // Larger left and top, smaller right and bottom; an overlap of negative size is all zeros, while a size of
    // exactly 0 (rectangles touching along an edge) keeps its position.
    constexpr TRect Intersection(const TRect& other) const {
        const T left = std::max(mX, other.mX);
        const T top = std::max(mY, other.mY);
        const T width = std::min(mX + mWidth, other.mX + other.mWidth) - left;
        const T height = std::min(mY + mHeight, other.mY + other.mHeight) - top;
        if (width < 0 || height < 0)
            return TRect();
        return TRect(left, top, width, height);
    }
    static constexpr TRect Intersection(const TRect& a, const TRect& b) { return a.Intersection(b); }

    constexpr bool Contains(T x, T y) const { return x >= mX && y >= mY && x < mX + mWidth && y < mY + mHeight; }
    constexpr bool IsEmpty() const { return mWidth <= 0 || mHeight <= 0; }
    constexpr bool operator==(const TRect& other) const {
        return mX == other.mX && mY == other.mY && mWidth == other.mWidth && mHeight == other.mHeight;
    }
};

using Rect = TRect<int>;
using RectD = TRect<double>;

struct Point {
    int mX = 0;
    int mY = 0;
};

// One horizontal run of pixels for span fills.
struct Span {
    int mY = 0;
    int mX = 0;
    int mWidth = 0;
};

} // namespace Vell
