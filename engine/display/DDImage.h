#pragma once
// The display's image: a MemoryImage that can also live on a display surface. Exactly one copy is current at any
// time: drawing on the surface drops the memory copies, and any change of the memory copy releases the surface,
// which is made again from the pixels on its next use. Images with partial alpha never get a surface.
//
// Drawing goes to the surface rasterisers (16 and 32 bits, in the surface's own format) when the image has neither
// alpha nor transparency and 3-D is off, and to the MemoryImage operations otherwise.
#include <memory>

#include "engine/graphics/MemoryImage.h"
#include "engine/platform/SurfaceDevice.h"

namespace Vell {

class DDInterface;
class D3DInterface;

// While alive, the screen image in 3-D mode draws in software on the draw surface: the renderer's scene is copied
// there first, and the next scene starts from the result.
class SoftwareFallback {
public:
    explicit SoftwareFallback(DDInterface* display);
    ~SoftwareFallback();
    SoftwareFallback(const SoftwareFallback&) = delete;
    SoftwareFallback& operator=(const SoftwareFallback&) = delete;

private:
    DDInterface* mDisplay;
};

class DDImage : public MemoryImage {
public:
    DDImage();                              // on the application's display
    explicit DDImage(DDInterface* display); // on the given display
    ~DDImage() override;

    // The display that default-constructed images use; the display sets itself when it is made.
    static void SetDefaultDisplay(DDInterface* display);
    static DDInterface* GetDefaultDisplay();

    bool Is3DTarget() const;
    // The renderer when this image is its target, else null.
    D3DInterface* Renderer() const;
    Surface* GetSurface();
    bool GenerateSurface();
    void DeleteSurface();
    void DropMemoryCopies();
    bool HasSurface() const { return mSurface != nullptr; }

    // Image slots.
    bool FillPolygon(const Point* points, int count, const Rect* clip, const Color& color, int drawMode, int tx, int ty,
                     int unused) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode, const uint8_t* coverage,
                               int coverX, int coverY, int coverPitch, int unused) override;
    void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
              int drawMode) override;
    void BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, bool fastStretch) override;
    void BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                   int drawMode, const Rect& srcRect, bool blend) override;
    void DrawTexturedTriangles(Image* texture, const TexVertex (*triangles)[3], int count, const Rect& clip,
                               const Color& color, int drawMode, float tx, float ty, bool blend) override;
    void DrawTexturedTrianglesZ(Image* texture, const TexVertexZ (*triangles)[3], int count, const Rect& clip,
                                const Color& color, int drawMode, float tx, float ty, bool blend) override;
    void BltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void StretchBltMirror(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode, bool fastStretch) override;

    // MemoryImage slots.
    void DropPixelCopy() override;
    void FreeAllBuffers() override;
    void Reinitialise() override;
    void MarkPixelsChanged() override;
    void AnalyseAlpha() override;
    void FreeNativeData() override;
    bool Create(int width, int height) override;
    uint32_t* GetPixels() override;
    bool ConvertToPalette() override;

    // Operations this class adds, in slot order.
    virtual void SetVideoMemory(bool videoMemory);
    virtual bool CreateKeyedSurface();
    virtual void FillRectNormal(const Rect& rect, const Color& color);
    virtual void FillRectAdditive(const Rect& rect, const Color& color);
    virtual void BltNormal(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual void BltAdditive(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual void DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineAAAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void BltMirrorNormal(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual void BltMirrorAdditive(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual bool Lock();
    virtual bool Unlock();
    virtual void SetSurface(std::shared_ptr<Surface> surface);

    DDInterface* mDDInterface = nullptr;
    std::shared_ptr<Surface> mSurface;
    bool mNoLock = false; // adopted: the surface came from outside; the buffer-freeing operations leave it alone
    bool mVideoMemory = false;
    bool mWantDDSurface = false; // the image qualified for a surface once and makes it again when it can
    int mLockCount = 0;
    LockedSurface mLockedSurfaceDesc;

private:
    void BltThroughRuns(Image* image, int x, int y, const Rect& srcRect, const Color& color, bool additive,
                        bool mirror);
    void InitCommon();
    // Eligible for the surface rasterisers: neither alpha nor transparency, and 3-D off.
    bool Eligible() const;
    // Drops the memory copies when a surface took the drawing.
    void DropIfSurface();
    void DrawAxisLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    using LineWorker = void (DDImage::*)(double, double, double, double, const Color&);
    void DrawLineWith(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                      LineWorker normal, LineWorker additive);
    void StretchNearest(MemoryImage* source, const Rect& dest, double sx, double sy, double sw, double sh,
                        const Color& color, int drawMode, bool mirror);
    bool DirectBlt(DDImage* source, const SurfaceRect& to, const SurfaceRect& from);
    void BltRotatedSoftware(MemoryImage* source, float x, float y, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, double angle, float centerX, float centerY);
    int FormatCode() const;
    // Runs draw(target) on the locked draw surface when this image is bound to it; false for any other image.
    template <class Draw>
    bool DrawOnDrawSurface(const Rect& clip, Draw draw);
};

// True when the image is a display image drawn through the 3-D renderer.
bool Is3DTargetImage(const Image* image);

} // namespace Vell
