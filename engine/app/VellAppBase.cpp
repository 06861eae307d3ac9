// The application object: construction, start-up, the two worker threads, the orderly stop and destruction.
#include "engine/app/VellAppBase.h"
#include "engine/foundation/CrashReport.h"
#include "engine/app/AppCrash.h"
#include "engine/app/DevDiagnostics.h"
#include "engine/foundation/ResourceManager.h"
#include "engine/audio/MusicInterface.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/foundation/PakInterface.h"
#include "engine/graphics/ImageLib.h"
#include "engine/audio/DSoundManager.h"
#include "engine/audio/SoundManager.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/TextEncoding.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace Vell {

VellAppBase* gAppBase = nullptr;
VellAppBase* gCrashReportApp = nullptr;

namespace {

// Run statistics and timings for developers; a normal run prints nothing.
bool DebugOutputOn() { return std::getenv("VELL_DEBUG_OUTPUT") != nullptr; }

void DebugOutput(const std::string& text) {
    if (DebugOutputOn()) std::fputs(text.c_str(), stderr);
}

std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

} // namespace

VellAppBase::VellAppBase() {
    gAppBase = this;
    mStartFolder = ProgramFolder();
    mProductVersion = GetProductVersion(mStartFolder);
    mTimeLoaded = ClockMillis();
    ImageLib::LoadJpeg2000Codec();
    mResourceManager = std::make_unique<ResourceManager>(&mResourceHost);

    static const std::pair<const char*, const wchar_t*> kTexts[] = {
        {"DIALOG_BUTTON_OK", L"OK"},
        {"DIALOG_BUTTON_CANCEL", L"CANCEL"},
        {"UPDATE_CHECK_TITLE", L"Update Check"},
        {"UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ..."},
        {"UP_TO_DATE_TITLE", L"Up to Date"},
        {"UP_TO_DATE_BODY", L"There are no updates available for this product at this time."},
        {"NEW_VERSION_TITLE", L"New Version"},
        {"NEW_VERSION_BODY", L"There is an update available for this product.  Would you like to visit the web "
                             L"site to download it?"},
    };
    for (const auto& [id, text] : kTexts) SetTextProperty(id, text);

    mWidgetManager = std::make_unique<WidgetManager>(this);
    ImageHost::SetCurrent(this);
    mImageHost = this;
    gCrashReportApp = this;
    ConnectCrashReportToApp();
}

VellAppBase::~VellAppBase() {
    VellAppBase::StopApplication();
    if (mDisplay && mDisplay->Has3DTrouble() && !mIsScreenSaver) {
        ShowMessageBox(nullptr,
                       LookupText("HARDWARE_ACCEL_NOT_WORKING",
                                  "Hardware Acceleration may not have been working correctly during this session.\r\n"
                                  "If you noticed graphics problems, you may want to turn off Hardware Acceleration."
                                  "\r\nWould you like to keep Hardware Acceleration switched on?"),
                       mCaptionPrefix + " " +
                           LookupText("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation"),
                       MB_ICONQUESTION | MB_YESNO);
    }
    while (!mDialogMap.empty()) CloseDialogEx(mDialogMap.begin()->first, true, true);
    ProcessDeferredDeletes();
    mWidgetManager.reset();
    // Resources hold handles on shared images, which go next.
    mResourceManager.reset();
    // Display images go before their display.
    mDiagnostics.reset();
    DeleteSharedImages();
    mDisplay.reset();
    mMusicInterface.reset();
    mSoundManager.reset();
    WaitForLoadingThread();
    // The watch wakes the window, so it ends first.
    if (mSingleInstance) mSingleInstance->WatchRequests(nullptr);
    // Cursors belong to the window system, so they go before the window that keeps it running.
    DestroyCursors();
    if (mWindow) mWindow->Destroy();
    mWindow.reset();
    if (ImageHost::GetCurrent() == this) ImageHost::SetCurrent(nullptr);
    if (gAppBase == this) gAppBase = nullptr;
    // The crash handler must never reach an application that no longer exists.
    if (gCrashReportApp == this) gCrashReportApp = nullptr;
    SaveDemoFile();
    mSingleInstance.reset();
}

