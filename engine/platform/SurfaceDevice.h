#pragma once
// In-memory display surfaces: what the display back end needs of a 2-D surface device (primary surface with a back
// buffer, off-screen surfaces, lock, blit, flip, colour keys, lost surfaces, display modes and refresh rates).
// Everything lives in system memory; SurfacePresenter puts the primary on the screen. A process-wide SurfaceMachine
// describes the simulated desktop and lets tests set modes, refresh rates and failures.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vell {

// Results keep the numbering of the device API the display code was written against, so error texts stay familiar.
using SurfaceResult = int32_t;
inline constexpr SurfaceResult DD_OK = 0;
inline constexpr SurfaceResult DDERR_GENERIC = int32_t(0x80004005u);
inline constexpr SurfaceResult DDERR_UNSUPPORTED = int32_t(0x80004001u);
inline constexpr SurfaceResult DDERR_OUTOFMEMORY = int32_t(0x8007000Eu);
inline constexpr SurfaceResult DDERR_INVALIDPARAMS = int32_t(0x80070057u);
inline constexpr SurfaceResult DDERR_INVALIDPIXELFORMAT = int32_t(0x88760091u);
inline constexpr SurfaceResult DDERR_INVALIDRECT = int32_t(0x88760096u);
inline constexpr SurfaceResult DDERR_NOEXCLUSIVEMODE = int32_t(0x887600E1u);
inline constexpr SurfaceResult DDERR_SURFACEBUSY = int32_t(0x887601AEu);
inline constexpr SurfaceResult DDERR_SURFACELOST = int32_t(0x887601C2u);
inline constexpr SurfaceResult DDERR_NOTFLIPPABLE = int32_t(0x88760246u);
inline constexpr SurfaceResult DDERR_NOTLOCKED = int32_t(0x88760248u);
inline constexpr SurfaceResult DDERR_UNSUPPORTEDMODE = int32_t(0x8876024Eu);
inline constexpr SurfaceResult DDERR_NODIRECTDRAWHW = int32_t(0x88760040u);

// The error's name ("DDERR_SURFACELOST"), "DD_OK", or "Unknown Error" for anything else.
const char* SurfaceResultName(SurfaceResult result);

struct SurfaceFormat {
    int bitsPerPixel = 32;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    int BytesPerPixel() const { return bitsPerPixel / 8; }
    // The bits a colour key compares: padding bits of a pixel never decide whether it is keyed.
    uint32_t ColourBits() const { return redMask | greenMask | blueMask; }
    bool operator==(const SurfaceFormat&) const = default;
};
inline constexpr SurfaceFormat kFormatX8R8G8B8{32, 0xFF0000, 0x00FF00, 0x0000FF};
inline constexpr SurfaceFormat kFormatR5G6B5{16, 0xF800, 0x07E0, 0x001F};
inline constexpr SurfaceFormat kFormatX1R5G5B5{16, 0x7C00, 0x03E0, 0x001F};
inline constexpr SurfaceFormat kFormatR8G8B8{24, 0xFF0000, 0x00FF00, 0x0000FF};
// The format a display mode of this depth uses (16 -> 565); 24 bits is the unusable depth of old desktops.
SurfaceFormat FormatForDepth(int bitsPerPixel);

// Widens pixels of any of the formats above to 32-bit XRGB words (channels scaled to 8 bits), row by row.
void ConvertToArgb(const uint8_t* bits, int pitch, SurfaceFormat format, int width, int height,
                   std::vector<uint32_t>& out);

// Edges as left, top, right (exclusive), bottom (exclusive).
struct SurfaceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

enum SurfaceCaps : uint32_t {
    kSurfacePrimary = 0x01,
    kSurfaceFlipChain = 0x02, // primary with one back buffer (full screen)
    kSurfaceOffscreen = 0x04,
    kSurfaceSystemMemory = 0x08,
    kSurfaceVideoMemory = 0x10,
    kSurface3DDevice = 0x20,
};

enum SurfaceBltFlags : uint32_t {
    kBltWait = 0x01,
    kBltKeySource = 0x02,    // skip source pixels equal to the source colour key
    kBltArithStretchY = 0x04 // a smoother vertical stretch is asked for; nearest sampling is used all the same
};

struct SurfaceSpec {
    uint32_t caps = kSurfaceOffscreen | kSurfaceSystemMemory;
    int width = 0, height = 0; // ignored for the primary, which has the size of the display mode
};

struct LockedSurface {
    uint8_t* bits = nullptr;
    int pitch = 0; // bytes from one row to the next; larger than width x bytes per pixel
    int width = 0, height = 0;
    SurfaceFormat format;
};

class SurfaceDevice;

