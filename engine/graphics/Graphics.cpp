/*
 * Turns drawing requests into operations on the destination image. Shapes and unscaled integer
 * image draws are cut to mClipRect here, while stretched, rotated, matrix and float draws hand the
 * clip to the image. Several forms without a source rectangle fill in the whole image and go on to
 * the matching Src form, and transforms pass through DrawImageTransformCore, which ends in one of
 * the public draws. Translation, clip, colour and mode sit in the GraphicsState base, so copying
 * that base is all that saving, restoring or cloning a context takes.
 */
#include "engine/graphics/Graphics.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/Font.h"

namespace Vell {

// A null image leaves the member defaults in place, so mDestImage still points at gEmptyImage and
// the draws can use it without a null check.
Graphics::Graphics(Image* destImage) {
    if (destImage != nullptr) {
        mDestImage = destImage;
        mClipRect = Rect(0, 0, destImage->GetWidth(), destImage->GetHeight());
    }
    mIs3D = Is3DTargetImage(destImage);
}

// A PopState on the copy cannot reach what was pushed on the original. Changing the copy's clip or
// colour leaves the original alone, though both draw on the same image.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

Graphics* Graphics::Create() const { return new Graphics(*this); }

// The cast keeps just the GraphicsState part, so an entry does not carry the stack inside itself.
void Graphics::PushState() { mStateStack.push_back(static_cast<const GraphicsState&>(*this)); }

void Graphics::PopState() {
    if (mStateStack.empty())
        return;
    // The entry must be copied before pop_back destroys it, since back() is a reference into the
    // stack. The assignment covers the base and leaves mStateStack alone.
    CopyFrom(mStateStack.back());
    mStateStack.pop_back();
}

void Graphics::Translate(int dx, int dy) {
    mTransX += static_cast<float>(dx);
    mTransY += static_cast<float>(dy);
}

void Graphics::TranslateF(float dx, float dy) {
    mTransX += dx;
    mTransY += dy;
}

void Graphics::ClipRect(int x, int y, int width, int height) {
    // The position is translated, the size is not: with mTransX 2.5 and x 10 the left edge is 12.
    // To get the wider clip back, push the state first and pop it afterwards, or clip a copy.
    mClipRect = mClipRect.Intersection(Rect(TruncX(x), TruncY(y), width, height));
}

void Graphics::ClearRect(int x, int y, int width, int height) {
    const Rect r = Rect(TruncX(x), TruncY(y), width, height).Intersection(mClipRect);
    if (!r.IsEmpty())
        mDestImage->ClearRect(r);
}

void Graphics::FillRect(int x, int y, int width, int height) {
    if (mColor.mAlpha == 0)
        return;
    const Rect r = Rect(TruncX(x), TruncY(y), width, height).Intersection(mClipRect);
    if (!r.IsEmpty())
        mDestImage->FillRect(r, mColor, mDrawMode);
}

void Graphics::DrawRect(int x, int y, int width, int height) {
    if (mColor.mAlpha == 0)
        return;
    // The image's DrawRect gets no clip, so it may be used only when the whole outline, one pixel
    // larger each way than width and height, lies inside.
    const Rect outline(TruncX(x), TruncY(y), width + 1, height + 1);
    if (outline.Intersection(mClipRect) == outline) {
        mDestImage->DrawRect(Rect(outline.mX, outline.mY, width, height), mColor, mDrawMode);
        return;
    }
    // Partly clipped, each side becomes a fill that is cut on its own. The vertical sides leave
    // out the corner rows, so a translucent colour is not laid on twice there: width 4 and height
    // 3 give two rows of 5 pixels and two columns of 2.
    FillRect(x, y, width + 1, 1);
    FillRect(x, y + height, width + 1, 1);
    FillRect(x, y + 1, 1, height - 1);
    FillRect(x + width, y + 1, 1, height - 1);
}

// The ends may come back exchanged, since each axis sorts them, and on false they may already have
// been moved. The second axis works on the ends as the first left them.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const {
    const double left = mClipRect.mX, right = mClipRect.mX + mClipRect.mWidth;
    const double top = mClipRect.mY, bottom = mClipRect.mY + mClipRect.mHeight;
    // One axis at a time: order the ends along it, then move each end that lies outside onto the edge.
    auto clipAxis = [](double& a1, double& b1, double& a2, double& b2, double lo, double hi) {
        if (a1 > a2) {
            std::swap(a1, a2);
            std::swap(b1, b2);
        }
        if (a1 < lo) {
            if (a2 < lo)
                return false;
            // The other coordinate moves in proportion: from (-10, 0) to (10, 20) with the left
            // edge at 0, y becomes 0 + 20 * 10 / 20 = 10. Here a1 < lo <= a2, so the divisor is
            // above 0.
            b1 = b1 + (b2 - b1) * (lo - a1) / (a2 - a1);
            a1 = lo;
        }
        if (a2 >= hi) {
            // The high edge is exclusive, so an end at or past it moves to hi - 1. An empty clip,
            // with lo equal to hi, ends in one of the two false returns.
            if (a1 >= hi)
                return false;
            b2 = b1 + (b2 - b1) * (hi - 1 - a1) / (a2 - a1);
            a2 = hi - 1;
        }
        return true;
    };
    return clipAxis(x1, y1, x2, y2, left, right) && clipAxis(y1, x1, y2, x2, top, bottom);
}

