#pragma once
// The software image: pixels in memory as 0xAARRGGBB words (not premultiplied, pitch = width) or as 8-bit palette
// indices with a 256-entry colour table, plus derived buffers built lazily and dropped whenever the pixels change:
// a premultiplied copy in the display's layout, the blends' premultiplied products, two run-length maps and the
// display back end's 3-D data.
// Every MemoryImage registers with its host (the application) so that the host can drop or rebuild the derived
// data of all images at once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/graphics/Image.h"

namespace Vell {

class ImageHost;
class NativeDisplay;
struct TextureData; // made and owned by the display back end

// The blends' derived buffers start on a cache line: in a sheet whose rows are a whole number of lines long, a
// sprite row that starts on a line boundary of the pixels is then read from one line instead of two.
struct CacheLineDelete {
    static constexpr size_t kAlignment = 64;
    void operator()(void* p) const;
};
template <typename T>
using DerivedBuffer = std::unique_ptr<T[], CacheLineDelete>;

class MemoryImage : public Image {
public:
    // The word after the last pixel always holds this and is never read.
    static constexpr uint32_t kGuardWord = 0x4BEEFADE;
    // A practical cap: larger images are refused, so that byte counts stay far from any overflow.
    static constexpr int kMaxDimension = 32768;
    static constexpr size_t kMaxPixels = size_t(1) << 26;

    std::unique_ptr<uint32_t[]> mBits; // ARGB pixels + guard word, or null
    int mBitsChangedCount = 0;
    TextureData* mD3DData = nullptr;
    uint32_t mD3DFlags = 0; // 3-D hints read by the display back end when it makes textures
    std::unique_ptr<uint32_t[]> mColorTable;   // 256 ARGB words, palette images only
    std::unique_ptr<uint8_t[]> mColorIndices; // width x height, palette images only
    bool mAlphaFixed = false; // the alpha flags were set by hand and are not recomputed
    bool mHasTrans = false;   // some pixel has alpha 0
    bool mHasAlpha = false;   // some pixel has alpha strictly between 0 and 255
    bool mIsVolatile = false;
    bool mPurgeBits = false;  // DropPixelCopy was asked for; Reinitialise drops the ARGB copy again
    bool mWantPal = false;    // the last ConvertToPalette succeeded; Reinitialise converts again
    std::unique_ptr<uint32_t[]> mNativeAlphaData; // premultiplied, display layout
    size_t mNativeCount = 0;                      // 256 for a palette image, else width x height
    std::unique_ptr<uint8_t[]> mRLAlphaData;
    std::unique_ptr<uint8_t[]> mRLAdditiveData;
    DerivedBuffer<uint32_t> mBlendProducts;     // each channel x alpha >> 8, alpha kept; ARGB images only
    DerivedBuffer<uint32_t> mOpaqueBlendSource; // the blend products, opaque pixels kept; ARGB images only
    DerivedBuffer<uint8_t> mBlendKeep;          // each pixel's keep factor, for small sprites; ARGB images only
    // The alpha flags need recomputing. Drawing that keeps an opaque image opaque leaves it clear, so it does not
    // say whether pixels changed: mBitsChangedCount does.
    bool mBitsChanged = false;
    ImageHost* mApp = nullptr;

    MemoryImage();
    explicit MemoryImage(ImageHost* host);
    MemoryImage(const MemoryImage& other);
    ~MemoryImage() override;

    // The ARGB pixel count as size_t; 0 for an empty image.
    size_t GetPixelCount() const { return static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight); }
    bool IsPalettised() const { return mColorTable != nullptr && mColorIndices != nullptr; }
    // The alpha flags describe the pixels as they are now: fixed by hand, or analysed since the last change.
    bool AlphaFlagsCurrent() const { return mAlphaFixed || !mBitsChanged; }
    static bool IsValidSize(int width, int height);