void VellAppBase::SetTextProperty(const std::string& id, const std::wstring& text) { mTextProperties[id] = text; }

std::string VellAppBase::LookupText(const std::string& id, const std::string& defaultText) const {
    const auto found = mTextProperties.find(id);
    if (found == mTextProperties.end()) return defaultText;
    std::string narrow;
    for (wchar_t c : found->second) {
        const int byte = CodePointTo1252(static_cast<char32_t>(c));
        narrow += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return narrow;
}

void VellAppBase::SetCommandLine(int argc, const char* const* argv) {
    mArgs.assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

void VellAppBase::SetWidgetManager(std::unique_ptr<WidgetManager> manager) {
    mWidgetManager = manager ? std::move(manager) : std::make_unique<WidgetManager>(this);
}

void VellAppBase::SetSoundManager(std::unique_ptr<SoundManager> manager) { mSoundManager = std::move(manager); }

std::unique_ptr<SoundManager> VellAppBase::CreateSoundManager() {
    // Sound switched off gets no window, and so a silent manager; a machine whose audio device does not open plays
    // through the null device, which keeps time so sounds still end and loop.
    const WindowHandle window = mNoMusic || !mWindow ? 0 : mWindow->GetHandle();
    std::unique_ptr<SoundDevice> device;
    if (window != 0) {
        device = CreateSdlSoundDevice();
        if (!device) device = CreateNullSoundDevice();
    }
    return std::make_unique<DSoundManager>(std::move(device), window, mUseFMod);
}

std::string VellAppBase::GetProductVersion(const std::string& /*path*/) {
#ifdef VELL_PRODUCT_VERSION
    return VELL_PRODUCT_VERSION;
#else
    return std::string();
#endif
}

void VellAppBase::InitializeApplication() {
    mPrimaryThreadId = std::this_thread::get_id();
    if (mShutdown) return;
    PreInitHook();

    mAppDataFolder = FileSystem::GetUserFolder(FileSystem::UserFolder::Data, mCompanyName, mProductName);
    if (!mAppDataFolder.empty()) {
        SetAppDataFolder(mAppDataFolder);
        if (!IsAbsoluteName(mDemoFileName)) mDemoFileName = mAppDataFolder + mDemoFileName;
    }

    LoadSettings();
    if (!mCommandLineParsed) ParseCommandLine();
    if (mIsScreenSaver) mOnlyAllowOneCopy = false;

    if (!ChangeDirHook(mStartFolder) && !mStartFolder.empty()) {
        std::error_code error;
        std::filesystem::current_path(mStartFolder, error);
    }
    // Without the archive (or with a broken one) every file simply comes from the disk.
    FindSharedPakInterface()->RegisterArchive("main.pak");

    mNotifyMessage = WM_REGISTERED_FIRST + 1;
    if (mOnlyAllowOneCopy) {
        mSingleInstance = CreateSingleInstance();
        if (!mSingleInstance->Acquire(mProductName + "Mutex")) OnSecondInstance();
        // A request wakes the main loop's wait; the loop then reads it with the window's messages.
        else mSingleInstance->WatchRequests([this] { if (mWindow) mWindow->Wake(); });
    }
    mRandSeed = ClockMillis();
    SeedRandom(mRandSeed);
    StartDemo();

    // The capability test's adapter is found by a child process, which must start before this one's window system
    // does; it works while the start goes on. A replay takes the recorded answer and asks nothing.
    if (!IsPlayingDemo()) mAdapterProbe = AdapterProbe::Start();
    CreateCursors();
    PreWindowHook();
    mWidgetManager->Resize(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));

    if (mIsWindowed && !mDisplayModeChanged) {
        // A window that cannot fit on the desktop starts full screen.
        auto probe = mWindow ? nullptr : CreatePlatformWindow();
        PlatformWindow* window = mWindow ? mWindow.get() : probe.get();
        const WindowRect work = window->GetWorkArea();
        if (mWidth >= work.mWidth || mHeight >= work.mHeight) {
            mIsWindowed = false;
            mForceFullscreen = true;
        }
    }

    CreateMainWindow();

    if (!mSoundManager) mSoundManager = CreateSoundManager();
    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface();
    SetMusicVolume(mMusicVolume);

    if (mIsScreenSaver) mCursorKind = CURSOR_NONE;
    PostInitHook();
    mInitialized = true;
}

void VellAppBase::RunApplication() {
    if (mShutdown) return;
    StartCursorThread();
    if (mAutoStartLoadingThread) StartLoadingThread();
    if (mWindow) mWindow->Show(true);

    const std::uint32_t t0 = ClockMillis();
    mRunning = true;
    mLastRedrawTime = mLastInputTime = mLastTimerTime = t0;
    mTooFastSecondStart = t0;

    RunUntilShutdown();
    ProcessDeferredDeletes();
    mRunning = false;
    WaitForLoadingThread();

    const std::uint32_t elapsed = ClockMillis() - t0;
    char line[128];
    std::snprintf(line, sizeof(line), "Seconds       = %g\r\n", elapsed / 1000.0);
    DebugOutput(line);
    const std::pair<const char*, int> counters[] = {{"Sleep Count   = %d\r\n", mSleepCount},
                                                    {"Update Count  = %d\r\n", mUpdateCount},
                                                    {"Draw Count    = %d\r\n", mDrawCount},
                                                    {"Draw Time     = %d\r\n", mDrawTime},
                                                    {"Screen Blt    = %d\r\n", mPresentCount}};
    for (const auto& [format, value] : counters) {
        std::snprintf(line, sizeof(line), format, value);
        DebugOutput(line);
    }
    if (mDrawTime > 0) {
        std::snprintf(line, sizeof(line), "Avg FPS       = %d\r\n", mDrawCount * 1000 / mDrawTime);
        DebugOutput(line);
    }
    PostRunHook();
    SaveSettings();
}

void VellAppBase::StopApplication() {
    if (mPrimaryThreadId != std::thread::id() && std::this_thread::get_id() != mPrimaryThreadId) {
        mStopRequested = true;
        // The main loop may be asleep with nothing to do.
        if (mWindow) mWindow->Wake();
        return;
    }
    if (mShutdown) {
        // A fatal start-up error may have raised the flag directly: the threads started still end here.
        StopCursorThread();
        return;
    }
    mLoopBreak = true;
    mShutdown = true;
    WakeCursorThread();
    PreShutdownHook();
    // The silencing key of a replay must not outlast it: the volumes it saved are the ones the settings keep.
    if (DemoPlaying() && mDemoSoundSaved) {
        SetMusicVolume(mDemoSavedMusic);
        SetSfxVolume(mDemoSavedSfx);
    }
    StopCursorThread();
    if (mMusicInterface) mMusicInterface->StopAllMusic();
    if (!mIsPhysWindowed && mDisplay) mDisplay->RestoreDisplayMode();
    if (mWindow) mWindow->Show(false);
    RestoreDisplayMode();
    if (mSettingsLoaded) SaveSettings();
    ImageLib::FreeJpeg2000Codec();
}

void VellAppBase::RestoreDisplayMode() {
    // Full screen here never changes the desktop's mode, so there is nothing to put back unless a display did.
    mDisplayModeChanged = false;
}

void VellAppBase::RestoreAndExit(int exitCode) {
    RestoreDisplayMode();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void VellAppBase::OnSecondInstance() {
    if (!mOnlyAllowOneCopy) return;
    if (mSingleInstance) mSingleInstance->NotifyFirst();
    std::fprintf(stderr, "%s is already running: the running copy was asked to show itself.\n",
                 mProductName.c_str());
    RestoreAndExit(0);
}

void VellAppBase::OnInstanceNotify(std::uintptr_t wParam, std::intptr_t /*lParam*/) {
    if (wParam == 0 && mWindow) mWindow->Raise();
}

double VellAppBase::GetLoadingProgress() {
    if (mLoadingCompletedHookRan) return 1.0;
    if (!mLoadingThreadStarted || mNumLoadingThreadTasks <= 0) return 0.0;
    return std::min(1.0, static_cast<double>(mCompletedLoadingThreadTasks) / mNumLoadingThreadTasks);
}

void VellAppBase::StartLoadingThread() {
    if (mLoadingThreadStarted) return;
    mLoadingThrottle = true;
    mLoadingThreadStarted = true;
    mLoadingThread = StartThread([this] {
        LoadInBackground();
        if (DebugOutputOn())
            DebugOutput("Resource Loading Time: " + std::to_string(ClockMillis() - mTimeLoaded) + "\r\n");
        mLoadingThreadCompleted = true;
    });
}

void VellAppBase::WaitForLoadingThread() {
    if (mLoadingThread.joinable()) mLoadingThread.join();
}

bool CursorMoveIsOverdue(std::uint32_t now, std::uint32_t earliestNextPresent, int refreshPeriodMs) {
    const auto late = static_cast<std::int32_t>(now - earliestNextPresent);
    return late > refreshPeriodMs + 5;
}

void VellAppBase::StartCursorThread() {
    if (mCursorThreadRunning || mCursorThread.joinable()) return;
    mCursorThreadRunning = true;
    mCursorThread = StartThread([this] { CursorThreadProc(); });
}

void VellAppBase::StopCursorThread() {
    if (!mCursorThread.joinable()) return;
    WakeCursorThread();
    mCursorThread.join();
}

void VellAppBase::WakeCursorThread() {
    {
        std::lock_guard<std::mutex> lock(mCursorWakeMutex);
        mCursorWakeRaised = true;
    }
    mCursorWake.notify_all();
}

void VellAppBase::CursorThreadProc() {
    // The pointer position changes only when the main loop pumps the window's events, so the thread sleeps until a
    // pump saw it move. A move left for the next present is looked at again a frame later, in case that present is
    // late.
    bool moveLeftForPresent = false;
    while (!mShutdown) {
        {
            std::unique_lock<std::mutex> lock(mCursorWakeMutex);
            const auto raised = [this] { return mCursorWakeRaised || mShutdown; };
            if (moveLeftForPresent) mCursorWake.wait_for(lock, std::chrono::milliseconds(10), raised);
            else mCursorWake.wait(lock, raised);
            mCursorWakeRaised = false;
        }
        moveLeftForPresent = false;
        if (mShutdown) break;
        if (!mWindow || !mDisplay) continue;
        int x = 0, y = 0;
        mWindow->GetCursorPos(x, y);
        std::lock_guard<CriticalSection> lock(mDisplay->GetLock());
        int drawnX = 0, drawnY = 0;
        mDisplay->GetDrawnCursorPos(drawnX, drawnY);
        if (x == drawnX && y == drawnY) continue;
        if (CursorMoveIsOverdue(ClockMillis(), mEarliestNextPresent.load(), mDisplay->mRefreshPeriodMs)) {
            mDisplay->SetCursorPos(x, y);
            // Only the main thread presents; it may be asleep with nothing else to do.
            if (mWindow) mWindow->Wake();
        } else {
            mDisplay->SetPendingCursorPos(x, y);
            moveLeftForPresent = true;
        }
    }
    mCursorThreadRunning = false;
}

void VellAppBase::PrepareForCrash() {
    // Inside the fault handler: only the flag. The window, the cursor and the music are left as they are, since the
    // fault may have stopped this process inside the window system or a lock they need; the report window is a
    // process of its own.
    mCrashed = true;
}

void VellAppBase::AppendCrashDetails(ReportText& out) {
    // Inside the fault handler as well: digits and copies into the report's own buffer.
    const std::uint32_t seconds = (ClockMillis() - mTimeLoaded) / 1000;
    const auto twoDigits = [&out](std::uint32_t value) {
        if (value < 10) out.Add("0");
        out.Dec(value);
    };
    out.Add("Product: ");
    out.Add(mProductName.c_str());
    out.Add("\r\nVersion: ");
    out.Add(mProductVersion.c_str());
    out.Add("\r\nTime Loaded: ");
    twoDigits(seconds / 3600);
    out.Add(":");
    twoDigits((seconds / 60) % 60);
    out.Add(":");
    twoDigits(seconds % 60);
    out.Add(mIsWindowed ? "\r\nFullscreen: No" : "\r\nFullscreen: Yes");
    out.Add("\r\nPrimary ThreadId: ");
    out.Hex(std::hash<std::thread::id>{}(mPrimaryThreadId), 1);
    out.Add("\r\n");
}

void VellAppBase::BeginPopup() {
    if (!mIsPhysWindowed && mDisplay) mPopupShown = true;
}

void VellAppBase::EndPopup() {
    if (!mIsPhysWindowed) mPopupShown = false;
    ResetUpdateTimer();
    ClearKeyStates();
    if (mWidgetManager->mHeldButtons != 0) {
        mWidgetManager->ReleaseHeldButtons();
        if (mWindow) mWindow->SetCapture(false);
        mMouseCaptured = false;
    }
    // Keys and clicks that arrived while the box was up were meant for the box: they are dropped. Everything else
    // waiting goes back in its order for the next pass of the loop.
    if (mWindow) {
        std::vector<WindowMessage> kept;
        mWindow->PumpMessages([&kept](const WindowMessage& message) {
            const bool input = (message.mMessage >= WM_KEYDOWN && message.mMessage <= WM_SYSCHAR) ||
                               (message.mMessage >= WM_MOUSEMOVE && message.mMessage <= WM_MOUSEWHEEL);
            if (!input) kept.push_back(message);
        });
        for (const WindowMessage& message : kept) mWindow->PostMessage(message);
    }
}

int VellAppBase::MsgBox(const std::string& text, const std::string& caption, unsigned flags) {
    if (mIsScreenSaver) {
        LogScreenSaverError(text);
        return IDOK;
    }
    // The answer steers the game, so it passes through the demo; a replay shows no box and takes the recorded one.
    int answer = IDOK;
    if (!DemoPlaying() || mDemo->PlaybackEnded()) {
        BeginPopup();
        answer = ShowMessageBox(mWindow ? mWindow->GetNativeWindow() : nullptr, text, caption, flags);
        EndPopup();
    }
    Buffer synced;
    synced.WriteInt32(answer);
    SyncBufferWithDemo(synced);
    synced.RewindRead();
    if (synced.GetByteSize() == 4) answer = synced.ReadInt32();
    return answer;
}

void VellAppBase::LoadResourceManifest() {
    if (!mResourceManager->ParseResourcesFile("properties\\resources.xml")) {
        PopupError(mResourceManager->GetErrorText());
        RestoreAndExit(0);
    }
}

void VellAppBase::PopupError(const std::string& text) {
    if (mIsScreenSaver) {
        LogScreenSaverError(text);
        return;
    }
    // A box may never be seen (no display, a terminal start): the error goes to standard error as well.
    std::fprintf(stderr, "%s\n", text.c_str());
    BeginPopup();
    if (!mShutdown)
        ShowMessageBox(mWindow ? mWindow->GetNativeWindow() : nullptr, text,
                       LookupText("FATAL_ERROR", "FATAL ERROR"), MB_ICONERROR);
    EndPopup();
}

} // namespace Vell
