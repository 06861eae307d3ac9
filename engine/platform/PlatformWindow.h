#pragma once
// The application's top-level window: creation, title, placement, full screen, mouse capture, cursors and the
// message pump that turns the back end's events into window-message records (WindowMessages.h).
#include "engine/platform/WindowMessages.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vell {

struct WindowRect {
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
};

struct WindowDesc {
    std::string mTitle;          // Windows-1252
    int mWidth = 800;            // logical (client) size
    int mHeight = 600;
    bool mFullScreen = false;    // desktop full screen, the logical size scaled to fit
    bool mVisible = false;
    // Where the frame's top left goes (the client area lies inside a window manager's frame); -1: the system's choice.
    int mX = -1, mY = -1;
};

// What a window manager's frame adds round the client area on each side.
struct FrameExtents {
    int mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
};

// What the system may start while nobody uses the computer, for as long as the program has its window. A window
// holds both off until told otherwise.
struct ScreenSaverPermission {
    bool mScreenSaver = false;
    bool mMonitorPowerDown = false;
    bool operator==(const ScreenSaverPermission&) const = default;
};

// System cursors, in the order the application's cursor kinds use them.
enum class SystemCursor { Arrow, IBeam, No, SizeAll, SizeNESW, SizeNS, SizeNWSE, SizeWE, Wait, Hand };

// A cursor handle; 0 = none.
using CursorHandle = std::uintptr_t;

using MessageSink = std::function<void(const WindowMessage&)>;

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    virtual bool Create(const WindowDesc& desc) = 0;
    virtual void Destroy() = 0;
    virtual bool IsCreated() const = 0;
    virtual WindowHandle GetHandle() const = 0;
    // The back end's own window object (for the display's presenter inside engine/platform); null when none.
    virtual void* GetNativeWindow() const = 0;

    virtual void SetTitle(const std::string& title) = 0;
    virtual void Show(bool visible) = 0;
    // Restores a minimised window and asks for the input focus.
    virtual void Raise() = 0;
    virtual bool IsMinimised() const = 0;
    virtual bool IsActive() const = 0;
    virtual bool SetFullScreen(bool fullScreen) = 0;
    // The client area in screen coordinates.
    virtual WindowRect GetWindowRect() const = 0;
    // Moves the client area's top left there.
    virtual void SetPosition(int x, int y) = 0;
    // The frame of the last window that was shown in a window: known once the window manager has framed it, and
    // kept after it is gone; zero before that and without a window manager.
    virtual FrameExtents GetFrameExtents() const { return {}; }
    // The usable desktop area (without panels), in screen coordinates.
    virtual WindowRect GetWorkArea() const = 0;

    // Where the system cannot start the one without the other, the back end lets it start them only when both are
    // allowed.
    virtual void SetScreenSaverPermission(const ScreenSaverPermission& permission) = 0;
    virtual ScreenSaverPermission GetScreenSaverPermission() const = 0;

    // The last pointer position in client (logical) coordinates and whether it is over the window.
    virtual void GetCursorPos(int& x, int& y) const = 0;
    virtual bool IsMouseInside() const = 0;
    virtual void SetCapture(bool capture) = 0;
    // Moves the system pointer to a point of the client area (logical coordinates), through the scaling and the bars
    // the window shows the logical screen with.
    virtual void WarpCursor(int x, int y) = 0;

    // Timer messages (WM_TIMER with the given id) come at most once per interval, made by the pump.
    virtual void SetTimer(int id, int intervalMs) = 0;
    // Queues a message for the window; the next pump delivers it after the events already waiting.
    virtual void PostMessage(const WindowMessage& message) = 0;
    // Delivers every waiting event as messages; returns false when nothing was waiting.
    virtual bool PumpMessages(const MessageSink& sink) = 0;
    // Blocks until an event arrives, a message is posted, Wake is called or the timeout ends; true when something
    // is waiting for the next pump. The window's own timer does not end the wait (its message comes with the next
    // pump): a caller that needs timer messages bounds the timeout by the interval.
    virtual bool WaitForMessage(int timeoutMs) = 0;
    // Ends a wait in progress, or the next one, at once. Callable from any thread.
    virtual void Wake() = 0;

    virtual CursorHandle GetSystemCursor(SystemCursor kind) = 0;
    // A 32 x 32 two-plane cursor: and-mask and xor-mask rows of 4 bytes each, most significant bit leftmost.
    virtual CursorHandle CreateBitmapCursor(const std::uint8_t* andPlane, const std::uint8_t* xorPlane,
                                            int hotX, int hotY) = 0;
    virtual void DestroyCursor(CursorHandle cursor) = 0;
    // 0 hides the system cursor.
    virtual void SetCursor(CursorHandle cursor) = 0;
};

// The real window on SDL.
std::unique_ptr<PlatformWindow> CreateSdlWindow();
// A window that exists only in memory: tests and headless runs feed it messages with PostMessage.
std::unique_ptr<PlatformWindow> CreateNullWindow();
// SDL unless the environment asks for a headless run (VELL_HEADLESS=1).
std::unique_ptr<PlatformWindow> CreatePlatformWindow();

} // namespace Vell
