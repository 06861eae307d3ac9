// A window that exists only in memory, for tests and headless runs: it keeps its state, delivers the messages
// posted to it and draws nowhere. No timer messages are made: a headless run takes its time from the caller.
#include "engine/platform/Clock.h"
#include "engine/platform/PlatformWindow.h"
#include <atomic>
#include <deque>

namespace Vell {

namespace {

class NullWindow final : public PlatformWindow {
public:
    bool Create(const WindowDesc& desc) override {
        mDesc = desc;
        mCreated = true;
        mHandle = ++sNextHandle;
        return true;
    }
    void Destroy() override { mCreated = false; }
    bool IsCreated() const override { return mCreated; }
    WindowHandle GetHandle() const override { return mCreated ? mHandle : 0; }
    void* GetNativeWindow() const override { return nullptr; }
    void SetTitle(const std::string& title) override { mDesc.mTitle = title; }
    void Show(bool visible) override { mDesc.mVisible = visible; }
    void Raise() override {}
    bool IsMinimised() const override { return false; }
    bool IsActive() const override { return true; }
    bool SetFullScreen(bool fullScreen) override {
        mDesc.mFullScreen = fullScreen;
        return true;
    }
    WindowRect GetWindowRect() const override { return WindowRect{mDesc.mX, mDesc.mY, mDesc.mWidth, mDesc.mHeight}; }
    void SetPosition(int x, int y) override {
        mDesc.mX = x;
        mDesc.mY = y;
    }
    WindowRect GetWorkArea() const override { return WindowRect{0, 0, 1920, 1080}; }
    void SetScreenSaverPermission(const ScreenSaverPermission& permission) override { mScreenSaver = permission; }
    ScreenSaverPermission GetScreenSaverPermission() const override { return mScreenSaver; }
    // There is no pointer: it stands where the program last put it.
    void GetCursorPos(int& x, int& y) const override {
        x = mPointerX;
        y = mPointerY;
    }
    void WarpCursor(int x, int y) override {
        mPointerX = x;
        mPointerY = y;
    }
    bool IsMouseInside() const override { return true; }
    void SetCapture(bool) override {}
    void SetTimer(int, int) override {}
    void PostMessage(const WindowMessage& message) override { mPosted.push_back(message); }
    bool PumpMessages(const MessageSink& sink) override {
        const bool any = !mPosted.empty();
        while (!mPosted.empty()) {
            const WindowMessage message = mPosted.front();
            mPosted.pop_front();
            sink(message);
        }
        return any;
    }
    // Time passes through the clock service, so that a test's manual clock moves instead of anyone waiting.
    bool WaitForMessage(int timeoutMs) override {
        if (!mPosted.empty() || mWoken.exchange(false)) return !mPosted.empty();
        if (timeoutMs > 0) SleepMillis(static_cast<std::uint32_t>(timeoutMs));
        return false;
    }
    void Wake() override { mWoken = true; }
    CursorHandle GetSystemCursor(SystemCursor kind) override { return 0x100 + static_cast<CursorHandle>(kind); }
    CursorHandle CreateBitmapCursor(const std::uint8_t*, const std::uint8_t*, int, int) override {
        return 0x200 + ++mBitmapCursors;
    }
    void DestroyCursor(CursorHandle) override {}
    void SetCursor(CursorHandle) override {}

private:
    static inline WindowHandle sNextHandle = 0;
    WindowDesc mDesc;
    ScreenSaverPermission mScreenSaver;
    bool mCreated = false;
    WindowHandle mHandle = 0;
    int mBitmapCursors = 0;
    std::deque<WindowMessage> mPosted;
    std::atomic<bool> mWoken{false};
    std::atomic<int> mPointerX{0}, mPointerY{0};  // read by the cursor thread
};

} // namespace

std::unique_ptr<PlatformWindow> CreateNullWindow() { return std::make_unique<NullWindow>(); }

} // namespace Vell
