#pragma once
// For the widget tests that need the application around the manager: modal dialogs, the clipboard, time.
#include "engine/app/AppDisplay.h"
#include "engine/app/VellAppBase.h"
#include "engine/audio/SoundManager.h"
#include "engine/graphics/ImageHost.h"
#include "engine/platform/Clock.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/widgets/WidgetManager.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace VellTest {

using namespace Vell;

// A headless application (null window, display and sound) owning the widget manager; time moves only when told to.
// A real platform window is opened beside it so that the clipboard works.
class HeadlessApp : public VellAppBase {
public:
    std::vector<std::string> mButtonCalls;
    int mModalOpened = 0, mModalClosed = 0;

    void OnButtonPress(int id) override { mButtonCalls.push_back("press " + std::to_string(id)); }
    void OnButtonRelease(int id) override { mButtonCalls.push_back("release " + std::to_string(id)); }
    void ModalDialogOpened() override { ++mModalOpened; }
    void ModalDialogClosed() override { ++mModalClosed; }
};

class AppWidgetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ImageHost::SetCurrent(&mHost);
        mFolder = std::filesystem::temp_directory_path() /
                  ("vell_widgets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   "_" + std::to_string(getpid()));
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        mClipboardWindow = CreatePlatformWindow();
        mClipboardWindow->Create(WindowDesc{});
        // Time is the test's: sleeping advances it, nothing waits.
        mClock.AdvanceMillis(1000);
        SetTickSource(&mClock);
        mApp = std::make_unique<HeadlessApp>();
        mApp->SetMainWindow(CreateNullWindow());
        mApp->SetDisplay(std::make_unique<NullDisplay>(800, 600));
        mApp->SetSoundManager(std::make_unique<NullSoundManager>());
        mApp->SetConfigFolder((mFolder / "config").string());
        mApp->mProductName = "VellWidgetTest";
        mApp->mWidth = 800;
        mApp->mHeight = 600;
        mApp->mOnlyAllowOneCopy = false;
        mApp->InitializeApplication();
        mManager = mApp->GetWidgetManager();
    }
    void TearDown() override {
        mApp.reset();
        SetTickSource(nullptr);
        mClipboardWindow.reset();
        std::filesystem::remove_all(mFolder);
        ImageHost::SetCurrent(nullptr);
    }

    StandaloneImageHost mHost;
    std::filesystem::path mFolder;
    ManualTickSource mClock;
    std::unique_ptr<PlatformWindow> mClipboardWindow;
    std::unique_ptr<HeadlessApp> mApp;
    WidgetManager* mManager = nullptr;
};

} // namespace VellTest
