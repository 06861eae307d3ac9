#pragma once
// The one display: surfaces on the surface device (primary, back buffer in full screen, the off-screen draw surface
// every frame is drawn into), the screen image bound to the draw surface, the pixel layout every software rasteriser
// reads (through NativeDisplay), the software cursor and the display lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/display/D3DInterface.h"
#include "engine/display/DisplayHost.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/NativeDisplay.h"
#include "engine/graphics/Rect.h"
#include "engine/platform/SurfaceDevice.h"
#include "engine/platform/SurfacePresenter.h"

namespace Vell {

class DDImage;
class Image;
class MemoryImage;

enum DisplayResult : int {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7,
};

// True when the first ratio is wider than the second, decided in integers.
bool RatioIsGreater(const Fraction& first, const Fraction& second);

// Set by every surface creation: the display masks rise from blue to green to red, which the rasterisers' packed
// fast paths rely on.
extern bool gDisplayRedOrder;

class DDInterface : public NativeDisplay {
public:
    explicit DDInterface(DisplayHost* app);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    // (Re)starts the display in the window (an SDL window of the window service, or null for a window of its own).
    DisplayResult Init(void* window, bool windowed);
    static const char* ResultToString(int code);
    // False for success; a failure leaves "<step>: <error name>" in the last error.
    bool CheckResult(SurfaceResult result, const char* step);
    SurfaceResult CreateSurface(const SurfaceSpec& spec, std::shared_ptr<Surface>& out);
    SurfaceResult ClearSurface(Surface* surface);
    bool Choose3DByTest(void* window);
    // What the capability test found: supported when it recorded no failure, recommended when it recorded no
    // warning either; both false before a test ran.
    bool Is3DSupported() const { return m3DTested && m3DTestFailure.empty(); }
    bool Is3DRecommended() const { return Is3DSupported() && m3DTestWarning.empty(); }
    void SetVideoOnlyDraw(bool videoOnly);
    DDImage* GetScreenImage() { return mScreenImage.get(); }
    void AddImage(DDImage* image);
    void RemoveImage(DDImage* image);
    void Remove3DData(MemoryImage* image);
    bool ReadTexturePieces(MemoryImage* image);
    void ReleaseAll();

    // Presentation and the software cursor. With `changesOnly` the frame is compared with the one the window shows
    // and only the parts that differ are copied and presented; a window that may have lost its picture (exposed,
    // resized) needs the whole frame again.
    bool Redraw(bool changesOnly = false);
    // Where the frame of the next Redraw may differ from the one drawn before it (screen-image coordinates), as the
    // drawing knows; null when anywhere. Only that Redraw uses it: the cursor's places are added, the rest of the
    // frame is not compared.
    void SetChangedArea(const std::vector<Rect>* area);
    bool SetCursorImage(Image* image);
    void SetCursorPos(int x, int y);
    // Main thread: shows what changed on the primary since the last time (a redraw, or a cursor move made by the
    // cursor thread, which may not touch the window itself).
    bool ShowScreenChanges();
    // Replaces the presenter (tests and headless programs pass the null one); the display owns it.
    void SetPresenter(std::unique_ptr<SurfacePresenter> presenter);
    // Lets go of the presenter, whose renderer and texture belong to the window about to be destroyed; nothing is
    // drawn until the next Init. A new window may come back at the old one's address, so it is never compared.
    void ReleaseWindow();
    SurfacePresenter* GetPresenter() { return mPresenter.get(); }

    // The megabytes a card offers beside the desktop: the desktop's own bytes plus the total, summed in 64 bits so
    // that cards beyond 4 GB do not wrap.
    static int64_t VideoMemoryMegabytes(int bitsPerPixel, int width, int height, uint64_t totalBytes);

    CriticalSection& GetLock() { return mLock; }
    SurfaceDevice* GetDevice() { return mDevice.get(); }
    Surface* GetPrimarySurface() { return mPrimarySurface.get(); }
    Surface* GetDrawSurface() { return mDrawSurface.get(); }
    size_t GetImageCount();

