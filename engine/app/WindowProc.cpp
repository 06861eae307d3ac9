// The main window: its creation for the current screen mode, the window procedure that only queues input, and the
// handling of one queued message per main-loop pass.
#include "engine/app/VellAppBase.h"
#include "engine/app/DDAppDisplay.h"
#include "engine/foundation/ModVal.h"
#include "engine/foundation/PerfTimer.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace Vell {

namespace {

bool IsKeyMessage(std::uint32_t message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool IsMouseMessage(std::uint32_t message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP; }

bool IsQueuedMessage(std::uint32_t message) {
    switch (message) {
    case WM_MOVE: case WM_SIZE: case WM_CLOSE: case WM_SYSCOLORCHANGE: case WM_DISPLAYCHANGE: case WM_KEYDOWN:
    case WM_KEYUP: case WM_CHAR: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_TIMER: case WM_MOUSEWHEEL:
    case WM_ACTIVATEAPP:
        return true;
    default:
        return IsMouseMessage(message);
    }
}

struct ButtonRule {
    std::uint32_t mMessage;
    bool mDown;
    int mClickCode;
};

// Click codes: 1 / 2 left single / double, -1 / -2 right, 3 middle.
constexpr ButtonRule kButtonRules[] = {
    {WM_LBUTTONDOWN, true, 1}, {WM_LBUTTONDBLCLK, true, 2}, {WM_LBUTTONUP, false, 1},
    {WM_RBUTTONDOWN, true, -1}, {WM_RBUTTONDBLCLK, true, -2}, {WM_RBUTTONUP, false, -1},
    {WM_MBUTTONDOWN, true, 3}, {WM_MBUTTONUP, false, 3},
};

} // namespace

void VellAppBase::CreateMainWindow() {
    if (mWindow && mWindow->IsCreated()) {
        if (mDisplay) mDisplay->ReleaseWindow();
        mWindow->Destroy();
        mWidgetManager->SetScreenImage(nullptr);
    }
    if (!mWindow) mWindow = CreatePlatformWindow();

    const bool windowed = DemoPlaying() || (mIsWindowed && !mDisplayModeChanged);
    WindowDesc desc;
    desc.mTitle = mTitle;
    desc.mWidth = mWidth;
    desc.mHeight = mHeight;
    desc.mFullScreen = !windowed;
    if (windowed) {
        // The remembered position is the frame's, and so is the size that must fit: the frame of the last window.
        const WindowRect work = mWindow->GetWorkArea();
        const WindowRect outer = OuterWindowSize();
        if (mPreferredX != -1 || mPreferredY != -1) {
            desc.mX = mPreferredX;
            desc.mY = mPreferredY;
            KeepOnWorkArea(desc.mX, desc.mY, outer, work);
        } else {
            desc.mX = work.mX + (work.mWidth - outer.mWidth) / 2;
            desc.mY = work.mY + static_cast<int>(0.382 * (work.mHeight - outer.mHeight));
        }
    }
    // Until the window manager has framed the window, its frame's size is the last window's, or a guess.
    mFramePlacementUnchecked = windowed;
    if (!mWindow->Create(desc)) {
        PopupError(LookupText("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                   DDInterface::ResultToString(RESULT_FAIL) + " cannot create the main window");
        RestoreAndExit(1);
    }
    mIsPhysWindowed = windowed;
    UpdateScreenSaverPermission();

    if (!mDisplay) {
        // A window that exists only in memory gets a display that draws nowhere.
        if (mWindow->GetNativeWindow() != nullptr) mDisplay = std::make_unique<DDAppDisplay>(this);
        else mDisplay = std::make_unique<NullDisplay>(mWidth, mHeight);
        mDisplay->m3DWish = true;
        // Every start asks for the capability test; after the first it answers from the settings.
        mTest3D = true;
        m3DByDefault = false;
    }

    m3DTestRanNow = false;
    mStored3DOff.reset();
    const int result = InitDisplay();
    // The settings' answer keeps 3-D after a warning, so a machine whose test turned 3-D off (an emulated renderer
    // among the refused cards) keeps that choice itself; a test that runs again decides anew. A replay takes the same
    // steps as its recording: the test's answer is the recorded one, and so are these settings' reads and writes,
    // which leave this machine's choice alone.
    // The display reads that choice itself before it makes a renderer; this read is for a display that did not.
    if (m3DTestRanNow && !mDisplay->m3DWish) RegistryWriteInteger("Is3D", 0);
    if (!m3DTestRanNow && result == RESULT_OK && mDisplay->m3DWish && Stored3DTurnedOff())
        Set3DAcceleration(false, true);
    if (result == RESULT_INVALID_COLORDEPTH && mIsWindowed) {
        if (mFellBackToWindowed) {
            PopupError(LookupText("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            RestoreAndExit(1);
        }
        mForceFullscreen = true;
        SetWindowedMode(false);
        return;
    }
    if ((result == RESULT_EXCLUSIVE_FAIL || result == RESULT_DISPCHANGE_FAIL) && !windowed) {
        mFellBackToWindowed = true;
        SetWindowedMode(true);
        return;
    }
    if (result == RESULT_3D_FAIL || (result != RESULT_OK && mDisplay->m3DWish)) {
        Set3DAcceleration(false, true);
        return;
    }
    if (result != RESULT_OK) {
        PopupError(LookupText("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                   DDInterface::ResultToString(result) + " " + mDisplay->mErrorText);
        RestoreAndExit(1);
    }

    mMinimizedBySize = false;
    const bool wasActive = mActive;
    mActive = mWindow->IsActive();
    if (mMinimized) {
        mMinimized = false;
        if (mMuteOnLostFocus) Unmute(true);
        UpdateFocusState(true);
    } else if (wasActive != mActive) {
        UpdateFocusState();
    }
    ReinitialiseImages();
    mWidgetManager->SetScreenImage(mDisplay->GetScreenImage());
    mWidgetManager->MarkAllDirty();
    mWindow->SetTimer(100, mFrameTime);
}

ScreenSaverPermission VellAppBase::SystemScreenSaverPermission() const {
    ScreenSaverPermission permission;
    permission.mScreenSaver = mLoadingCompletedHookRan && mIsPhysWindowed && !mIsScreenSaver;
    permission.mMonitorPowerDown = mLoadingCompletedHookRan && mAllowMonitorPowersave;
    return permission;
}

void VellAppBase::UpdateScreenSaverPermission() {
    if (mWindow) mWindow->SetScreenSaverPermission(SystemScreenSaverPermission());
}

std::intptr_t VellAppBase::AppWindowProc(const WindowMessage& message) {
    const std::uint32_t kind = message.mMessage;
    if (std::intptr_t result = 0; mIsScreenSaver && ScreenSaverFilter(message, result)) return result;
    if (mNotifyMessage != 0 && kind == mNotifyMessage) {
        OnInstanceNotify(message.mWParam, message.mLParam);
        return 0;
    }
    switch (kind) {
    case WM_ENABLE:
        mWindowDisabled = message.mWParam == 0;
        return 0;
    case WM_PAINT:
        if (mInitialized && !mCrashed && mRunning) Redraw();
        return 0;
    case WM_QUERYOPEN:
        return CanRestoreWindow() ? 1 : 0;
    case WM_ENDSESSION:
        StopApplication();
        return 0;
    case WM_SETCURSOR:
        if (!mCrashed) UpdateMouseCursor();
        return 1;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCLBUTTONDOWN:
        // Dragging the window blocked the loop; no burst of catch-up updates afterwards.
        ResetUpdateTimer();
        return 0;
    case WM_SYSCHAR:
        SwallowSysChar(static_cast<int>(message.mWParam));
        return 0;
    case WM_ACTIVATEAPP:
        if (!DemoPlaying()) mActive = message.mWParam != 0;
        // Switching away while a web address is pending means the browser came up.
        if (!mActive && mURLPending) OnURLOpened(mOpenURL);
        break;
    default:
        break;
    }
    if (!IsQueuedMessage(kind)) return 0;
    EnqueueMessage(message);
    return 0;
}

void VellAppBase::EnqueueMessage(const WindowMessage& message) {
    const std::uint32_t kind = message.mMessage;
    // While a system message box is up it has the input.
    if (mPopupShown) return;
    if (DemoPlaying()) {
        // An open playback dialog takes the characters itself; a playback key goes no further (a dialog it opens
        // must not receive it as typed).
        if (kind == WM_CHAR && !mDemoDialog && DemoPlaybackKey(static_cast<int>(message.mWParam & 0xFF))) return;
        if (kind == WM_KEYDOWN) DebugKeyDown(static_cast<int>(message.mWParam));
    }
    if (IsKeyMessage(kind)) {
        const bool down = kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN;
        if (message.mWParam == static_cast<std::uintptr_t>(VK_CONTROL)) mCtrlDown = down;
        if (message.mWParam == static_cast<std::uintptr_t>(VK_MENU)) mAltDown = down;
        if (down && KeyDownHook(static_cast<int>(message.mWParam), mCtrlDown, mAltDown)) return;
    }
    bool queue = true;
    if (!mInputQueue.empty()) {
        const std::uint32_t last = mInputQueue.back().mMessage;
        if (last == WM_CLOSE || (kind == WM_TIMER && last == WM_TIMER)) queue = false;
    }
    if (kind == WM_SYSCOLORCHANGE || kind == WM_DISPLAYCHANGE) {
        for (const WindowMessage& queued : mInputQueue)
            if (queued.mMessage == WM_SYSCOLORCHANGE || queued.mMessage == WM_DISPLAYCHANGE) queue = false;
    }
    if (queue) mInputQueue.push_back(message);

    if (kind == WM_SIZE) mMinimizedBySize = message.mWParam == SIZE_MINIMIZED;
    if (kind == WM_CLOSE) CloseRequested();
    // Alt+F4 closes the window, as the system's own handling of that key would.
    if (kind == WM_SYSKEYDOWN && message.mWParam == static_cast<std::uintptr_t>(VK_F4))
        AppWindowProc(WindowMessage{message.mWindow, WM_CLOSE, 0, 0});
}

bool VellAppBase::HandleQueuedInput() {
    if (mInputQueue.empty()) return false;
    const WindowMessage message = mInputQueue.front();
    mInputQueue.pop_front();
    const std::uint32_t kind = message.mMessage;
    if (DemoRecording()) RecordInputMessage(message);
    // During playback live input is ignored: the recorded input arrives through the demo stream.
    if (!DemoPlaying()) HandleInputMessage(message);
    else if (mDemoDialog) HandleDemoDialogInput(message);
    if (kind == WM_CLOSE) {
        if (mDemoRecorder && DemoPlaying()) mDemoRecorder->EndPlayback();
        StopApplication();
    }
    return !mInputQueue.empty();
}

void VellAppBase::HandleInputMessage(const WindowMessage& message) {
    const std::uint32_t kind = message.mMessage;
    const int key = static_cast<int>(message.mWParam);
    {
        switch (kind) {
        case WM_TIMER:
            mLastTimerTime = ClockMillis();
            if (!mCrashed) CheckURLOpened();
            if (mRunning && !mCrashed && mWindow) {
                int x = 0, y = 0;
                mWindow->GetCursorPos(x, y);
                const int width = mDisplay ? mDisplay->GetWidth() : mWidth;
                const int height = mDisplay ? mDisplay->GetHeight() : mHeight;
                const bool inside = mWindow->IsMouseInside() && x >= 0 && y >= 0 && x < width && y < height;
                if (inside != mMouseIn) {
                    if (mDemoRecorder && DemoRecording())
                        mDemoRecorder->WriteLong(inside ? DEMO_MOUSE_ENTER : DEMO_MOUSE_LEAVE);
                    ApplyMouseInside(inside);
                }
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            HandleKeyDown(key, kind);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            mLastInputTime = mLastTimerTime;
            mWidgetManager->KeyUp(key);
            break;
        case WM_CHAR:
            mLastInputTime = mLastTimerTime;
            mWidgetManager->KeyChar(static_cast<char>(message.mWParam & 0xFF));
            break;
        case WM_MOUSEWHEEL:
            mWidgetManager->MouseWheel(
                static_cast<signed char>(SignedHighWord(static_cast<std::intptr_t>(message.mWParam)) / WHEEL_DELTA));
            break;
        case WM_MOVE:
            if (mIsWindowed && mIsPhysWindowed && mWindow && !mWindow->IsMinimised()) WindowMoved();
            break;
        case WM_SIZE:
            if (mShutdown) break;
            if (const bool minimised = message.mWParam == SIZE_MINIMIZED; minimised != mMinimized) {
                mMinimized = minimised;
                if (mMuteOnLostFocus) {
                    if (minimised) {
                        Mute(true);
                    } else {
                        Unmute(true);
                        mWidgetManager->MarkAllDirty();
                    }
                }
                UpdateFocusState(true);
            }
            if (message.mWParam == SIZE_MAXIMIZED) SetWindowedMode(false);
            break;
        case WM_SYSCOLORCHANGE:
        case WM_DISPLAYCHANGE:
            mWidgetManager->DisplayChangedAll();
            mWidgetManager->MarkAllDirty();
            break;
        case WM_ACTIVATEAPP:
            if (mCrashed || mShutdown) break;
            UpdateFocusState();
            if (mActive && !mIsWindowed) mWidgetManager->MarkAllDirty();
            break;
        default:
            if (IsMouseMessage(kind)) HandleMouseMessage(message);
            break;
        }
    }
}

void VellAppBase::ApplyMouseInside(bool inside) {
    if (!inside) mWidgetManager->MouseExit();
    mMouseIn = inside;
    UpdateMouseCursor();
}

bool VellAppBase::ButtonMessageFor(bool down, int clickCode, std::uint32_t& message) {
    for (const ButtonRule& rule : kButtonRules) {
        if (rule.mDown == down && rule.mClickCode == clickCode) {
            message = rule.mMessage;
            return true;
        }
    }
    return false;
}

bool VellAppBase::ButtonOfMessage(std::uint32_t message, bool& down, int& clickCode) {
    for (const ButtonRule& rule : kButtonRules) {
        if (rule.mMessage == message) {
            down = rule.mDown;
            clickCode = rule.mClickCode;
            return true;
        }
    }
    return false;
}

WindowRect VellAppBase::OuterWindowSize() const {
    const FrameExtents frame = mWindow->GetFrameExtents();
    return WindowRect{0, 0, mWidth + frame.mLeft + frame.mRight, mHeight + frame.mTop + frame.mBottom};
}

// A frame kept on the desktop, 4 pixels in from its edges.
void VellAppBase::KeepOnWorkArea(int& x, int& y, const WindowRect& outer, const WindowRect& work) {
    x = std::max(x, work.mX + 4);
    y = std::max(y, work.mY + 4);
    if (x + outer.mWidth >= work.mX + work.mWidth - 4) x = work.mX + work.mWidth - 4 - outer.mWidth;
    if (y + outer.mHeight >= work.mY + work.mHeight - 4) y = work.mY + work.mHeight - 4 - outer.mHeight;
}

// The position remembered is the frame's, where the next window is asked to be: the client area lies inside it.
// A window placed before its frame was known is moved back on the desktop once, when its frame shows where it went.
void VellAppBase::WindowMoved() {
    const WindowRect client = mWindow->GetWindowRect();
    const FrameExtents frame = mWindow->GetFrameExtents();
    int x = client.mX - frame.mLeft, y = client.mY - frame.mTop;
    if (mFramePlacementUnchecked) {
        mFramePlacementUnchecked = false;
        KeepOnWorkArea(x, y, OuterWindowSize(), mWindow->GetWorkArea());
        if (x != client.mX - frame.mLeft || y != client.mY - frame.mTop)
            mWindow->SetPosition(x + frame.mLeft, y + frame.mTop);
    }
    mPreferredX = x;
    mPreferredY = y;
}

void VellAppBase::HandleKeyDown(int key, std::uint32_t message) {
    mLastInputTime = mLastTimerTime;
    if (message == WM_SYSKEYDOWN && key == VK_RETURN && mAllowScreenModeKey && !mForceFullscreen &&
        !mFellBackToWindowed) {
        SetWindowedMode(!mIsWindowed);
        ClearKeyStates();
        return;
    }
    if (key == 'D' && mWidgetManager->mKeyDown[VK_CONTROL] && mWidgetManager->mKeyDown[VK_MENU]) {
        // Keys a game enabled from the start are switched on, not off, by the developer's first toggle.
        const bool on = !(mDebugKeysEnabled && mDebugKeysSwitchedOn);
        mDebugKeysEnabled = mDebugKeysSwitchedOn = on;
    }
    if (!(mDebugKeysEnabled && DebugKeyDown(key))) mWidgetManager->KeyDown(key);
}

void VellAppBase::HandleMouseMessage(const WindowMessage& message) {
    if (mCrashed) return;
    int x = SignedLowWord(message.mLParam);
    int y = SignedHighWord(message.mLParam);
    mWidgetManager->RemapMouse(x, y);
    mLastInputTime = mLastTimerTime;
    mWidgetManager->MouseMoveOrDrag(x, y);
    if (!mMouseIn) {
        mMouseIn = true;
        UpdateMouseCursor();
    }
    for (const ButtonRule& rule : kButtonRules) {
        if (rule.mMessage != message.mMessage) continue;
        if (rule.mDown) {
            mWidgetManager->MouseDown(x, y, rule.mClickCode);
            mMouseCaptured = true;
            if (mWindow) mWindow->SetCapture(true);
        } else {
            mWidgetManager->MouseUp(x, y, rule.mClickCode);
            // The capture stays while another button is still held.
            if (mWidgetManager->mHeldButtons == 0) {
                mMouseCaptured = false;
                if (mWindow) mWindow->SetCapture(false);
            }
        }
        break;
    }
}

void VellAppBase::UpdateFocusState() { UpdateFocusState(false); }

void VellAppBase::UpdateFocusState(bool muteHandled) {
    const bool hasFocus = mActive && !mMinimized;
    if (hasFocus == mHasFocus) return;
    mHasFocus = hasFocus;
    // A minimise or restore has already muted or unmuted for itself.
    if (hasFocus) {
        if (mMuteOnLostFocus && !muteHandled) Unmute(true);
        mWidgetManager->AppGotFocus();
        AppGotFocus();
    } else {
        if (mMuteOnLostFocus && !muteHandled) Mute(true);
        mWidgetManager->AppLostFocus();
        AppLostFocus();
        mMouseCaptured = false;
        if (mWindow) mWindow->SetCapture(false);
        mWidgetManager->ReleaseHeldButtons();
    }
}

void VellAppBase::ClearKeyStates() {
    mWidgetManager->mKeyDown.fill(false);
    mCtrlDown = false;
    mAltDown = false;
}

bool VellAppBase::SwallowSysChar(int ch) {
    const int lower = ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch;
    return lower == 'r' || lower == '\r';
}

bool VellAppBase::DebugKeyDown(int key) {
    const bool shift = mWidgetManager->mKeyDown[VK_SHIFT];
    const bool ctrl = mWidgetManager->mKeyDown[VK_CONTROL];
    switch (key) {
    case VK_F2:
        if (PerfIsProfiling()) {
            PerfEndProfile();
            MsgBox(PerfGetResults(), "Perf Results");
        } else {
            PerfBeginProfile();
        }
        // The time a run or its report took is not made up afterwards.
        ResetUpdateTimer();
        return false;
    case VK_F3:
        if (shift && !ctrl && mShowOverlay) mOverlayKind = (mOverlayKind + 1) % 2;
        else if (shift && !ctrl) mShowOverlay = true;
        else mShowOverlay = !mShowOverlay;
        mWidgetManager->MarkAllDirty();
        if (mShowOverlay) RestartFpsOverlay();
        return false;
    case VK_F8:
        if (shift && !ctrl) {
            Set3DAcceleration(!Is3DAccelerated(), true);
            MsgBox(std::string("3D-Mode: ") + (Is3DAccelerated() ? "ON" : "OFF"), "Mode Switch");
        } else {
            ShowVideoStats();
        }
        return true;
    case VK_F10:
        if (ctrl) {
            mSpeedFactor = mSpeedFactor == 0.25 ? 1.0 : 0.25;
        } else if (shift) {
            mStepMode = 0;
            ResetUpdateTimer();
        } else {
            mStepMode = 1;
        }
        return true;
    case VK_F11:
        if (shift && !ctrl) DumpImages();
        else TakeScreenshot();
        return true;
    case 'M':
        // Alt+M re-reads the tweakable constants; the system's menu sound of a success has no counterpart here.
        if (mWidgetManager->mKeyDown[VK_MENU] && !ReparseModValues()) ClearKeyStates();
        return false;
    default:
        return false;
    }
}

std::string NextScreenshotName(const std::string& folder) {
    int highest = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 4) continue;
        std::string extension = name.substr(name.size() - 4);
        for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        int number = 0;
        if (extension == ".png" && std::sscanf(name.c_str(), "image%d", &number) == 1)
            highest = std::max(highest, number);
    }
    return "image" + std::to_string(highest + 1) + ".png";
}

void VellAppBase::TakeScreenshot() {
    if (!mDisplay) return;
    const std::string folder = mAppDataFolder + "_screenshots";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    mDisplay->WriteScreenshot(folder + "/" + NextScreenshotName(folder));
    ResetUpdateTimer();
}

} // namespace Vell
