// What a scene reads of the game application: the mouse buttons come from the state the input queue fed, so a
// demo that replays the queue replays them too.
#include "engine/audio/SoundManager.h"
#include "engine/platform/Clock.h"
#include "engine/platform/WindowMessages.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

using namespace Vell;

TEST(GameAppHost, ExpressionMouseButtonsFollowTheInputQueue) {
    std::random_device rd;
    const auto folder = std::filesystem::temp_directory_path() / ("vell_gameapp_" + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ManualTickSource clock;
    clock.AdvanceMillis(1000);
    SetTickSource(&clock);
    {
        auto app = std::make_unique<GameApp>();
        app->SetMainWindow(CreateNullWindow());
        app->SetWidgetManager(std::make_unique<WidgetManager>(app.get()));
        app->SetDisplay(std::make_unique<NullDisplay>(800, 600));
        app->SetSoundManager(std::make_unique<NullSoundManager>());
        app->SetConfigFolder((folder / "config").string());
        app->mOnlyAllowOneCopy = false;
        // The base's start only: this needs no game data.
        app->VellAppBase::InitializeApplication();

        Quest quest(app.get(), 0);
        quest.ResetScene();
        const auto value = [&](const char* expression) { return quest.mTeSk->Evaluate(expression); };
        EXPECT_EQ(value("mouse_lb"), 0);
        app->AppWindowProc(WindowMessage{1, WM_LBUTTONDOWN, 0, MakeLParam(10, 20)});
        EXPECT_EQ(value("mouse_lb"), 0);  // queued, not yet handed to the widgets
        while (app->HandleQueuedInput()) {
        }
        EXPECT_EQ(value("mouse_lb"), 1);
        EXPECT_EQ(value("mouse_rb"), 0);
        app->AppWindowProc(WindowMessage{1, WM_RBUTTONDOWN, 0, MakeLParam(10, 20)});
        app->AppWindowProc(WindowMessage{1, WM_LBUTTONUP, 0, MakeLParam(10, 20)});
        while (app->HandleQueuedInput()) {
        }
        EXPECT_EQ(value("mouse_lb"), 0);
        EXPECT_EQ(value("mouse_rb"), 1);
    }
    SetTickSource(nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
