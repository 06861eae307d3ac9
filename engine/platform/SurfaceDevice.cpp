/*
 * Simulates a 2-D display device in system memory, with pixels held in plain byte vectors. The
 * single SurfaceMachine supplies the desktop mode, pixel layout, memory budget and planned faults;
 * a SurfaceDevice reads these to size and format the surfaces it creates. Full-screen use has an
 * order: SetCooperativeLevel(true) must come before SetDisplayMode or a flip chain. Writes to a
 * primary raise an atomic flag shared by device and surfaces, which TakeScreenChanged collects.
 * The device's mutex is taken before a surface's or the machine's, and surfaces ask the machine
 * for faults before locking themselves; new code must keep that order to avoid deadlock.
 */
#include "engine/platform/SurfaceDevice.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Vell {

namespace {

// Rows are padded beyond their pixels so that code which confuses width and pitch shows its fault in tests.
int PitchFor(int width, int bytesPerPixel) { return ((width * bytesPerPixel + 15) & ~15) + 16; }


// Extracts one channel and scales it to 8 bits. Short channels repeat their top bits in the low
// end, so full intensity stays full: with mask 0xF800, a field of 31 gives 248 | 7 = 255, where a
// bare shift would stop at 248. The zero-mask test must come first, since countr_zero would return
// 32 and shifting a 32-bit value by that is undefined.
uint8_t Widen(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    uint32_t wide = v << (8 - bits);
    return uint8_t(wide | (wide >> bits));
}

// Stores exactly as many bytes as the pixel has, so a 24-bit write does not spill into its
// right-hand neighbour. The byte order must stay in step with Surface::ReadPixel, as Blt passes
// raw values from one to the other.
void WritePixel(uint8_t* p, int bytes, uint32_t value) {
    switch (bytes) {
    case 2: {
        uint16_t v = uint16_t(value);
        std::memcpy(p, &v, 2);
        break;
    }
    case 3:
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value >> 16);
        break;
    default:
        std::memcpy(p, &value, 4);
        break;
    }
}

} // namespace

// Depths other than 16 and 24 fall back to the 32-bit layout. SurfaceMachine::DesktopFormat
// answers for 16-bit desktops itself, because their layout can be changed there.
SurfaceFormat FormatForDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 16:
        return kFormatR5G6B5;
    case 24:
        return kFormatR8G8B8;
    default:
        return kFormatX8R8G8B8;
    }
}

// ---- Surface ----

Surface::Surface(std::shared_ptr<std::atomic_bool> screenChanged, uint32_t caps, int width, int height,
                 SurfaceFormat format)
    : mScreenChanged(std::move(screenChanged)), mCaps(caps), mWidth(width), mHeight(height),
      mPitch(PitchFor(width, format.BytesPerPixel())), mFormat(format), mPixels(size_t(mPitch) * size_t(height), 0) {}

// The answer is a snapshot: another thread may lock or unlock the surface as soon as the mutex is
// released.
bool Surface::IsLocked() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mLocked;
}

bool Surface::IsLost() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mLost;
}

// Only the flag is cleared; the pixels are kept as they were. A back buffer carries its own flag,
// so after LoseSurfaces both halves of a flip chain need restoring before Flip works again.
SurfaceResult Surface::Restore() {
    std::lock_guard<std::mutex> guard(mMutex);
    mLost = false;
    return DD_OK;
}

// Back buffers are created without the primary bit, so drawing into one does not count as a screen
// change until Flip.
bool Surface::WritesScreen() const { return (mCaps & kSurfacePrimary) != 0; }

