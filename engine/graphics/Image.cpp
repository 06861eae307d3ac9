/*
 * Turns an image's cel grid into cel rectangles and its animation settings into frame counts and
 * timing, and supplies the base bodies of the drawing operations. Compute reads the animation
 * type, default delay, frame map and per-frame delays, so these must be set before it runs.
 * DrawRect and FillSpans go through the virtual FillRect, so a derived image that overrides
 * FillRect gets both.
 */
#include "engine/graphics/Image.h"
#include <algorithm>
#include <limits>

namespace Vell {

Image gEmptyImage;

// A negative index is ignored. Growing the table fills the gap with 0, which Compute later
// replaces with mFrameDelay.
void ImageAnimation::SetFrameDelay(int delay, int index) {
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= mPerFrameDelay.size())
        mPerFrameDelay.resize(static_cast<size_t>(index) + 1, 0);
    mPerFrameDelay[static_cast<size_t>(index)] = delay;
}

void ImageAnimation::Compute(int numCels, int beginFrameTime, int endFrameTime) {
    // Cel counts come from manifests; no real strip has more frames than this, and a hostile count must not
    // turn into gigabytes of frame tables.
    constexpr int kMaxFrames = 1 << 16;
    mNumFrames = std::clamp(numCels, 1, kMaxFrames);
    if (mFrameDelay <= 0)
        mFrameDelay = 1;
    // Ping-pong plays 0 .. n-1 .. 1 without repeating the ends.
    if (mAnimType == ANIM_PINGPONG && mNumFrames > 1) {
        // Four cels give the map 0 1 2 3 2 1, so the animation has six frames. The map is rebuilt
        // from empty, so a second call does not append to the first.
        mFrameMap.clear();
        for (int i = 0; i < mNumFrames; ++i)
            mFrameMap.push_back(i);
        for (int i = mNumFrames - 2; i >= 1; --i)
            mFrameMap.push_back(i);
    }
    // The map, when there is one, decides the frame count from here on. This must come before the
    // end delay is stored, because the last frame is the last map entry and not the last cel.
    if (!mFrameMap.empty())
        mNumFrames = static_cast<int>(std::min<size_t>(mFrameMap.size(), 2 * kMaxFrames));
    if (beginFrameTime > 0)
        SetFrameDelay(beginFrameTime, 0);
    if (endFrameTime > 0)
        SetFrameDelay(endFrameTime, mNumFrames - 1);
    long long total = 0;
    if (!mPerFrameDelay.empty()) {
        mPerFrameDelay.resize(static_cast<size_t>(mNumFrames), 0);
        // Entries below 1 take the default delay and are stored that way, so a later change of
        // mFrameDelay no longer reaches them. With six frames, a default of 10 and a begin time of
        // 50, the total is 50 + 5 * 10 = 100.
        for (int& delay : mPerFrameDelay) {
            if (delay < 1)
                delay = mFrameDelay;
            total += delay;
        }
    } else {
        total = static_cast<long long>(mNumFrames) * mFrameDelay;
    }
    mTotalAnimTime = static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
    if (!mFrameMap.empty())
        mFrameMap.resize(static_cast<size_t>(mNumFrames), 0);
}

Image::Image(const Image& other)
    : mWidth(other.mWidth), mHeight(other.mHeight), mNumRows(other.mNumRows), mNumCols(other.mNumCols) {
    if (other.mAnimation)
        mAnimation = std::make_unique<ImageAnimation>(*other.mAnimation);
}

Image::~Image() = default;

int Image::GetCelWidth() const { return mWidth / std::max(mNumCols, 1); }

int Image::GetCelHeight() const { return mHeight / std::max(mNumRows, 1); }

// Cels are numbered along the rows from the top left. A 128 by 64 image with 4 columns and 2 rows
// has 32 by 32 cels, and cel 5 starts at 32, 32.
Rect Image::GetCelRect(int cel) const {
    const int cols = std::max(mNumCols, 1);
    const int w = GetCelWidth();
    const int h = GetCelHeight();
    return Rect(w * (cel % cols), h * (cel / cols), w, h);
}

void Image::CopyAttributes(const Image& from) {
    mNumRows = from.mNumRows;
    mNumCols = from.mNumCols;
    // The size stays as it is. The new copy is made before reset deletes the old animation, so
    // passing the image itself also works.
    mAnimation.reset(from.mAnimation ? new ImageAnimation(*from.mAnimation) : nullptr);
}

// Only the 3-D render target draws polygons.
bool Image::FillPolygon(const Point*, int, const Rect*, const Color&, int, int, int, int) { return false; }

void Image::FillRect(const Rect&, const Color&, int) {}

// An outline of w + 1 by h + 1 pixels.
void Image::DrawRect(const Rect& r, const Color& color, int drawMode) {
    FillRect(Rect(r.mX, r.mY, r.mWidth + 1, 1), color, drawMode);
    FillRect(Rect(r.mX, r.mY + r.mHeight, r.mWidth + 1, 1), color, drawMode);
    // The side strips start one pixel down and stop above the bottom strip, so a translucent
    // colour does not blend twice at the corners. For width 10 and height 5 the strips are 11 wide
    // at rows 0 and 5, and 4 high at columns 0 and 10.
    FillRect(Rect(r.mX, r.mY + 1, 1, r.mHeight - 1), color, drawMode);
    FillRect(Rect(r.mX + r.mWidth, r.mY + 1, 1, r.mHeight - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}

void Image::DrawLine(double, double, double, double, const Color&, int) {}

void Image::DrawLineAA(double, double, double, double, const Color&, int) {}

void Image::FillSpans(const Span* spans, int count, const Color& color, int drawMode) {
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].mX, spans[i].mY, spans[i].mWidth, 1), color, drawMode);
}

void Image::FillSpansWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int, int, int) {}

void Image::Blt(Image*, int, int, const Rect&, const Color&, int) {}

void Image::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}

void Image::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float, float) {}

void Image::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}

void Image::BltMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, int, const Rect&, bool) {}

void Image::DrawTexturedTriangles(Image*, const TexVertex (*)[3], int, const Rect&, const Color&, int, float, float,
                                  bool) {}

void Image::DrawTexturedTrianglesZ(Image*, const TexVertexZ (*)[3], int, const Rect&, const Color&, int, float,
                                   float, bool) {}

void Image::BltMirror(Image*, int, int, const Rect&, const Color&, int) {}

void Image::StretchBltMirror(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}

} // namespace Vell
