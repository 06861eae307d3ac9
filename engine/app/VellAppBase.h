#pragma once
// The application base: one per process, reachable through gAppBase. It owns the main window, the widget manager,
// the display, the sound manager and the music interface; it runs the fixed-step main loop, queues the window's
// input and hands it to the widgets between updates, keeps the engine settings, and forwards cursor, screen-mode and
// sound requests. A game derives from it and fills in the hooks.
#include "engine/app/AppDisplay.h"
#include "engine/app/AppResourceHost.h"
#include "engine/app/DemoDialogs.h"
#include "engine/app/DemoRecorder.h"
#include "engine/app/DemoSync.h"
#include "engine/display/DisplayHost.h"
#include "engine/foundation/Buffer.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/SharedImage.h"
#include "engine/platform/Clock.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SingleInstance.h"
#include "engine/widgets/ButtonListener.h"
#include "engine/widgets/DialogListener.h"
#include "engine/widgets/WidgetManager.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Vell {

class Dialog;
struct DevDiagnostics;
class Image;
class MemoryImage;
class MusicInterface;
class ReportText;
class SoundManager;
class Widget;

class VellAppBase;
extern VellAppBase* gAppBase;
// The crash handler reaches the application through this pointer; it is cleared when the application goes.
extern VellAppBase* gCrashReportApp;

// Mouse cursor kinds.
enum CursorKind {
    CURSOR_POINTER = 0,
    CURSOR_HAND = 1,
    CURSOR_DRAGGING = 2,
    CURSOR_TEXT = 3,
    CURSOR_CIRCLE_SLASH = 4,
    CURSOR_SIZEALL = 5,
    CURSOR_SIZENESW = 6,
    CURSOR_SIZENS = 7,
    CURSOR_SIZENWSE = 8,
    CURSOR_SIZEWE = 9,
    CURSOR_WAIT = 10,
    CURSOR_NONE = 11,
    CURSOR_CUSTOM = 12,
    NUM_CURSORS = 14,
};

// True when the cursor thread should move the software cursor at once rather than leave it to the next present:
// the next present is late by more than one refresh period plus 5 ms. The difference is taken signed so that a
// present still in the future never looks like one long overdue.
bool CursorMoveIsOverdue(std::uint32_t now, std::uint32_t earliestNextPresent, int refreshPeriodMs);

// "image" N ".png" names: the next free screenshot name in a folder (one above the highest N present).
std::string NextScreenshotName(const std::string& folder);

class VellAppBase : public ImageHost, public DisplayHost, public ButtonListener, public DialogListener {
public:
    VellAppBase();
    virtual ~VellAppBase();
    VellAppBase(const VellAppBase&) = delete;
    VellAppBase& operator=(const VellAppBase&) = delete;

