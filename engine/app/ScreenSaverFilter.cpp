// The filter that turns the application into a screen saver: any key, click, deactivation or a few mouse moves
// end it, and the system's window-cycling and screen-saver commands do not reach the game.
#include "engine/app/VellAppBase.h"

namespace Vell {

namespace {

// A monitor that has just powered down or up sends activation and pointer noise that must not end the saver.
constexpr std::uint32_t kMonitorPowerSettleMs = 1000;
constexpr int kMovesThatClose = 4;

} // namespace

bool VellAppBase::ScreenSaverFilter(const WindowMessage& message, std::intptr_t& result) {
    if (mSaverClosing) return false;
    result = 0;
    const std::uint32_t kind = message.mMessage;
    if (!mSaverFirstMessageSeen) {
        // The pointer may rest anywhere when the saver starts; only moves away from there count.
        mSaverFirstMessageSeen = true;
        if (mWindow) mWindow->GetCursorPos(mSaverCursorX, mSaverCursorY);
    }

    bool close = false;
    switch (kind) {
    case WM_SYSCOMMAND:
        switch (message.mWParam & 0xFFF0) {
        case SC_SCREENSAVE:
        case SC_CLOSE:
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            return true;
        case SC_MONITORPOWER:
            mSaverMonitorPowerSeen = true;
            mSaverMonitorPowerTime = ClockMillis();
            return false;
        default:
            return false;
        }
    case WM_MOUSEMOVE: {
        const int x = SignedLowWord(message.mLParam), y = SignedHighWord(message.mLParam);
        if (x != mSaverCursorX || y != mSaverCursorY) {
            mSaverCursorX = x;
            mSaverCursorY = y;
            close = ++mSaverMoveCount >= kMovesThatClose;
        }
        if (!close) return true;
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CLOSE:
        break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        if (message.mWParam != 0) return false;
        break;
    default:
        return false;
    }

    const bool monitorNoise = kind == WM_ACTIVATE || kind == WM_ACTIVATEAPP || kind == WM_NCACTIVATE ||
                              kind == WM_CLOSE || kind == WM_MOUSEMOVE;
    if (monitorNoise && mSaverMonitorPowerSeen &&
        ClockMillis() - mSaverMonitorPowerTime < kMonitorPowerSettleMs)
        return true;
    mSaverClosing = true;
    if (mWindow) mWindow->PostMessage(WindowMessage{mWindow->GetHandle(), WM_CLOSE, 0, 0});
    return true;
}

} // namespace Vell
