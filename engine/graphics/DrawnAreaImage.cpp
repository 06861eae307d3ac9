/*
 * Turns drawing calls into a list of rectangles instead of pixels. Each override works out which
 * pixels its drawing may touch and passes them to Note with a flag telling whether the drawing may
 * be cut. Note trims the rectangle to the image and appends it to mAreas, so the list keeps call
 * order. Where the reach is not worked out, the whole clip or image stands in.
 */
#include "engine/graphics/DrawnAreaImage.h"

#include <cmath>

namespace Vell {

namespace {

// A drawing whose reach is not worked out here is taken to cover all it may: its clip.
Rect Whole(const Rect& clip) { return clip; }

// The pixels a picture placed at a fractional corner may touch, a filter's pixel beyond included.
Rect AroundF(float x, float y, int width, int height) {
    // floor, not a plain cast, since a cast would turn -0.5 into 0. With x = 10.5 and width 4 the
    // picture touches pixels 10 to 14; left 9 and width 7 cover 9 to 15.
    const int left = static_cast<int>(std::floor(x)) - 1, top = static_cast<int>(std::floor(y)) - 1;
    return Rect(left, top, width + 3, height + 3);
}

} // namespace

DrawnAreaImage::DrawnAreaImage(int width, int height) {
    mWidth = width;
    mHeight = height;
}

void DrawnAreaImage::Note(const Rect& rect, bool cuttable) {
    // A drawing wholly off the image leaves no entry, so mAreas can be shorter than the number of
    // calls; overlapping areas are not merged.
    const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (!r.IsEmpty())
        mAreas.push_back({r, cuttable});
}

bool DrawnAreaImage::FillPolygon(const Point*, int, const Rect* clip, const Color&, int, int, int, int) {
    Note(clip ? *clip : Rect(0, 0, mWidth, mHeight), false);
    return true;
}

void DrawnAreaImage::FillRect(const Rect& rect, const Color&, int) { Note(rect, true); }

void DrawnAreaImage::DrawRect(const Rect& rect, const Color&, int) {
    // The outline reaches one pixel past the size: at 5, 5 with size 10 by 10 it ends on pixel 15,
    // hence 11 by 11.
    Note(Rect(rect.mX, rect.mY, rect.mWidth + 1, rect.mHeight + 1), true);
}

void DrawnAreaImage::ClearRect(const Rect& rect) { Note(rect, true); }

void DrawnAreaImage::DrawLine(double, double, double, double, const Color&, int) {
    Note(Rect(0, 0, mWidth, mHeight), false);
}

void DrawnAreaImage::DrawLineAA(double, double, double, double, const Color&, int) {
    Note(Rect(0, 0, mWidth, mHeight), false);
}

void DrawnAreaImage::FillSpans(const Span*, int, const Color&, int) { Note(Rect(0, 0, mWidth, mHeight), false); }

void DrawnAreaImage::FillSpansWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int, int, int) {
    Note(Rect(0, 0, mWidth, mHeight), false);
}

void DrawnAreaImage::Blt(Image*, int x, int y, const Rect& srcRect, const Color&, int) {
    Note(Rect(x, y, srcRect.mWidth, srcRect.mHeight), true);
}

void DrawnAreaImage::BltF(Image*, float x, float y, const Rect& srcRect, const Rect& clip, const Color&, int) {
    // Both coordinates must be whole for the exact, cuttable rectangle; a single fraction, as in
    // 3.5, 4.0, selects the padded one.
    const bool whole = x == std::floor(x) && y == std::floor(y);
    Note((whole ? Rect(static_cast<int>(x), static_cast<int>(y), srcRect.mWidth, srcRect.mHeight)
                : AroundF(x, y, srcRect.mWidth, srcRect.mHeight))
             .Intersection(clip),
         whole);
}

void DrawnAreaImage::BltRotated(Image*, float, float, const Rect&, const Rect& clip, const Color&, int, double, float,
                                float) {
    Note(Whole(clip), false);
}

void DrawnAreaImage::StretchBlt(Image*, const Rect& destRect, const Rect&, const Rect& clip, const Color&, int, bool) {
    // One pixel of margin on each side: a target over pixels 10 to 19 is noted as 9 to 20.
    Note(Rect(destRect.mX - 1, destRect.mY - 1, destRect.mWidth + 2, destRect.mHeight + 2).Intersection(clip), false);
}

void DrawnAreaImage::BltMatrix(Image*, float, float, const Matrix3&, const Rect& clip, const Color&, int, const Rect&,
                               bool) {
    Note(Whole(clip), false);
}

void DrawnAreaImage::DrawTexturedTriangles(Image*, const TexVertex (*)[3], int, const Rect& clip, const Color&, int,
                                           float, float, bool) {
    Note(Whole(clip), false);
}

void DrawnAreaImage::DrawTexturedTrianglesZ(Image*, const TexVertexZ (*)[3], int, const Rect& clip, const Color&, int,
                                            float, float, bool) {
    Note(Whole(clip), false);
}

void DrawnAreaImage::BltMirror(Image*, int x, int y, const Rect& srcRect, const Color&, int) {
    Note(Rect(x, y, srcRect.mWidth, srcRect.mHeight), true);
}

void DrawnAreaImage::StretchBltMirror(Image*, const Rect& destRect, const Rect&, const Rect& clip, const Color&, int,
                                      bool) {
    Note(Rect(destRect.mX - 1, destRect.mY - 1, destRect.mWidth + 2, destRect.mHeight + 2).Intersection(clip), false);
}

} // namespace Vell
