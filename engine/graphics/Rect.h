#pragma once
// Stand-in for the shared value type until it lands; replaced by it on the next merge.
namespace Vell {
struct Rect {
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    Rect() = default;
    Rect(int x, int y, int w, int h) : mX(x), mY(y), mWidth(w), mHeight(h) {}
};
}