// Takes no lock; the caller must already hold mMutex. The memcpy calls avoid unaligned or wrongly
// typed loads from the byte buffer.
uint32_t Surface::ReadPixel(const uint8_t* p) const {
    switch (mFormat.BytesPerPixel()) {
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

SurfaceResult Surface::Lock(LockedSurface& out) {
    // Asked before the surface's mutex is taken, so the two mutexes are not held together. The
    // planned fault is used up even if the surface turns out to be lost or busy.
    if (SurfaceResult r = SurfaceMachine::Get().TakeFailure(SurfaceStep::Lock); r != DD_OK) return r;
    std::lock_guard<std::mutex> guard(mMutex);
    if (mLost) return DDERR_SURFACELOST;
    if (mLocked) return DDERR_SURFACEBUSY;
    // The mutex is released on return while the caller keeps the raw pointer. From then on this
    // flag is what makes Blt, Flip and a second Lock refuse until Unlock.
    mLocked = true;
    out.bits = mPixels.data();
    out.pitch = mPitch;
    out.width = mWidth;
    out.height = mHeight;
    out.format = mFormat;
    return DD_OK;
}

SurfaceResult Surface::Unlock() {
    std::lock_guard<std::mutex> guard(mMutex);
    // The lost flag is not consulted, so a surface lost while locked can still be unlocked.
    if (!mLocked) return DDERR_NOTLOCKED;
    mLocked = false;
    // There is no record of whether the holder wrote anything, so unlocking a primary counts as a
    // change.
    if (WritesScreen()) mScreenChanged->store(true);
    return DD_OK;
}

void Surface::SetColorKey(uint32_t key) {
    std::lock_guard<std::mutex> guard(mMutex);
    mHasColorKey = true;
    mColorKey = key;
}

void Surface::ClearColorKey() {
    std::lock_guard<std::mutex> guard(mMutex);
    // The old key value stays in mColorKey, but Blt ignores it while this flag is false.
    mHasColorKey = false;
}

SurfaceResult Surface::Blt(const SurfaceRect* dstRect, Surface* src, const SurfaceRect* srcRect, uint32_t flags) {
    if (!src) return DDERR_INVALIDPARAMS;
    if (SurfaceResult r = SurfaceMachine::Get().TakeFailure(SurfaceStep::Blt); r != DD_OK) return r;
    std::unique_lock<std::mutex> dstGuard(mMutex, std::defer_lock), srcGuard(src->mMutex, std::defer_lock);
    // Locking one mutex twice from the same thread is undefined, so a self-blit takes it once. For
    // two surfaces std::lock avoids the deadlock of two threads blitting in opposite directions.
    if (src == this)
        dstGuard.lock();
    else
        std::lock(dstGuard, srcGuard);

    if (mLost || src->mLost) return DDERR_SURFACELOST;
    if (mLocked || src->mLocked) return DDERR_SURFACEBUSY;
    // The masks count as well as the depth, so 565 to 555 is refused: the pixels are copied raw,
    // without conversion.
    if (!(mFormat == src->mFormat)) return DDERR_INVALIDPIXELFORMAT;
    SurfaceRect s = srcRect ? *srcRect : SurfaceRect{0, 0, src->mWidth, src->mHeight};
    SurfaceRect d = dstRect ? *dstRect : SurfaceRect{0, 0, mWidth, mHeight};
    // The source must lie wholly inside its surface even when a clipper is attached; clipping
    // loosens only the destination check below.
    if (s.Width() <= 0 || s.Height() <= 0 || s.left < 0 || s.top < 0 || s.right > src->mWidth ||
        s.bottom > src->mHeight)
        return DDERR_INVALIDRECT;
    if (d.Width() <= 0 || d.Height() <= 0) return DDERR_INVALIDRECT;
    bool inside = d.left >= 0 && d.top >= 0 && d.right <= mWidth && d.bottom <= mHeight;
    if (!inside && !mClipped) return DDERR_INVALIDRECT;
    // Only the range of pixels written is clipped; d keeps its full size for the scaling sums, so
    // a partly hidden image is cut off rather than squeezed. For d from -10 to 30 on a surface 20
    // wide, x runs from 0 to 19.
    int x0 = std::max(d.left, 0), x1 = std::min(d.right, mWidth);
    int y0 = std::max(d.top, 0), y1 = std::min(d.bottom, mHeight);

    // A blit within one surface may overlap itself; read from a copy then.
    std::vector<uint8_t> copy;
    const uint8_t* srcBits = src->mPixels.data();
    // Rows are handled from top to bottom, so without the copy a downward move would read rows it
    // had already overwritten.
    if (src == this) {
        copy = mPixels;
        srcBits = copy.data();
    }
    const int bytes = mFormat.BytesPerPixel();
    // Asking for keying on a source without a key gives a plain copy.
    const bool keyed = (flags & kBltKeySource) && src->mHasColorKey;
    const uint32_t keyMask = mFormat.ColourBits();
    const uint32_t key = src->mColorKey & keyMask;
    // Equal sizes without a key allow whole rows to be moved at once; keying needs a test on each
    // pixel.
    const bool straight = s.Width() == d.Width() && s.Height() == d.Height() && !keyed;
    // A stretch reads the same source columns on every row: their byte offsets are worked out once.
    std::vector<size_t> columns;
    // With a source 10 wide from column 0 and d from -10 to 30, x = 0 reads column 10 * 10 / 40 =
    // 2. The product is 64-bit so that large rectangles cannot overflow it.
    if (!straight) {
        columns.reserve(size_t(x1 - x0));
        for (int x = x0; x < x1; ++x)
            columns.push_back(size_t(s.left + int(int64_t(x - d.left) * s.Width() / d.Width())) * size_t(bytes));
    }
    for (int y = y0; y < y1; ++y) {
        // Division rounds down, which keeps sy below s.bottom: stretching 4 rows to 8, the last
        // row reads 7 * 4 / 8 = 3.
        int sy = s.top + int(int64_t(y - d.top) * s.Height() / d.Height());
        const uint8_t* srcRow = srcBits + size_t(sy) * size_t(src->mPitch);
        uint8_t* dstRow = mPixels.data() + size_t(y) * size_t(mPitch);
        if (straight) {
            std::memmove(dstRow + x0 * bytes, srcRow + (s.left + x0 - d.left) * bytes, size_t(x1 - x0) * bytes);
            continue;
        }
        for (int x = x0; x < x1; ++x) {
            uint32_t v = ReadPixel(srcRow + columns[size_t(x - x0)]);
            if (keyed && (v & keyMask) == key) continue;
            WritePixel(dstRow + x * bytes, bytes, v);
        }
    }
    if (WritesScreen()) mScreenChanged->store(true);
    return DD_OK;
}

SurfaceResult Surface::Flip() {
    if (SurfaceResult r = SurfaceMachine::Get().TakeFailure(SurfaceStep::Flip); r != DD_OK) return r;
    // Only a primary created with a flip chain has a back buffer; calling this on the back buffer
    // itself also ends here.
    if (!mBackBuffer) return DDERR_NOTFLIPPABLE;
    Surface& back = *mBackBuffer;
    std::scoped_lock guard(mMutex, back.mMutex);
    if (mLost || back.mLost) return DDERR_SURFACELOST;
    if (mLocked || back.mLocked) return DDERR_SURFACEBUSY;
    // Exchanges the vectors' storage without copying pixels, which works because CreateSurface
    // gives both surfaces the same size, pitch and format. A pointer from Lock would end up
    // addressing the other surface, hence the busy check above.
    mPixels.swap(back.mPixels);
    mScreenChanged->store(true);
    return DD_OK;
}

uint32_t Surface::PixelAt(int x, int y) const {
    std::lock_guard<std::mutex> guard(mMutex);
    // Zero outside the surface cannot be told apart from a pixel whose raw value is 0.
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
    return ReadPixel(mPixels.data() + size_t(y) * size_t(mPitch) + size_t(x) * mFormat.BytesPerPixel());
}

bool Surface::CopyRegionArgb(const SurfaceRect& region, std::vector<uint32_t>& out) const {
    std::lock_guard<std::mutex> guard(mMutex);
    // The region is not clipped: it must fit entirely, otherwise out is left untouched.
    if (region.Width() <= 0 || region.Height() <= 0 || region.left < 0 || region.top < 0 || region.right > mWidth ||
        region.bottom > mHeight)
        return false;
    const uint8_t* origin =
        mPixels.data() + size_t(region.top) * size_t(mPitch) + size_t(region.left) * size_t(mFormat.BytesPerPixel());
    ConvertToArgb(origin, mPitch, mFormat, region.Width(), region.Height(), out);
    return true;
}

void ConvertToArgb(const uint8_t* bits, int pitch, SurfaceFormat format, int width, int height,
                   std::vector<uint32_t>& out) {
    out.resize(size_t(width) * size_t(height));
    const int bytes = format.BytesPerPixel();
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bits + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + x * bytes;
            // 24- and 32-bit pixels both use just three bytes, so the padding byte is ignored and
            // the result is given alpha 0xFF. A 565 pixel of 0xF800 becomes 0xFFFF0000.
            uint32_t v = bytes == 2 ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] | p[1] << 8 | p[2] << 16);
            out[i++] = 0xFF000000u | uint32_t(Widen(v, format.redMask)) << 16 |
                       uint32_t(Widen(v, format.greenMask)) << 8 | Widen(v, format.blueMask);
        }
    }
}