    // ----- main loop
    virtual bool RunTimedStep(bool maySleep);
    virtual void UpdateFrame();
    virtual bool DoUpdateFrames();
    virtual void UpdateFrameF(float fraction);
    virtual void CreateMainWindow();
    virtual void UpdateMouseCursor();
    virtual void FinishBackgroundLoad() {}
    virtual std::unique_ptr<MusicInterface> CreateMusicInterface();
    virtual void PostInitHook() {}
    virtual void PreShutdownHook() {}
    virtual void PostRunHook() {}
    virtual void LoadInBackground() {}
    virtual void SaveSettings();
    virtual void LoadSettings();
    // Reads "properties\resources.xml" into the resource manager; a manifest that cannot be read is reported and
    // ends the program.
    void LoadResourceManifest();
    virtual void PreWindowHook() {}
    virtual void BeginPopup();
    virtual void EndPopup();
    virtual int MsgBox(const std::string& text, const std::string& caption = "Message", unsigned flags = 0);
    virtual int MsgBoxW(const std::wstring& text, const std::wstring& caption = L"Message", unsigned flags = 0);
    virtual void PopupError(const std::string& text);
    virtual void PopupErrorW(const std::wstring& text);
    virtual void LogScreenSaverError(const std::string& text);
    virtual void DeferWidgetDeletion(Widget* widget);
    virtual std::string GetProductVersion(const std::string& path);
    virtual void PrepareForCrash();
    virtual void AppendCrashDetails(ReportText& out);
    // Extra fields for the crash upload form, in the map's order; none in the base.
    virtual void GetCrashFormFields(std::map<std::string, std::string>& fields) { (void)fields; }
    // A file to attach to the crash report (a demo of the run); none in the base.
    virtual std::string GetCrashDemoFilePath() { return std::string(); }
    // A question a game may answer for its own tools; the base knows none.
    virtual bool QueryHook(const std::string& query, std::string& answer) {
        (void)query;
        (void)answer;
        return false;
    }
    virtual void StopApplication();
    virtual void ParseCommandLine();
    virtual void SplitCommandLine(const std::string& text);
    virtual void ApplyCommandLineOption(const std::string& name, const std::string& value);
    virtual void OnInstanceNotify(std::uintptr_t wParam, std::intptr_t lParam);
    virtual void OnSecondInstance();
    virtual void RunApplication();
    virtual void InitializeApplication();
    virtual void PreDisplayInitHook() {}
    virtual void PostDisplayInitHook() {}
    virtual bool ChangeDirHook(const std::string& /*startFolder*/) { return false; }
    virtual void PlaySoundEffectPanned(int soundId, int pan);
    virtual void PlaySoundEffect(int soundId);
    virtual double GetMasterVolume();
    virtual double GetMusicVolume() { return mMusicVolume; }
    virtual double GetSfxVolume() { return mSfxVolume; }
    virtual bool IsMuted() { return mMuteCount > 0; }
    virtual void SetMasterVolume(double volume);
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual double GetLoadingProgress();
    virtual void SwitchScreenMode(bool windowed, bool want3D, bool force);
    virtual void SetWindowedMode(bool windowed);
    virtual void ReapplyScreenMode();
    virtual void AppGotFocus() {}
    virtual void AppLostFocus() {}
    virtual bool SwallowSysChar(int ch);
    virtual bool DebugKeyDown(int key);
    virtual bool KeyDownHook(int /*key*/, bool /*ctrl*/, bool /*alt*/) { return false; }
    virtual void CloseRequested() {}
    virtual bool DrawDirtyStuff();
    virtual void Redraw(bool changesOnly = false);
    virtual void PreInitHook() {}
    virtual void RunUntilShutdown();
    virtual bool PumpOrStep(bool* updated);
    virtual bool StepUntilUpdated();
    virtual bool CanRestoreWindow() { return !mWindowDisabled; }