    // Image slots (software drawing).
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                               const uint8_t* coverage, int coverX, int coverY, int coverPitch, int unused) override;
    void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    // Sub-pixel, rotated, stretched, matrix and triangle drawing live in MemoryImageTransform.cpp.
    void BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
              int drawMode) override;
    // A picture placed on whole pixels, neither tinted nor turned, is a plain copy: the filtered blit takes it
    // through the plain one, so edge pixels are never left out. False when the filtered path must draw.
    bool BltAtWholePixel(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                         int drawMode);
    void BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, bool fastStretch) override;
    // Mirrored blits draw the plain blit of the source rectangle turned left to right, so they follow the plain
    // blits' blend rules bit for bit. The stretch takes its source rectangle as StretchBlt does.
    void BltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void StretchBltMirror(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode, bool fastStretch) override;
    // The part of this image inside srcRect, turned left to right, into `out` (palette indices stay indices, the
    // alpha flags are analysed); false when the rectangle is empty, leaves the image or memory runs out.
    bool MirroredCopy(const Rect& srcRect, MemoryImage& out);
    void BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                   int drawMode, const Rect& srcRect, bool blend) override;
    void DrawTexturedTriangles(Image* texture, const TexVertex (*triangles)[3], int count, const Rect& clip,
                               const Color& color, int drawMode, float tx, float ty, bool blend) override;
    void DrawTexturedTrianglesZ(Image* texture, const TexVertexZ (*triangles)[3], int count, const Rect& clip,
                                const Color& color, int drawMode, float tx, float ty, bool blend) override;

    // Filtered stretch of the fractional source rectangle onto destRect of this image (cut to the image); the
    // colour and draw mode play no part. Sampling stays inside the source rectangle and the source image.
    void StretchBltSmooth(Image* source, const RectD& srcRect, const Rect& destRect);

    // The software blends' premultiplied source (BlitKernels::BlendProduct of every pixel), built on first use and
    // dropped with the other derived buffers; null for a palette image or when memory runs out.
    const uint32_t* GetBlendProducts();
    // The unscaled blits' source (BlitKernels::OpaqueBlendSource of every pixel), built, dropped and null like the
    // blend products.
    const uint32_t* GetOpaqueBlendSource();
    // The blend source's companion on the sixteen-pixel path (BlitKernels::KeepFactor of every pixel, followed by
    // 16 bytes the kernel may read), built, dropped and null like the blend products.
    const uint8_t* GetBlendKeep();

    // Operations MemoryImage adds, in slot order.
    virtual uint32_t* GetPremultipliedNativeData(const NativeDisplay* display);
    virtual uint8_t* GetAlphaRunLengths();
    virtual uint8_t* GetAdditiveRunLengths(const NativeDisplay* display);
    virtual void DropPixelCopy();
    virtual void FreeSoftwareBuffers();
    virtual void Free3DBuffers();
    virtual void FreeAllBuffers();
    virtual void Reinitialise();
    virtual void MarkPixelsChanged();
    virtual void AnalyseAlpha();
    virtual void FreeNativeData();
    virtual void Clear();
    // False (and nothing changed) for a size outside the cap or when memory runs out.
    virtual bool SetPixels(const uint32_t* bits, int width, int height, bool analyse);
    virtual bool Create(int width, int height);
    // The ARGB pixels, rebuilt from whichever store is left; null only when memory runs out.
    virtual uint32_t* GetPixels();
    virtual void SetAlphaFlags(bool hasTrans, bool hasAlpha);
    virtual void SetVolatileFlag(bool isVolatile);
    virtual bool ConvertToPalette();

protected:
    // For drawing code that may leave an opaque destination opaque: marks the pixels changed but keeps the alpha
    // flags current when they were current and said "opaque" before.
    void MarkPixelsChangedOpaqueKept(bool wasKnownOpaque);
    bool IsKnownOpaque() const { return AlphaFlagsCurrent() && !mHasTrans && !mHasAlpha; }

private:
    void Register(ImageHost* host);
    void FreePaletteData();
    void FreeDerivedBuffers();
    uint32_t* AllocBits();
    template <typename T, typename Transform>
    const T* DerivedPixels(DerivedBuffer<T>& buffer, Transform transform, size_t padding = 0);
    void BltNormal(MemoryImage* source, int x, int y, const Rect& srcRect, const Color& color);
    void BltAny(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    // MarkPixelsChangedOpaqueKept(true) of an image known to be no subclass, without its calls: thousands of
    // sprites a frame pay for it.
    void MarkOpaqueKeptPlain() {
        ++mBitsChangedCount;
        mBitsChanged = mAlphaFixed;
        if (mNativeAlphaData || mNativeCount != 0 || mRLAlphaData || mRLAdditiveData || mBlendProducts ||
            mOpaqueBlendSource || mBlendKeep)
            FreeDerivedBuffers();
    }
    void BltAdditive(MemoryImage* source, int x, int y, const Rect& srcRect, const Color& color);
};

// Allocation that reports failure by null instead of throwing; images must never throw.
template <typename T>
std::unique_ptr<T[]> AllocImageBuffer(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// An image file decoded as ImageLib::LoadImageFile reads it (its alpha twin included) into an image that `make`
// gives once the file has decoded, so that a program with a display and one without load pictures alike. Null when
// the file cannot be read or its pixels cannot be taken.
std::unique_ptr<MemoryImage> LoadMemoryImage(const std::string& path, bool analyse,
                                             const std::function<std::unique_ptr<MemoryImage>()>& make);
std::unique_ptr<MemoryImage> LoadMemoryImage(const std::string& path, bool analyse);

} // namespace Vell