// ---- SurfaceMachine ----

SurfaceMachine& SurfaceMachine::Get() {
    // A function-local static is initialised once even with several threads calling, and its
    // constructor runs Reset.
    static SurfaceMachine machine;
    return machine;
}

// A device that has changed the mode still writes its saved desktop back when destroyed, so such
// devices should be gone before this is called.
void SurfaceMachine::Reset() {
    std::lock_guard<std::mutex> guard(mMutex);
    mDesktop = {1024, 768, 32};
    mModes.clear();
    // Six sizes at two depths give twelve modes; 24-bit modes are not offered.
    for (int depth : {16, 32})
        for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1680, 1050}, {1920, 1080}})
            mModes.push_back({w, h, depth});
    mRefresh = 60;
    mHighColor = kFormatR5G6B5;
    mVideoMemory = uint64_t(64) << 20;
    mOriginX = mOriginY = 0;
    mFaults.clear();
}

void SurfaceMachine::SetDesktop(DisplayMode mode) {
    std::lock_guard<std::mutex> guard(mMutex);
    // The mode is not checked against mModes here; SurfaceDevice::SetDisplayMode does that before
    // calling.
    mDesktop = mode;
}

DisplayMode SurfaceMachine::Desktop() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mDesktop;
}

void SurfaceMachine::SetModes(std::vector<DisplayMode> modes) {
    std::lock_guard<std::mutex> guard(mMutex);
    mModes = std::move(modes);
}