    // ----- in-game dialogs by id, and web addresses
    virtual Dialog* NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode);
    virtual Dialog* ShowDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode);
    virtual Dialog* GetDialog(int id);
    virtual void AddDialogWithId(int id, Dialog* dialog);
    virtual void AddDialog(Dialog* dialog);
    virtual bool CloseDialogEx(int id, bool removeWidget, bool deleteWidget);
    virtual bool CloseDialogWithId(int id) { return CloseDialogEx(id, true, true); }
    virtual bool CloseDialog(Dialog* dialog);
    virtual int GetDialogCount() const { return static_cast<int>(mDialogMap.size()); }
    virtual void ModalDialogOpened() {}
    virtual void ModalDialogClosed() {}
    // Dialog buttons 1000 and 1001 reach the button callbacks as dialog id + 2000 and + 3000.
    void OnDialogButtonPress(int dialogId, int buttonId) override;
    void OnDialogButtonRelease(int dialogId, int buttonId) override;
    virtual bool OpenURL(const std::string& address, bool quitAfter = false);
    virtual void OnURLOpened(const std::string& address);
    virtual void OnURLOpenFailed(const std::string& address);
    // Decides, on each timer message, whether a pending web address came up in the browser.
    void CheckURLOpened();

    // ----- start-up, stop
    void RestoreDisplayMode();
    [[noreturn]] void RestoreAndExit(int exitCode);
    void StartLoadingThread();
    void WaitForLoadingThread();
    void StartCursorThread();
    std::string LookupText(const std::string& id, const std::string& defaultText) const;
    void SetTextProperty(const std::string& id, const std::wstring& text);
    void SetCommandLine(int argc, const char* const* argv);

    // ----- main loop
    void ProcessDeferredDeletes();
    void ResetUpdateTimer();
    void AccumulateElapsedTime();
    // How many of the coming updates would change nothing seen or heard, so that the loop may sleep through them and
    // run them together when it wakes: 0 whenever the application is not simply waiting (a demo recording or
    // playing, smooth updates, loading, input or a draw waiting, a fade, a pending web address...), else what the
    // widgets say. A game whose own UpdateFrame changes things over time says so here.
    virtual int QuietUpdatesAhead();
    // The longest the loop sleeps through quiet updates before it brings them up to date.
    static constexpr int kMaxQuietWaitMs = 1000;
    // How long after its present an update at the refresh's pace comes due: far enough that whole milliseconds
    // never put it before the present.
    static constexpr int kUpdateAfterPresentMs = 2;

    // ----- window procedure and input queue
    // The window procedure of the main window: queues input and state messages for the main loop.
    std::intptr_t AppWindowProc(const WindowMessage& message);
    bool HandleQueuedInput();
    void UpdateFocusState();
    void ClearKeyStates();
    void TakeScreenshot();
    bool IsScreenSaverMode() const { return mIsScreenSaver; }
    // In screen-saver mode: sees each message before the window procedure; true when it handled it (result set).
    bool ScreenSaverFilter(const WindowMessage& message, std::intptr_t& result);

    // ----- settings, command line, files (synchronised with demos)
    bool RegistryWrite(const std::string& valueName, const std::uint8_t data[4]);
    bool RegistryWriteInteger(const std::string& valueName, int value);
    bool RegistryWriteBoolean(const std::string& valueName, bool value);
    bool RegistryRead(const std::string& valueName, std::uint32_t& type, std::vector<std::uint8_t>& data);
    // The caller's buffer form: copies at most length bytes and gives back the value's full length.
    bool RegistryReadValue(const std::string& valueName, std::uint32_t& type, std::uint8_t* data,
                           std::uint32_t& length);
    bool RegistryReadInteger(const std::string& valueName, int& value);
    bool RegistryReadBoolean(const std::string& valueName, bool& value);
    void RegistryErase(const std::string& valueName);
    // The settings, opened on first use; the display's capability test keeps its answer there.
    SettingsStore* GetSettingsStore() override;
    bool TakeAdapterProbe(std::string& renderer, AdapterIdentity& identity) override;
    bool Stored3DTurnedOff() override;
    void On3DTestRan() override;
    // Replaces the file whole, making the missing folders of its path with the mode given.
    bool WriteBytesToFile(const std::string& path, const void* data, std::size_t length, unsigned folderMode = 0755);
    bool WriteBufferToFile(const std::string& path, const Buffer& buffer, unsigned folderMode = 0755);
    // Keeps at most limit bytes of the file, reading no further (PakReadFileUpTo).
    bool ReadBufferFromFile(const std::string& path, Buffer& out, bool bypassDemo = false,
                            size_t limit = std::numeric_limits<size_t>::max());
    bool FileExists(const std::string& path);
    bool EraseFile(const std::string& path);
    void CopyToClipboard(const std::string& text);
    std::string GetClipboardText();
    static bool IsAbsoluteName(const std::string& name);

    // ----- cursors, screen modes, images
    void SetCursorKind(int kind);
    // Moves the system pointer to a game point. During demo playback the real pointer stays where it is: the
    // recorded moves bring the game's pointer where the recording had it.
    void WarpCursor(int x, int y);
    int GetCursorKind() const { return mCursorKind; }
    void EnableCustomCursors(bool enable);
    void SetCursorImage(int kind, Image* image);
    void Set3DAcceleration(bool want3D, bool reinitialise);
    bool Is3DAccelerated() const override { return mDisplay && mDisplay->Is3D(); }
    bool Is3DSupported() const { return mDisplay && mDisplay->Is3DSupported(); }
    bool Is3DRecommended() const { return mDisplay && mDisplay->Is3DRecommended(); }
    // Draws straight into the display surface instead of the off-screen copy.
    void SetDrawToSecondary(bool on);
    int InitDisplay();

    // ----- what images need of the application
    void AddMemoryImage(MemoryImage* image) override;
    void RemoveMemoryImage(MemoryImage* image) override;
    void Remove3DData(MemoryImage* image) override;
    bool ReadTexturePieces(MemoryImage* image) override;
    const NativeDisplay* GetNativeDisplay() const override { return &mNativeDisplay; }
    void SetSharedImagesPurge() override { mSharedImagesPurge = true; }
    size_t GetMemoryImageCount();
    // Walks over every image: before a display start, to drop buffers, and after a display start.
    void ReleaseNativeImageData();
    void ReleaseDerivedImageData();
    void ReinitialiseImages();

    // ----- images on the display
    // The decoded file as an image on the display; null when it cannot be decoded.
    std::unique_ptr<MemoryImage> LoadImageFile(const std::string& fileName, bool analyse);
    // The one shared image of a file name and variant (letter case does not matter). A new record loads the file,
    // or for a name starting with '!' gets an empty image that the caller draws; the record may hold no image.
    SharedImageHandle GetSharedImage(const std::string& fileName, const std::string& variant = std::string(),
                                     bool* isNew = nullptr);
    // Deletes the record of one file name and variant at once when nobody refers to it, so that the next request
    // loads the file again.
    void DropSharedImage(const std::string& fileName, const std::string& variant = std::string());
    // Deletes the shared images nobody refers to any more (after every update, once a handle has let go).
    void CleanSharedImages();
    size_t GetSharedImageCount();
    std::unique_ptr<MemoryImage> CopyImageRect(Image* source, const Rect& rect);
    std::unique_ptr<MemoryImage> CopyImage(Image* source);

    // ----- services the application is given before start-up (tests and examples replace them)
    void SetWidgetManager(std::unique_ptr<WidgetManager> manager);
    void SetDisplay(std::unique_ptr<AppDisplay> display) { mDisplay = std::move(display); }
    void SetSoundManager(std::unique_ptr<SoundManager> manager);
    // The sound manager made at start-up unless one was set: on the audio device, or silent without sound.
    std::unique_ptr<SoundManager> CreateSoundManager();
    void SetMainWindow(std::unique_ptr<PlatformWindow> window) { mWindow = std::move(window); }
    void SetDemoSync(DemoSync* demo) { mDemo = demo; }
    // Where settings are kept (default: the user's config folder) and the application-data folder base.
    void SetConfigFolder(const std::string& folder) { mConfigFolder = folder; }

    WidgetManager* GetWidgetManager() const { return mWidgetManager.get(); }
    ResourceManager* GetResourceManager() const { return mResourceManager.get(); }
    // What the particle adapter asks of the application.
    ParticleHost* GetParticleHost() { return &mResourceHost; }
    AppDisplay* GetDisplay() const { return mDisplay.get(); }
    SoundManager* GetSoundManager() const { return mSoundManager.get(); }
    MusicInterface* GetMusicInterface() const { return mMusicInterface.get(); }
    PlatformWindow* GetMainWindow() const { return mWindow.get(); }

    // ----- identity
    std::string mCaptionPrefix;
    std::string mCompanyName;
    std::string mProductName = "Product";
    std::string mTitle = "VellApp";
    std::string mRegKey;
    std::string mStartFolder;
    std::string mProductVersion;
    std::string mAppDataFolder;  // with a trailing separator once known

    // ----- geometry, mode and options (the logical size, colour depth, 3-D test options, letterbox, refresh
    // trouble and popup state are the display host's fields)
    int mPreferredX = -1;  // where the window's frame was last, on the desktop
    int mPreferredY = -1;
    bool mFramePlacementUnchecked = false;  // a window is up whose frame may not have been known when it was placed
    bool mIsWindowed = true;
    bool mIsPhysWindowed = true;
    bool mDrawToSecondary = false;
    bool mDisplayModeChanged = false;
    bool mForceFullscreen = false;
    bool mFellBackToWindowed = false;
    bool m3DTestRanNow = false; // set by the display's start when its capability test ran now
    std::optional<bool> mStored3DOff; // the stored 3-D choice as read for the current start of the display
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    double mDemoMusicVolume = 0;
    double mDemoSfxVolume = 0;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;
    bool mMuteOnLostFocus = true;
    int mFrameTime = 10;
    double mSpeedFactor = 1.0;
    bool mSmoothUpdateMode = false;
    int mRefreshRate = 100;
    bool mWaitForVSync = false;
    bool mSoftVSyncWait = true;
    bool mNoMusic = false;
    bool mUseFMod = false;
    bool mOnlyAllowOneCopy = true;
    bool mAllowMonitorPowersave = true;
    bool mAutoStartLoadingThread = true;
    bool mCustomCursorsEnabled = false;
    int mCursorKind = CURSOR_POINTER;
    Image* mCursorImages[NUM_CURSORS] = {};
    bool mDebugKeysEnabled = false;
    // Set when the developer switched the keys on with Ctrl+Alt+D: keys a game enables from the start are not yet
    // asked for, and a game's own developer tools wait for this.
    bool mDebugKeysSwitchedOn = false;
    bool mAllowScreenModeKey = false;  // the game sets it once loading is done
    bool mAllowExtendedChars = true;   // edit fields accept characters above 127

    // ----- run state
    std::thread::id mPrimaryThreadId;
    bool mCrashed = false;
    std::atomic<bool> mShutdown{false};
    bool mLoopBreak = false;
    bool mInitialized = false;
    bool mSettingsLoaded = false;
    bool mIsScreenSaver = false;
    bool mCommandLineParsed = false;
    std::uint32_t mTimeLoaded = 0;
    std::atomic<bool> mLoadingThreadStarted{false};
    std::atomic<bool> mLoadingThreadCompleted{false};
    bool mLoadingCompletedHookRan = false;
    bool mLoadingThrottle = false;
    // Counted by the loading thread, read by the loading screen on the main thread.
    std::atomic<int> mNumLoadingThreadTasks{0};
    std::atomic<int> mCompletedLoadingThreadTasks{0};
    std::atomic<bool> mCursorThreadRunning{false};
    std::atomic<bool> mStopRequested{false};
    bool mActive = true;
    bool mMinimized = false;
    bool mMinimizedBySize = false;
    bool mWindowDisabled = false;
    bool mHasFocus = true;
    bool mMouseIn = false;
    bool mRunning = false;
    bool mSystemCursorInUse = true;
    CursorHandle mCurrentCursor = 0;  // the system cursor last set (0 = hidden)
    bool mMouseCaptured = false;
    bool mCursorImageChanged = false;
    CursorHandle mOverrideCursor = 0;

    // ----- main loop state
    int mLoopState = 0;   // 0 pump, 1 timed update, 2 catch-up, 3 draw or sleep
    int mStepMode = 0;    // 0 normal, 1 one update then pause, 2 paused
    int mLoopDepth = 0;
    double mUpdateAccumulator = 0;
    std::uint32_t mLastTimeSample = 0;
    bool mTimeSampled = false;
    int mNoUpdateDelay = 0;
    double mFractionAccumulator = 0;
    int mConsecutiveUpdates = 0;
    bool mHasPendingDraw = false;
    bool mNothingDrawn = false;
    bool mDrawing = false;
    bool mDisplayLost = false;
    int mTooFastUpdates = 0;
    std::uint32_t mTooFastSecondStart = 0;
    int mTooFastSeconds = 0;
    int mUpdateCount = 0;
    int mDrawCount = 0;
    int mPresentCount = 0;
    int mSleepCount = 0;
    int mDirtyUpdateCount = 0;
    int mDrawTime = 0;
    int mDrawTimeSinceStats = 0;
    int mLastPresentDuration = 0;
    std::uint32_t mLastPresentTime = 0;
    std::uint32_t mPresentDueTime = 0; // when the next present may come, with the fraction of a millisecond below
    double mPresentDueFraction = 0;
    bool mPresentDueSet = false;
    std::atomic<std::uint32_t> mEarliestNextPresent{0};
    std::uint32_t mLastRedrawTime = 0;
    std::uint32_t mLastRestoreAttempt = 0;
    std::list<std::pair<int, Widget*>> mDeferredDeletes;

    // ----- input
    std::deque<WindowMessage> mInputQueue;
    bool mCtrlDown = false;
    bool mAltDown = false;
    std::uint32_t mLastInputTime = 0;
    std::uint32_t mLastTimerTime = 0;
    std::uint32_t mNotifyMessage = 0;
    bool mShowOverlay = false;
    // Screen-saver filter: the pointer position it started from, the moves counted since, and whether it is
    // closing the program (it then lets everything through).
    bool mSaverFirstMessageSeen = false;
    int mSaverCursorX = 0;
    int mSaverCursorY = 0;
    int mSaverMoveCount = 0;
    bool mSaverClosing = false;
    bool mSaverMonitorPowerSeen = false;
    std::uint32_t mSaverMonitorPowerTime = 0;
    int mOverlayKind = 0;

    // ----- dialogs, message boxes, web addresses
    std::map<int, Dialog*> mDialogMap;
    std::list<Dialog*> mDialogList;
    std::string mScreenSaverLog;  // this run's lines; the first replaces the old file
    bool mURLPending = false;
    bool mQuitAfterURL = false;
    std::string mOpenURL;
    std::uint32_t mURLOpenTime = 0;
    std::uint32_t mLastURLTimerTick = 0;
    std::uint32_t mRegularTicksStart = 0;

    // ----- developer diagnostics (AppDiagnostics.cpp): the corner overlays, the idle test, the video statistics
    // box and the image report
    void UpdateFpsOverlay();
    // Counts an update's or a draw's milliseconds toward the frame time the frame-rate overlay shows.
    void AddFrameTime(bool draw, double ms, int count = 1);
    void UpdateMouseOverlay(int x, int y);
    void UpdateDemoClockOverlay();
    // Lets the system screen saver start over a windowed game left alone: while idle nothing is updated or drawn.
    void CheckIdle(std::uint32_t now);
    bool IsIdle() const;
    // What the system may start over the game while nobody uses the computer: its screen saver once loading is done
    // and the game shows in a window (never over a full-screen game, nor over this program running as the screen
    // saver); the monitor's power saving once loading is done, when the game allows it. The window is told at every
    // change of these.
    ScreenSaverPermission SystemScreenSaverPermission() const;
    void UpdateScreenSaverPermission();
    void ShowVideoStats();
    // Writes "_dump/imagelist.html" with a thumbnail and a copy of every image into the application-data folder;
    // false (with a box) when the folder cannot be made.
    bool DumpImages();
    // The frame-rate overlay starts counting again and shows 0 until a full second has passed.
    void RestartFpsOverlay();
    // DrawDirtyStuff's part: refresh the overlays and run the idle test; place the overlays on the screen image.
    void RefreshDiagnostics(std::uint32_t now);
    // The idle test runs at most once a second: it asks the window system.
    static constexpr int kIdleTestIntervalMs = 1000;
    void RunIdleTestWhenDue(std::uint32_t now);
    int MillisUntilIdleTest(std::uint32_t now);
    void DrawDiagnosticOverlays();
    // The overlay image (or the demo clock's), made on first use.
    MemoryImage* OverlayImage(bool clock);
    DevDiagnostics& Diagnostics();
    std::unique_ptr<DevDiagnostics> mDiagnostics;

    // ----- demo recording and playback
    // Starts the recording or loads the playback the command line asked for (numbered files rotated first), and
    // seeds the shared generator and the C library's from the run's seed. A demo that cannot be loaded stops the
    // program with the loader's message.
    virtual void StartDemo();
    // Writes the recording to the demo file (atomically); nothing when not recording.
    void SaveDemoFile();
    // Replays every recorded input and state event due at the current update count. A synchronised answer met here
    // means the run left the recorded path: playback stops with a message.
    void ReplayDueDemoEvents();
    // Pass data through the demo: recorded while recording, replaced by the recorded data during playback.
    void SyncBufferWithDemo(Buffer& buffer);
    void SyncStringWithDemo(std::string& text) override;
    void SyncFlagWithDemo(bool& flag) override;
    // The display start's windowed flag and refresh rate.
    void SyncDisplayModeWithDemo();
    bool DisplayEventIsNext();
    // A web transfer's result: recorded while recording; during playback the recorded result for this transfer
    // when it is due at this update (false when none is).
    void RecordWebResult(int transferId, int code, const std::string& body);
    bool ReplayWebResult(int transferId, int& code, std::string& body);
    // The playback keys; true when the character was one of them.
    bool DemoPlaybackKey(int ch);
    void ToggleDemoSound();
    // The update count playback fast-forwards to (from the jump and marker choices).
    void SetDemoTarget(int update) { mDemoTarget = update; }
    void SetDemoUnlimitedSpeed(bool on) { mDemoUnlimited = on; }
    // Why playback stopped before the end of the recording (empty when it did not); shown to the user once.
    std::string GetDemoFailure() const;
    // The jump-to-time choice: "s", "m:s" or "h:m:s" before the end of the recording becomes the target.
    bool DemoJumpToTime(const std::string& text);
    // The markers still ahead of the current update, in file order, for the marker list.
    std::vector<std::pair<std::string, int>> GetDemoMarkersAhead() const;
    DemoRecorder* GetDemoRecorder() const { return mDemoRecorder.get(); }
    // A playback still replaying (not ended by a close, a failure or the end of the stream).
    bool IsPlayingDemo() const override {
        return mDemoRecorder && DemoPlaying() && !mDemoRecorder->PlaybackEnded();
    }
    // The playback dialog over the run: while one is open the run stands still and the live input goes to it.
    void OpenDemoDialog(std::unique_ptr<DemoDialog> dialog);
    DemoDialog* GetDemoDialog() const { return mDemoDialog.get(); }
    // The jump dialog's last text, kept in the settings directly: it is no answer the run asks for.
    std::string ReadDemoJumpTime();
    void WriteDemoJumpTime(const std::string& text);
    // The crash handler's part of the demo: a recording in progress is closed with a no-op event and saved, and
    // becomes the attachment; the game's own demo path (GetCrashDemoFilePath) takes its place when it names one.
    // Afterwards nothing more is recorded or replayed.
    struct CrashDemoAttachment {
        std::string mPath;
        bool mAttach = false;
    };
    CrashDemoAttachment FinishDemoForCrash();

    // Trace of the run for comparing a recording with its replay. Off by default and then free; once enabled,
    // every update folds the update count, the pointer position and whatever the game adds through AddToDemoTrace
    // into a running hash and keeps that hash per update, so two runs can be compared update for update.
    void EnableDemoTrace(bool on) { mDemoTraceOn = on; }
    bool DemoTraceEnabled() const { return mDemoTraceOn; }
    void AddToDemoTrace(const void* data, std::size_t size);
    void AddToDemoTrace(std::int64_t value) { AddToDemoTrace(&value, sizeof value); }
    std::uint64_t GetDemoTraceHash() const { return mDemoTraceHash; }
    // The running hash after each update, in update order (empty unless enabled).
    const std::vector<std::uint64_t>& GetDemoTrace() const { return mDemoTrace; }

    bool mPlayingDemo = false;
    bool mRecordingDemo = false;
    std::string mDemoPrefix = "vellapp";
    std::string mDemoFileName = "vellapp.dmo";
    // The run's random seed: taken from the tick count at start-up, written into a recorded demo and replaced by the
    // recorded one when a demo plays back, so that the shared generator draws the same values again.
    std::uint32_t mRandSeed = 0;
    int mDemoRecordLimit = 0;
    int mDemoPlayIndex = -1;
    int mDemoTarget = 0;
    bool mDemoUnlimited = false;
    bool mDemoPaused = false;
    bool mDemoSingleStep = false;
    bool mDemoSoundSaved = false;
    double mDemoSavedMusic = 0;
    double mDemoSavedSfx = 0;
    // Set while a fast-forward silences the sound; it zeroes the volumes without touching the mute count, which
    // scenes and games read (they stop while muted, so a muted fast-forward would leave the recorded path).
    bool mDemoFastForwardSilent = false;
    std::uint32_t mDemoLastFastDraw = 0;
    bool mDemoLoadingReplayed = false;

