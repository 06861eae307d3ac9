#pragma once
// A headless application for tests: in-memory window, null display and sound, a fake clock whose sleeps only
// advance it, and a widget manager that records what reaches it.
#include "engine/app/VellAppBase.h"
#include "engine/audio/SoundManager.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace VellTest {

using namespace Vell;


struct MouseCall {
    char mKind;  // 'd' down, 'u' up, 'm' move, 'w' wheel
    int mX, mY, mCode;
    bool operator==(const MouseCall&) const = default;
};

class RecordingHost final : public WidgetManager {
public:
    explicit RecordingHost(VellAppBase* app) : WidgetManager(app) {}
    bool UpdateFrame() override {
        ++mUpdates;
        if (mOnUpdate) mOnUpdate();
        return mDirty;
    }
    bool UpdateFrameF(float fraction) override {
        ++mFractionalUpdates;
        mFractionSum += fraction;
        if (mOnUpdateF) mOnUpdateF();
        return false;
    }
    bool DrawScreen() override {
        ++mDraws;
        if (mOnDraw) mOnDraw();
        return mDrawsSomething;
    }
    // It wants every update, so the loop keeps its frame-by-frame timing (IdleLoopTest covers the sleeping one).
    int QuietUpdates() const override { return 0; }
    void MouseMoveOrDrag(int x, int y) override {
        WidgetManager::MouseMoveOrDrag(x, y);
        mMouse.push_back({'m', x, y, 0});
    }
    void MouseDown(int x, int y, int code) override {
        WidgetManager::MouseDown(x, y, code);
        mMouse.push_back({'d', x, y, code});
    }
    void MouseUp(int x, int y, int code) override {
        WidgetManager::MouseUp(x, y, code);
        mMouse.push_back({'u', x, y, code});
    }
    void MouseWheel(int delta) override { mMouse.push_back({'w', 0, 0, delta}); }
    void KeyDown(int key) override {
        WidgetManager::KeyDown(key);
        mKeys.push_back(key);
    }
    void KeyChar(char c) override { mChars += c; }
    void MarkAllDirty() override { ++mMarkAllDirty; }
    void DeleteWidget(Widget* widget) override { mDeleted.push_back(widget); }

    std::function<void()> mOnUpdate;
    std::function<void()> mOnUpdateF;
    std::function<void()> mOnDraw;
    bool mDirty = false;
    bool mDrawsSomething = false;
    int mUpdates = 0, mDraws = 0, mMarkAllDirty = 0, mFractionalUpdates = 0;
    double mFractionSum = 0;
    std::vector<MouseCall> mMouse;
    std::vector<int> mKeys;
    std::string mChars;
    std::vector<Widget*> mDeleted;
};

class TestApp : public VellAppBase {
public:
    using VellAppBase::RunCatchUpUpdates;
    void PreShutdownHook() override { ++mPreShutdownCalls; }
    void SaveSettings() override {
        ++mSaveSettingsCalls;
        VellAppBase::SaveSettings();
    }
    void FinishBackgroundLoad() override {
        ++mFinishCalls;
        mFinishThread = std::this_thread::get_id();
    }
    void LoadInBackground() override {
        ++mLoadCalls;
        mLoadThread = std::this_thread::get_id();
        // Counts its work the way a game's loader does, for the loading screen on the main thread.
        mNumLoadingThreadTasks = kLoadingTasks;
        for (int i = 0; i < kLoadingTasks; ++i) {
            ++mCompletedLoadingThreadTasks;
            std::this_thread::yield();
        }
    }
    int MsgBox(const std::string& text, const std::string& caption, unsigned flags) override {
        mMessages.emplace_back(text, caption);
        return VellAppBase::MsgBox(text, caption, flags);
    }
    bool CursorThreadStarted() const { return mCursorThread.joinable(); }
    static constexpr int kLoadingTasks = 200;
    std::vector<std::pair<std::string, std::string>> mMessages; // text, caption
    std::atomic<int> mLoadCalls{0};
    int mFinishCalls = 0, mPreShutdownCalls = 0, mSaveSettingsCalls = 0;
    std::thread::id mLoadThread, mFinishThread;
};

inline std::filesystem::path TempFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / ("vell_app_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Starts an 800 x 600 application on the SDL window (the dummy video driver in tests), so that its display is the
// real one; settings go below the folder.
inline void StartOnSdl(TestApp& app, const std::filesystem::path& folder) {
    app.mWidth = 800;
    app.mHeight = 600;
    app.mOnlyAllowOneCopy = false;
    app.SetConfigFolder((folder / "config").string());
    app.SetMainWindow(CreateSdlWindow());
    app.SetSoundManager(std::make_unique<NullSoundManager>());
    app.InitializeApplication();
}

// Builds and starts a headless application the way a game would, with the test doubles in place.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        // Time is the test's: sleeping advances it, nothing waits.
        mClock.AdvanceMillis(1000);
        SetTickSource(&mClock);
        mApp = std::make_unique<TestApp>();
        mApp->SetMainWindow(CreateNullWindow());
        auto host = std::make_unique<RecordingHost>(mApp.get());
        mHost = host.get();
        mApp->SetWidgetManager(std::move(host));
        mApp->SetDisplay(std::make_unique<NullDisplay>(800, 600));
        auto sound = std::make_unique<NullSoundManager>();
        mSound = sound.get();
        mApp->SetSoundManager(std::move(sound));
        mApp->SetConfigFolder((mFolder / "config").string());
        mApp->mProductName = "VellTest";
        mApp->mWidth = 800;
        mApp->mHeight = 600;
        mApp->mOnlyAllowOneCopy = false;
        mApp->InitializeApplication();
    }

    void TearDown() override {
        mApp.reset();
        SetTickSource(nullptr);
        std::filesystem::remove_all(mFolder);
    }

    // Runs main-loop passes until the fake clock has advanced by the given time.
    void RunFor(std::uint32_t ms) {
        const std::uint32_t end = Now() + ms;
        for (int guard = 0; static_cast<std::int32_t>(Now() - end) < 0 && guard < 1000000; ++guard)
            mApp->PumpOrStep(nullptr);
    }

    static std::uint32_t Now() { return ClockMillis(); }
    void Advance(std::uint32_t ms) { mClock.AdvanceMillis(ms); }

    void Send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        mApp->AppWindowProc(WindowMessage{1, message, wParam, lParam});
    }

    void HandleAll() {
        while (mApp->HandleQueuedInput()) {
        }
    }

    std::filesystem::path mFolder;
    ManualTickSource mClock;
    std::unique_ptr<TestApp> mApp;
    RecordingHost* mHost = nullptr;
    NullSoundManager* mSound = nullptr;
};

} // namespace VellTest