bool SurfaceMachine::HasMode(DisplayMode mode) const {
    std::lock_guard<std::mutex> guard(mMutex);
    return std::find(mModes.begin(), mModes.end(), mode) != mModes.end();
}

void SurfaceMachine::SetHighColorFormat(SurfaceFormat format) {
    std::lock_guard<std::mutex> guard(mMutex);
    // Affects surfaces created afterwards; existing ones keep the format they were built with.
    mHighColor = format;
}

SurfaceFormat SurfaceMachine::DesktopFormat() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mDesktop.bitsPerPixel == 16 ? mHighColor : FormatForDepth(mDesktop.bitsPerPixel);
}

void SurfaceMachine::SetRefreshRate(int hz) {
    std::lock_guard<std::mutex> guard(mMutex);
    mRefresh = hz;
}

int SurfaceMachine::RefreshRate() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mRefresh;
}

void SurfaceMachine::SetVideoMemory(uint64_t bytes) {
    std::lock_guard<std::mutex> guard(mMutex);
    mVideoMemory = bytes;
}

uint64_t SurfaceMachine::VideoMemory() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mVideoMemory;
}

void SurfaceMachine::SetClientOrigin(int x, int y) {
    std::lock_guard<std::mutex> guard(mMutex);
    mOriginX = x;
    mOriginY = y;
}

void SurfaceMachine::ClientOrigin(int& x, int& y) const {
    std::lock_guard<std::mutex> guard(mMutex);
    x = mOriginX;
    y = mOriginY;
}