protected:
    bool DemoPlaying() const;
    bool DemoRecording() const;
    void EnqueueMessage(const WindowMessage& message);
    void HandleMouseMessage(const WindowMessage& message);
    void HandleKeyDown(int key, std::uint32_t message);
    // The window's place: the frame's size round the logical one, kept on the desktop, remembered when it moves.
    WindowRect OuterWindowSize() const;
    static void KeepOnWorkArea(int& x, int& y, const WindowRect& outer, const WindowRect& work);
    void WindowMoved();
    void ApplyVolumes();
    bool OpenSettings();
    void CursorThreadProc();
    void RunLoadingHook();
    void CountUpdateForTooFastDetector(std::uint32_t now);
    // The draw-or-sleep step's sleep while nothing is due for `quiet` updates after the one `rest` ms away: blocks
    // until an event, a wake or the first update that may change something, then runs the updates that came due in
    // the meantime, before any input that woke it is handled. Returns the time waited.
    int WaitThroughQuietUpdates(int rest, int quiet, double budget);
    // The timed step while idle: no update is owed for the time; waits for a message or the next idle test.
    bool RestWhileIdle(bool maySleep);
    // Puts a cursor move the cursor thread left for the next present on the screen now, since none is coming.
    void ShowCursorBeforeWaiting();
    void WakeCursorThread();
    // Wakes the cursor thread to see the shutdown flag and waits for it to end.
    void StopCursorThread();
    void DrawOrSleep(double budget, bool maySleep, bool& slept);
    CriticalSection& ImageLock();
    std::unique_ptr<MemoryImage> NewDisplayImage();
    void DeleteSharedImages();
    void CreateCursors();
    void DestroyCursors();
    void UpdateFocusState(bool muteHandled);
    void HandleInputMessage(const WindowMessage& message);
    void ApplyMouseInside(bool inside);
    static bool ButtonMessageFor(bool down, int clickCode, std::uint32_t& message);
    static bool ButtonOfMessage(std::uint32_t message, bool& down, int& clickCode);
    void RecordInputMessage(const WindowMessage& message);
    void ReplayDemoEvent(const DemoEvent& event);
    bool FastForwardDemo();
    // Smooth update mode's step fraction: updates per display refresh (1 outside smooth mode).
    float UpdateStepFraction() const;
    // After an update: the smooth mode's catch-up updates and its fractional update. Playback and recording must
    // run them alike at every speed, or the replay leaves the recorded path.
    void RunCatchUpUpdates(float step, bool countConsecutive);
    // Frame pacing where the present does not wait for the vertical blank: when the next present may come.
    void SchedulePresentAfter(std::uint32_t now);
    int MillisUntilPresentDue(std::uint32_t now) const;
    // The playback part of the timed step: pause and fast-forward; handled tells whether it took the step.
    bool DemoFastForwardStep(bool maySleep, bool& handled);
    void FoldDemoTrace();
    // The loop's pass while a playback dialog is open: the dialog updates and draws over the standing run.
    bool DemoDialogStep(bool maySleep);
    void HandleDemoDialogInput(const WindowMessage& message);
    // Ends playback for a reason the user must see (a damaged or out-of-step demo).
    void FailDemo(const std::string& message);

    std::unique_ptr<WidgetManager> mWidgetManager;
    AppResourceHost mResourceHost{this};
    std::unique_ptr<ResourceManager> mResourceManager;
    std::unique_ptr<AppDisplay> mDisplay;
    std::unique_ptr<SoundManager> mSoundManager;
    std::unique_ptr<MusicInterface> mMusicInterface;
    std::unique_ptr<PlatformWindow> mWindow;
    std::unique_ptr<SingleInstance> mSingleInstance;
    std::unique_ptr<AdapterProbe> mAdapterProbe;  // asked before the window exists, answered by a child process
    std::unique_ptr<SettingsStore> mSettings;
    DemoSync* mDemo = nullptr;
    std::unique_ptr<DemoRecorder> mDemoRecorder;
    bool mDemoTraceOn = false;
    std::uint64_t mDemoTraceHash = 0xcbf29ce484222325ull;
    std::vector<std::uint64_t> mDemoTrace;
    bool mDemoFailureShown = false;
    bool mDemoDisplaySynced = false;
    std::map<int, std::pair<int, std::string>> mDemoWebResults;  // recorded web results not yet taken
    std::unique_ptr<DemoDialog> mDemoDialog;
    bool mDemoDialogDrawn = false;
    CursorHandle mHandCursor = 0;
    CursorHandle mDraggingCursor = 0;
    std::string mConfigFolder;
    std::vector<std::string> mArgs;
    std::map<std::string, std::wstring> mTextProperties;
    std::set<MemoryImage*> mMemoryImages;
    CriticalSection mImageLockWithoutDisplay;
    NativeDisplay mNativeDisplay = NativeDisplay::Make888();
    // Keyed by (file name, variant), both upper case. Records never move, so handles may point at them.
    std::map<std::pair<std::string, std::string>, SharedImage> mSharedImages;
    // Raised by handles on any thread; the main thread's purge clears it.
    std::atomic<bool> mSharedImagesPurge{false};
    std::thread mLoadingThread;
    std::thread mCursorThread;
    // The cursor thread sleeps until the pump sees the pointer move (or the application stops).
    std::mutex mCursorWakeMutex;
    std::condition_variable mCursorWake;
    bool mCursorWakeRaised = false;
    int mPumpedCursorX = -1, mPumpedCursorY = -1;
};

} // namespace Vell