void Graphics::DrawLineCore(int x1, int y1, int x2, int y2, bool antiAliased) {
    // Lines keep the fraction of the translation, where rectangles are truncated to whole pixels
    // first.
    double ax = x1 + double(mTransX), ay = y1 + double(mTransY);
    double bx = x2 + double(mTransX), by = y2 + double(mTransY);
    if (!ClipLine(ax, ay, bx, by))
        return;
    if (antiAliased)
        mDestImage->DrawLineAA(ax, ay, bx, by, mColor, mDrawMode);
    else
        mDestImage->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) { DrawLineCore(x1, y1, x2, y2, false); }

void Graphics::DrawLineAA(int x1, int y1, int x2, int y2) { DrawLineCore(x1, y1, x2, y2, true); }

void Graphics::DrawString(const std::string& text, int x, int y) {
    if (mFont != nullptr)
        mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

void Graphics::DrawImage(Image* image, int x, int y) {
    if (image == nullptr)
        return;
    if (mScaleX != 1 || mScaleY != 1) {
        DrawImageSrc(image, x, y, Rect(0, 0, image->GetWidth(), image->GetHeight()));
        return;
    }
    // What the clip cuts from the left or top is skipped in the source too: an image 10 wide
    // placed at -3, with the clip starting at 0, gives r.mX 0, width 7 and source column 3.
    const Rect placed(TruncX(x), TruncY(y), image->GetWidth(), image->GetHeight());
    const Rect r = placed.Intersection(mClipRect);
    if (r.mWidth < 1 || r.mHeight < 1)
        return;
    mDestImage->Blt(image, r.mX, r.mY, Rect(r.mX - placed.mX, r.mY - placed.mY, r.mWidth, r.mHeight), ImageColor(),
                    mDrawMode);
}

void Graphics::DrawImageSrc(Image* image, int x, int y, const Rect& srcRect) {
    if (image == nullptr || srcRect.mX + srcRect.mWidth > image->GetWidth() ||
        srcRect.mY + srcRect.mHeight > image->GetHeight())
        return;
    const float px = static_cast<float>(x) + mTransX, py = static_cast<float>(y) + mTransY;
    if (mScaleX != 1 || mScaleY != 1) {
        // Sizes round up, so width 5 at scale 0.5 covers ceil(2.5) = 3 pixels. Positions scale
        // about the origin: 10 with origin 4 and scale 2 lands at (10 - 4) * 2 + 4 = 16. The
        // rectangle goes over uncut, because trimming it here would change the stretch ratio.
        const int w = PixelOf(std::ceil(srcRect.mWidth * mScaleX));
        const int h = PixelOf(std::ceil(srcRect.mHeight * mScaleY));
        const int dx = PixelOf(std::floor((PixelOf(px) - mScaleOrigX) * mScaleX) + mScaleOrigX);
        const int dy = PixelOf(std::floor((PixelOf(py) - mScaleOrigY) * mScaleY) + mScaleOrigY);
        mDestImage->StretchBlt(image, Rect(dx, dy, w, h), srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
        return;
    }
    const Rect placed(PixelOf(px), PixelOf(py), srcRect.mWidth, srcRect.mHeight);
    const Rect r = placed.Intersection(mClipRect);
    if (r.IsEmpty())
        return;
    mDestImage->Blt(image, r.mX, r.mY,
                    Rect(srcRect.mX + r.mX - placed.mX, srcRect.mY + r.mY - placed.mY, r.mWidth, r.mHeight),
                    ImageColor(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* image, int x, int y) {
    if (image != nullptr)
        DrawImageMirrorSrc(image, x, y, Rect(0, 0, image->GetWidth(), image->GetHeight()));
}

void Graphics::DrawImageMirrorSrc(Image* image, int x, int y, const Rect& srcRect) {
    if (image == nullptr || srcRect.mX < 0 || srcRect.mY < 0 || srcRect.mX + srcRect.mWidth > image->GetWidth() ||
        srcRect.mY + srcRect.mHeight > image->GetHeight())
        return;
    const Rect placed(TruncX(x), TruncY(y), srcRect.mWidth, srcRect.mHeight);
    const Rect r = placed.Intersection(mClipRect);
    if (r.IsEmpty())
        return;
    // Mirrored, what was cut from the left of the placement is cut from the right of the source.
    const int sx = srcRect.mX + srcRect.mWidth - (r.mX - placed.mX) - r.mWidth;
    // An image 10 wide at -3, with the clip starting at 0, shows 7 columns: sx = 0 + 10 - 3 - 7 =
    // 0, so source columns 0 to 6 are drawn. Rows are shifted as in a plain draw.
    mDestImage->BltMirror(image, r.mX, r.mY, Rect(sx, srcRect.mY + r.mY - placed.mY, r.mWidth, r.mHeight),
                          ImageColor(), mDrawMode);
}

void Graphics::DrawImageStretched(Image* image, int x, int y, int width, int height) {
    if (image != nullptr)
        DrawImageStretchedSrc(image, Rect(x, y, width, height), Rect(0, 0, image->GetWidth(), image->GetHeight()));
}

void Graphics::DrawImageStretchedSrc(Image* image, const Rect& destRect, const Rect& srcRect) {
    if (image == nullptr)
        return;
    const Rect dest(TruncX(destRect.mX), TruncY(destRect.mY), destRect.mWidth, destRect.mHeight);
    mDestImage->StretchBlt(image, dest, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageMirrorStretched(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror) {
    if (image == nullptr)
        return;
    if (!mirror) {
        DrawImageStretchedSrc(image, destRect, srcRect);
        return;
    }
    const Rect dest(TruncX(destRect.mX), TruncY(destRect.mY), destRect.mWidth, destRect.mHeight);
    mDestImage->StretchBltMirror(image, dest, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageF(Image* image, float x, float y) {
    if (image != nullptr)
        DrawImageFSrc(image, x, y, Rect(0, 0, image->GetWidth(), image->GetHeight()));
}

void Graphics::DrawImageFSrc(Image* image, float x, float y, const Rect& srcRect) {
    if (image != nullptr)
        mDestImage->BltF(image, x + mTransX, y + mTransY, srcRect, mClipRect, ImageColor(), mDrawMode);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                                const Rect* srcRect) {
    DrawImageRotatedF(image, static_cast<float>(x), static_cast<float>(y), angle, static_cast<float>(centerX),
                      static_cast<float>(centerY), srcRect);
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                                 const Rect* srcRect) {
    if (image == nullptr)
        return;
    const Rect src = srcRect != nullptr ? *srcRect : Rect(0, 0, image->GetWidth(), image->GetHeight());
    // The position alone is translated; the centre is an offset inside the source and must stay as
    // given.
    mDestImage->BltRotated(image, x + mTransX, y + mTransY, src, mClipRect, ImageColor(), mDrawMode, angle, centerX,
                           centerY);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y) {
    if (image != nullptr)
        mDestImage->BltMatrix(image, x + mTransX, y + mTransY, matrix, mClipRect, ImageColor(), mDrawMode, srcRect,
                              mLinearBlend);
}

void Graphics::DrawImageTransform(Image* image, const Transform2D& transform, float x, float y) {
    if (image != nullptr)
        DrawImageTransformCore(Rect(0, 0, image->GetWidth(), image->GetHeight()), transform, image, x, y, false);
}

void Graphics::DrawImageTransformF(Image* image, const Transform2D& transform, float x, float y) {
    if (image != nullptr)
        DrawImageTransformCore(Rect(0, 0, image->GetWidth(), image->GetHeight()), transform, image, x, y, true);
}

void Graphics::DrawImageTransformSrc(Image* image, const Transform2D& transform, const Rect& srcRect, float x,
                                     float y) {
    DrawImageTransformCore(srcRect, transform, image, x, y, false);
}

void Graphics::DrawImageTransformFSrc(Image* image, const Transform2D& transform, const Rect& srcRect, float x,
                                      float y) {
    DrawImageTransformCore(srcRect, transform, image, x, y, true);
}

// Picks the cheapest image operation that draws the transform. The centre of the source rectangle lands on the
// transformed origin; adding 0.5 before truncating rounds positions to the nearest pixel.
void Graphics::DrawImageTransformCore(const Rect& srcRect, const Transform2D& transform, Image* image, float x,
                                      float y, bool floatPath) {
    if (image == nullptr)
        return;
    const Transform2D& t = transform;
    // On the float path a 3-D target gets the matrix even for a plain move.
    if (t.mComplex || (floatPath && mIs3D)) {
        Transform2D copy = t;
        DrawImageMatrix(image, copy.GetMatrix(), srcRect, x, y);
        return;
    }
    const float hw = srcRect.mWidth * 0.5f, hh = srcRect.mHeight * 0.5f;
    if (t.mHaveRot) {
        // The pivot is the source centre less the first translation: width 20 and mTransX1 4 give
        // cx = 10 - 4 = 6. Taking cx off the position again puts that pivot at x + mTransX2, plus
        // the rounding half.
        const float cx = hw - t.mTransX1, cy = hh - t.mTransY1;
        const float px = x + t.mTransX2 - cx + 0.5f, py = y + t.mTransY2 - cy + 0.5f;
        if (floatPath)
            DrawImageRotatedF(image, px, py, t.mRot, cx, cy, &srcRect);
        else
            DrawImageRotated(image, PixelOf(px), PixelOf(py), t.mRot, PixelOf(cx), PixelOf(cy), &srcRect);
        return;
    }
    // Without rotation the translations add up, and half the size comes off to reach the top-left
    // corner: x 10, width 5 and no translation give 10 - 2.5 + 0.5 = 8.
    const float px = x + t.mTransX1 + t.mTransX2 - hw + 0.5f, py = y + t.mTransY1 + t.mTransY2 - hh + 0.5f;
    if (!t.mHaveScale) {
        if (floatPath)
            DrawImageFSrc(image, px, py, srcRect);
        else
            DrawImageSrc(image, PixelOf(px), PixelOf(py), srcRect);
        return;
    }
    // An exact horizontal flip keeps the source size, so it is drawn mirrored without stretching,
    // at whole pixels even on the float path.
    if (t.mScaleX == -1 && t.mScaleY == 1) {
        DrawImageMirrorSrc(image, PixelOf(px), PixelOf(py), srcRect);
        return;
    }
    // The rectangle is built from the size of the scale; a negative horizontal scale only asks for the mirror.
    const float g = hw * std::fabs(t.mScaleX), m = hh * std::fabs(t.mScaleY);
    // With x 100, width 20, scale -1.5 and no translation, g is 10 * 1.5 = 15, giving a left edge
    // of 85 and a width of 30 about the same centre.
    const Rect dest(PixelOf(x + t.mTransX2 - g), PixelOf(y + t.mTransY2 - m), PixelOf(g * 2), PixelOf(m * 2));
    DrawImageMirrorStretched(image, dest, srcRect, t.mScaleX < 0);
}

void Graphics::DrawTriangleTex(Image* texture, const TexVertex& v1, const TexVertex& v2, const TexVertex& v3) {
    // The image takes triangles in batches, so a single one goes over as an array of length 1, its
    // vertices untranslated and the translation beside them.
    const TexVertex triangle[1][3] = {{v1, v2, v3}};
    mDestImage->DrawTexturedTriangles(texture, triangle, 1, mClipRect, ImageColor(), mDrawMode, mTransX, mTransY,
                                      mLinearBlend);
}

} // namespace Vell