void SurfaceMachine::FailStep(SurfaceStep step, SurfaceResult result, int skip) {
    std::lock_guard<std::mutex> guard(mMutex);
    // Each step holds one planned fault, so a second call for the same step replaces the first.
    mFaults[step] = {skip, result};
}

SurfaceResult SurfaceMachine::TakeFailure(SurfaceStep step) {
    std::lock_guard<std::mutex> guard(mMutex);
    auto it = mFaults.find(step);
    if (it == mFaults.end()) return DD_OK;
    // With skip = 2, two calls pass, the third fails and the entry is erased, so the fourth passes
    // again.
    if (it->second.skip > 0) {
        --it->second.skip;
        return DD_OK;
    }
    SurfaceResult r = it->second.result;
    mFaults.erase(it);
    return r;
}

void SurfaceMachine::ClearFailures() {
    std::lock_guard<std::mutex> guard(mMutex);
    mFaults.clear();
}

// ---- SurfaceDevice ----

std::unique_ptr<SurfaceDevice> SurfaceDevice::Create(SurfaceResult* result) {
    SurfaceResult r = SurfaceMachine::Get().TakeFailure(SurfaceStep::Create);
    if (result) *result = r;
    if (r != DD_OK) return nullptr;
    // The constructor is private, which puts it out of reach of std::make_unique.
    return std::unique_ptr<SurfaceDevice>(new SurfaceDevice());
}

SurfaceDevice::~SurfaceDevice() {
    // Surfaces of images outlive the device that made them and stay usable: images keep their only copy there.
    RestoreDisplayMode();
}

SurfaceResult SurfaceDevice::SetCooperativeLevel(bool fullScreenExclusive) {
    if (SurfaceResult r = SurfaceMachine::Get().TakeFailure(SurfaceStep::CooperativeLevel); r != DD_OK) return r;
    // Leaving exclusive mode does not put the desktop mode back; RestoreDisplayMode does.
    mExclusive = fullScreenExclusive;
    return DD_OK;
}

SurfaceResult SurfaceDevice::SetDisplayMode(int width, int height, int bitsPerPixel) {
    SurfaceMachine& machine = SurfaceMachine::Get();
    if (SurfaceResult r = machine.TakeFailure(SurfaceStep::DisplayMode); r != DD_OK) return r;
    if (!mExclusive) return DDERR_NOEXCLUSIVEMODE;
    DisplayMode mode{width, height, bitsPerPixel};
    if (!machine.HasMode(mode)) return DDERR_UNSUPPORTEDMODE;
    // Saved on the first change only. Going from 1024 x 768 to 640 x 480 and then 800 x 600 must
    // still restore 1024 x 768.
    if (!mModeChanged) mSavedDesktop = machine.Desktop();
    mModeChanged = true;
    machine.SetDesktop(mode);
    return DD_OK;
}

SurfaceResult SurfaceDevice::RestoreDisplayMode() {
    if (mModeChanged) SurfaceMachine::Get().SetDesktop(mSavedDesktop);
    mModeChanged = false;
    return DD_OK;
}