    DisplayHost* mApp;
    bool mIs3D = false;
    std::unique_ptr<D3DInterface> mD3D = std::make_unique<D3DInterface>();
    // Set while an operation that the renderer could not take draws in software on the draw surface.
    bool mSoftwareFallback = false;
    CriticalSection mLock;
    std::atomic_bool mInRedraw{false};
    std::unique_ptr<SurfaceDevice> mDevice;
    std::shared_ptr<Surface> mPrimarySurface;
    std::shared_ptr<Surface> mSecondarySurface; // the back buffer (full screen only)
    std::shared_ptr<Surface> mDrawSurface;
    int mWidth = 0, mHeight = 0;
    Fraction mAspect;
    int mDesktopWidth = 0, mDesktopHeight = 0;
    Fraction mDesktopAspect;
    bool mIsWidescreen = false; // letterboxed: the full-screen mode is wider than the logical screen
    int mDisplayWidth = 0, mDisplayHeight = 0;
    Fraction mDisplayAspect;
    Rect mPresentationRect;
    int mFullscreenBits = 0;
    int mRefreshRate = 60;
    int mMillisecondsPerFrame = 16;
    bool mInitialized = false;
    void* mWindow = nullptr;
    bool mIsWindowed = true;
    std::unique_ptr<DDImage> mScreenImage;
    std::set<DDImage*> mDDImageSet;
    // The cursor areas start small and grow to the largest cursor image shown: 512 x 512 for every cursor would
    // keep 2 MB for the 32 x 32 ones games draw. Even sizes put an image at the same place whatever the area's size.
    int mCursorWidth = 64, mCursorHeight = 64;
    std::atomic_int mCursorX{0}, mCursorY{0};
    int mCursorDrawnX = 0, mCursorDrawnY = 0;
    Image* mCursorImage = nullptr;
    bool mHasOldCursorArea = false; // cursor shown: the old-background area holds what lies under the cursor
    std::shared_ptr<Surface> mOldCursorArea, mNewCursorArea;
    std::unique_ptr<DDImage> mOldCursorAreaImage, mNewCursorAreaImage;
    std::string mErrorString;
    bool m3DTested = false;
    std::string m3DTestFailure, m3DTestWarning;
    bool mSoftwareAdapter = false; // the capability test found an emulated renderer: present in software directly
    bool m3DTestedNow = false; // the test ran now rather than answering from the settings
    // The parts of the primary (its own coordinates) written since the window was last shown; with mScreenAll the
    // whole of it, as after any write this display did not note.
    std::vector<SurfaceRect> mScreenRects;
    bool mScreenAll = true;
    // The windowed primary holds the last frame at this client origin: the next frame may be compared with it.
    bool mPrimaryHoldsFrame = false;
    std::vector<Rect> mChangedArea; // for the next Redraw, when mChangedAreaKnown
    bool mChangedAreaKnown = false;
    int mFrameOriginX = 0, mFrameOriginY = 0;

private:
    Rect CursorBox(int x, int y) const;
    void ClientOrigin(int& x, int& y) const;
    void DrawCursor(Surface* surface, bool clientToScreen);
    void RestoreCursorArea(Surface* surface);
    void MoveCursor(Surface* surface, int x, int y);
    void DrawCursorImageOn(DDImage* image, int x, int y);
    bool CreateCursorAreas(int width, int height);
    bool CursorFitsArea() const;
    SurfaceResult SaveBackground(Surface* to, const Rect& areaRect, Surface* from, const Rect& visible);
    DisplayResult InitWindowed();
    DisplayResult InitFullScreen();
    bool ReadPixelFormat();
    void NoteScreenRect(const Rect& screen);
    bool CopyChangedParts(int ox, int oy, const std::vector<Rect>* within);

    std::unique_ptr<SurfacePresenter> mPresenter;
};

} // namespace Vell
