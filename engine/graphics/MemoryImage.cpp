/*
 * Holds an image's pixels in whichever form is wanted and converts between the forms on demand.
 * GetPixels rebuilds the ARGB buffer mBits from the palette pair, the display's premultiplied copy
 * or a texture, in that order. Native pixels, run maps and blend buffers are caches: a first
 * request builds them and MarkPixelsChanged drops them, so code that writes pixels must call it
 * afterwards. A form that may be the sole copy is dropped after another has taken over the pixels,
 * hence the GetPixels calls ahead of some resets. AnalyseAlpha derives the transparency flags and
 * rescans only after a change.
 */
#include "engine/graphics/MemoryImage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/graphics/BlitKernels.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/NativeDisplay.h"

namespace Vell {
namespace {

// Null means either that there was nothing to copy or that memory ran out; the caller is not told
// which.
template <typename T>
std::unique_ptr<T[]> Duplicate(const std::unique_ptr<T[]>& from, size_t count) {
    if (!from)
        return nullptr;
    std::unique_ptr<T[]> copy = AllocImageBuffer<T>(count);
    if (copy)
        std::memcpy(copy.get(), from.get(), count * sizeof(T));
    return copy;
}

// Run maps: each byte counts the pixels from it to the end of its run of equal class, within its row, capped at
// 255. classOf(i) gives the class of pixel i.
template <typename ClassOf>
std::unique_ptr<uint8_t[]> BuildRunLengths(int width, int height, ClassOf classOf) {
    // An image without pixels still gets one byte, so that a null result means failure and nothing
    // else.
    std::unique_ptr<uint8_t[]> runs =
        AllocImageBuffer<uint8_t>(std::max<size_t>(static_cast<size_t>(width) * static_cast<size_t>(height), 1));
    if (!runs)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        int run = 0;
        int lastClass = -1;
        // Going from right to left, each pixel extends the count of its right neighbour: classes 1
        // 1 0 give 2 1 1. The starting class of -1 matches no pixel, so each row starts afresh. In
        // a run of 300 the 46 leftmost pixels all hold 255.
        for (int x = width - 1; x >= 0; --x) {
            const int cls = classOf(row + static_cast<size_t>(x));
            run = cls == lastClass ? std::min(run + 1, 255) : 1;
            lastClass = cls;
            runs[row + static_cast<size_t>(x)] = static_cast<uint8_t>(run);
        }
    }
    return runs;
}

// 0 is fully transparent, 1 opaque and 2 anything between. It reads the top byte alone, so it
// serves ARGB and native pixels alike.
int AlphaClass(uint32_t argb) {
    const uint32_t a = argb >> 24;
    return a == 0 ? 0 : (a == 255 ? 1 : 2);
}

// Premultiplied, in the display's layout, with the alpha byte kept on top.
struct NativeConverter {
    int redShift, greenShift, blueShift;
    int redCut, greenCut, blueCut; // 8 - channel bits
    uint32_t redMask, greenMask, blueMask;

    explicit NativeConverter(const NativeDisplay& d)
        : redShift(d.mRedShift), greenShift(d.mGreenShift), blueShift(d.mBlueShift),
          redCut(8 - std::clamp(d.mRedBits, 0, 8)), greenCut(8 - std::clamp(d.mGreenBits, 0, 8)),
          blueCut(8 - std::clamp(d.mBlueBits, 0, 8)), redMask(d.mRedMask), greenMask(d.mGreenMask),
          blueMask(d.mBlueMask) {}

    // Multiplying by alpha + 1 and shifting by 8 leaves an opaque channel exact and turns a
    // channel of alpha 0 into 0. Red 200 at alpha 127 becomes 200 * 128 >> 8 = 100, and a display
    // with 5 red bits stores 100 >> 3 = 12.
    uint32_t ToNative(uint32_t p) const {
        const uint32_t a = (p >> 24) + 1;
        const uint32_t r = (((p >> 16) & 255) * a) >> 8;
        const uint32_t g = (((p >> 8) & 255) * a) >> 8;
        const uint32_t b = ((p & 255) * a) >> 8;
        return (p & 0xFF000000) | (((r >> redCut) << redShift) & redMask) |
               (((g >> greenCut) << greenShift) & greenMask) | (((b >> blueCut) << blueShift) & blueMask);
    }

