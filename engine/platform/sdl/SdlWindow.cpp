// The main window on SDL. SDL video calls stay on the main thread; the cursor thread reads only the atomically
// kept pointer position.
#include "engine/platform/Clock.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/TextEncoding.h"
#include "engine/platform/sdl/SdlEventTranslator.h"
#include "engine/platform/x11/X11ScreenSaverSuspension.h"
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace Vell {

namespace {

class SdlWindow final : public PlatformWindow {
public:
    ~SdlWindow() override {
        Destroy();
        for (SDL_Cursor*& cursor : mSystemCursors)
            if (cursor) SDL_FreeCursor(cursor);
        if (mVideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    }

    bool Create(const WindowDesc& desc) override {
        Destroy();
        if (!StartVideo()) return false;
        mDesc = desc;
        Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
        flags |= desc.mVisible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        // A window manager puts the frame where the window is asked to be, and the client area inside it.
        int x = desc.mX < 0 ? SDL_WINDOWPOS_CENTERED : desc.mX;
        int y = desc.mY < 0 ? SDL_WINDOWPOS_CENTERED : desc.mY;
        int width = desc.mWidth, height = desc.mHeight;
        SDL_Rect display{};
        if (desc.mFullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (desc.mFullScreen && SDL_GetDisplayBounds(0, &display) == 0) {
            // Without a window manager nobody answers the full-screen request: the window would keep the logical
            // size while SDL draws the whole display's picture into it. Made as large as the display, it covers it
            // either way.
            x = display.x;
            y = display.y;
            width = display.w;
            height = display.h;
        }
        mWindow = SDL_CreateWindow(Utf8From1252(desc.mTitle).c_str(), x, y, width, height, flags);
        if (mWindow == nullptr) return false;
        mTranslator = SdlEventTranslator();
        mTranslator.SetWindow(GetHandle(), SDL_GetWindowID(mWindow));
        UpdateGeometry();
        SDL_StartTextInput();
        // SDL's video start held the screen saver off.
        ApplyScreenSaverPermission();
        return true;
    }

    void Destroy() override {
        if (mWindow == nullptr) return;
        SDL_DestroyWindow(mWindow);
        mWindow = nullptr;
    }

    bool IsCreated() const override { return mWindow != nullptr; }
    WindowHandle GetHandle() const override { return mWindow ? SDL_GetWindowID(mWindow) : 0; }
    void* GetNativeWindow() const override { return mWindow; }

    void SetTitle(const std::string& title) override {
        mDesc.mTitle = title;
        if (mWindow) SDL_SetWindowTitle(mWindow, Utf8From1252(title).c_str());
    }

    void Show(bool visible) override {
        if (!mWindow) return;
        if (visible) SDL_ShowWindow(mWindow);
        else SDL_HideWindow(mWindow);
    }

    void Raise() override {
        if (!mWindow) return;
        if (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(mWindow);
        SDL_RaiseWindow(mWindow);
    }

    bool IsMinimised() const override {
        return mWindow && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_MINIMIZED) != 0;
    }
    bool IsActive() const override { return mTranslator.IsActive(); }

    bool SetFullScreen(bool fullScreen) override {
        if (!mWindow) return false;
        const bool ok = SDL_SetWindowFullscreen(mWindow, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
        if (ok) mDesc.mFullScreen = fullScreen;
        UpdateGeometry();
        return ok;
    }

    WindowRect GetWindowRect() const override {
        WindowRect r;
        if (mWindow) {
            SDL_GetWindowPosition(mWindow, &r.mX, &r.mY);
            SDL_GetWindowSize(mWindow, &r.mWidth, &r.mHeight);
        }
        return r;
    }

    void SetPosition(int x, int y) override {
        if (mWindow) SDL_SetWindowPosition(mWindow, x, y);
    }

    FrameExtents GetFrameExtents() const override {
        KeepFrameExtents();
        return mFrame;
    }

    WindowRect GetWorkArea() const override {
        SDL_Rect r{0, 0, 1024, 768};
        const int display = mWindow ? SDL_GetWindowDisplayIndex(mWindow) : 0;
        if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &r) != 0) SDL_GetDisplayBounds(0, &r);
        return WindowRect{r.x, r.y, r.w, r.h};
    }

    void SetScreenSaverPermission(const ScreenSaverPermission& permission) override {
        mScreenSaver = permission;
        ApplyScreenSaverPermission();
    }
    ScreenSaverPermission GetScreenSaverPermission() const override { return mScreenSaver; }

    void GetCursorPos(int& x, int& y) const override {
        x = mMouseX.load(std::memory_order_relaxed);
        y = mMouseY.load(std::memory_order_relaxed);
    }
    bool IsMouseInside() const override { return mTranslator.IsMouseInside(); }

    void WarpCursor(int x, int y) override {
        if (!mWindow) return;
        int wx = x, wy = y;
        SDL_Renderer* renderer = SDL_GetRenderer(mWindow);
        int lw = 0, lh = 0;
        if (renderer) SDL_RenderGetLogicalSize(renderer, &lw, &lh);
        if (renderer && lw > 0) {
            // The centre of the logical pixel, so that the window pixel maps back onto it.
            SDL_RenderLogicalToWindow(renderer, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, &wx, &wy);
        } else {
            UpdateGeometry();
            mTranslator.WindowFromLogical(wx, wy);
        }
        SDL_WarpMouseInWindow(mWindow, wx, wy);
    }

    void SetCapture(bool capture) override {
        if (mWindow) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    }

    void SetTimer(int id, int intervalMs) override {
        mTimerId = id;
        mTimerInterval = std::chrono::milliseconds(intervalMs);
        mLastTimer = std::chrono::steady_clock::now();
    }

    void PostMessage(const WindowMessage& message) override { mPosted.push_back(message); }

    bool PumpMessages(const MessageSink& sink) override {
        bool any = false;
        UpdateGeometry();
        SDL_Event event;
        const auto pumped = std::chrono::steady_clock::now();
        // Asking the X server costs a round of system calls each time, and the loop passes here several times a
        // frame while only the pass after its rest can find much new: the server is asked at most once in a short
        // while. What is already queued in SDL (pushed by the program or another thread) comes on every pass.
        if (!IsRealTickSource() || pumped - mLastServerPump >= kServerPumpInterval) {
            mLastServerPump = pumped;
            while (SDL_PollEvent(&event)) any |= mTranslator.Translate(event, sink);
        } else {
            // Only what was waiting when the pass began, as a full pump would deliver.
            for (int waiting = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
                 waiting > 0 && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1; --waiting)
                any |= mTranslator.Translate(event, sink);
        }
        mMouseX.store(mTranslator.GetMouseX(), std::memory_order_relaxed);
        mMouseY.store(mTranslator.GetMouseY(), std::memory_order_relaxed);
        while (!mPosted.empty()) {
            const WindowMessage message = mPosted.front();
            mPosted.pop_front();
            sink(message);
            any = true;
        }
        // The timer message comes after the input that is waiting, and never more than one at a time.
        if (mTimerInterval.count() > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - mLastTimer >= mTimerInterval) {
                mLastTimer = now;
                sink(WindowMessage{GetHandle(), WM_TIMER, static_cast<std::uintptr_t>(mTimerId), 0});
                any = true;
            }
        }
        return any;
    }

    bool WaitForMessage(int timeoutMs) override {
        if (!mPosted.empty()) return true;
        if (!mVideoStarted) return false;
        if (!IsRealTickSource()) {
            // A test's clock: its time passes instead of anyone waiting.
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
            if (timeoutMs > 0) SleepMillis(static_cast<std::uint32_t>(timeoutMs));
            return false;
        }
        return SDL_WaitEventTimeout(nullptr, std::max(0, timeoutMs)) == 1;
    }

    void Wake() override {
        if (!mVideoStarted) return;
        // An event of no kind the translator knows: it only ends the wait.
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    }

    CursorHandle GetSystemCursor(SystemCursor kind) override {
        static constexpr SDL_SystemCursor kMap[] = {
            SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_NO, SDL_SYSTEM_CURSOR_SIZEALL,
            SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,
            SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_HAND};
        const auto index = static_cast<size_t>(kind);
        if (mSystemCursors[index] == nullptr && StartVideo()) mSystemCursors[index] = SDL_CreateSystemCursor(kMap[index]);
        // Drivers without cursors still get a distinct non-zero handle so that callers can tell kinds apart.
        return mSystemCursors[index] ? reinterpret_cast<CursorHandle>(mSystemCursors[index]) : 0x100 + index;
    }

    CursorHandle CreateBitmapCursor(const std::uint8_t* andPlane, const std::uint8_t* xorPlane, int hotX,
                                    int hotY) override {
        // Two-plane cursors: and=1 xor=0 transparent, 0/0 black, 0/1 white, 1/1 inverted; SDL's planes are
        // mask = not and, data = not (and xor xor).
        std::uint8_t data[128], mask[128];
        for (int i = 0; i < 128; ++i) {
            mask[i] = static_cast<std::uint8_t>(~andPlane[i]);
            data[i] = static_cast<std::uint8_t>(~(andPlane[i] ^ xorPlane[i]));
        }
        // The application makes its cursors before its first window: without the video subsystem SDL refuses them,
        // and a kind whose cursor is missing would show no pointer at all.
        if (!StartVideo()) return 0;
        SDL_Cursor* cursor = SDL_CreateCursor(data, mask, 32, 32, hotX, hotY);
        return reinterpret_cast<CursorHandle>(cursor);
    }

    void DestroyCursor(CursorHandle cursor) override {
        if (cursor > 0x1000) SDL_FreeCursor(reinterpret_cast<SDL_Cursor*>(cursor));
    }

    void SetCursor(CursorHandle cursor) override {
        if (cursor == 0) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        if (cursor > 0x1000) SDL_SetCursor(reinterpret_cast<SDL_Cursor*>(cursor));
        SDL_ShowCursor(SDL_ENABLE);
    }

private:
    bool StartVideo() {
        if (!mVideoStarted && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0) mVideoStarted = true;
        return mVideoStarted;
    }

    // On X the screen saver and the monitor's power saving count the same idle time, and SDL holds off or lets go
    // both at once: the system may start them only when both are allowed. A change restarts the server's idle time.
    void ApplyScreenSaverPermission() {
        if (!mVideoStarted) return;
        const bool allow = mScreenSaver.mScreenSaver && mScreenSaver.mMonitorPowerDown;
        if (allow != (SDL_IsScreenSaverEnabled() == SDL_TRUE)) {
            if (allow) SDL_EnableScreenSaver();
            else SDL_DisableScreenSaver();
            mSuspensionToRelease = allow;
        }
        if (mSuspensionToRelease && mWindow) {
            ReleaseX11ScreenSaverSuspension(mWindow);
            mSuspensionToRelease = false;
        }
    }

    // The frame of a window in a window: SDL learns it a moment after the window manager framed the window, and a
    // full-screen window has none.
    void KeepFrameExtents() const {
        FrameExtents frame;
        if (!mWindow || mDesc.mFullScreen ||
            SDL_GetWindowBordersSize(mWindow, &frame.mTop, &frame.mLeft, &frame.mBottom, &frame.mRight) != 0)
            return;
        if (frame.mLeft != 0 || frame.mTop != 0 || frame.mRight != 0 || frame.mBottom != 0) mFrame = frame;
    }

    void UpdateGeometry() {
        if (!mWindow) return;
        KeepFrameExtents();
        int w = 0, h = 0;
        SDL_GetWindowSize(mWindow, &w, &h);
        SDL_Renderer* renderer = SDL_GetRenderer(mWindow);
        int lw = 0, lh = 0;
        if (renderer) SDL_RenderGetLogicalSize(renderer, &lw, &lh);
        mTranslator.SetGeometry(mDesc.mWidth, mDesc.mHeight, w, h, renderer != nullptr && lw > 0);
    }

    SDL_Window* mWindow = nullptr;
    bool mVideoStarted = false;
    WindowDesc mDesc;
    ScreenSaverPermission mScreenSaver;
    bool mSuspensionToRelease = false;
    mutable FrameExtents mFrame;
    SdlEventTranslator mTranslator;
    std::deque<WindowMessage> mPosted;
    std::atomic<int> mMouseX{0}, mMouseY{0};
    int mTimerId = 0;
    std::chrono::milliseconds mTimerInterval{0};
    std::chrono::steady_clock::time_point mLastTimer{};
    static constexpr std::chrono::milliseconds kServerPumpInterval{4};
    std::chrono::steady_clock::time_point mLastServerPump{};
    SDL_Cursor* mSystemCursors[10] = {};
};

} // namespace

std::unique_ptr<PlatformWindow> CreateSdlWindow() { return std::make_unique<SdlWindow>(); }

std::unique_ptr<PlatformWindow> CreatePlatformWindow() {
    const char* headless = std::getenv("VELL_HEADLESS");
    if (headless != nullptr && std::strcmp(headless, "1") == 0) return CreateNullWindow();
    return CreateSdlWindow();
}

} // namespace Vell
