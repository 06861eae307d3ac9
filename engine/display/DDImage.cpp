// Surface life, locking, conversions between the memory copy and the surface, and the choice of where each drawing
// operation happens. The rasterisers are in DDImageFill.cpp, DDImageBlt.cpp and DDImageTransform.cpp.
#include "engine/display/DDImage.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/display/DDInterface.h"
#include "engine/graphics/ImageHost.h"

namespace Vell {

namespace {

// Atomic, so one thread can set the default display while another is constructing an image. It is
// null until SetDefaultDisplay() runs, and images made before that have no display and no surface.
std::atomic<DDInterface*> gDefaultDisplay{nullptr};

// Each link from display to application to host may be null. If one is, the image falls back to
// the current host.
ImageHost* HostOf(DDInterface* display) {
    return display && display->mApp && display->mApp->mImageHost ? display->mApp->mImageHost : ImageHost::GetCurrent();
}

// An ARGB pixel in the surface's layout, each channel keeping the top bits of its 8-bit value.
struct SurfaceConverter {
    // A cut drops the low bits of an 8-bit channel and lines its remaining bits up at bit 0, with
    // higher channels still above it. The shift then moves the field to its place in the surface
    // word.
    int redCut, greenCut, blueCut, redShift, greenShift, blueShift;
    uint32_t redMask, greenMask, blueMask;
    SurfaceConverter(const NativeDisplay& d, const SurfaceFormat& f)
        : redCut(24 - d.mRedBits), greenCut(16 - d.mGreenBits), blueCut(8 - d.mBlueBits), redShift(d.mRedShift),
          greenShift(d.mGreenShift), blueShift(d.mBlueShift), redMask(f.redMask), greenMask(f.greenMask),
          blueMask(f.blueMask) {}
    // The masks remove whatever the shifts drag along from neighbouring channels and alpha. On a
    // 565 surface 0xFFFF8040 gives red 31, green 32 and blue 8, so the word is 0xF800 | 0x0400 |
    // 0x0008 = 0xFC08.
    uint32_t operator()(uint32_t p) const {
        return (((p >> redCut) << redShift) & redMask) | (((p >> greenCut) << greenShift) & greenMask) |
               (((p >> blueCut) << blueShift) & blueMask);
    }
};

} // namespace

void DDImage::SetDefaultDisplay(DDInterface* display) { gDefaultDisplay = display; }
DDInterface* DDImage::GetDefaultDisplay() { return gDefaultDisplay; }

DDImage::DDImage() : MemoryImage(HostOf(gDefaultDisplay)), mDDInterface(gDefaultDisplay) { InitCommon(); }

DDImage::DDImage(DDInterface* display) : MemoryImage(HostOf(display)), mDDInterface(display) { InitCommon(); }

// Registers the image with its display; the destructor undoes this. Both constructors must come
// through here so that the two calls stay paired.
void DDImage::InitCommon() {
    mSurface.reset();
    if (mDDInterface) mDDInterface->AddImage(this);
    mNoLock = mVideoMemory = mWantDDSurface = false;
    mLockCount = 0;
}

// One Unlock() is enough whatever the count says, because nested locks only raise mLockCount and
// the surface itself is locked once.
DDImage::~DDImage() {
    if (mLockCount > 0 && mSurface) mSurface->Unlock();
    mSurface.reset();
    if (mDDInterface) {
        // Textures go with the image whatever host it was made for, so the renderer never keeps a dead image.
        mDDInterface->Remove3DData(this);
        mDDInterface->RemoveImage(this);
    }
}

// The answer can change during an image's life: it turns false while a SoftwareFallback is alive
// or when the display's draw surface is another one. Lock(), Unlock() and Renderer() all depend on
// it, so a lock must not be held across such a change.
bool DDImage::Is3DTarget() const {
    return mDDInterface && mDDInterface->mIs3D && !mDDInterface->mSoftwareFallback && mSurface &&
           mSurface.get() == mDDInterface->GetDrawSurface();
}

bool Is3DTargetImage(const Image* image) {
    const DDImage* dd = dynamic_cast<const DDImage*>(image);
    return dd && dd->Is3DTarget();
}

bool DDImage::Eligible() const {
    // Without a display there is no surface to draw on: the image draws as the software image it also is.
    return mDDInterface && !mHasAlpha && !mHasTrans && !(mDDInterface->mIs3D && !mDDInterface->mSoftwareFallback);
}

D3DInterface* DDImage::Renderer() const { return Is3DTarget() ? mDDInterface->mD3D.get() : nullptr; }

SoftwareFallback::SoftwareFallback(DDInterface* display) : mDisplay(display) {
    // The flush comes before the flag, while the image still counts as the renderer's target. Once
    // the flag is set, Is3DTarget() is false and Lock() can reach the draw surface. The display
    // must have a renderer here.
    mDisplay->mD3D->Flush();
    mDisplay->mSoftwareFallback = true;
}

// The flag is a bool, not a count, so the first fallback to end returns the display to 3-D
// drawing. Keep these scopes from overlapping.
SoftwareFallback::~SoftwareFallback() { mDisplay->mSoftwareFallback = false; }

// Makes the surface on first use. Callers must expect null: partial alpha, no display, an empty
// size, a failed creation or the lack of a free colour key all leave the image in memory.
Surface* DDImage::GetSurface() {
    if (!mSurface) GenerateSurface();
    return mSurface.get();
}

// Builds the surface from mBits in three steps: convert the pixels, pick a colour key if some are
// clear, then write the rows. Failure leaves mSurface empty and the memory copy as it was.
bool DDImage::GenerateSurface() {
    if (mSurface) return true;
    AnalyseAlpha();
    if (mHasAlpha) return false;
    // Set before the checks that can still fail, so an image that has no display yet is tried
    // again by Reinitialise() or DropPixelCopy().
    mWantDDSurface = true;
    // The conversion below reads only mBits, so a palette image is expanded to ARGB first.
    if (!mBits && IsPalettised()) GetPixels();
    if (!mDDInterface || mWidth <= 0 || mHeight <= 0) return false;

    std::lock_guard<CriticalSection> guard(mDDInterface->GetLock());
    SurfaceSpec spec{kSurfaceOffscreen | (mVideoMemory ? kSurfaceVideoMemory : kSurfaceSystemMemory), mWidth, mHeight};
    if (mDDInterface->CreateSurface(spec, mSurface) != DD_OK) return false;
    // Lock() calls GetSurface(), but mSurface is already set by now, so this does not recurse.
    // When an outer Lock() started the generation, the count goes from 0 to 1 and back to 0 before
    // the outer call takes its own lock.
    if (!Lock()) {
        mSurface.reset();
        return false;
    }
    LockedSurface& l = mLockedSurfaceDesc;
    if (!l.bits) {
        Unlock();
        return true;
    }
    const SurfaceConverter convert(*mDDInterface, l.format);
    const uint32_t* bits = mBits.get();
    const size_t count = GetPixelCount();
    bool keyed = false;
    uint32_t key = 0;
    bool keyFound = true;

    if (l.format.bitsPerPixel == 16) {
        std::vector<uint16_t> converted;
        if (bits) {
            converted.resize(count);
            bool candidate = false;
            for (size_t i = 0; i < count; ++i) {
                converted[i] = uint16_t(convert(bits[i]));
                // The first pixel that is not opaque proposes its own converted colour as the key.
                if (!candidate && (bits[i] >> 24) < 255) {
                    key = converted[i];
                    candidate = true;
                }
            }
        }
        if (mHasTrans && bits) {
            keyed = true;
            bool collides = false;
            // The candidate fails if an opaque pixel has the same surface value, for example when
            // clear black and visible black both convert to 0. Using it would punch holes in the
            // visible part.
            for (size_t i = 0; i < count && !collides; ++i) collides = (bits[i] >> 24) == 255 && converted[i] == key;
            if (collides) {
                // One bit for each 16-bit value: 2048 words of 32 bits cover all 65536. Value 2081
                // sets bit 1 of word 65.
                std::vector<uint32_t> used(2048, 0);
                for (size_t i = 0; i < count; ++i)
                    if (bits[i] >> 24) used[converted[i] >> 5] |= 1u << (converted[i] & 31);
                keyFound = false;
                for (uint32_t group = 0; group < 2048; ++group)
                    if (used[group] != 0xFFFFFFFFu) {
                        // The number of trailing ones is the lowest free bit. A word ending in
                        // 0111 gives 3, so in group 65 the key would be 65 * 32 + 3 = 2083.
                        key = group * 32 + uint32_t(std::countr_one(used[group]));
                        keyFound = true;
                    }
            }
        }
        if (keyFound && bits) {
            for (int y = 0; y < mHeight; ++y) {
                // Rows are addressed through the pitch, in bytes, because a surface row may be
                // longer than its pixels. The memory copy has no such padding.
                uint16_t* row = reinterpret_cast<uint16_t*>(l.bits + size_t(y) * size_t(l.pitch));
                const size_t base = size_t(y) * size_t(mWidth);
                for (int x = 0; x < mWidth; ++x)
                    row[x] = keyed && (bits[base + x] >> 24) < 255 ? uint16_t(key) : converted[base + x];
            }
        }
    } else if (l.format.bitsPerPixel == 32 && bits) {
        if (mHasTrans) {
            keyed = true;
            for (size_t i = 0; i < count; ++i)
                if ((bits[i] >> 24) < 255) {
                    key = bits[i];
                    break;
                }
            bool collides = false;
            for (size_t i = 0; i < count && !collides; ++i)
                collides = (bits[i] >> 24) == 255 && (bits[i] & 0xFFFFFF) == key;
            if (collides) {
                // The same bitmap for 24-bit colours: 2^19 words of 32 bits cover 2^24 values and
                // take 2 MB, which is why it is built only after a collision.
                std::vector<uint32_t> used(size_t(1) << 19, 0);
                for (size_t i = 0; i < count; ++i)
                    if (bits[i] >> 24) used[(bits[i] & 0xFFFFFF) >> 5] |= 1u << (bits[i] & 31);
                keyFound = false;
                for (uint32_t group = 0; group < used.size() && !keyFound; ++group)
                    if (used[group] != 0xFFFFFFFFu) {
                        key = group * 32 + uint32_t(std::countr_one(used[group]));
                        keyFound = true;
                    }
            }
        }
        if (keyFound) {
            for (int y = 0; y < mHeight; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(l.bits + size_t(y) * size_t(l.pitch));
                const uint32_t* src = bits + size_t(y) * size_t(mWidth);
                // Clear pixels may carry different colours in memory. Writing one key for all of
                // them lets a single colour key hide them all.
                for (int x = 0; x < mWidth; ++x) row[x] = keyed && (src[x] >> 24) < 255 ? key : convert(src[x]);
            }
        }
    }
    Unlock();
    if (!keyFound) {
        // Every value is taken by a visible pixel, so no key could make only the clear pixels transparent: the image
        // stays in memory and is drawn from there.
        mSurface.reset();
        return false;
    }
    if (keyed) mSurface->SetColorKey(key);
    return true;
}

// Releases the surface without losing the picture: if no palette, ARGB or texture copy exists, the
// pixels are read back first. That must happen before the count is cleared, since GetPixels()
// takes and returns a lock of its own.
void DDImage::DeleteSurface() {
    if (!mSurface) return;
    if (!mColorTable && !mBits && !mD3DData) GetPixels();
    if (mLockCount > 0) {
        mSurface->Unlock();
        mLockCount = 0;
    }
    mSurface.reset();
}

// Leaves the surface as the sole holder of the pixels, so call it only when there is one.
// DropIfSurface() makes that check.
void DDImage::DropMemoryCopies() {
    mBits.reset();
    mNativeAlphaData.reset();
    mNativeCount = 0;
    mRLAdditiveData.reset();
    mRLAlphaData.reset();
    mColorTable.reset();
    mColorIndices.reset();
}

void DDImage::DropIfSurface() {
    if (mSurface) DropMemoryCopies();
}

// Adopts a surface made elsewhere and takes the image's size from it. A null surface leaves the
// size unchanged.
void DDImage::SetSurface(std::shared_ptr<Surface> surface) {
    mNoLock = true;
    mSurface = std::move(surface);
    if (mSurface) {
        mWidth = mSurface->Width();
        mHeight = mSurface->Height();
    }
}

// Locks nest: only the first reaches the surface and fills mLockedSurfaceDesc, and later ones
// share that description. Each success needs one Unlock(); a failure leaves the count alone and
// the description empty.
bool DDImage::Lock() {
    if (Is3DTarget()) return false;
    if (mLockCount == 0) {
        mLockedSurfaceDesc = LockedSurface{};
        Surface* surface = GetSurface();
        if (!surface || surface->Lock(mLockedSurfaceDesc) != DD_OK) {
            mLockedSurfaceDesc = LockedSurface{};
            return false;
        }
    }
    ++mLockCount;
    return true;
}

// Only the call that brings the count to 0 unlocks the surface. An Unlock() without a matching
// Lock() returns false and changes nothing.
bool DDImage::Unlock() {
    if (Is3DTarget() || mLockCount <= 0) return false;
    if (--mLockCount == 0 && mSurface) mSurface->Unlock();
    return true;
}

void DDImage::SetVideoMemory(bool videoMemory) {
    if (videoMemory == mVideoMemory) return;
    mVideoMemory = videoMemory;
    // The pixels are fetched into memory before the old surface goes. The next GetSurface() then
    // builds a new one from them in the newly chosen kind of memory.
    GetPixels();
    DeleteSurface();
}

bool DDImage::CreateKeyedSurface() { return GenerateSurface(); }

// Returns the existing ARGB copy, lets MemoryImage produce one if there is no surface, or else
// decodes the surface and caches the result in mBits. Null means that the lock, the allocation or
// the pixel format failed.
uint32_t* DDImage::GetPixels() {
    if (mBits) return mBits.get();
    if (!mSurface) return MemoryImage::GetPixels();
    if (!mDDInterface || !Lock()) return nullptr;
    const size_t count = GetPixelCount();
    // The extra word at the end holds kGuardWord and is not a pixel.
    std::unique_ptr<uint32_t[]> bits = AllocImageBuffer<uint32_t>(count + 1);
    const LockedSurface& l = mLockedSurfaceDesc;
    if (!bits || !l.bits || (l.format.bitsPerPixel != 16 && l.format.bitsPerPixel != 32)) {
        Unlock();
        return nullptr;
    }
    bits[count] = kGuardWord;
    const NativeDisplay& d = *mDDInterface;
    // Widens a field by shifting it to the top of its byte and leaving the low bits zero: a 5-bit
    // 31 becomes 31 << 3 = 248, not 255. Converting the result again gives back the same surface
    // value.
    auto channel = [](uint32_t p, int shift, int width) { return ((p >> shift) << (8 - width)) & 0xFF; };
    // Keyed pixels are the clear ones: hit tests and collisions read them back as transparent.
    const uint32_t keyMask = l.format.ColourBits();
    const bool keyed = mSurface->HasColorKey();
    const uint32_t key = mSurface->ColorKey() & keyMask;
    for (int y = 0; y < mHeight; ++y) {
        const uint8_t* row = l.bits + size_t(y) * size_t(l.pitch);
        uint32_t* out = bits.get() + size_t(y) * size_t(mWidth);
        for (int x = 0; x < mWidth; ++x) {
            uint32_t p;
            if (l.format.bitsPerPixel == 16) {
                uint16_t v;
                // Copied bytewise, so reading the row needs no particular alignment.
                std::memcpy(&v, row + 2 * x, 2);
                p = v;
            } else {
                std::memcpy(&p, row + 4 * x, 4);
            }
            const uint32_t alpha = keyed && (p & keyMask) == key ? 0 : 0xFF000000u;
            out[x] = alpha | channel(p, d.mRedShift, d.mRedBits) << 16 |
                     channel(p, d.mGreenShift, d.mGreenBits) << 8 | channel(p, d.mBlueShift, d.mBlueBits);
        }
    }
    Unlock();
    mBits = std::move(bits);
    return mBits.get();
}

// Frees the ARGB copy while keeping the picture somewhere. With a 3-D display the surface is read
// back and released before the base class takes over; otherwise a surface, if one can be made,
// becomes the sole copy.
void DDImage::DropPixelCopy() {
    if (mNoLock) return;
    mPurgeBits = true;
    // Runs while the pixels are still in memory, so the alpha flags are known after the copy has
    // gone.
    AnalyseAlpha();
    if (mDDInterface && mDDInterface->mIs3D) {
        if (mSurface) {
            GetPixels();
            DeleteSurface();
        }
        MemoryImage::DropPixelCopy();
    } else if (mWantDDSurface && GenerateSurface()) {
        mBits.reset();
        mColorIndices.reset();
        mColorTable.reset();
    } else {
        MemoryImage::DropPixelCopy();
    }
}

void DDImage::FreeAllBuffers() {
    if (mNoLock) return;
    MemoryImage::FreeAllBuffers();
    DeleteSurface();
}

void DDImage::Reinitialise() {
    MemoryImage::Reinitialise();
    if (mWantDDSurface) GenerateSurface();
}

// The memory copy is the newer one here, so the surface is dropped without the read-back that
// DeleteSurface() may do. Any outstanding locks end with it.
void DDImage::MarkPixelsChanged() {
    MemoryImage::MarkPixelsChanged();
    if (mSurface && mLockCount > 0) mSurface->Unlock();
    mLockCount = 0;
    mSurface.reset();
}

// While a surface exists, the flags found before it was made stay in force and no pixels are
// examined.
void DDImage::AnalyseAlpha() {
    if (mSurface) return;
    MemoryImage::AnalyseAlpha();
}

void DDImage::FreeNativeData() {
    if (mNoLock) return;
    MemoryImage::FreeNativeData();
    DeleteSurface();
}

bool DDImage::Create(int width, int height) {
    if (!IsValidSize(width, height)) return false;
    mBits.reset();
    mWidth = width;
    mHeight = height;
    // Releases a surface of the old size without reading it back. An invalid size returned
    // earlier, with the image untouched.
    MarkPixelsChanged();
    return true;
}

bool DDImage::ConvertToPalette() {
    bool converted = MemoryImage::ConvertToPalette();
    if (converted) DeleteSurface();
    return converted;
}

// Reads the description left by the last successful Lock(), so it needs one to have happened. A
// green mask of 0x3E0 is five bits wide, which tells 555 from 565.
int DDImage::FormatCode() const {
    const LockedSurface& l = mLockedSurfaceDesc;
    if (l.format.bitsPerPixel == 32) return 0x888;
    if (l.format.greenMask == 0x3E0) return 0x555;
    return 0x565; // other 16-bit layouts have no code of their own; the common one is the safest guess
}

} // namespace Vell