    // Undoes the scaling as far as the stored bits allow: the 12 from red 200 at alpha 127 widens
    // to 96 and comes back as 96 * 256 / 128 = 192. The divisor is at least 1, so alpha 0 is no
    // special case, but its colour is gone.
    uint32_t Channel(uint32_t n, int shift, int cut, uint32_t a) const {
        const uint32_t field = ((n >> shift) & (0xFFu >> cut)) << cut;
        return std::min<uint32_t>(field * 256 / (a + 1), 255);
    }

    uint32_t FromNative(uint32_t n) const {
        const uint32_t a = n >> 24;
        return (n & 0xFF000000) | (Channel(n, redShift, redCut, a) << 16) |
               (Channel(n, greenShift, greenCut, a) << 8) | Channel(n, blueShift, blueCut, a);
    }
};

} // namespace

// Negative sizes are refused before the casts to size_t, where they would turn into huge counts.
// Zero is a valid width or height.
bool MemoryImage::IsValidSize(int width, int height) {
    return width >= 0 && height >= 0 && width <= kMaxDimension && height <= kMaxDimension &&
           static_cast<size_t>(width) * static_cast<size_t>(height) <= kMaxPixels;
}

MemoryImage::MemoryImage() { Register(ImageHost::GetCurrent()); }

MemoryImage::MemoryImage(ImageHost* host) { Register(host != nullptr ? host : ImageHost::GetCurrent()); }

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other), mBitsChangedCount(other.mBitsChangedCount), mD3DFlags(other.mD3DFlags),
      mAlphaFixed(other.mAlphaFixed), mHasTrans(other.mHasTrans), mHasAlpha(other.mHasAlpha),
      mIsVolatile(other.mIsVolatile), mPurgeBits(other.mPurgeBits), mWantPal(other.mWantPal),
      mBitsChanged(other.mBitsChanged) {
    // The copy needs a source it can change, because GetPixels may have to allocate and fill the
    // source's mBits.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    const size_t count = GetPixelCount();
    if (!source.mBits && !source.IsPalettised()) {
        // The source lives only in a derived copy: build its pixels for the copy, then let them go again.
        if (uint32_t* bits = source.GetPixels()) {
            mBits = AllocImageBuffer<uint32_t>(count + 1);
            if (mBits) {
                std::memcpy(mBits.get(), bits, count * sizeof(uint32_t));
                mBits[count] = kGuardWord;
            }
        }
        source.mBits.reset();
    } else {
        // The extra element carries the guard word along.
        mBits = Duplicate(source.mBits, count + 1);
    }
    mColorTable = Duplicate(source.mColorTable, 256);
    mColorIndices = Duplicate(source.mColorIndices, count);
    mNativeAlphaData = Duplicate(source.mNativeAlphaData, source.mNativeCount);
    // The count must go with the buffer: 256 for a palette image, else one per pixel, and 0 if the
    // copy could not be made.
    mNativeCount = mNativeAlphaData ? source.mNativeCount : 0;
    mRLAlphaData = Duplicate(source.mRLAlphaData, count);
    mRLAdditiveData = Duplicate(source.mRLAdditiveData, count);
    Register(source.mApp);
}

MemoryImage::~MemoryImage() {
    if (mApp != nullptr)
        mApp->RemoveMemoryImage(this);
}

void MemoryImage::Register(ImageHost* host) {
    mApp = host;
    mApp->AddMemoryImage(this);
}

// These buffers come from the aligned operator new[] in DerivedPixels and must be released with
// the same alignment; a plain delete[] would not match.
void CacheLineDelete::operator()(void* p) const { ::operator delete[](p, std::align_val_t(kAlignment)); }

void MemoryImage::FreePaletteData() {
    mColorTable.reset();
    mColorIndices.reset();
}

