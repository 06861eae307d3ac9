// Where each drawing operation of a display image happens: on the surface (the surface rasterisers or a surface
// blit) when the image has neither alpha nor transparency and 3-D is off, else in the memory copy. A draw on the
// surface drops the memory copies so that the surface alone is the image.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/LineWalk.h"
#include "engine/graphics/SoftwareTriangles.h"

namespace Vell {

// The result tells the caller whether a 3-D renderer took the polygon. On false nothing was drawn
// and no software path was tried, so the caller has to deal with that case itself.
bool DDImage::FillPolygon(const Point* points, int count, const Rect* clip, const Color& color, int drawMode, int tx,
                          int ty, int) {
    D3DInterface* renderer = Renderer();
    if (!renderer) return false; // only the 3-D renderer fills polygons
    renderer->FillPolygon(points, count, clip, drawMode, color, tx, ty);
    return true;
}

// The other drawing operations follow the same order: the 3-D renderer gets the first try, then
// the memory copy takes images that may not draw on their surface, and the surface workers come
// last. A mode other than normal or additive reaches neither worker and changes no pixel.
void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
    AnalyseAlpha();
    // The guard sits in an optional declared outside the if, so that once emplaced it lives until
    // the function returns and spans whichever software path runs below. Declared inside the if,
    // it would end before the drawing starts.
    std::optional<SoftwareFallback> fallback;
    if (D3DInterface* renderer = Renderer()) {
        if (renderer->FillRect(rect, color, drawMode)) return;
        fallback.emplace(mDDInterface);
    }
    if (!Eligible()) {
        // The qualified name calls the base version directly. A plain FillRect here would dispatch
        // back to this override and recurse.
        MemoryImage::FillRect(rect, color, drawMode);
        return;
    }
    if (drawMode == DRAWMODE_NORMAL)
        FillRectNormal(rect, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        FillRectAdditive(rect, color);
    // This comes after the worker has returned and released its lock. Skipping it would leave
    // memory copies that still show the image as it was before the fill.
    DropIfSurface();
}

// Horizontal and vertical lines are one-pixel rectangles.
void DDImage::DrawAxisLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    // Both ends belong to the line, hence the + 1: from x = 3 to x = 7 the left edge is 3 and the
    // width is 7 - 3 + 1 = 5, whichever end is given first. The height is int(0 + 1.0) = 1. A line
    // whose ends coincide also takes this branch and becomes a single pixel.
    if (y1 == y2) {
        const int left = int(std::min(x1, x2));
        FillRect(Rect(left, int(y1), int(std::max(x1, x2)) - left + 1, int(y2 - y1 + 1.0)), color, drawMode);
    } else {
        const int top = int(std::min(y1, y2));
        FillRect(Rect(int(x1), top, int(x2 - x1 + 1.0), int(std::max(y1, y2)) - top + 1), color, drawMode);
    }
}

