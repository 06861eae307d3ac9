// What a scene reads of the game application: the mouse buttons come from the state the input queue fed, so a
// demo that replays the queue replays them too.
#include "engine/audio/SoundManager.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/platform/Clock.h"
#include "engine/platform/WindowMessages.h"
#include "engine/widgets/FlashWidget.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace Vell;

// A game application started without game data, on a null window and display.
class GameAppHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        mFolder = std::filesystem::temp_directory_path() / ("vell_gameapp_" + std::to_string(rd()));
        std::filesystem::create_directories(mFolder);
        setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        mClock.AdvanceMillis(1000);
        SetTickSource(&mClock);
        mApp = std::make_unique<GameApp>();
        mApp->SetMainWindow(CreateNullWindow());
        mApp->SetWidgetManager(std::make_unique<WidgetManager>(mApp.get()));
        mApp->SetDisplay(std::make_unique<NullDisplay>(800, 600));
        mApp->SetSoundManager(std::make_unique<NullSoundManager>());
        mApp->SetConfigFolder((mFolder / "config").string());
        mApp->mOnlyAllowOneCopy = false;
        // The base's start only: this needs no game data.
        mApp->VellAppBase::InitializeApplication();
    }
    void TearDown() override {
        mApp.reset();
        SetTickSource(nullptr);
        std::filesystem::remove_all(mFolder);
    }

    std::filesystem::path mFolder;
    ManualTickSource mClock;
    std::unique_ptr<GameApp> mApp;
};