// Does not save the pixels first. Where the native copy may be the only one, the caller has to run
// GetPixels beforehand, as FreeSoftwareBuffers does.
void MemoryImage::FreeDerivedBuffers() {
    mNativeAlphaData.reset();
    mNativeCount = 0;
    mRLAlphaData.reset();
    mRLAdditiveData.reset();
    mBlendProducts.reset();
    mOpaqueBlendSource.reset();
    mBlendKeep.reset();
}

// A per-pixel transform of the ARGB pixels, built into buffer on first use and followed by `padding` zeros; null
// for a palette image or when memory runs out.
template <typename T, typename Transform>
const T* MemoryImage::DerivedPixels(DerivedBuffer<T>& buffer, Transform transform, size_t padding) {
    // A buffer built before ConvertToPalette is still returned afterwards, since the conversion
    // keeps every colour exactly.
    if (buffer || IsPalettised())
        return buffer.get();
    const uint32_t* bits = GetPixels();
    if (bits == nullptr)
        return nullptr;
    const size_t count = GetPixelCount();
    // The nothrow form reports lack of memory as null, which the caller receives in place of an
    // exception.
    buffer.reset(static_cast<T*>(::operator new[](std::max<size_t>(count + padding, 1) * sizeof(T),
                                                   std::align_val_t(CacheLineDelete::kAlignment), std::nothrow)));
    if (buffer) {
        for (size_t i = 0; i < count; ++i)
            buffer[i] = transform(bits[i]);
        std::fill_n(buffer.get() + count, padding, T(0));
    }
    return buffer.get();
}

const uint32_t* MemoryImage::GetBlendProducts() {
    return DerivedPixels(mBlendProducts, [](uint32_t p) { return BlitKernels::BlendProduct(p); });
}

const uint32_t* MemoryImage::GetOpaqueBlendSource() {
    return DerivedPixels(mOpaqueBlendSource, [](uint32_t p) { return BlitKernels::OpaqueBlendSource(p); });
}

const uint8_t* MemoryImage::GetBlendKeep() {
    return DerivedPixels(mBlendKeep, [](uint32_t p) { return BlitKernels::KeepFactor(p); }, 16);
}

// Only the guard word behind the last pixel is set here; the pixels themselves are uninitialised
// until the caller fills them.
uint32_t* MemoryImage::AllocBits() {
    const size_t count = GetPixelCount();
    mBits = AllocImageBuffer<uint32_t>(count + 1);
    if (mBits)
        mBits[count] = kGuardWord;
    return mBits.get();
}

// The display matters only to the call that builds the buffer; later calls return the same data
// whatever display they name, until it is dropped. For a palette image the result is 256 colours
// to be looked up through mColorIndices, not one value per pixel.
uint32_t* MemoryImage::GetPremultipliedNativeData(const NativeDisplay* display) {
    if (mNativeAlphaData)
        return mNativeAlphaData.get();
    if (display == nullptr)
        display = mApp->GetNativeDisplay();
    // The flags are settled now because DropPixelCopy may release mBits once this copy exists, and
    // AnalyseAlpha cannot scan native pixels.
    AnalyseAlpha();
    const NativeConverter convert(*display);
    if (IsPalettised()) {
        mNativeAlphaData = AllocImageBuffer<uint32_t>(256);
        if (!mNativeAlphaData)
            return nullptr;
        for (int i = 0; i < 256; ++i)
            mNativeAlphaData[i] = convert.ToNative(mColorTable[i]);
        mNativeCount = 256;
        return mNativeAlphaData.get();
    }
    const uint32_t* bits = GetPixels();
    if (bits == nullptr)
        return nullptr;
    const size_t count = GetPixelCount();
    mNativeAlphaData = AllocImageBuffer<uint32_t>(std::max<size_t>(count, 1));
    if (!mNativeAlphaData)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        mNativeAlphaData[i] = convert.ToNative(bits[i]);
    mNativeCount = count;
    return mNativeAlphaData.get();
}

