#pragma once
// The drawing interface every image implements: a size, a cel grid, an optional cel animation and the drawing
// primitives as virtual operations in a fixed slot order. A plain Image draws nothing, which makes it the
// do-nothing destination gEmptyImage.
//
// Fills, lines, Blt and BltMirror expect rectangles already clipped to the destination by the caller; the
// operations from BltF to DrawTexturedTrianglesZ, and StretchBltMirror, take a clip rectangle and clip themselves.
// The colour is the modulation colour (Color::White means none); for fills and lines it is the colour drawn.
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/Color.h"
#include "engine/graphics/Matrix3.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/TexVertex.h"

namespace Vell {

// How the cels of an image play as an animation. Delays are in the unit of the code that plays it.
class ImageAnimation {
public:
    enum Kind : int { ANIM_NONE = 0, ANIM_ONCE = 1, ANIM_PINGPONG = 2, ANIM_LOOP = 3 };

    int mAnimType = ANIM_NONE;
    int mFrameDelay = 1;  // delay of a frame that has no delay of its own
    int mNumFrames = 1;
    std::vector<int> mPerFrameDelay; // empty: every frame uses mFrameDelay
    std::vector<int> mFrameMap;      // frame number to cel number; empty: frame n shows cel n
    int mTotalAnimTime = 0;

    void SetFrameDelay(int delay, int index);
    void Compute(int numCels, int beginFrameTime, int endFrameTime);
};

class Image {
public:
    bool mDrawnFrom = false; // set by every drawing operation that reads this image as its source
    std::string mFilePath;
    int mWidth = 0;
    int mHeight = 0;
    int mNumRows = 1;
    int mNumCols = 1;
    std::unique_ptr<ImageAnimation> mAnimation;

    Image() = default;
    // Size, cel grid and a deep copy of the animation; the path is not copied and the drawn-from flag starts false.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    // A grid of 0 (or negative) rows or columns counts as one, so that a bad grid cannot divide by zero.
    int GetCelWidth() const;
    int GetCelHeight() const;
    Rect GetCelRect(int cel) const;
    void CopyAttributes(const Image& from);

    // Slot order matters to every derived image; keep it.
    virtual ~Image();
    virtual bool FillPolygon(const Point* points, int count, const Rect* clip, const Color& color, int drawMode,
                             int tx, int ty, int unused);
    virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
    virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void FillSpans(const Span* spans, int count, const Color& color, int drawMode);
    virtual void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                       const uint8_t* coverage, int coverX, int coverY, int coverPitch, int unused);
    virtual void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                      int drawMode);
    virtual void BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, double angle, float centerX, float centerY);
    virtual void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, bool fastStretch);
    virtual void BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                           const Color& color, int drawMode, const Rect& srcRect, bool blend);
    virtual void DrawTexturedTriangles(Image* texture, const TexVertex (*triangles)[3], int count, const Rect& clip,
                                       const Color& color, int drawMode, float tx, float ty, bool blend);
    virtual void DrawTexturedTrianglesZ(Image* texture, const TexVertexZ (*triangles)[3], int count,
                                        const Rect& clip, const Color& color, int drawMode, float tx, float ty,
                                        bool blend);
    virtual void BltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void StretchBltMirror(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                  const Color& color, int drawMode, bool fastStretch);
};

// The destination of a Graphics made without an image: every drawing operation on it does nothing.
extern Image gEmptyImage;

} // namespace Vell