// Both line kinds share the checks and the axis shortcut; only the diagonal workers differ.
void DDImage::DrawLineWith(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                           LineWorker normal, LineWorker additive) {
    // The range check comes before the renderer as well as the software paths, so a rejected line
    // is drawn by none of them.
    if (!LineInRange(x1, y1, x2, y2)) return;
    std::optional<SoftwareFallback> fallback;
    if (D3DInterface* renderer = Renderer()) {
        if (renderer->DrawLine(color, drawMode, x1, y1, x2, y2)) return;
        fallback.emplace(mDDInterface);
    }
    if (!Eligible()) {
        MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    // The comparison is exact, so a line from y = 5.0 to y = 5.1 still goes to a diagonal worker.
    // The shortcut serves anti-aliased lines too, which means that an axis-parallel one is drawn
    // as a solid rectangle. FillRect drops the memory copies itself, so this branch can return at
    // once.
    if (y1 == y2 || x1 == x2) {
        DrawAxisLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    AnalyseAlpha();
    // The workers come in as member pointers, which lets the plain and the anti-aliased line share
    // this function; the mode picks one of the pair, and any other mode draws nothing.
    if (drawMode == DRAWMODE_NORMAL)
        (this->*normal)(x1, y1, x2, y2, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        (this->*additive)(x1, y1, x2, y2, color);
    DropIfSurface();
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    DrawLineWith(x1, y1, x2, y2, color, drawMode, &DDImage::DrawLineNormal, &DDImage::DrawLineAdditive);
}

void DDImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    DrawLineWith(x1, y1, x2, y2, color, drawMode, &DDImage::DrawLineAANormal, &DDImage::DrawLineAAAdditive);
}

void DDImage::Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    // The source is marked before any path is chosen, so the mark is set even when the draw is
    // refused or clipped away. A null source is tolerated here and is passed on as null.
    if (source) source->mDrawnFrom = true;
    AnalyseAlpha();
    std::optional<SoftwareFallback> fallback;
    if (D3DInterface* renderer = Renderer()) {
        if (renderer->Blt(dynamic_cast<MemoryImage*>(source), float(x), float(y), srcRect, color, drawMode, false))
            return;
        fallback.emplace(mDDInterface);
    }
    // The cursor areas are drawn by the cursor thread, in software even while 3-D is on.
    const bool cursorArea = mDDInterface && (this == mDDInterface->mOldCursorAreaImage.get() ||
                                             this == mDDInterface->mNewCursorAreaImage.get());
    // This is the exception to the usual rule: a cursor area without alpha and transparency goes
    // on to the surface workers even though Eligible refuses it. With either of the two it still
    // goes to the memory copy, like other images.
    if (!Eligible() && !(cursorArea && !mHasAlpha && !mHasTrans)) {
        MemoryImage::Blt(source, x, y, srcRect, color, drawMode);
        return;
    }
    if (drawMode == DRAWMODE_NORMAL)
        BltNormal(source, x, y, srcRect, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        BltAdditive(source, x, y, srcRect, color);
    DropIfSurface();
}

// Runs the same steps as Blt, but without the exception for the cursor areas: Eligible alone
// decides between memory and surface.
void DDImage::BltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    if (source) source->mDrawnFrom = true;
    AnalyseAlpha();
    std::optional<SoftwareFallback> fallback;
    if (D3DInterface* renderer = Renderer()) {
        if (renderer->BltMirror(dynamic_cast<MemoryImage*>(source), float(x), float(y), srcRect, color, drawMode))
            return;
        fallback.emplace(mDDInterface);
    }
    if (!Eligible()) {
        MemoryImage::BltMirror(source, x, y, srcRect, color, drawMode);
        return;
    }
    if (drawMode == DRAWMODE_NORMAL)
        BltMirrorNormal(source, x, y, srcRect, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        BltMirrorAdditive(source, x, y, srcRect, color);
    DropIfSurface();
}

// A position that BltAtWholePixel accepts is finished there. What remains is a fractional
// position, which the software draws as a rotation by angle 0, because that worker samples between
// source pixels.
void DDImage::BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                   int drawMode) {
    if (source) source->mDrawnFrom = true;
    if (BltAtWholePixel(source, x, y, srcRect, clip, color, drawMode)) return;
    if (D3DInterface* renderer = Renderer()) {
        auto* image = dynamic_cast<MemoryImage*>(source);
        const RectD dest(x, y, srcRect.mWidth, srcRect.mHeight);
        const RectD visible = dest.Intersection(RectD(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
        // With nothing visible the function returns here, so neither the renderer nor the software
        // fallback is started for an empty area.
        if (visible.mWidth == 0 || visible.mHeight == 0) return;
        // Only a draw that the clip really cuts needs the renderer's clipping call. A 10 x 10
        // source at x = 95.5 with a clip that ends at 100 shows 4.5 columns, which differs from
        // 10, so BltF is used; wholly inside the clip it goes to the simpler Blt.
        const bool clipped = visible.mWidth != dest.mWidth || visible.mHeight != dest.mHeight;
        if (clipped ? renderer->BltF(image, x, y, srcRect, clip, color, drawMode)
                    : renderer->Blt(image, x, y, srcRect, color, drawMode, true))
            return;
        SoftwareFallback fallback(mDDInterface);
        BltRotated(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
        return;
    }
    BltRotated(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

// The centre is the pivot, measured from the top left of the source rectangle, and (x, y) is where
// that corner would lie without rotation. BltF relies on this function with angle and centre at
// zero.
void DDImage::BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                         int drawMode, double angle, float centerX, float centerY) {
    if (source) source->mDrawnFrom = true;
    AnalyseAlpha();
    std::optional<SoftwareFallback> fallback;
    if (D3DInterface* renderer = Renderer()) {
        if (renderer->BltRotated(dynamic_cast<MemoryImage*>(source), x, y, srcRect, &clip, color, drawMode, angle,
                                 centerX, centerY))
            return;
        fallback.emplace(mDDInterface);
    }
    if (!Eligible()) {
        MemoryImage::BltRotated(source, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY);
        return;
    }
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (!src) return;
    // The worker locks, unlocks and drops the memory copies itself, so nothing has to follow this
    // call.
    BltRotatedSoftware(src, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY);
}

// The software matrix and triangle workers draw on the display's draw surface itself, locked, in its own format: the
// screen image's memory copy is not what is presented, and drawing there would release the surface. Every other image
// draws in its memory copy. On the 3-D target these are the fallback for what the renderer could not draw.
template <class Draw>
bool DDImage::DrawOnDrawSurface(const Rect& clip, Draw draw) {
    // False means that this image is not the draw surface and nothing was touched, so the caller
    // may still draw in memory. True means the draw is settled, even if no pixel changed, and the
    // caller must not draw again.
    if (!mDDInterface || !mSurface || mSurface.get() != mDDInterface->GetDrawSurface()) return false;
    if (!Lock()) return true; // a surface that cannot be locked draws nothing
    const LockedSurface& l = mLockedSurfaceDesc;
    // The area is limited by the image and by the locked surface, whichever is smaller in each
    // direction, because the workers write straight through the pointer and rely on this rectangle
    // to stay inside the memory.
    const Rect area = clip.Intersection(Rect(0, 0, std::min(mWidth, l.width), std::min(mHeight, l.height)));
    if (l.bits && !area.IsEmpty()) draw(TriangleTarget{l.bits, l.pitch, FormatCode(), area});
    Unlock();
    DropIfSurface();
    return true;
}

void DDImage::BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                        int drawMode, const Rect& srcRect, bool blend) {
    if (source) source->mDrawnFrom = true;
    std::optional<SoftwareFallback> fallback;
    if (D3DInterface* renderer = Renderer()) {
        if (renderer->BltMatrix(dynamic_cast<MemoryImage*>(source), &clip, color, drawMode, srcRect, matrix, blend, x,
                                y, true))
            return;
        fallback.emplace(mDDInterface);
    }
    // A source that is not a memory image gives null here. The surface attempt is then skipped and
    // the base version is called with the source as it came.
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (src && DrawOnDrawSurface(clip, [&](const TriangleTarget& target) {
            BltMatrixQuad(src, srcRect, x, y, matrix, color, target, blend);
        }))
        return;
    MemoryImage::BltMatrix(source, x, y, matrix, clip, color, drawMode, srcRect, blend);
}

void DDImage::DrawTexturedTriangles(Image* texture, const TexVertex (*triangles)[3], int count, const Rect& clip,
                                    const Color& color, int drawMode, float tx, float ty, bool blend) {
    if (texture) texture->mDrawnFrom = true;
    std::optional<SoftwareFallback> fallback;
    if (D3DInterface* renderer = Renderer()) {
        if (renderer->DrawTexturedTriangles(dynamic_cast<MemoryImage*>(texture), triangles, count, color, drawMode, tx,
                                            ty, blend))
            return;
        fallback.emplace(mDDInterface);
    }
    MemoryImage* tex = dynamic_cast<MemoryImage*>(texture);
    // The draw happens inside the condition: DrawOnDrawSurface calls the lambda before it returns,
    // which is why capturing the arguments by reference is fine. Only its false result leads on to
    // the memory version.
    if (tex && DrawOnDrawSurface(clip, [&](const TriangleTarget& target) {
            BltTexturedTriangles(tex, triangles, count, color, target, tx, ty, blend);
        }))
        return;
    MemoryImage::DrawTexturedTriangles(texture, triangles, count, clip, color, drawMode, tx, ty, blend);
}

void DDImage::DrawTexturedTrianglesZ(Image* texture, const TexVertexZ (*triangles)[3], int count, const Rect& clip,
                                     const Color& color, int drawMode, float tx, float ty, bool blend) {
    if (texture) texture->mDrawnFrom = true;
    if (D3DInterface* renderer = Renderer()) {
        if (renderer->DrawTexturedTrianglesZ(dynamic_cast<MemoryImage*>(texture), triangles, count, color, drawMode,
                                             tx, ty, blend))
            return;
        // The renderer tests no depth, so without it the triangles look the same drawn flat.
        SoftwareFallback fallback(mDDInterface);
        MemoryImage* tex = dynamic_cast<MemoryImage*>(texture);
        if (!tex || !triangles || count <= 0) return;
        // The depth triangles are copied without their depth, three vertices after another, so
        // that the flat worker can take them. Vertex v of triangle i lands at index 3 * i + v:
        // with two triangles there are six entries, and vertex 1 of the second is entry 4.
        std::vector<TexVertex> flat;
        flat.reserve(size_t(count) * 3);
        for (int i = 0; i < count; ++i)
            for (const TexVertexZ& v : triangles[i]) flat.push_back(TexVertex{v.mX, v.mY, v.mU, v.mV, v.mColor});
        // The vector is viewed as an array of triangles. It must not grow after this line, since a
        // reallocation would leave the pointer dangling.
        const auto* flatTriangles = reinterpret_cast<const TexVertex(*)[3]>(flat.data());
        DrawOnDrawSurface(clip, [&](const TriangleTarget& target) {
            BltTexturedTriangles(tex, flatTriangles, count, color, target, tx, ty, blend);
        });
        return;
    }
    if (Lock()) Unlock();
    DropIfSurface();
}

} // namespace Vell