uint8_t* MemoryImage::GetAlphaRunLengths() {
    if (mRLAlphaData)
        return mRLAlphaData.get();
    AnalyseAlpha();
    if (IsPalettised()) {
        const uint32_t* table = mColorTable.get();
        const uint8_t* indices = mColorIndices.get();
        mRLAlphaData = BuildRunLengths(mWidth, mHeight, [=](size_t i) { return AlphaClass(table[indices[i]]); });
    } else if (mNativeAlphaData && mNativeCount == GetPixelCount()) {
        const uint32_t* native = mNativeAlphaData.get();
        mRLAlphaData = BuildRunLengths(mWidth, mHeight, [=](size_t i) { return AlphaClass(native[i]); });
    } else if (const uint32_t* bits = GetPixels()) {
        mRLAlphaData = BuildRunLengths(mWidth, mHeight, [=](size_t i) { return AlphaClass(bits[i]); });
    }
    return mRLAlphaData.get();
}

// Splits rows into pixels whose native colour is zero, which add nothing, and the others. A dim
// colour that the display's few bits round down to zero counts as zero too, so the map depends on
// the display's layout.
uint8_t* MemoryImage::GetAdditiveRunLengths(const NativeDisplay* display) {
    if (mRLAdditiveData)
        return mRLAdditiveData.get();
    const uint32_t* native = GetPremultipliedNativeData(display);
    if (native == nullptr)
        return nullptr;
    if (IsPalettised() && mNativeCount == 256) {
        const uint8_t* indices = mColorIndices.get();
        mRLAdditiveData = BuildRunLengths(mWidth, mHeight,
                                          [=](size_t i) { return (native[indices[i]] & 0xFFFFFF) != 0 ? 1 : 0; });
    } else if (mNativeCount == GetPixelCount()) {
        mRLAdditiveData =
            BuildRunLengths(mWidth, mHeight, [=](size_t i) { return (native[i] & 0xFFFFFF) != 0 ? 1 : 0; });
    }
    return mRLAdditiveData.get();
}

// The request is remembered in mPurgeBits so that Reinitialise can repeat it.
void MemoryImage::DropPixelCopy() {
    mPurgeBits = true;
    if (mApp->Is3DAccelerated()) {
        // Without texture data, mBits or the palette may be the only copy, so both stay.
        if (mD3DData != nullptr) {
            mBits.reset();
            FreePaletteData();
        }
        return;
    }
    // The ARGB copy may go only once a native copy can stand in for it; a display whose layout is not known yet
    // would turn every colour to black.
    const NativeDisplay* display = mApp->GetNativeDisplay();
    if ((!mBits && !IsPalettised()) || display == nullptr || display->mRGBBits == 0)
        return;
    // The native copy is built from the pixels, so this has to succeed before mBits goes.
    if (GetPremultipliedNativeData(display) == nullptr)
        return;
    mBits.reset();
    // A palette image's native copy holds just its colours, so without texture data the indices
    // must stay.
    if (mD3DData != nullptr)
        FreePaletteData();
}

void MemoryImage::FreeSoftwareBuffers() {
    if (!mBits && !IsPalettised())
        GetPixels();
    FreeDerivedBuffers();
}

void MemoryImage::Free3DBuffers() { mApp->Remove3DData(this); }

// Software buffers go first: their release may call GetPixels, which may need to read the texture
// that Free3DBuffers removes.
void MemoryImage::FreeAllBuffers() {
    FreeSoftwareBuffers();
    Free3DBuffers();
}

void MemoryImage::Reinitialise() {
    // The palette comes first, because ConvertToPalette needs the ARGB pixels; after a purge it
    // would have to rebuild them from a copy that may have lost colour bits.
    if (mWantPal)
        ConvertToPalette();
    if (mPurgeBits)
        DropPixelCopy();
}

void MemoryImage::MarkPixelsChanged() {
    ++mBitsChangedCount;
    mBitsChanged = true;
    FreeDerivedBuffers();
}

// For a caller that knows the image was opaque before its change and still is: the alpha flags
// remain right, so the next AnalyseAlpha can skip its scan. The caches are dropped all the same.
void MemoryImage::MarkPixelsChangedOpaqueKept(bool wasKnownOpaque) {
    MarkPixelsChanged();
    if (wasKnownOpaque && !mAlphaFixed)
        mBitsChanged = false;
}