TEST_F(GameAppHost, ExpressionMouseButtonsFollowTheInputQueue) {
    GameApp* app = mApp.get();
    Quest quest(app, 0);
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

// Without a movie player, "add_flash" still places a widget on the object: it shows its background, and its movie
// counts as one that ended at once.
TEST_F(GameAppHost, AddFlashPlacesAMovieThatEndedAtOnce) {
    // Script file names are relative to the game's folder, the working folder here.
    const std::string movie = mFolder.filename().string() + "_intro.swf";
    std::ofstream(movie) << "movie";
    Quest quest(mApp.get(), 0);
    quest.ResetScene();
    mApp->mCurrentQuest = &quest;
    quest.MakeObject(std::string(), "screen", false, false);
    const int index = quest.find_obj("screen");
    QuestObject& o = quest.mObjects[static_cast<std::size_t>(index)];
    o.mX = 30;
    o.mY = 40;
    o.mWidth = 20;
    o.mHeight = 10;
    EXPECT_TRUE(quest.Execute("add_flash screen " + movie + " transparent"));
    ASSERT_NE(o.mFlash, nullptr);
    EXPECT_TRUE(o.mFlashShown);
    EXPECT_FALSE(o.mFlash->HasControl());
    EXPECT_EQ(o.mFlash->GetRect(), Rect(30, 40, 20, 10));
    EXPECT_FALSE(o.mFlash->mVisible);
    EXPECT_EQ(o.mFlash->mBackgroundColor.mRed, 254);
    EXPECT_EQ(o.mFlash->mPlayState, FlashWidget::STATE_PLAYING);
    o.mFlash->Update();
    EXPECT_EQ(o.mFlash->mPlayState, FlashWidget::STATE_ENDED);
    EXPECT_TRUE(quest.Execute("restart_flash screen"));

    // The movie lies under the object's picture, which frames it.
    auto frame = std::make_unique<MemoryImage>();
    ASSERT_TRUE(frame->Create(20, 10));
    std::fill_n(frame->GetPixels(), 20 * 10, 0xFF0000FFu);
    frame->MarkPixelsChanged();
    o.SetImage(frame.get());
    o.mCorners[0].mX = 30;
    o.mCorners[0].mY = 40;
    o.mFlash->mBackgroundColor = Color(0, 255, 0, 255);
    o.mFlash->mNeedsRender = true;
    MemoryImage canvas;
    ASSERT_TRUE(canvas.Create(100, 100));
    Graphics g(&canvas);
    quest.DrawObject(&g, o);
    const uint32_t shown = canvas.GetPixels()[45 * 100 + 35];
    EXPECT_EQ((shown >> 8) & 0xFF, 0u) << std::hex << shown;  // no green of the movie's background
    EXPECT_GE(shown & 0xFF, 250u) << std::hex << shown;       // the picture's blue
    o.SetImage(nullptr);
    mApp->mCurrentQuest = nullptr;
    std::filesystem::remove(movie);
}

// A landed flight leaves the table and the records behind it move up, each with its own particle system: none is
// shared between two records, and the landed one's is freed.
TEST_F(GameAppHost, LandedFlightLeavesTheTableWithItsParticles) {
    Quest quest(mApp.get(), 0);
    quest.ResetScene();
    ParticleSystem* second = nullptr;
    for (int i = 0; i < 2; ++i) {
        QuestObject& flight = mApp->mFlights[static_cast<size_t>(i)];
        flight.mName = i == 0 ? "key" : "coin";
        flight.mFlightTime = 50;
        flight.mParticles = std::make_unique<ParticleSystem>();
        flight.mHasParticles = true;
        if (i == 1) second = flight.mParticles.get();
    }
    mApp->mFlightCount = 2;
    mApp->mFlights[0].mFlightTime = 1;
    quest.UpdateFlight(mApp->mFlights[0], 2);
    ASSERT_EQ(mApp->mFlightCount, 1);
    EXPECT_EQ(mApp->mFlights[0].mName, "coin");
    EXPECT_EQ(mApp->mFlights[0].mParticles.get(), second);
    EXPECT_EQ(mApp->mFlights[1].mParticles, nullptr);
    EXPECT_EQ(quest.mMessages.count("key_picked"), 1u);
}

// The scene's pointer starts where the widgets last saw the mouse, in game coordinates.
TEST_F(GameAppHost, MousePositionIsTheLastOneTheWidgetsSaw) {
    int x = -1, y = -1;
    mApp->GetMousePosition(x, y);
    const int startX = x, startY = y;
    mApp->AppWindowProc(WindowMessage{1, WM_MOUSEMOVE, 0, MakeLParam(123, 45)});
    mApp->GetMousePosition(x, y);
    EXPECT_EQ(x, startX);  // queued, not yet handed to the widgets
    EXPECT_EQ(y, startY);
    while (mApp->HandleQueuedInput()) {
    }
    mApp->GetMousePosition(x, y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
    Quest quest(mApp.get(), 0);
    quest.ResetScene();
    EXPECT_EQ(quest.mMouseX, 123);
    EXPECT_EQ(quest.mMouseY, 45);
}

// In debug mode the engine's developer keys are on from the start, but the scene's editor keys wait for the
// developer's Ctrl+Alt+D; the next one switches both off.
TEST_F(GameAppHost, EditorKeysWaitForTheDeveloperKeysToBeSwitchedOn) {
    mApp->mConfig.mDebugMode = true;
    ASSERT_TRUE(mApp->mDebugKeysEnabled);
    Quest quest(mApp.get(), 0);
    quest.ResetScene();
    quest.KeyDown('T');
    EXPECT_EQ(quest.mEditorMode, 0);
    const auto toggle = [&] {
        const auto send = [&](std::uint32_t message, int key) {
            mApp->AppWindowProc(WindowMessage{1, message, static_cast<std::uintptr_t>(key), 1});
        };
        for (int key : {VK_CONTROL, VK_MENU, int('D')}) send(WM_KEYDOWN, key);
        for (int key : {int('D'), VK_MENU, VK_CONTROL}) send(WM_KEYUP, key);
        while (mApp->HandleQueuedInput()) {
        }
    };
    toggle();
    EXPECT_TRUE(mApp->mDebugKeysEnabled);
    quest.KeyDown('T');
    EXPECT_EQ(quest.mEditorMode, 1);
    quest.KeyDown('T');
    toggle();
    EXPECT_FALSE(mApp->mDebugKeysEnabled);
    quest.KeyDown('T');
    EXPECT_EQ(quest.mEditorMode, 0);
    // Debug mode stays needed besides the keys.
    toggle();
    mApp->mConfig.mDebugMode = false;
    quest.KeyDown('T');
    EXPECT_EQ(quest.mEditorMode, 0);
}

} // namespace
