#pragma once
// The game application on a copy of the fixture game in a scratch folder of its own: the copy, the data folder and
// the message-box hook (boxes noted as "caption: text") for as long as the test lives, and the start the game's
// main makes, past the splash into the entry scene.
#include "engine/app/AppDisplay.h"
#include "engine/audio/SoundManager.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformWindow.h"
#include "game/scene/GameApp.h"
#include "game/scene/Loading.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace VellTest {

class FixtureGame {
protected:
    FixtureGame() {
        std::filesystem::copy(std::filesystem::path(VELL_TEST_DATA_DIR) / "game", mFolder.Path("game"),
                              std::filesystem::copy_options::recursive);
        setenv("XDG_DATA_HOME", mFolder.Path("appdata").c_str(), 1);
        mOldFolder = std::filesystem::current_path();
        mOldHook = Vell::SetMessageBoxHook([this](const Vell::MessageBoxRequest& r) {
            mBoxes.push_back(r.mCaption + ": " + r.mText);
            return Vell::IDOK;
        });
    }
    ~FixtureGame() {
        Vell::SetMessageBoxHook(mOldHook);
        std::filesystem::current_path(mOldFolder);
    }

    std::string GamePath(const std::string& name) { return mFolder.Path("game/" + name); }
    // Starts the application on the copy in the window given; without a display the window's own is made.
    void StartGame(Vell::GameApp& app, std::unique_ptr<Vell::PlatformWindow> window,
                   std::unique_ptr<Vell::AppDisplay> display) {
        app.SetMainWindow(std::move(window));
        if (display) app.SetDisplay(std::move(display));
        app.SetSoundManager(std::make_unique<Vell::NullSoundManager>());
        app.SetConfigFolder(mFolder.Path("config"));
        app.mOnlyAllowOneCopy = false;
        app.mStartFolder = GamePath("");
        app.InitializeApplication();
    }
    // Through the loading-completed hook, then the splash clicked and run to its end.
    static void EnterFirstScene(Vell::GameApp& app) {
        ASSERT_FALSE(app.mShutdown);
        app.FinishBackgroundLoad();
        app.mLoading->MouseUp(0, 0, 0, 1);
        for (int i = 0; i < 1000 && app.mLoading->mVisible; ++i) app.mLoading->UpdateF(1.0f);
    }

    ScratchFolder mFolder;
    std::filesystem::path mOldFolder;
    Vell::MessageBoxHook mOldHook;
    std::vector<std::string> mBoxes;
};

} // namespace VellTest
