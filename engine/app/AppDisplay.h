#pragma once
// What the application needs of its display: start it on a window, present frames, carry the software cursor, and
// the lock that guards images. The display back end implements it; NullDisplay draws nowhere.
#include "engine/display/DDInterface.h"
#include "engine/foundation/Common.h"
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Vell {

class Image;
class MemoryImage;
class PlatformWindow;

class AppDisplay {
public:
    virtual ~AppDisplay() = default;

    // (Re)starts the display on the window; a DisplayResult.
    virtual int Init(PlatformWindow* window, bool windowed) = 0;
    // Presents the frame with the software cursor on top; false when presenting failed (display lost). With
    // `changesOnly` only what differs from the frame the window shows is moved; without, the whole frame (an
    // exposed window).
    virtual bool Redraw(bool changesOnly = false) = 0;
    // Where the next frame may differ from the last one drawn, as the drawing knows (null: anywhere); only the next
    // Redraw uses it.
    virtual void SetChangedArea(const std::vector<Rect>* /*area*/) {}
    // True when the cursor image changed.
    virtual bool SetCursorImage(Image* image) = 0;
    // Moves the software cursor now (the cursor thread calls this, under the display's lock).
    virtual void SetCursorPos(int x, int y) = 0;
    virtual void SetPendingCursorPos(int x, int y) = 0;
    virtual void GetDrawnCursorPos(int& x, int& y) = 0;
    virtual void RestoreDisplayMode() {}
    // The window is about to be destroyed: drop what draws into it; Init starts again on the new one.
    virtual void ReleaseWindow() {}
    // Drops the 3-D textures of an image that goes away.
    virtual void Remove3DData(MemoryImage* /*image*/) {}
    virtual bool ReadTexturePieces(MemoryImage* /*image*/) { return false; }
    // The video memory the device has and what of it is free, in bytes; false when the display has no device.
    virtual bool GetVideoMemory(std::uint64_t& /*total*/, std::uint64_t& /*free*/) { return false; }
    // The bytes of every texture the 3-D side holds for images.
    virtual std::uint64_t TextureBytes() const { return 0; }
    // Reads the screen back and writes it as a PNG file; false when it cannot.
    virtual bool WriteScreenshot(const std::string& /*path*/) { return false; }
    // A new empty image that lives on this display (a software image on a display that draws nowhere).
    virtual std::unique_ptr<MemoryImage> CreateImage();

    virtual Image* GetScreenImage() = 0;
    virtual int GetWidth() const = 0;   // presentation size
    virtual int GetHeight() const = 0;
    virtual bool Is3D() const { return m3DWish; }
    virtual bool Has3DTrouble() const { return false; }
    // The answers of the display's 3-D capability test; false when no test ran.
    virtual bool Is3DSupported() const { return false; }
    virtual bool Is3DRecommended() const { return false; }
    // Draws straight into the display surface (true) or into the off-screen copy (false).
    virtual void SetVideoOnlyDraw(bool /*videoOnly*/) {}

    // Guards the display, its cursor and the application's set of images.
    virtual CriticalSection& GetLock() { return mLock; }
    // Shows what changed on the screen since the last time (a cursor moved by the cursor thread); main thread.
    virtual void ShowScreenChanges() {}

    bool m3DWish = false;
    int mRefreshRate = 60;
    int mRefreshPeriodMs = 16;
    std::string mErrorText;

private:
    CriticalSection mLock;
};

// Draws nowhere and always succeeds: headless runs and tests.
class NullDisplay : public AppDisplay {
public:
    NullDisplay(int width, int height) : mWidth(width), mHeight(height) {}
    int Init(PlatformWindow*, bool) override {
        ++mInitCount;
        return m3DWish ? mInit3DResult : mInitResult;
    }
    bool Redraw(bool = false) override {
        ++mRedrawCount;
        return mRedrawResult;
    }
    bool SetCursorImage(Image* image) override {
        const bool changed = image != mCursorImage;
        mCursorImage = image;
        return changed;
    }
    void SetCursorPos(int x, int y) override {
        mCursorX = mPendingX = x;
        mCursorY = mPendingY = y;
        ++mCursorMoves;
    }
    void SetPendingCursorPos(int x, int y) override {
        mPendingX = x;
        mPendingY = y;
    }
    void GetDrawnCursorPos(int& x, int& y) override {
        x = mCursorX;
        y = mCursorY;
    }
    Image* GetScreenImage() override { return nullptr; }
    void SetVideoOnlyDraw(bool videoOnly) override {
        mVideoOnlyDraw = videoOnly;
        ++mVideoOnlyDrawCalls;
    }
    int GetWidth() const override { return mWidth; }
    int GetHeight() const override { return mHeight; }

    int mWidth, mHeight;
    int mInitResult = RESULT_OK;
    int mInit3DResult = RESULT_OK;
    bool mRedrawResult = true;
    int mInitCount = 0;
    bool mVideoOnlyDraw = false;
    int mVideoOnlyDrawCalls = 0;
    int mRedrawCount = 0;
    Image* mCursorImage = nullptr;
    int mCursorX = 0, mCursorY = 0, mPendingX = 0, mPendingY = 0, mCursorMoves = 0;
};

} // namespace Vell