void MemoryImage::AnalyseAlpha() {
    if (!mBitsChanged || mAlphaFixed)
        return;
    mHasAlpha = false;
    if (mBits) {
        mHasTrans = false;
        const uint32_t* bits = mBits.get();
        const size_t count = GetPixelCount();
        // Stops as soon as both flags are set, since further pixels cannot change the result.
        for (size_t i = 0; i < count && !(mHasTrans && mHasAlpha); ++i) {
            const uint32_t a = bits[i] >> 24;
            if (a == 0)
                mHasTrans = true;
            else if (a != 255)
                mHasAlpha = true;
        }
    } else if (mColorTable) {
        mHasTrans = false;
        for (int i = 0; i < 256; ++i) {
            const uint32_t a = mColorTable[i] >> 24;
            if (a == 0)
                mHasTrans = true;
            else if (a != 255)
                mHasAlpha = true;
        }
    } else {
        // Create leaves an image in this state. With no texture to read, GetPixels fills it with
        // zeros, which makes it transparent without partial alpha.
        mHasTrans = true;
    }
    mBitsChanged = false;
}

// The alpha run map survives, because alpha classes do not depend on the display's layout; the
// additive map does and goes too.
void MemoryImage::FreeNativeData() {
    if (!mBits && !IsPalettised())
        GetPixels();
    mNativeAlphaData.reset();
    mNativeCount = 0;
    mRLAdditiveData.reset();
}

void MemoryImage::Clear() {
    // On a palette image GetPixels first expands it to ARGB, so the zeros never go into a shared
    // colour table.
    if (uint32_t* bits = GetPixels())
        std::fill(bits, bits + GetPixelCount(), 0u);
    MarkPixelsChanged();
}

bool MemoryImage::SetPixels(const uint32_t* bits, int width, int height, bool analyse) {
    // The image's own buffer is accepted before any size check; nothing is copied or marked as
    // changed.
    if (bits != nullptr && bits == mBits.get())
        return true;
    if (!IsValidSize(width, height))
        return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (bits == nullptr && count > 0)
        return false;
    // The new buffer is obtained before anything is altered, so a failed allocation leaves the old
    // picture and size intact. An equal size reuses the present buffer.
    if (width != mWidth || height != mHeight || !mBits) {
        std::unique_ptr<uint32_t[]> buffer = AllocImageBuffer<uint32_t>(count + 1);
        if (!buffer)
            return false;
        mBits = std::move(buffer);
        mWidth = width;
        mHeight = height;
    }
    // The old palette must go, or it would still be taken for the image's pixels.
    FreePaletteData();
    if (count > 0)
        std::memcpy(mBits.get(), bits, count * sizeof(uint32_t));
    mBits[count] = kGuardWord;
    MarkPixelsChanged();
    if (analyse)
        AnalyseAlpha();
    return true;
}

// Allocates no pixels; the first GetPixels does that. Both alpha flags start at true, the cautious
// answer, until AnalyseAlpha runs.
bool MemoryImage::Create(int width, int height) {
    if (!IsValidSize(width, height))
        return false;
    mBits.reset();
    FreePaletteData();
    mWidth = width;
    mHeight = height;
    mHasTrans = true;
    mHasAlpha = true;
    // This also drops the old native copy, from which GetPixels would otherwise rebuild the old
    // picture if the pixel counts agree.
    MarkPixelsChanged();
    return true;
}

// Rebuilding does not count as a change, so the caches stay valid. A caller that writes through
// the pointer must mark the change itself, as Clear does.
uint32_t* MemoryImage::GetPixels() {
    if (mBits)
        return mBits.get();
    if (AllocBits() == nullptr)
        return nullptr;
    uint32_t* bits = mBits.get();
    const size_t count = GetPixelCount();
    if (IsPalettised()) {
        const uint32_t* table = mColorTable.get();
        const uint8_t* indices = mColorIndices.get();
        for (size_t i = 0; i < count; ++i)
            bits[i] = table[indices[i]];
        // mWantPal stays, so that Reinitialise turns the image back into a palette image.
        FreePaletteData();
        // This held one entry per palette colour, whereas an ARGB image needs one per pixel.
        mNativeAlphaData.reset();
        mNativeCount = 0;
    } else if (mNativeAlphaData && mNativeCount == count) {
        const NativeConverter convert(*mApp->GetNativeDisplay());
        for (size_t i = 0; i < count; ++i)
            bits[i] = convert.FromNative(mNativeAlphaData[i]);
    } else if (mD3DData == nullptr || !mApp->ReadTexturePieces(this)) {
        std::fill(bits, bits + count, 0u);
    }
    return bits;
}

