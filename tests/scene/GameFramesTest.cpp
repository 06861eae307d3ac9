// The game program as the player starts it, in-process: the demo game's data folder given with "-changedir", the
// real display on SDL's dummy video driver, a clock that moves only when the test moves it, and fresh settings and
// application-data folders. Frames of the presented screen are compared with committed goldens within a tolerance
// (VELL_UPDATE_GOLDEN=1 rewrites them; a difference writes the frame beside the build for a look).
#include "engine/app/AppDisplay.h"
#include "engine/graphics/ImageLib.h"
#include "engine/platform/Clock.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/WindowMessages.h"
#include "game/scene/GameApp.h"
#include "game/scene/Loading.h"
#include "game/script/Quest.h"
#include "tests/GoldenImage.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace Vell;

namespace {

class GameFrames : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", mFolder.Path("appdata").c_str(), 1);
        mOldFolder = std::filesystem::current_path();
        mOldHook = SetMessageBoxHook([this](const MessageBoxRequest& r) {
            mBoxes.push_back(r.mCaption + ": " + r.mText);
            return IDOK;
        });
        SetTickSource(&mClock);
    }
    void TearDown() override {
        if (mApp) {
            mApp->mShutdown = true;
            mApp->WaitForLoadingThread();
            mApp.reset();
        }
        SetTickSource(nullptr);
        SetMessageBoxHook(mOldHook);
        std::filesystem::current_path(mOldFolder);
    }

    // The start main() makes, then what the application's run does before its loop, but with the loading finished
    // before the first update and without the cursor thread, which follows the real pointer: both would make the
    // frames depend on timing.
    void Start() {
        const std::string data = std::filesystem::canonical(std::string(VELL_TEST_DATA_DIR "/../../data")).string();
        const std::string changeDir = "-changedir=" + data;
        const char* argv[] = {"vellgame", changeDir.c_str()};
        mApp = std::make_unique<GameApp>();
        mApp->SetCommandLine(2, argv);
        mApp->SetConfigFolder(mFolder.Path("config"));
        mApp->mOnlyAllowOneCopy = false;  // tests run side by side
        mApp->InitializeApplication();
        ASSERT_FALSE(mApp->mShutdown);
        mApp->StartLoadingThread();
        mApp->WaitForLoadingThread();
        mApp->GetMainWindow()->Show(true);
        mApp->mRunning = true;
    }
    // Runs the main loop until the update count reaches the given number, 10 ms of clock per update.
    void RunUntilUpdate(int update) {
        while (mApp->mUpdateCount < update && !mApp->mShutdown) {
            mClock.AdvanceMillis(10);
            mApp->StepUntilUpdated();
        }
    }
    ImageLib::ImagePtr Frame() {
        const std::string path = mFolder.Path("frame.png");
        if (!mApp->GetDisplay()->WriteScreenshot(path))
            return nullptr;
        return ImageLib::GetPNGImage(path);
    }

    VellTest::ScratchFolder mFolder;
    std::filesystem::path mOldFolder;
    ManualTickSource mClock;
    std::unique_ptr<GameApp> mApp;
    MessageBoxHook mOldHook;
    std::vector<std::string> mBoxes;
};

TEST_F(GameFrames, DemoGameShowsTheSplashThenTheEntryScene) {
    Start();
    RunUntilUpdate(30);
    ASSERT_NE(mApp->mLoading, nullptr);
    EXPECT_TRUE(mApp->mLoading->mVisible);
    ImageLib::ImagePtr splash = Frame();
    ASSERT_NE(splash, nullptr);
    VellTest::ExpectGoldenFrame(*splash, "scene/game_splash");

    // A click through the window's input queue skips the rest of the splash's minimum time; it fades out and the
    // entry scene takes over.
    const WindowHandle window = mApp->GetMainWindow()->GetHandle();
    for (const std::uint32_t kind : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP})
        mApp->AppWindowProc(WindowMessage{window, kind, 0, MakeLParam(400, 300)});
    // The still splash is slept through, so the click may come some updates after the 30th.
    RunUntilUpdate(mApp->mUpdateCount + 130);
    EXPECT_FALSE(mApp->mLoading->mVisible);
    ASSERT_NE(mApp->mCurrentQuest, nullptr);
    EXPECT_TRUE(mApp->mCurrentQuest->mVisible);
    EXPECT_EQ(mApp->mCurrentQuest->mSceneName, "scenes/menu/");
    ImageLib::ImagePtr entry = Frame();
    ASSERT_NE(entry, nullptr);
    VellTest::ExpectGoldenFrame(*entry, "scene/game_entry");
    EXPECT_TRUE(mBoxes.empty()) << mBoxes.front();
}

} // namespace