SurfaceResult SurfaceDevice::CreateSurface(const SurfaceSpec& spec, std::shared_ptr<Surface>& out) {
    // Cleared first so that failure leaves null, and so that a surface held only by out is freed
    // before video memory is added up.
    out.reset();
    SurfaceMachine& machine = SurfaceMachine::Get();
    if (SurfaceResult r = machine.TakeFailure(SurfaceStep::CreateSurface); r != DD_OK) return r;
    DisplayMode desktop = machine.Desktop();
    SurfaceFormat format = machine.DesktopFormat();
    int width = spec.width, height = spec.height;
    if (spec.caps & kSurfacePrimary) {
        width = desktop.width;
        height = desktop.height;
        if ((spec.caps & kSurfaceFlipChain) && !mExclusive) return DDERR_NOEXCLUSIVEMODE;
    } else if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        return DDERR_INVALIDPARAMS;
    }
    std::lock_guard<std::mutex> guard(mMutex);
    if (spec.caps & kSurfaceVideoMemory) {
        // Usage is summed from the live surfaces rather than kept as a counter, so released
        // surfaces drop out by themselves. Pitch counts, not width: 1024 x 768 at 32 bits takes
        // 4112 * 768 = 3,158,016 bytes.
        uint64_t used = 0;
        for (auto& weak : mSurfaces)
            if (auto s = weak.lock(); s && (s->Caps() & kSurfaceVideoMemory))
                used += uint64_t(s->Pitch()) * uint64_t(s->Height());
        if (used + uint64_t(PitchFor(width, format.BytesPerPixel())) * uint64_t(height) > machine.VideoMemory())
            return DDERR_OUTOFMEMORY;
    }
    auto surface = std::make_shared<Surface>(mScreenChanged, spec.caps, width, height, format);
    if ((spec.caps & kSurfacePrimary) && (spec.caps & kSurfaceFlipChain)) {
        // The other caps carry over, and the back buffer gets its own list entry so that it is
        // counted and lost like any other surface.
        surface->mBackBuffer = std::make_shared<Surface>(
            mScreenChanged, spec.caps & ~(kSurfacePrimary | kSurfaceFlipChain), width, height, format);
        mSurfaces.push_back(surface->mBackBuffer);
    }
    // The list holds weak references and does not keep surfaces alive; without this sweep dead
    // entries would pile up.
    std::erase_if(mSurfaces, [](const std::weak_ptr<Surface>& w) { return w.expired(); });
    mSurfaces.push_back(surface);
    if (spec.caps & kSurfacePrimary) mPrimary = surface;
    out = std::move(surface);
    return DD_OK;
}

SurfaceResult SurfaceDevice::AttachClipper(Surface& primary) {
    if (SurfaceResult r = SurfaceMachine::Get().TakeFailure(SurfaceStep::Clipper); r != DD_OK) return r;
    // Sets a flag that nothing clears, so the surface clips blits for the rest of its life.
    primary.AttachClipper();
    return DD_OK;
}

SurfaceResult SurfaceDevice::GetMonitorFrequency(int& hz) {
    if (SurfaceResult r = SurfaceMachine::Get().TakeFailure(SurfaceStep::Refresh); r != DD_OK) return r;
    hz = SurfaceMachine::Get().RefreshRate();
    // hz is written even when the rate is unsupported, but stays untouched on an injected failure.
    return hz > 0 ? DD_OK : DDERR_UNSUPPORTED;
}

SurfaceResult SurfaceDevice::GetAvailableVidMem(uint64_t& total, uint64_t& free) {
    std::lock_guard<std::mutex> guard(mMutex);
    total = SurfaceMachine::Get().VideoMemory();
    uint64_t used = 0;
    for (auto& weak : mSurfaces)
        if (auto s = weak.lock(); s && (s->Caps() & kSurfaceVideoMemory))
            used += uint64_t(s->Pitch()) * uint64_t(s->Height());
    // The budget can be lowered below what is already in use, and the unsigned subtraction would
    // then wrap to a huge value.
    free = used < total ? total - used : 0;
    return DD_OK;
}

SurfaceResult SurfaceDevice::FlipToGDISurface() { return DD_OK; }

void SurfaceDevice::LoseSurfaces() {
    std::lock_guard<std::mutex> guard(mMutex);
    for (auto& weak : mSurfaces)
        if (auto s = weak.lock()) {
            // MarkLost does not lock by itself. This guard is released before s, which may be the
            // last reference and destroy the mutex with the surface.
            std::lock_guard<std::mutex> surfaceGuard(s->mMutex);
            s->MarkLost();
        }
}

// Reads and clears in one atomic step, so a change arriving between the two cannot be dropped.
// Call it before reading the pixels; later writes then raise the flag again.
bool SurfaceDevice::TakeScreenChanged() { return mScreenChanged->exchange(false); }

void SurfaceDevice::MarkScreenChanged() { mScreenChanged->store(true); }

std::shared_ptr<Surface> SurfaceDevice::Primary() const {
    std::lock_guard<std::mutex> guard(mMutex);
    // Null if no primary was created or its last owner has released it.
    return mPrimary.lock();
}

} // namespace Vell