// From here on AnalyseAlpha returns at once and keeps these values, whatever the pixels hold.
void MemoryImage::SetAlphaFlags(bool hasTrans, bool hasAlpha) {
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
    mAlphaFixed = true;
}

void MemoryImage::SetVolatileFlag(bool isVolatile) { mIsVolatile = isVolatile; }

// Fails without losing the picture: the palette is built aside and replaces mBits only once it is
// complete. Too many colours also clear mWantPal, so Reinitialise does not try again, while a lack
// of memory leaves it as it was.
bool MemoryImage::ConvertToPalette() {
    AnalyseAlpha();
    if (IsPalettised())
        return true;
    const uint32_t* bits = GetPixels();
    if (bits == nullptr)
        return false;
    const size_t count = GetPixelCount();
    std::unique_ptr<uint8_t[]> indices = AllocImageBuffer<uint8_t>(std::max<size_t>(count, 1));
    std::unique_ptr<uint32_t[]> table = AllocImageBuffer<uint32_t>(256);
    if (!indices || !table)
        return false;

    // Exact colours, numbered in order of first appearance; an open-addressed table of twice the palette size.
    constexpr uint32_t kSlots = 512;
    uint32_t slotValue[kSlots];
    int16_t slotIndex[kSlots];
    std::fill(slotIndex, slotIndex + kSlots, int16_t(-1));
    int used = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t value = bits[i];
        // The shift keeps the top 9 bits of the product, a slot from 0 to 511. At most 256 slots
        // are ever filled, so the probing below always meets either the colour or a free slot.
        uint32_t slot = (value * 0x9E3779B1u) >> 23;
        while (slotIndex[slot] >= 0 && slotValue[slot] != value)
            slot = (slot + 1) & (kSlots - 1);
        if (slotIndex[slot] < 0) {
            // Reached by the 257th distinct value. Alpha is part of the value, so one colour with
            // two alphas takes two entries.
            if (used == 256) {
                mWantPal = false;
                return false;
            }
            slotValue[slot] = value;
            slotIndex[slot] = static_cast<int16_t>(used);
            table[used++] = value;
        }
        indices[i] = static_cast<uint8_t>(slotIndex[slot]);
    }
    // Unused entries repeat the first colour, so that the alpha analysis over all 256 entries sees only colours
    // the image has.
    for (int i = used; i < 256; ++i)
        table[i] = used > 0 ? table[0] : 0;

    mColorTable = std::move(table);
    mColorIndices = std::move(indices);
    mBits.reset();
    // A buffer with one entry per pixel would otherwise be returned where 256 colours are now
    // expected. The run maps stay, as they go by pixel position and no class has changed.
    mNativeAlphaData.reset();
    mNativeCount = 0;
    mWantPal = true;
    return true;
}

// The make callback lets the caller choose how the image is constructed. Null comes back if
// decoding, make or SetPixels fails; SetPixels copies the pixels, so the decoded image can be
// released on return.
std::unique_ptr<MemoryImage> LoadMemoryImage(const std::string& path, bool analyse,
                                             const std::function<std::unique_ptr<MemoryImage>()>& make) {
    const ImageLib::ImagePtr decoded = ImageLib::LoadImageFile(path);
    if (!decoded) return nullptr;
    std::unique_ptr<MemoryImage> image = make();
    if (!image) return nullptr;
    image->mFilePath = path;
    if (!image->SetPixels(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), analyse)) return nullptr;
    return image;
}

std::unique_ptr<MemoryImage> LoadMemoryImage(const std::string& path, bool analyse) {
    return LoadMemoryImage(path, analyse, [] { return std::make_unique<MemoryImage>(); });
}

} // namespace Vell