class Surface {
public:
    Surface(std::shared_ptr<std::atomic_bool> screenChanged, uint32_t caps, int width, int height,
            SurfaceFormat format);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    SurfaceResult Lock(LockedSurface& out);
    SurfaceResult Unlock();
    // Copies srcRect of src into dstRect (null = whole surface), stretching with nearest sampling when the sizes
    // differ. Fails on a locked or lost surface and on rectangles outside their surface (unless a clipper is attached,
    // which clips the destination).
    SurfaceResult Blt(const SurfaceRect* dstRect, Surface* src, const SurfaceRect* srcRect, uint32_t flags);
    // Exchanges the primary's pixels with its back buffer's.
    SurfaceResult Flip();
    std::shared_ptr<Surface> BackBuffer() const { return mBackBuffer; }
    void SetColorKey(uint32_t key);
    void ClearColorKey();
    bool HasColorKey() const { return mHasColorKey; }
    uint32_t ColorKey() const { return mColorKey; }
    // A window clipper on the primary clips blits to the surface instead of failing them.
    void AttachClipper() { mClipped = true; }

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Pitch() const { return mPitch; }
    SurfaceFormat Format() const { return mFormat; }
    uint32_t Caps() const { return mCaps; }
    bool IsLocked() const;
    bool IsLost() const;
    SurfaceResult Restore();
    // Reads one pixel's raw value (tests and the presenter; takes the surface's own mutex).
    uint32_t PixelAt(int x, int y) const;
    // Copies a region as 32-bit XRGB words (channels widened to 8 bits).
    bool CopyRegionArgb(const SurfaceRect& region, std::vector<uint32_t>& out) const;
    // Calls fn(bits, pitch) with the pixels held still (presenter upload).
    template <class Fn>
    void WithPixels(Fn fn) const {
        std::lock_guard<std::mutex> guard(mMutex);
        fn(mPixels.data(), mPitch);
    }

private:
    friend class SurfaceDevice;
    void MarkLost() { mLost = true; }
    bool WritesScreen() const;
    uint32_t ReadPixel(const uint8_t* p) const;

    std::shared_ptr<std::atomic_bool> mScreenChanged; // shared with the device; set when the screen changes
    uint32_t mCaps;
    int mWidth, mHeight, mPitch;
    SurfaceFormat mFormat;
    std::vector<uint8_t> mPixels;
    mutable std::mutex mMutex;
    bool mLocked = false;
    bool mLost = false;
    bool mClipped = false;
    bool mHasColorKey = false;
    uint32_t mColorKey = 0;
    std::shared_ptr<Surface> mBackBuffer;
};

// The machine the device runs on: desktop mode, offered modes, monitor refresh, video memory, the window's client
// origin on the desktop, and injected failures. One per process; tests reset it.
struct DisplayMode {
    int width = 0, height = 0, bitsPerPixel = 0;
    bool operator==(const DisplayMode&) const = default;
};

enum class SurfaceStep { Create, CooperativeLevel, DisplayMode, CreateSurface, Clipper, Lock, Blt, Flip, Refresh };

class SurfaceMachine {
public:
    static SurfaceMachine& Get();
    void Reset(); // 1024 x 768 x 32 desktop, 60 Hz, 64 MB of video memory, the usual 16- and 32-bit modes

    void SetDesktop(DisplayMode mode);
    DisplayMode Desktop() const;
    void SetModes(std::vector<DisplayMode> modes);
    bool HasMode(DisplayMode mode) const;
    // The layout of 16-bit modes: 565 unless a test asks for 555.
    void SetHighColorFormat(SurfaceFormat format);
    SurfaceFormat DesktopFormat() const;
    void SetRefreshRate(int hz); // 0: the monitor does not say
    int RefreshRate() const;
    void SetVideoMemory(uint64_t bytes);
    uint64_t VideoMemory() const;
    void SetClientOrigin(int x, int y);
    void ClientOrigin(int& x, int& y) const;
    // Makes the call after `skip` successful ones of this step fail once with `result`.
    void FailStep(SurfaceStep step, SurfaceResult result, int skip = 0);
    SurfaceResult TakeFailure(SurfaceStep step);
    void ClearFailures();

private:
    SurfaceMachine() { Reset(); }
    mutable std::mutex mMutex;
    DisplayMode mDesktop;
    std::vector<DisplayMode> mModes;
    int mRefresh = 60;
    SurfaceFormat mHighColor = kFormatR5G6B5;
    uint64_t mVideoMemory = 0;
    int mOriginX = 0, mOriginY = 0;
    struct Fault {
        int skip;
        SurfaceResult result;
    };
    std::map<SurfaceStep, Fault> mFaults;
};

// The device object: owns the display mode it set and knows its surfaces so that it can lose them.
class SurfaceDevice {
public:
    // Null with the injected result when the machine refuses a device.
    static std::unique_ptr<SurfaceDevice> Create(SurfaceResult* result = nullptr);
    ~SurfaceDevice();

    SurfaceResult SetCooperativeLevel(bool fullScreenExclusive);
    SurfaceResult SetDisplayMode(int width, int height, int bitsPerPixel);
    SurfaceResult RestoreDisplayMode();
    SurfaceResult CreateSurface(const SurfaceSpec& spec, std::shared_ptr<Surface>& out);
    SurfaceResult AttachClipper(Surface& primary);
    SurfaceResult GetMonitorFrequency(int& hz);
    // Total and free video memory; 64-bit because cards hold more than 4 GB.
    SurfaceResult GetAvailableVidMem(uint64_t& total, uint64_t& free);
    SurfaceResult FlipToGDISurface();
    // Every surface of this device becomes lost until restored (what a mode switch by another program does).
    void LoseSurfaces();
    // Set whenever a blit or flip changed what the primary shows; the presenter takes it on the main thread.
    bool TakeScreenChanged();
    void MarkScreenChanged();
    std::shared_ptr<Surface> Primary() const;
    bool Exclusive() const { return mExclusive; }

private:
    SurfaceDevice() = default;

    mutable std::mutex mMutex;
    std::vector<std::weak_ptr<Surface>> mSurfaces;
    std::weak_ptr<Surface> mPrimary;
    bool mExclusive = false;
    bool mModeChanged = false;
    DisplayMode mSavedDesktop;
    std::shared_ptr<std::atomic_bool> mScreenChanged = std::make_shared<std::atomic_bool>(false);
};

} // namespace Vell
