/*
 * Sets up the display's surfaces, shows finished frames and keeps a software cursor on top of
 * them. Init drops the old state, opens the device, may run the 3-D test, builds the primary and
 * draw surfaces for windowed or full screen mode, and sets mInitialized as its last step. Redraw
 * carries the draw surface to the primary by comparing, copying or flipping, and ShowScreenChanges
 * hands the result to the presenter. The cursor code saves the pixels under the cursor so that it
 * can move between frames. Shared state is guarded by mLock, which must be re-entrant because
 * locked methods call each other.
 */
#include "engine/display/DDInterface.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "engine/display/D3DTester.h"
#include "engine/platform/AdapterIdentity.h"
#include "engine/platform/CacheHints.h"
#include "engine/display/DDImage.h"
#include "engine/foundation/Common.h"

namespace Vell {

// Set by CreateSurface from the primary's masks: true when blue lies in the lowest bits and red in
// the highest, as with masks 0xFF, 0xFF00 and 0xFF0000 for blue, green and red.
bool gDisplayRedOrder = false;

namespace {

// Indexed directly by the numeric result code in ResultToString, so the order of the names has to
// follow the values of the codes.
constexpr const char* kDisplayResultNames[] = {
    "RESULT_OK",
    "RESULT_FAIL",
    "RESULT_DD_CREATE_FAIL",
    "RESULT_SURFACE_FAIL",
    "RESULT_EXCLUSIVE_FAIL",
    "RESULT_DISPCHANGE_FAIL",
    "RESULT_INVALID_COLORDEPTH",
};

// Turns a position and size into edges, with right and bottom exclusive: x 10, y 20, width 30,
// height 40 becomes 10, 20, 40, 60.
SurfaceRect ToSurfaceRect(const Rect& r) { return {r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight}; }

Rect Moved(const Rect& r, int dx, int dy) { return Rect(r.mX + dx, r.mY + dy, r.mWidth, r.mHeight); }

SurfaceResult BltRect(Surface* to, const Rect& toRect, Surface* from, const Rect& fromRect, uint32_t flags = kBltWait) {
    // Callers pass surfaces that may have been released; a missing one turns into an error result
    // here instead of a null access.
    if (!to || !from) return DDERR_INVALIDPARAMS;
    SurfaceRect d = ToSurfaceRect(toRect), s = ToSurfaceRect(fromRect);
    return to->Blt(&d, from, &s, flags);
}

} // namespace

// Compares by cross-multiplying in integers. For 16:9 against 4:3 the first test is 9 * 4 / 3 = 12
// < 16, so true. With positive terms the rounding down does no harm in that test, since a floor is
// below a whole number exactly when the unrounded value is. A zero denominator skips the half that
// would divide by it.
bool RatioIsGreater(const Fraction& first, const Fraction& second) {
    if (second.mDenominator != 0 && first.mDenominator * second.mNumerator / second.mDenominator < first.mNumerator)
        return true;
    return first.mDenominator != 0 && second.mNumerator < first.mNumerator * second.mDenominator / first.mDenominator;
}

DDInterface::DDInterface(DisplayHost* app) : mApp(app) { DDImage::SetDefaultDisplay(this); }

// ReleaseAll goes first so that the display's own images and surfaces are dropped while the
// display is still whole; the images left in the set after that belong to others.
DDInterface::~DDInterface() {
    ReleaseAll();
    {
        // Images that outlive the display keep their pixels but forget it, so that they never reach a freed display.
        std::lock_guard<CriticalSection> guard(mLock);
        for (DDImage* image : mDDImageSet) image->mDDInterface = nullptr;
        mDDImageSet.clear();
    }
    mErrorString.clear();
    // A display created later may have taken over as the default, and that registration must
    // survive this one's end.
    if (DDImage::GetDefaultDisplay() == this) DDImage::SetDefaultDisplay(nullptr);
}

const char* DDInterface::ResultToString(int code) {
    // Codes outside the table, negative ones included, get the fallback name, so a caller can
    // print whatever number it holds.
    if (code >= 0 && code < int(std::size(kDisplayResultNames))) return kDisplayResultNames[code];
    return "RESULT_UNKNOWN";
}

// Reads the opposite way from what one may expect: true means the step failed. Negative results
// are failures, zero and above pass. The message is kept in mErrorString, and a later success does
// not clear it.
bool DDInterface::CheckResult(SurfaceResult result, const char* step) {
    if (result >= 0) return false;
    mErrorString = std::string(step) + ": " + GetDirectXErrorString(result);
    return true;
}

SurfaceResult DDInterface::CreateSurface(const SurfaceSpec& spec, std::shared_ptr<Surface>& out) {
    std::lock_guard<CriticalSection> guard(mLock);
    // Dropped before the new surface is requested, so on failure the caller is left with null and
    // not with the previous surface.
    out.reset();
    if (!mDevice) return DDERR_GENERIC;
    SurfaceResult result = mDevice->CreateSurface(spec, out);
    if (result != DD_OK) return result;
    // A new primary is judged by its own format; another surface is judged by the primary that
    // already exists. With no primary yet there is nothing to check and the surface is accepted.
    Surface* primary = (spec.caps & kSurfacePrimary) ? out.get() : mPrimarySurface.get();
    if (primary) {
        SurfaceFormat f = primary->Format();
        gDisplayRedOrder = f.blueMask < f.greenMask && f.greenMask < f.redMask;
        // The distinct error code matters: InitWindowed maps it to RESULT_INVALID_COLORDEPTH,
        // while other failures become RESULT_SURFACE_FAIL.
        if (f.bitsPerPixel != 16 && f.bitsPerPixel != 32) {
            out.reset();
            return DDERR_INVALIDPIXELFORMAT;
        }
    }
    return DD_OK;
}

SurfaceResult DDInterface::ClearSurface(Surface* surface) {
    // Having nothing to clear counts as success.
    if (!surface) return DD_OK;
    LockedSurface locked;
    SurfaceResult result = surface->Lock(locked);
    if (result != DD_OK) return result;
    // The pitch can be larger than the visible row, so rows are stepped by pitch but cleared by
    // their pixel bytes, leaving any padding alone.
    const size_t rowBytes = size_t(locked.format.BytesPerPixel()) * size_t(locked.width);
    for (int y = 0; y < locked.height; ++y) std::memset(locked.bits + size_t(y) * size_t(locked.pitch), 0, rowBytes);
    surface->Unlock();
    return DD_OK;
}

// Returns true just on the call that went through the tester. Later calls return false and leave
// mIs3D as the first one or other code set it; this method can turn 3-D off but does not turn it
// on.
bool DDInterface::Choose3DByTest(void*) {
    if (m3DTested) return false;
    if (!mApp->mTest3D && !mApp->m3DByDefault) return false;
    // Marked before the run, so a test that fails is not repeated when Init is called again.
    m3DTested = true;
    D3DTester tester;
    tester.SetVideoMemoryLimits(mApp->mMinVidMemory, mApp->mRecVidMemory);
    // The test draws with the kind of renderer the display will draw with: Init starts it on a memory target, not
    // on the window.
    tester.Run(*mApp, mDevice.get(), nullptr);
    m3DTestFailure = tester.mFailureReason;
    m3DTestWarning = tester.mWarning;
    m3DTestedNow = tester.mTestedNow;
    mSoftwareAdapter = IsSoftwareRenderer(tester.mDescription);
    // A warning from the settings was seen by an earlier start, which kept 3-D on.
    if (!m3DTestFailure.empty() || (!m3DTestWarning.empty() && m3DTestedNow)) mIs3D = false;
    // An answer from the settings comes with the choice stored beside it: 3-D that was turned off stays off from the
    // start, for a renderer made only to be dropped once that choice is read would leave its driver (an emulated GL
    // among them) mapped in the game.
    if (mIs3D && !m3DTestedNow && mApp->Stored3DTurnedOff()) mIs3D = false;
    return true;
}

// Can be called again to change mode or window. A failure at one of the steps leaves mInitialized
// false, which makes Redraw, ShowScreenChanges and the drawing part of SetCursorPos return early.
DisplayResult DDInterface::Init(void* window, bool windowed) {
    std::lock_guard<CriticalSection> guard(mLock);
    mInitialized = false;
    ReleaseAll();

    SurfaceResult created = DD_OK;
    mDevice = SurfaceDevice::Create(&created);
    if (!mDevice) {
        // CheckResult ignores results that are not negative, so a missing device without an error
        // code is reported as a generic error to get a message at all.
        CheckResult(created < 0 ? created : DDERR_GENERIC, "DirectDrawCreateEx");
        return RESULT_DD_CREATE_FAIL;
    }
    // The application is told only about a test that really ran in this start, not about an answer
    // taken from the settings.
    if (Choose3DByTest(window) && m3DTestedNow) mApp->On3DTestRan();

    // An existing presenter is kept across a new Init when the window is the same or none is
    // given. This has to follow the 3-D test, because mSoftwareAdapter, passed to the new
    // presenter, is learned there.
    if (!mPresenter || (window && window != mWindow)) {
        mPresenter = CreateSdlSurfacePresenter(window, "Vell", mApp->mWidth, mApp->mHeight, mSoftwareAdapter);
        // Without a usable window presenter, Init goes on with the null one instead of failing.
        if (!mPresenter) mPresenter = CreateNullSurfacePresenter();
    }
    mWindow = window;
    mWidth = mApp->mWidth;
    mHeight = mApp->mHeight;
    mAspect.Set(mWidth, mHeight);
    DisplayMode desktop = SurfaceMachine::Get().Desktop();
    mDesktopWidth = desktop.width;
    mDesktopHeight = desktop.height;
    mDesktopAspect.Set(mDesktopWidth, mDesktopHeight);
    mDisplayWidth = mWidth;
    mDisplayHeight = mHeight;
    mDisplayAspect = mAspect;
    // Starting values for an unstretched picture; InitFullScreen replaces the display size and
    // presentation rectangle when it centres the picture on a wider desktop.
    mPresentationRect = Rect(0, 0, mWidth, mHeight);
    mApp->mLetterboxRect = Rect(0, 0, mWidth, mHeight);
    // Full screen never lowers the colour depth of a desktop that offers 32 bits: 16-bit banding would be all it
    // gains. A 16-bit desktop keeps the configured depth.
    mFullscreenBits = desktop.bitsPerPixel == 32 ? 32 : mApp->mFullScreenBits;
    mIsWindowed = windowed;
    mIsWidescreen = false;
    mHasOldCursorArea = false;
    mScreenRects.clear();
    // Nothing has been presented from the new surfaces, so the first show must cover the whole
    // picture.
    mScreenAll = true;
    mPrimaryHoldsFrame = false;

    DisplayResult result = windowed ? InitWindowed() : InitFullScreen();
    if (result != RESULT_OK) return result;

    int hz = 0;
    // Rates from 60 to 100 are taken as reported. Above 100 is held at 100, while a failed query
    // that leaves hz at 0, or a lower rate, becomes 60; both cases mark the rate as unreliable.
    if (mDevice->GetMonitorFrequency(hz) != DD_OK || hz < 60 || hz > 100) {
        mRefreshRate = hz > 100 ? 100 : 60;
        mApp->mRefreshUnreliable = true;
    } else {
        mRefreshRate = hz;
    }
    // Whole milliseconds, rounded down: 60 Hz gives 16, 75 Hz gives 13, 100 Hz gives 10. The
    // limits above keep the divisor from being zero.
    mMillisecondsPerFrame = 1000 / mRefreshRate;

    // Uses the current area size, so areas that grew for a large cursor keep that size through a
    // new Init.
    if (!CreateCursorAreas(mCursorWidth, mCursorHeight)) return RESULT_SURFACE_FAIL;

    if (!ReadPixelFormat()) return RESULT_INVALID_COLORDEPTH;
    // Wraps mDrawSurface, so it has to come after the surfaces were created.
    SetVideoOnlyDraw(false);

    // Left until the surfaces and pixel format are in place, since the 3-D side is handed this
    // display to build on.
    if (mIs3D && !mD3D->Init(this, nullptr)) {
        mErrorString = "3D init error: " + mD3D->mLastError;
        return RESULT_3D_FAIL;
    }
    mInitialized = true;
    return RESULT_OK;
}

// The frame is drawn at its own size and copied to the client area of the primary, without
// stretching. The primary comes first because CreateSurface checks the draw surface against its
// format and the clipper is attached to it.
DisplayResult DDInterface::InitWindowed() {
    mDisplayWidth = mWidth;
    mDisplayHeight = mHeight;
    mDisplayAspect = mAspect;
    mPresentationRect = Rect(0, 0, mWidth, mHeight);
    mIsWidescreen = false;
    mDevice->SetCooperativeLevel(false);

    SurfaceSpec primary{kSurfacePrimary | (mIs3D ? kSurface3DDevice : 0u)};
    SurfaceResult r = CreateSurface(primary, mPrimarySurface);
    if (r == DDERR_INVALIDPIXELFORMAT) {
        CheckResult(r, "CreateSurface Windowed Primary");
        return RESULT_INVALID_COLORDEPTH;
    }
    if (CheckResult(r, "CreateSurface Windowed Primary")) return RESULT_SURFACE_FAIL;
    // Software drawing keeps the frame in system memory, where the processor reads it back row by
    // row in CopyChangedParts; a 3-D frame lives in video memory as a device target.
    SurfaceSpec draw{mIs3D ? kSurfaceOffscreen | kSurface3DDevice | kSurfaceVideoMemory
                           : kSurfaceOffscreen | kSurfaceSystemMemory,
                     mWidth, mHeight};
    if (CheckResult(CreateSurface(draw, mDrawSurface), "CreateSurface Windowed DrawSurface"))
        return RESULT_SURFACE_FAIL;
    if (CheckResult(mDevice->AttachClipper(*mPrimarySurface), "CreateClipper Windowed")) return RESULT_FAIL;
    return RESULT_OK;
}

// DirectDraw wants exclusive access before the mode change, and both before a flip chain, so the
// order of these steps is fixed. A failing step returns at once and leaves what was made to the
// next ReleaseAll.
DisplayResult DDInterface::InitFullScreen() {
    // On a desktop wider than the game, 3-D keeps the desktop mode and centres a scaled picture.
    // For 800x600 on 1920x1080 the shown width is 800 * 1080 / 600 = 1440 and the left edge (1920
    // - 1440) / 2 = 240. In other cases the mode is set to the game's own size.
    if (mIs3D && RatioIsGreater(mDesktopAspect, mAspect)) {
        mDisplayWidth = mDesktopWidth;
        mDisplayHeight = mDesktopHeight;
        mDisplayAspect = mDesktopAspect;
        mIsWidescreen = true;
        int shownWidth = mWidth * mDesktopHeight / mHeight;
        mPresentationRect = Rect((mDesktopWidth - shownWidth) / 2, 0, shownWidth, mDesktopHeight);
    }
    if (CheckResult(mDevice->SetCooperativeLevel(true), "SetCooperativeLevel FullScreen")) return RESULT_EXCLUSIVE_FAIL;
    if (CheckResult(mDevice->SetDisplayMode(mDisplayWidth, mDisplayHeight, mFullscreenBits),
                    "SetDisplayMode FullScreen"))
        return RESULT_DISPCHANGE_FAIL;
    SurfaceSpec primary{kSurfacePrimary | kSurfaceFlipChain | (mIs3D ? kSurface3DDevice : 0u)};
    if (CheckResult(CreateSurface(primary, mPrimarySurface), "CreateSurface FullScreen Primary"))
        return RESULT_SURFACE_FAIL;
    mSecondarySurface = mPrimarySurface->BackBuffer();
    if (!mSecondarySurface) {
        CheckResult(DDERR_GENERIC, "GetAttachedSurface");
        return RESULT_SURFACE_FAIL;
    }
    // The picture does not cover the bars at the sides, so they are blackened once here, in both
    // buffers, because flipping shows them in turn.
    if (mIsWidescreen) {
        ClearSurface(mPrimarySurface.get());
        ClearSurface(mSecondarySurface.get());
    }
    SurfaceSpec draw{mIs3D ? kSurfaceOffscreen | kSurface3DDevice | kSurfaceVideoMemory
                           : kSurfaceOffscreen | kSurfaceSystemMemory,
                     mWidth, mHeight};
    if (CheckResult(CreateSurface(draw, mDrawSurface), "CreateSurface FullScreen DrawSurface"))
        return RESULT_SURFACE_FAIL;
    if (CheckResult(mDevice->AttachClipper(*mPrimarySurface), "CreateClipper FullScreen")) return RESULT_FAIL;
    if (!mApp->mFullScreenFlip) mDevice->FlipToGDISurface();
    return RESULT_OK;
}

bool DDInterface::ReadPixelFormat() {
    SurfaceFormat f = mPrimarySurface->Format();
    if (f.bitsPerPixel != 16 && f.bitsPerPixel != 32) return false;
    SetPixelFormat(f.bitsPerPixel, f.redMask, f.greenMask, f.blueMask);
    return true;
}

void DDInterface::SetVideoOnlyDraw(bool) {
    std::lock_guard<CriticalSection> guard(mLock);
    // The old wrapper is dropped before the new one is made. The new image shares mDrawSurface
    // rather than owning a copy, so drawing on it, as DrawCursor does, lands in the frame.
    mScreenImage.reset();
    mScreenImage = std::make_unique<DDImage>(this);
    mScreenImage->SetSurface(mDrawSurface);
    mScreenImage->mVideoMemory = false;
    mScreenImage->SetAlphaFlags(false, false);
}

// The set holds plain pointers and does not own the images. An image must be removed before it is
// freed, because the destructor writes through the pointers still in the set. Adding the same
// image twice has no further effect.
void DDInterface::AddImage(DDImage* image) {
    std::lock_guard<CriticalSection> guard(mLock);
    mDDImageSet.insert(image);
}

void DDInterface::RemoveImage(DDImage* image) {
    std::lock_guard<CriticalSection> guard(mLock);
    mDDImageSet.erase(image);
}

size_t DDInterface::GetImageCount() {
    std::lock_guard<CriticalSection> guard(mLock);
    return mDDImageSet.size();
}

void DDInterface::Remove3DData(MemoryImage* image) { mD3D->RemoveImage(image); }

bool DDInterface::ReadTexturePieces(MemoryImage* image) { return mD3D->ReadTexturePieces(image); }

// Takes things down from users to what they use: 3-D data, images, their surfaces, the back buffer
// before its primary, and the device last. It can run on a display that holds nothing. The
// presenter and window stay, so that Init can reuse them.
void DDInterface::ReleaseAll() {
    std::lock_guard<CriticalSection> guard(mLock);
    mInitialized = false;
    mD3D->Cleanup();
    mOldCursorAreaImage.reset();
    mNewCursorAreaImage.reset();
    mOldCursorArea.reset();
    mNewCursorArea.reset();
    mScreenImage.reset();
    mDrawSurface.reset();
    mSecondarySurface.reset();
    mPrimarySurface.reset();
    mPrimaryHoldsFrame = false;
    mScreenAll = true;
    if (mDevice) mDevice->SetCooperativeLevel(false);
    mDevice.reset();
}

// Adds the memory taken by the desktop picture to the given byte count and rounds down to
// megabytes. A 1024x768 desktop at 32 bits takes 3 MB, so with 61 MB given the answer is 64.
// Negative sizes count as zero, and the 64-bit product keeps large modes from overflowing an int.
int64_t DDInterface::VideoMemoryMegabytes(int bitsPerPixel, int width, int height, uint64_t totalBytes) {
    uint64_t desktop =
        uint64_t(std::max(bitsPerPixel, 0) / 8) * uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
    return int64_t((desktop + totalBytes) >> 20);
}

// ---- presentation ----

void DDInterface::SetPresenter(std::unique_ptr<SurfacePresenter> presenter) {
    std::lock_guard<CriticalSection> guard(mLock);
    mPresenter = std::move(presenter);
}

// Gives up the window but keeps the device and surfaces. Drawing stops until Init runs again, and
// the missing presenter makes Init create a new one.
void DDInterface::ReleaseWindow() {
    std::lock_guard<CriticalSection> guard(mLock);
    mInitialized = false;
    mPresenter.reset();
    mWindow = nullptr;
    mPrimaryHoldsFrame = false;
    mScreenAll = true;
}

// Offset from frame coordinates to primary coordinates; zero in full screen, where the two start
// at the same corner.
void DDInterface::ClientOrigin(int& x, int& y) const {
    x = y = 0;
    if (mIsWindowed) SurfaceMachine::Get().ClientOrigin(x, y);
}

void DDInterface::NoteScreenRect(const Rect& screen) {
    constexpr size_t kMostRects = 256; // beyond that one whole picture costs the window system less
    // Once the whole picture is due, single rectangles add nothing.
    if (mScreenAll || !mPrimarySurface) return;
    const Rect r = screen.Intersection(Rect(0, 0, mPrimarySurface->Width(), mPrimarySurface->Height()));
    if (r.IsEmpty()) return;
    // The list is emptied together with setting the flag, since ShowScreenChanges reads an empty
    // list as the whole region.
    if (mScreenRects.size() >= kMostRects) {
        mScreenAll = true;
        mScreenRects.clear();
        return;
    }
    mScreenRects.push_back(ToSurfaceRect(r));
}

// Passes what changed on the primary since the last call to the presenter. True also covers the
// case that nothing changed; false means the display is not ready or the presenter did not show
// the picture.
bool DDInterface::ShowScreenChanges() {
    std::lock_guard<CriticalSection> guard(mLock);
    if (!mInitialized || !mPresenter || !mPrimarySurface) return false;
    // Asking also takes the mark away, so a change is reported once.
    if (!mDevice->TakeScreenChanged()) return true;
    SurfaceRect region{0, 0, mPrimarySurface->Width(), mPrimarySurface->Height()};
    if (mIsWindowed) {
        int ox, oy;
        ClientOrigin(ox, oy);
        // Holds the client area to the part on the primary: with an origin of -50 and a width of
        // 800, columns 0 to 750 remain.
        region = {std::max(ox, 0), std::max(oy, 0), std::min(ox + mWidth, region.right),
                  std::min(oy + mHeight, region.bottom)};
    }
    // No noted part with the screen changed all the same: a write nobody noted, so all of it.
    if (mScreenAll) mScreenRects.clear();
    const bool shown = mPresenter->Present(mPrimarySurface, region, mScreenRects);
    mScreenRects.clear();
    mScreenAll = false;
    return shown;
}

// Tells the next Redraw where the frame changed, in frame coordinates. Null means unknown, so the
// whole frame is compared; an empty list means that nothing changed. Redraw forgets the area when
// it is done.
void DDInterface::SetChangedArea(const std::vector<Rect>* area) {
    std::lock_guard<CriticalSection> guard(mLock);
    mChangedAreaKnown = area != nullptr;
    mChangedArea.clear();
    if (area) mChangedArea = *area;
}

// Copies the parts of the drawn frame that differ from the last one, which the windowed primary still holds, in
// bands of rows cut into tiles, and notes them for the presenter; only within the rectangles given, when given. False
// when the primary cannot be compared with.
bool DDInterface::CopyChangedParts(int ox, int oy, const std::vector<Rect>* within) {
    constexpr int kBand = 8, kTile = 32;
    // Only frames drawn in software are compared; the 3-D device keeps the whole copy it was built around.
    if (mIs3D || !mPrimaryHoldsFrame || ox != mFrameOriginX || oy != mFrameOriginY || mScreenAll || ox < 0 || oy < 0 ||
        ox + mWidth > mPrimarySurface->Width() || oy + mHeight > mPrimarySurface->Height() ||
        mDrawSurface->Format() != mPrimarySurface->Format() || mDrawSurface->Width() < mWidth ||
        mDrawSurface->Height() < mHeight)
        return false;
    LockedSurface from, to;
    // On a failed lock both surfaces are left unlocked and false is returned, which makes Redraw
    // copy the whole frame instead.
    if (mDrawSurface->Lock(from) != DD_OK) return false;
    if (mPrimarySurface->Lock(to) != DD_OK) {
        mDrawSurface->Unlock();
        return false;
    }
    // Unlocking the primary tells the device it changed; whether it did is decided here.
    const bool pending = mDevice->TakeScreenChanged();
    const size_t bytes = size_t(from.format.BytesPerPixel());
    // Rounded up so that a narrower last tile covers the rest: a width of 810 gives 26 tiles, the
    // last one 10 pixels wide.
    const int tiles = (mWidth + kTile - 1) / kTile;
    // Each tile's share of the band: where the area given reaches into it (all of it when no area is given). Outside
    // the area nothing changed, so only that share is compared and copied.
    struct Share {
        // Edges in frame coordinates, not relative to the band, with right and bottom exclusive.
        // The width alone tells whether a share is empty.
        int left, top, right, bottom;
        bool Empty() const { return left >= right; }
    };
    std::vector<Share> shares(static_cast<size_t>(tiles));
    std::vector<bool> dirty(static_cast<size_t>(tiles), false);
    bool copied = false;
    for (int top = 0; top < mHeight; top += kBand) {
        const int rows = std::min(kBand, mHeight - top);
        const Rect band(0, top, mWidth, rows);
        bool any = false;
        // With an area given, shares start empty and grow below; without one, a share is its full
        // tile, cut at the frame's right edge.
        for (int t = 0; t < tiles; ++t)
            shares[size_t(t)] = within ? Share{0, 0, 0, 0} : Share{t * kTile, top, std::min((t + 1) * kTile, mWidth), top + rows};
        if (within) {
            for (const Rect& r : *within) {
                const Rect part = r.Intersection(band);
                if (part.IsEmpty()) continue;
                any = true;
                // Spreads one rectangle over the tiles it touches: columns 30 to 40 fall into
                // tiles 0 and 1 as 30 to 32 and 32 to 40. Two rectangles in the same tile become
                // their bounding box, which may take in unchanged pixels between them.
                for (int t = part.mX / kTile; t <= (part.mX + part.mWidth - 1) / kTile; ++t) {
                    const Rect piece = part.Intersection(Rect(t * kTile, top, kTile, rows));
                    Share& share = shares[size_t(t)];
                    if (share.Empty())
                        share = {piece.mX, piece.mY, piece.mX + piece.mWidth, piece.mY + piece.mHeight};
                    else
                        share = {std::min(share.left, piece.mX), std::min(share.top, piece.mY),
                                 std::max(share.right, piece.mX + piece.mWidth),
                                 std::max(share.bottom, piece.mY + piece.mHeight)};
                }
            }
            // No changed rectangle reaches this band, so neither surface is read here.
            if (!any) continue;
        }
        // Both helpers take frame coordinates; the one for the primary adds the window's origin,
        // so equal arguments name the same pixel of the picture.
        auto source = [&](int y, int x) { return from.bits + size_t(y) * size_t(from.pitch) + size_t(x) * bytes; };
        auto target = [&](int y, int x) {
            return to.bits + size_t(oy + y) * size_t(to.pitch) + size_t(ox + x) * bytes;
        };
        std::fill(dirty.begin(), dirty.end(), false);
        // The shares lie scattered over rows touched a frame ago, in the drawn frame as in the last one: asked for
        // all at once, their reads overlap.
        if (within)
            for (const Share& share : shares) {
                if (share.Empty()) continue;
                const size_t width = size_t(share.right - share.left) * bytes;
                PrefetchRows(source(share.top, share.left), from.pitch, width, share.bottom - share.top, false);
                PrefetchRows(target(share.top, share.left), to.pitch, width, share.bottom - share.top, false);
            }
        for (int y = top; y < top + rows; ++y) {
            // Without an area, one comparison of the full row settles the common case of an
            // unchanged row before its tiles are looked at.
            if (!within && std::memcmp(source(y, 0), target(y, 0), size_t(mWidth) * bytes) == 0) continue;
            for (int t = 0; t < tiles; ++t) {
                const Share& share = shares[size_t(t)];
                // A tile found to differ is not compared again in this band, since its whole share
                // will be copied anyway.
                if (!dirty[size_t(t)] && y >= share.top && y < share.bottom)
                    dirty[size_t(t)] = std::memcmp(source(y, share.left), target(y, share.left),
                                                   size_t(share.right - share.left) * bytes) != 0;
            }
        }
        for (int t = 0; t < tiles;) {
            if (!dirty[size_t(t)]) {
                ++t;
                continue;
            }
            const int first = t;
            // Starts with the limits reversed, so that the first tile of the run sets both.
            int copyTop = top + rows, copyBottom = top;
            while (t < tiles && dirty[size_t(t)]) {
                copyTop = std::min(copyTop, shares[size_t(t)].top);
                copyBottom = std::max(copyBottom, shares[size_t(t)].bottom);
                ++t;
            }
            // Neighbouring dirty tiles are copied as one block: shares of 70 to 96 and 96 to 100
            // give columns 70 to 100. Where the block reaches past a share it copies pixels the
            // area declares unchanged, so the picture stays the same.
            const int copyLeft = shares[size_t(first)].left, copyRight = shares[size_t(t - 1)].right;
            for (int y = copyTop; y < copyBottom; ++y)
                std::memcpy(target(y, copyLeft), source(y, copyLeft), size_t(copyRight - copyLeft) * bytes);
            copied = true;
            // A run under one of the band above continues its rectangle.
            const SurfaceRect run{ox + copyLeft, oy + copyTop, ox + copyRight, oy + copyBottom};
            // Keeps the list short: a change in one tile column over three bands becomes a single
            // rectangle 24 rows high instead of three. When NoteScreenRect has given up on single
            // parts, the list is empty and nothing matches.
            auto above = std::find_if(mScreenRects.begin(), mScreenRects.end(), [&](const SurfaceRect& r) {
                return r.left == run.left && r.right == run.right && r.bottom == run.top;
            });
            if (above != mScreenRects.end()) above->bottom = run.bottom;
            else NoteScreenRect(Rect(run.left, run.top, run.Width(), run.Height()));
        }
    }
    mPrimarySurface->Unlock();
    mDrawSurface->Unlock();
    // Discards the mark that unlocking just set, then sets it again if pixels were copied here or
    // a change from before was still waiting. A frame equal to the last one therefore causes no
    // presentation.
    mDevice->TakeScreenChanged();
    if (pending || copied) mDevice->MarkScreenChanged();
    return true;
}

// Takes one of three ways to the primary: a windowed or changes-only copy, a flip, or a plain full
// screen copy. Returns whether the frame reached the primary; the presenter's own result does not
// count.
bool DDInterface::Redraw(bool changesOnly) {
    std::lock_guard<CriticalSection> guard(mLock);
    if (!mInitialized) return false;
    // While this is set, SetCursorPos just records the position and leaves the surfaces alone.
    mInRedraw = true;
    if (mIs3D) {
        if (!mD3D->mLastError.empty()) mD3D->NoteFallback(mD3D->mLastError);
        // The queued 3-D drawing has to be in the draw surface before that surface is copied.
        mD3D->Flush();
    }

    Rect source(0, 0, mWidth, mHeight);
    int ox, oy;
    ClientOrigin(ox, oy);
    Rect destination = Moved(mPresentationRect, ox, oy);
    // Stretching is needed only when the picture is scaled up to the height of a wider desktop.
    const uint32_t flags = kBltWait | (mIsWidescreen ? kBltArithStretchY : 0u);

    LockedSurface settle;
    if (mDrawSurface->Lock(settle) == DD_OK) mDrawSurface->Unlock();

    SurfaceResult result;
    const char* step;
    // Changes alone go straight to the primary in full screen too, as long as the frame is not stretched there: the
    // presenter shows the primary either way, and a flip would leave the frame before last to compare with.
    if (mIsWindowed || (changesOnly && !mIsWidescreen && !mIs3D)) {
        step = mIsWindowed ? "Redraw Windowed" : "Redraw FullScreen Changes";
        // The place where the primary still shows the cursor, kept before it is overwritten,
        // because that spot has to be compared too.
        const int shownX = mCursorDrawnX, shownY = mCursorDrawnY;
        mCursorDrawnX = mCursorX;
        mCursorDrawnY = mCursorY;
        // The cursor goes into the frame itself, so that frame and cursor reach the primary in one
        // copy; it is taken out again below.
        DrawCursor(mDrawSurface.get(), false);
        // The areas only grow, so a box of today's size holds the cursor the window shows as well as the new one.
        if (mChangedAreaKnown) {
            mChangedArea.push_back(CursorBox(shownX, shownY));
            mChangedArea.push_back(CursorBox(mCursorDrawnX, mCursorDrawnY));
        }
        if (changesOnly && CopyChangedParts(ox, oy, mChangedAreaKnown ? &mChangedArea : nullptr)) {
            result = DD_OK;
        } else {
            result = BltRect(mPrimarySurface.get(), destination, mDrawSurface.get(), source, flags);
            // After a full copy the whole region must be presented. The origin is remembered,
            // because after the window moves the old pixels lie elsewhere and CopyChangedParts
            // must refuse to compare.
            mScreenAll = true;
            mPrimaryHoldsFrame = result == DD_OK;
            mFrameOriginX = ox;
            mFrameOriginY = oy;
        }
        if (mHasOldCursorArea) {
            // Removes the cursor from the drawn frame. That clears the flag, but the primary still
            // shows the cursor and the saved background still fits it, so the flag is set again
            // for the next MoveCursor.
            RestoreCursorArea(mDrawSurface.get());
            mHasOldCursorArea = true;
        }
    } else if (mApp->mFullScreenFlip && !mApp->mPopupShown) {
        step = "Redraw FullScreen Flip";
        BltRect(mSecondarySurface.get(), destination, mDrawSurface.get(), source, flags);
        mCursorDrawnX = mCursorX;
        mCursorDrawnY = mCursorY;
        // Drawn on the back buffer before the flip, so the new frame appears with its cursor
        // already in place.
        DrawCursor(mSecondarySurface.get(), true);
        result = mPrimarySurface->Flip();
        mScreenAll = true;
        // After a flip the buffers have changed roles, and the next frame has no certain last
        // frame to be compared with.
        mPrimaryHoldsFrame = false;
    } else {
        step = "Redraw FullScreen Blt";
        result = BltRect(mPrimarySurface.get(), destination, mDrawSurface.get(), source, flags);
        mScreenAll = true;
        mPrimaryHoldsFrame = false;
        // The frame replaced whatever cursor the primary showed; a saved background would now be stale, and the next
        // cursor move would paint it over the new frame.
        mHasOldCursorArea = false;
    }
    mInRedraw = false;
    // The area described this frame only; left in place, it would hide changes in the next one.
    mChangedAreaKnown = false;
    mChangedArea.clear();
    bool ok = !CheckResult(result, step);
    if (ok) ShowScreenChanges();
    return ok;
}

// ---- software cursor ----

bool DDInterface::SetCursorImage(Image* image) {
    std::lock_guard<CriticalSection> guard(mLock);
    // True means that the image changed. Nothing is drawn here; the new image shows with the next
    // Redraw or SetCursorPos.
    if (image == mCursorImage) return false;
    mCursorImage = image;
    return true;
}

void DDInterface::SetCursorPos(int x, int y) {
    // Recorded first and in every case, so the next Redraw uses the newest position even if
    // nothing is drawn now.
    mCursorX = x;
    mCursorY = y;
    if (mInRedraw) return;
    std::lock_guard<CriticalSection> guard(mLock);
    if (!mInitialized) return;
    // With a saved background the cursor can be moved; without one it is not known to be on the
    // primary, so it is drawn afresh.
    if (mHasOldCursorArea) {
        MoveCursor(mPrimarySurface.get(), x, y);
    } else {
        mCursorDrawnX = x;
        mCursorDrawnY = y;
        DrawCursor(mPrimarySurface.get(), true);
    }
}

// Makes both cursor areas anew at this size; what they held is gone, so no background is saved after.
bool DDInterface::CreateCursorAreas(int width, int height) {
    const SurfaceSpec cursorSpec{kSurfaceOffscreen | kSurfaceSystemMemory, width, height};
    mHasOldCursorArea = false;
    mOldCursorAreaImage.reset();
    mNewCursorAreaImage.reset();
    mOldCursorArea.reset();
    mNewCursorArea.reset();
    if (CheckResult(CreateSurface(cursorSpec, mOldCursorArea), "CreateSurface OldCursorArea") ||
        CheckResult(CreateSurface(cursorSpec, mNewCursorArea), "CreateSurface NewCursorArea")) {
        // If either creation fails, both areas end up null, which DrawCursor and MoveCursor take
        // as having no cursor to draw. The recorded size changes only on success.
        mOldCursorArea.reset();
        return false;
    }
    mCursorWidth = width;
    mCursorHeight = height;
    for (auto [surface, image] :
         {std::pair{&mOldCursorArea, &mOldCursorAreaImage}, {&mNewCursorArea, &mNewCursorAreaImage}}) {
        *image = std::make_unique<DDImage>(this);
        (*image)->SetSurface(*surface);
        (*image)->SetAlphaFlags(false, false);
    }
    return true;
}

bool DDInterface::CursorFitsArea() const {
    return !mCursorImage || (mCursorImage->mWidth <= mCursorWidth && mCursorImage->mHeight <= mCursorHeight);
}

// Rounds an odd size up, 33 to 34, so that half of it is a whole number and CursorBox stays
// centred.
static int EvenCeiling(int size) { return size + (size & 1); }

// The area-sized box centred on a position: a 32x32 area at 100, 50 starts at 84, 34.
Rect DDInterface::CursorBox(int x, int y) const {
    return Rect(x - mCursorWidth / 2, y - mCursorHeight / 2, mCursorWidth, mCursorHeight);
}

// Clips the cursor to the target image and shifts the source to match: an image 20 wide at x = -4
// draws its columns 4 to 20 at 0 to 16.
void DDInterface::DrawCursorImageOn(DDImage* image, int x, int y) {
    if (!image || !mCursorImage) return;
    Rect target =
        Rect(x, y, mCursorImage->mWidth, mCursorImage->mHeight).Intersection(Rect(0, 0, image->mWidth, image->mHeight));
    if (target.IsEmpty()) return;
    Rect source(target.mX - x, target.mY - y, target.mWidth, target.mHeight);
    image->Blt(mCursorImage, target.mX, target.mY, source, Color::White, DRAWMODE_NORMAL);
}

// Copies the visible part of a cursor box into an area surface; when the surface refuses a rectangle that leaves it,
// the copy is clipped to the primary once more and tried again.
SurfaceResult DDInterface::SaveBackground(Surface* to, const Rect& areaRect, Surface* from, const Rect& visible) {
    SurfaceResult r = BltRect(to, areaRect, from, visible);
    if (r == DD_OK) return r;
    // Cutting the source moves the destination by the same amount, so pixels keep their place in
    // the area: a left edge of -5 clipped to 0 also shifts the area rectangle right by 5.
    Rect clipped = visible.Intersection(Rect(0, 0, mPrimarySurface->Width(), mPrimarySurface->Height()));
    Rect area = Moved(Rect(areaRect.mX, areaRect.mY, clipped.mWidth, clipped.mHeight), clipped.mX - visible.mX,
                      clipped.mY - visible.mY);
    return BltRect(to, area, from, clipped);
}

// Saves what lies under the cursor in the old area, then draws the cursor. Callers set
// mCursorDrawnX and mCursorDrawnY first, as the box is taken from them. The flag adds the client
// origin, for surfaces in screen coordinates.
void DDInterface::DrawCursor(Surface* surface, bool clientToScreen) {
    // Whatever the areas held is taken over by the save below, so they may be made anew first.
    if (mCursorImage && !CursorFitsArea())
        CreateCursorAreas(EvenCeiling(std::max(mCursorWidth, mCursorImage->mWidth)),
                          EvenCeiling(std::max(mCursorHeight, mCursorImage->mHeight)));
    if (!mCursorImage || !mPrimarySurface || !mOldCursorArea || !mNewCursorArea || !surface) {
        // Nothing gets drawn, so there is no background that a later restore or move could put
        // back.
        mHasOldCursorArea = false;
        return;
    }
    Rect box = CursorBox(mCursorDrawnX, mCursorDrawnY);
    Rect visible = mPresentationRect.Intersection(box);
    // The visible part seen from the area's own corner: a box starting at x = -6 is visible from
    // 0, which is column 6 of the area.
    Rect area(visible.mX - box.mX, visible.mY - box.mY, visible.mWidth, visible.mHeight);
    if (clientToScreen) {
        int ox, oy;
        ClientOrigin(ox, oy);
        visible = Moved(visible, ox, oy);
    }
    mHasOldCursorArea = SaveBackground(mOldCursorArea.get(), area, surface, visible) == DD_OK;

    const int cx = (mCursorWidth - mCursorImage->mWidth) / 2, cy = (mCursorHeight - mCursorImage->mHeight) / 2;
    if (surface == mDrawSurface.get() && !mIs3D) {
        DrawCursorImageOn(mScreenImage.get(), box.mX + cx, box.mY + cy);
    } else {
        // Background and cursor are put together off screen and then copied at once, so the
        // surface does not pass through a half-drawn state.
        BltRect(mNewCursorArea.get(), area, mOldCursorArea.get(), area);
        DrawCursorImageOn(mNewCursorAreaImage.get(), cx, cy);
        BltRect(surface, visible, mNewCursorArea.get(), area);
        if (surface == mPrimarySurface.get()) NoteScreenRect(visible);
    }
}

// Puts the saved background back without adding the client origin, so it suits the draw surface,
// whose corner is the frame's corner. Clearing the flag keeps the same background from being
// restored twice.
void DDInterface::RestoreCursorArea(Surface* surface) {
    if (!mHasOldCursorArea || !mPrimarySurface) return;
    Rect box = CursorBox(mCursorDrawnX, mCursorDrawnY);
    Rect visible = Rect(0, 0, mWidth, mHeight).Intersection(box);
    BltRect(surface, visible, mOldCursorArea.get(), Moved(visible, -box.mX, -box.mY));
    if (surface == mPrimarySurface.get()) NoteScreenRect(visible);
    mHasOldCursorArea = false;
}

// Moves the cursor on the primary between frames, without the drawn frame. The old area holds the
// background at the old place; when the method ends it holds the one at the new place, ready for
// the next move.
void DDInterface::MoveCursor(Surface* surface, int x, int y) {
    if (!mCursorImage || !mPrimarySurface || !mOldCursorArea || !mNewCursorArea) {
        mHasOldCursorArea = false;
        return;
    }
    int ox, oy;
    ClientOrigin(ox, oy);
    struct Place {
        // The same visible part twice: within the cursor area and on the surface.
        Rect area, screen;
    };
    auto place = [&](int px, int py) {
        Rect box = CursorBox(px, py);
        Rect visible = mPresentationRect.Intersection(box);
        return Place{Rect(visible.mX - box.mX, visible.mY - box.mY, visible.mWidth, visible.mHeight),
                     Moved(visible, ox, oy)};
    };
    Place before = place(mCursorDrawnX, mCursorDrawnY);
    if (!CursorFitsArea()) {
        // A larger cursor image than the areas hold: the old place gets its background back while the areas still
        // have their old size, and the cursor is drawn afresh in grown ones.
        BltRect(surface, before.screen, mOldCursorArea.get(), before.area);
        if (surface == mPrimarySurface.get()) NoteScreenRect(before.screen);
        mHasOldCursorArea = false;
        mCursorDrawnX = x;
        mCursorDrawnY = y;
        DrawCursor(surface, true);
        return;
    }
    Place after = place(x, y);

    // Picks up the surface at the new place, which still includes the old cursor where both boxes
    // overlap. A refused copy is tried again with both rectangles clipped alike.
    if (BltRect(mNewCursorArea.get(), after.area, surface, after.screen) != DD_OK) {
        Rect clipped = after.screen.Intersection(Rect(0, 0, mPrimarySurface->Width(), mPrimarySurface->Height()));
        after.area = Rect(after.area.mX + clipped.mX - after.screen.mX, after.area.mY + clipped.mY - after.screen.mY,
                          clipped.mWidth, clipped.mHeight);
        after.screen = clipped;
        BltRect(mNewCursorArea.get(), after.area, surface, after.screen);
    }

    const int dx = x - mCursorDrawnX, dy = y - mCursorDrawnY;
    const int cx = (mCursorWidth - mCursorImage->mWidth) / 2, cy = (mCursorHeight - mCursorImage->mHeight) / 2;
    Rect whole(0, 0, mCursorWidth, mCursorHeight);
    // The overlap in the old area's coordinates. For a 32x32 area moved 10 to the right it is
    // columns 10 to 32, which are columns 0 to 22 of the new area.
    Rect overlap = whole.Intersection(Rect(dx, dy, mCursorWidth, mCursorHeight));
    if (!overlap.IsEmpty()) {
        // Replaces the old cursor's pixels in the new background with the true ones saved earlier.
        // The new cursor is then painted into the old area at its shifted place, so that restoring
        // the old spot does not wipe it out for a moment.
        BltRect(mNewCursorArea.get(), Moved(overlap, -dx, -dy), mOldCursorArea.get(), overlap);
        DrawCursorImageOn(mOldCursorAreaImage.get(), cx + dx, cy + dy);
    }
    BltRect(surface, before.screen, mOldCursorArea.get(), before.area);
    // Must come before the cursor is painted into the new area; otherwise the saved background
    // would contain the cursor and the next move would leave a copy of it behind.
    BltRect(mOldCursorArea.get(), whole, mNewCursorArea.get(), whole);
    DrawCursorImageOn(mNewCursorAreaImage.get(), cx, cy);
    BltRect(surface, after.screen, mNewCursorArea.get(), after.area);
    if (surface == mPrimarySurface.get()) {
        // Both places changed on the primary, and the presenter needs to know of each.
        NoteScreenRect(before.screen);
        NoteScreenRect(after.screen);
    }
    mCursorDrawnX = x;
    mCursorDrawnY = y;
}

} // namespace Vell
