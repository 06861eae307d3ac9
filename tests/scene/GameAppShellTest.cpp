// The game application started headless on a copy of the fixture game: start-up, the scene stack, the splash,
// the fade overlay and the cursors.
#include "engine/app/AppDisplay.h"
#include "engine/audio/SoundManager.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/Clock.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/WindowMessages.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/DialogButton.h"
#include "engine/widgets/WidgetManager.h"
#include "game/minigames/MG3D.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/Cover.h"
#include "game/scene/GameApp.h"
#include "game/scene/Loading.h"
#include "game/scene/Scramble.h"
#include "game/scene/Spot.h"
#include "game/scene/UCD.h"
#include "game/script/Quest.h"
#include "tests/scene/FixtureGame.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Vell;

namespace {

class GameShell : public ::testing::Test, protected VellTest::FixtureGame {
protected:
    void TearDown() override { mApp.reset(); }

    void WriteGameFile(const std::string& name, const std::string& text) { std::ofstream(GamePath(name)) << text; }

    template <class App = GameApp>
    App& Start(int displayHeight = 600) {
        auto app = std::make_unique<App>();
        App& started = *app;
        mApp = std::move(app);
        StartGame(*mApp, CreateNullWindow(), std::make_unique<NullDisplay>(800 * displayHeight / 600, displayHeight));
        return started;
    }
    // A start that must end the process with a failure code, its message box showing the given text.
    void ExpectStartFails(const char* text) {
        EXPECT_EXIT(
            {
                SetMessageBoxHook([](const MessageBoxRequest& r) {
                    std::fprintf(stderr, "%s\n", r.mText.c_str());
                    return IDOK;
                });
                Start();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), text);
    }
    // Start-up through the loading-completed hook, then the splash clicked and run to its end.
    void StartAndEnter() {
        Start();
        EnterFirstScene(*mApp);
    }
    // The die as the playroom sets it up, in the entry scene, and an empty child scene "scenes/cc/".
    void WriteDieGame() {
        std::filesystem::create_directories(GamePath("images/3d"));
        std::filesystem::create_directories(GamePath("scenes/cc"));
        WriteGameFile("images/3d/dice.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
        WriteGameFile("scenes/entry/init.scr",
                      "[set_mg_3d_margins 230 610 140 415 0 60]\n[set_mg_3d_restitutions 0.97 0.9 0.5 0.7]\n"
                      "[set_mg_3d_g 0.05 200]\n[make_timer first_clock] [set_timer first_clock 150]\n");
        WriteGameFile("scenes/cc/init.scr", "\n");
    }

    std::unique_ptr<GameApp> mApp;
};

} // namespace

TEST_F(GameShell, StartUpLoadsSharedResourcesThenBuildsTheWidgetsOnLoading) {
    std::ofstream(GamePath("log.txt")) << "old line\r\n";
    Start();
    ASSERT_FALSE(mApp->mShutdown);
    EXPECT_TRUE(mBoxes.empty());
    // Fonts, cursors and the interface picture are bound; the splash is up, nothing else yet.
    for (Font* font : mApp->mFonts) EXPECT_NE(font, nullptr);
    for (Image* cursor : mApp->mCursorImages) EXPECT_NE(cursor, nullptr);
    EXPECT_NE(mApp->mResources.mCandy, nullptr);
    EXPECT_EQ(mApp->GetCursorKind(), CURSOR_HAND);
    ASSERT_NE(mApp->mLoading, nullptr);
    EXPECT_TRUE(mApp->mLoading->mVisible);
    EXPECT_NE(mApp->mLoading->mSplash, nullptr);
    EXPECT_EQ(mApp->mQuests[0], nullptr);
    EXPECT_EQ(mApp->mCurrentQuestIndex, -1);
    // The log of this run starts with "New game"; "Init" went to the previous run's.
    std::ifstream log(GamePath("log.txt"));
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first, "New game\r");

    mApp->FinishBackgroundLoad();
    EXPECT_EQ(mApp->mLoading->mProgress, Loading::kReady);
    EXPECT_EQ(mApp->mLoading->mMinimumTime, 50);  // from the configuration
    EXPECT_EQ(mApp->mLoading->mFadeDuration, 20);
    ASSERT_NE(mApp->mQuests[0], nullptr);
    EXPECT_EQ(mApp->mCurrentQuest, mApp->mQuests[0]);
    EXPECT_EQ(mApp->mCurrentQuestIndex, 0);
    ASSERT_NE(mApp->mMiniGames, nullptr);  // built before the first scene, which reaches the games through it
    EXPECT_EQ(mApp->mQuests[0]->mMiniGames, mApp->mMiniGames);
    ASSERT_NE(mApp->mCover, nullptr);
    EXPECT_EQ(mApp->mCover->mZOrder, 6001);
    EXPECT_TRUE(mApp->mCover->mReport);
    EXPECT_FALSE(mApp->mCover->mVisible);
    EXPECT_FALSE(mApp->mConfig.mDebugMode);  // the shipped configuration keeps the developer tools off

    // The pause picture is read when the game first pauses, and the splash is let go once it has faded.
    EXPECT_EQ(mApp->mPauseImageStore, nullptr);
    EXPECT_NE(mApp->PauseImage(), nullptr);
    mApp->mLoading->MouseUp(0, 0, 1, 1);
    for (int i = 0; i < 100 && mApp->mLoading->mVisible; ++i) mApp->mLoading->UpdateF(1.0f);
    EXPECT_FALSE(mApp->mLoading->mVisible);
    EXPECT_EQ(mApp->mLoading->mSplash, nullptr);
    EXPECT_FALSE(mApp->mStartFailed);
}

TEST_F(GameShell, MissingSharedResourceIdEndsStartUpWithItsTextAndAFailureCode) {
    // A manifest whose "Common" group lacks a picture nothing draws still stops the game.
    std::ifstream in(GamePath("properties/resources.xml"));
    std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string line = "  <Image id=\"IMAGE_CUR_13_ANI\" path=\"images/cursor\"/>\n";
    manifest.erase(manifest.find(line), line.size());
    WriteGameFile("properties/resources.xml", manifest);
    ExpectStartFails("IMAGE_CUR_13_ANI");
}

TEST_F(GameShell, ScrambledManifestIsReadFromMemoryAndNothingIsWritten) {
    std::ifstream in(GamePath("properties/resources.xml"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScrambleBytes(bytes);
    std::ofstream(GamePath("properties/resources.xmx"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::remove(GamePath("properties/resources.xml"));
    Start();
    EXPECT_FALSE(mApp->mShutdown);
    EXPECT_NE(mApp->mResources.mCandy, nullptr);
    EXPECT_FALSE(std::filesystem::exists(GamePath("properties/resources.xml")));
    mApp.reset();

    std::filesystem::remove(GamePath("properties/resources.xmx"));
    // Without either file the start ends with the error shown.
    ExpectStartFails("resources.xmx");
}

TEST_F(GameShell, SplashWaitsForLoadingAndTheMinimumTimeOrAClick) {
    Start();
    Loading& splash = *mApp->mLoading;
    splash.MouseUp(0, 0, 0, 1);  // before loading is complete: ignored
    for (int i = 0; i < 100; ++i) splash.UpdateF(1.0f);
    EXPECT_EQ(splash.mProgress, 0);
    mApp->FinishBackgroundLoad();
    splash.mElapsed = 0;
    // The fade starts on the first update at which the elapsed time is past the minimum (50 here).
    for (int i = 0; i < 50; ++i) splash.UpdateF(1.0f);
    EXPECT_EQ(splash.mProgress, Loading::kReady);
    splash.UpdateF(1.0f);
    EXPECT_EQ(splash.mProgress, Loading::kFading);
    EXPECT_EQ(splash.mFadeRemaining, 20);
    for (int i = 0; i < 19; ++i) splash.UpdateF(1.0f);
    EXPECT_TRUE(splash.mVisible);
    EXPECT_FALSE(mApp->mQuests[0]->mVisible);
    splash.UpdateF(1.0f);
    EXPECT_FALSE(splash.mVisible);
    EXPECT_TRUE(mApp->mQuests[0]->mVisible);
    EXPECT_EQ(mApp->mQuests[0]->mSceneName, "scenes/entry/");
    EXPECT_TRUE(mApp->mAllowScreenModeKey);
    EXPECT_TRUE(mBoxes.empty()) << mBoxes.front();
}

TEST_F(GameShell, ClickOnSplashIsThePlayersClick) {
    Start();
    mApp->FinishBackgroundLoad();
    EXPECT_TRUE(mApp->mQuests[0]->Execute("click_on_splash"));
    EXPECT_EQ(mApp->mLoading->mProgress, Loading::kFading);
}

// The spot widget draws the scene's visible spot object, over the inventory items.
TEST_F(GameShell, VisibleSpotObjectIsDrawnThroughTheSpotWidget) {
    struct RecordingSpot : c_Spot {
        using c_Spot::c_Spot;
        void DrawSpot(const Rect& box, double opacity) override { mCalls.push_back({box, opacity}); }
        std::vector<std::pair<Rect, double>> mCalls;
    };
    StartAndEnter();
    auto* spot = new RecordingSpot(mApp.get());
    delete mApp->mSpot;
    mApp->mSpot = spot;
    Quest& quest = *mApp->mCurrentQuest;
    ASSERT_TRUE(quest.Execute("make_spec_obj SO_SPOT"));
    QuestObject& o = quest.mObjects[static_cast<size_t>(quest.mItObject)];
    o.mWorldX = 30;
    o.mWorldY = 40;
    o.mWidth = 50;
    o.mHeight = 60;
    o.mTotalOpacity = 0.5;
    MemoryImage canvas;
    ASSERT_TRUE(canvas.Create(800, 600));
    Graphics g(&canvas);
    quest.Draw(&g);
    ASSERT_EQ(spot->mCalls.size(), 1u);
    EXPECT_EQ(spot->mCalls[0].first, Rect(30, 40, 50, 60));
    EXPECT_DOUBLE_EQ(spot->mCalls[0].second, 0.5);
    o.mVisible = false;
    quest.Draw(&g);
    EXPECT_EQ(spot->mCalls.size(), 1u);
}

TEST_F(GameShell, ConfigurationWithoutEntryStopsTheGameWithItsError) {
    for (const char* config : {"", "<Common><def_pause>3</def_pause></Common>"}) {
        WriteGameFile("properties/config.xml", config);
        Start();
        mBoxes.clear();
        mApp->FinishBackgroundLoad();
        EXPECT_TRUE(mApp->mShutdown) << config;
        EXPECT_TRUE(mApp->mStartFailed) << config;
        EXPECT_NE(mApp->mLoading->mProgress, Loading::kReady) << config;
        ASSERT_EQ(mBoxes.size(), 1u) << config;
        EXPECT_NE(mBoxes[0].find("properties/config.xml"), std::string::npos) << mBoxes[0];
        mApp.reset();
    }
}

TEST_F(GameShell, EntrySceneThatDoesNotLoadStopsTheGame) {
    WriteGameFile("properties/config.xml", "<Common><Entry>scenes/nowhere/</Entry></Common>");
    StartAndEnter();
    EXPECT_TRUE(mApp->mShutdown);
    EXPECT_TRUE(mApp->mStartFailed);
    ASSERT_FALSE(mBoxes.empty());
    EXPECT_NE(mBoxes.back().find("Quest was not loaded. Check paths"), std::string::npos) << mBoxes.back();
}

// A sprite that an effect file names and that is missing shows the adapter's box as it stands, and its line on the
// standard error stream names the statement that loaded the effect, as every script error's does.
TEST_F(GameShell, MissingParticleSpriteIsPlacedOnStandardError) {
    std::filesystem::copy_file(GamePath("images/pixel.png"), GamePath("scenes/entry/dot.png"));
    WriteGameFile(
        "scenes/entry/sparks.xml",
        "<Effect><ParticleEmitter><GeneralSettings name=\"s\"/><VisualParams spriteName=\"images/sprak.png\"/>"
        "<MovingAandDynamic/><GravityAndPhisic/></ParticleEmitter></Effect>");
    WriteGameFile("scenes/entry/init.scr",
                  "A misspelt sprite.\n[load dot.png as dot] [add_ps dot scenes/entry/sparks.xml center]\n");
    ::testing::internal::CaptureStderr();
    StartAndEnter();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("scenes/entry/init.scr, line 2: No such PS image: images/sprak.png\n"), std::string::npos)
        << err;
    EXPECT_NE(std::find(mBoxes.begin(), mBoxes.end(), "No such PS image: images/sprak.png"), mBoxes.end());
}

TEST_F(GameShell, SplashWithoutFadeStartsTheGameAtOnce) {
    Start();
    mApp->FinishBackgroundLoad();
    for (int fade : {0, -5}) {
        Loading& splash = *mApp->mLoading;
        splash.mFadeDuration = fade;
        splash.mProgress = Loading::kReady;
        splash.mStarted = false;
        splash.SetVisible(true);
        splash.MouseUp(0, 0, 0, 1);
        EXPECT_FALSE(splash.mVisible) << fade;
        EXPECT_TRUE(splash.mStarted) << fade;
        splash.MouseUp(0, 0, 0, 1);  // a second click does nothing
        EXPECT_EQ(splash.mProgress, Loading::kFading);
    }
}

TEST_F(GameShell, SceneStackOpensReturnsAndCloses) {
    StartAndEnter();
    Quest* root = mApp->mQuests[0];
    ASSERT_EQ(mApp->mCurrentQuest, root);

    ASSERT_EQ(mApp->OpenQuest("scenes/second/"), 0);
    Quest* child = mApp->mCurrentQuest;
    EXPECT_EQ(mApp->mCurrentQuestIndex, 1);
    EXPECT_EQ(child->mParentQuest, root);
    EXPECT_TRUE(child->mVisible);
    EXPECT_FALSE(root->mVisible);

    // A scene that does not load is not kept: the previous one stays current and visible.
    mBoxes.clear();
    EXPECT_EQ(mApp->OpenQuest("scenes/missing/"), -2);
    EXPECT_EQ(mApp->mCurrentQuest, child);
    EXPECT_EQ(mApp->mCurrentQuestIndex, 1);
    EXPECT_TRUE(child->mVisible);
    EXPECT_EQ(mApp->mQuests[2], nullptr);
    EXPECT_FALSE(mBoxes.empty());

    EXPECT_TRUE(mApp->ReturnToParentQuest());
    EXPECT_EQ(mApp->mCurrentQuest, root);
    EXPECT_EQ(mApp->mCurrentQuestIndex, 0);
    EXPECT_TRUE(root->mVisible);
    EXPECT_FALSE(child->mVisible);
    EXPECT_EQ(mApp->mQuests[1], child);  // the child waits hidden in its slot
    EXPECT_FALSE(mApp->ReturnToParentQuest());

    // Opening again reuses the slot above the current one.
    ASSERT_EQ(mApp->OpenQuest("scenes/second/"), 0);
    EXPECT_EQ(mApp->mCurrentQuestIndex, 1);
    EXPECT_NE(mApp->mQuests[1], nullptr);
    // The current scene's own name does not take its slot: the same scene opens again above it.
    ASSERT_EQ(mApp->OpenQuest("scenes/second/"), 0);
    Quest* third = mApp->mCurrentQuest;
    EXPECT_EQ(mApp->mCurrentQuestIndex, 2);

    mApp->CloseOtherQuests();
    EXPECT_EQ(mApp->mQuests[0], root);  // the root is never closed
    EXPECT_EQ(mApp->mQuests[1], nullptr);
    EXPECT_EQ(mApp->mQuests[2], third);
    EXPECT_EQ(third->mParentQuest, nullptr);  // its parent was closed
}

// A scene that has left by a scene change goes at the end of its update; until then its pass goes on, and its further
// changes act on the stack as it stands, as any scene's do: switch_to returns from the current scene and takes its
// place, switch opens above the current scene, switch_back returns from it and ends the pass. Its own slot is not
// taken from it meanwhile, not even by a scene of its name.
TEST_F(GameShell, ASceneThatHasLeftChangesScenesFromTheCurrentOneUntilItsUpdateEnds) {
    std::filesystem::create_directories(GamePath("scenes/third/"));
    WriteGameFile("scenes/third/game.scr", "[if scene_is_ready]\n[endif]\n");
    WriteGameFile("scenes/third/init.scr", "\n");
    WriteGameFile("scenes/second/game.scr", "[if go] [switch_to scenes/third] [switch_to scenes/third] "
                                            "[switch scenes/second] [switch_back] [save went_on] [endif]\n");
    StartAndEnter();
    mApp->mSaveSet.erase("went_on");
    Quest* root = mApp->mQuests[0];
    ASSERT_EQ(mApp->OpenQuest("scenes/second/"), 0);
    Quest* child = mApp->mCurrentQuest;
    ASSERT_EQ(child->mStackIndex, 1);
    child->Post("go");
    child->UpdateF(1.0f);
    mApp->ProcessDeferredDeletes();

    EXPECT_EQ(mApp->mSaveSet.count("went_on"), 0u);
    EXPECT_EQ(mApp->mQuests[0], root);
    EXPECT_EQ(mApp->mQuests[1], nullptr);  // the scene that left, gone at the end of its update
    Quest* third = mApp->mQuests[2];       // the second switch_to's, in the first one's place
    Quest* second = mApp->mQuests[3];      // opened by switch above it, and returned from
    ASSERT_NE(third, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(third->mSceneName, "scenes/third/");
    EXPECT_EQ(second->mSceneName, "scenes/second/");
    EXPECT_EQ(mApp->mCurrentQuest, third);
    EXPECT_EQ(third->mParentQuest, root);
    EXPECT_EQ(second->mParentQuest, third);
    EXPECT_EQ(third->mMessages.count("switched_back"), 1u);
    EXPECT_TRUE(third->mVisible);
    EXPECT_FALSE(second->mVisible);
    EXPECT_FALSE(root->mVisible);
    EXPECT_TRUE(mApp->ReturnToParentQuest());
    EXPECT_EQ(mApp->mCurrentQuest, root);
    EXPECT_TRUE(mBoxes.empty()) << mBoxes.front();
}

// The root scene changing scenes twice in one pass (two menu lines matching the same click) has not left: the scene
// its second change returns from has. The root stays in its slot and stays the parent the new scene goes back to.
TEST_F(GameShell, RootChangingScenesTwiceInOnePassStaysTheRoot) {
    std::filesystem::create_directories(GamePath("scenes/third/"));
    WriteGameFile("scenes/third/game.scr", "[if scene_is_ready]\n[endif]\n");
    WriteGameFile("scenes/third/init.scr", "\n");
    const struct {
        const char* second;  // the pass's second change, after "switch_to scenes/second"
        const char* current; // the scene the game goes on in
    } cases[] = {{"switch_to scenes/third", "scenes/third/"}, {"switch_back", "scenes/entry/"}};
    for (const auto& c : cases) {
        WriteGameFile("scenes/entry/game.scr",
                      std::string("[if go] [switch_to scenes/second] [endif]\n[if go] [") + c.second + "] [endif]\n");
        StartAndEnter();
        Quest* root = mApp->mQuests[0];
        ASSERT_EQ(mApp->mCurrentQuest, root);
        root->Post("go");
        root->UpdateF(1.0f);
        mApp->ProcessDeferredDeletes();  // as the main loop does after the pass
        EXPECT_EQ(mApp->mQuests[0], root) << c.second;
        ASSERT_EQ(mApp->mCurrentQuest->mSceneName, c.current) << c.second;
        Quest* current = mApp->mCurrentQuest;
        if (current != root) {
            EXPECT_EQ(current->mParentQuest, root);
            EXPECT_TRUE(mApp->ReturnToParentQuest());
        }
        EXPECT_EQ(mApp->mCurrentQuest, root) << c.second;
        EXPECT_TRUE(root->mVisible) << c.second;
        mApp.reset();
    }
}

// Two scene changes in one pass act as the same two changes one after the other, whether the scene making them is the
// first of the game or one a switch_to opened: the second returns from the scene the first opened, and the game goes
// on where the last leads. After switch_to the pass goes on; at a switch_back it ends. A scene that changes scenes
// from above the root goes at the end of its update, after its whole pass ran on its objects.
TEST_F(GameShell, TwoSceneChangesInOnePassGoOnFromTheLastInEveryScene) {
    for (const char* scene : {"scenes/two2/", "scenes/b1/", "scenes/b2/"}) {
        std::filesystem::create_directories(GamePath(scene));
        WriteGameFile(std::string(scene) + "game.scr", "[if scene_is_ready]\n[endif]\n");
        WriteGameFile(std::string(scene) + "init.scr", "\n");
    }
    const struct {
        bool mReached;        // the scene making the changes was opened by switch_to from the first scene
        const char* mSecond;  // the pass's second change, after "switch_to scenes/b1/"
        const char* mCurrent; // the scene the game goes on in
        bool mPassGoesOn;
    } rows[] = {{false, "switch_to scenes/b2/", "scenes/b2/", true},
                {true, "switch_to scenes/b2/", "scenes/b2/", true},
                {false, "switch_back", "scenes/entry/", false},
                {true, "switch_back", "scenes/entry/", false}};
    for (const auto& row : rows) {
        const std::string what = std::string(row.mReached ? "reached, " : "first, ") + row.mSecond;
        const std::string changes = std::string("[if go] [switch_to scenes/b1/] [endif]\n[if go] [") + row.mSecond +
                                    "] [endif]\n[if go] [save went_on] [endif]\n";
        WriteGameFile("scenes/entry/game.scr", row.mReached ? "[if enter] [switch_to scenes/two2/] [endif]\n" : changes);
        WriteGameFile("scenes/two2/game.scr", changes);
        StartAndEnter();
        mApp->mSaveSet.erase("went_on");
        Quest* root = mApp->mQuests[0];
        ASSERT_EQ(mApp->mCurrentQuest, root) << what;
        if (row.mReached) {
            root->Post("enter");
            root->UpdateF(1.0f);
            ASSERT_EQ(mApp->mCurrentQuest->mSceneName, "scenes/two2/") << what;
        }
        Quest* changing = mApp->mCurrentQuest;
        changing->Post("go");
        changing->UpdateF(1.0f);
        mApp->ProcessDeferredDeletes();  // as the main loop does after the update

        EXPECT_EQ(mApp->mSaveSet.count("went_on"), row.mPassGoesOn ? 1u : 0u) << what;
        EXPECT_EQ(mApp->mQuests[0], root) << what;
        EXPECT_EQ(mApp->mCurrentQuest->mSceneName, row.mCurrent) << what;
        if (mApp->mCurrentQuest->mSceneName != row.mCurrent) {
            mApp.reset();
            continue;
        }
        if (row.mReached) {
            EXPECT_EQ(std::count(mApp->mQuests.begin(), mApp->mQuests.end(), changing), 0) << what;
        }
        // The second switch_to takes the place of the scene the first opened; switch_back leaves it hidden in its slot.
        const auto opened = [this](const char* name) {
            return std::count_if(mApp->mQuests.begin(), mApp->mQuests.end(),
                                 [name](const Quest* q) { return q && q->mSceneName == name; });
        };
        EXPECT_EQ(opened("scenes/b1/"), row.mPassGoesOn ? 0 : 1) << what;
        Quest* current = mApp->mCurrentQuest;
        EXPECT_TRUE(current->mVisible) << what;
        if (current != root) {
            EXPECT_EQ(current->mParentQuest, root) << what;
            EXPECT_FALSE(root->mVisible) << what;
            EXPECT_TRUE(mApp->ReturnToParentQuest()) << what;
        }
        EXPECT_EQ(mApp->mCurrentQuest, root) << what;
        EXPECT_TRUE(root->mVisible) << what;
        EXPECT_TRUE(mBoxes.empty()) << what << ": " << mBoxes.front();
        mApp.reset();
    }
}

// The die binds no scene objects: a child scene that starts it again and returns leaves it rolling in the first scene,
// as it rolls there when the child leaves it alone. The first scene throws it when it is back and waits for a roll.
TEST_F(GameShell, TheDieRollsInTheFirstSceneAfterAChildThatStartedItAgainIsGone) {
    WriteDieGame();
    std::string rolls;
    for (int n = 1; n <= 6; ++n) rolls += StrFormat("[if mg_3d_roll_%d] [save rolled] [endif]\n", n);
    WriteGameFile("scenes/entry/game.scr", "[once] [start_mg_3d] [switch scenes/cc/] [endo]\n"
                                           "[if switched_back] [save back] [throw_mg_3d 300 200] [endif]\n" + rolls);
    for (const bool childStarts : {false, true}) {
        const char* what = childStarts ? "the child starts the die" : "the child leaves the die alone";
        WriteGameFile("scenes/cc/game.scr", std::string(childStarts ? "[once] [start_mg_3d] [endo]\n" : "") +
                                                "[if scene_is_ready] [switch_back] [endif]\n");
        StartAndEnter();
        mApp->mSaveSet.erase("back");  // kept by the player's profile from the row before
        mApp->mSaveSet.erase("rolled");
        Quest* first = mApp->mQuests[0];
        for (int i = 0; i < 2000 && !mApp->mSaveSet.count("rolled"); ++i) {
            mApp->UpdateFrame();
            mApp->UpdateFrameF(1.0f);
            mApp->ProcessDeferredDeletes();  // as the main loop does after the update
        }
        EXPECT_EQ(mApp->mCurrentQuest, first) << what;
        EXPECT_EQ(mApp->mSaveSet.count("back"), 1u) << what;
        EXPECT_EQ(mApp->mSaveSet.count("rolled"), 1u) << what << ": the die never rolled";
        EXPECT_TRUE(mApp->mMiniGames->RunningHere(MiniGameKind::Dice3D)) << what;
        EXPECT_TRUE(mBoxes.empty()) << what << ": " << mBoxes.front();
        mApp.reset();
    }
}

// The die started in the first scene answers the scene that drives it: a scene above it (reached by switch_to, or a
// child opened by switch) that throws it, asks for its place or restarts it gets the roll and the names, and the first
// scene none of them; after a restart there the player's clicks in that scene throw it (a skip-click restart swallows
// the first). A roll the first scene began waits there while a child that never asked is shown, and lands in a child
// that asks, even with a throw the die refuses because it is still in the air. A child's stop takes "mg_3d_shown"
// from the child, which took it over from the first scene at its load, and from the first scene.
TEST_F(GameShell, TheDieAnswersTheSceneThatThrowsItOrAsksForItsPlace) {
    WriteDieGame();
    const auto rolls = [](const char* where) {
        std::string lines;
        for (int n = 1; n <= 6; ++n) lines += StrFormat("[if mg_3d_roll_%d] [save %s_rolled] [endif]\n", n, where);
        return lines + StrFormat("[if mg_3d_just_thrown] [save %s_thrown] [endif]\n", where) +
               StrFormat("[if mg_3d_dice_x=400 and mg_3d_dice_y=300] [save %s_coords] [endif]\n", where);
    };
    const char* const kNames[] = {"first_rolled", "first_thrown", "first_coords", "first_shown", "first_timer",
                                  "child_rolled", "child_thrown", "child_coords", "child_shown", "back"};
    // The first scene's clock, set in its init.scr.
    const std::string clock = "[if first_clock_time_out] [save first_timer] [endif]\n";
    // Left on the first pass that sees the die in the air; the child stays a second and returns.
    const std::string leftInTheAir = "[if mg_3d_thrown] [once] [switch_to scenes/cc/] [endo] [endif]\n"
                                     "[if switched_back] [save back] [endif]\n" + clock;
    const std::string stayASecond = "[once] [make_timer stay] [set_timer stay 100] [endo]\n"
                                    "[if stay_time_out] [switch_back] [endif]\n";
    const struct {
        const char* mWhat;
        std::string mFirst, mChild;
        std::vector<std::string> mSaved;  // the run ends when all of them are saved
        std::vector<std::string> mNotSaved;
        int mClicksToThrow;  // the player clicks in the box until the die is thrown there; 0: no clicks
        const char* mClickIn = "child";  // the scene the player clicks in: "child" or "first"
        int mHeld = 0;  // the updates the player holds the button, dragging, before letting go; 0: a click
    } rows[] = {
        {"switch_to, the scene above throws", "[once] [start_mg_3d] [switch_to scenes/cc/] [endo]\n",
         "[once] [throw_mg_3d 300 200] [endo]\n", {"child_rolled", "child_thrown"}, {"first_thrown"}, 0},
        {"switch, the child asks for the place",
         "[once] [start_mg_3d] [switch scenes/cc/] [endo]\n[if switched_back] [save back] [endif]\n",
         "[once] [get_mg_3d_coords] [endo]\n[if child_coords] [switch_back] [endif]\n", {"back", "child_coords"},
         {"first_coords"}, 0},
        {"switch, the child throws", "[once] [start_mg_3d] [switch scenes/cc/] [endo]\n",
         "[once] [throw_mg_3d 300 200] [endo]\n", {"child_rolled", "child_thrown"}, {"first_thrown"}, 0},
        {"switch after the first scene's throw, the child leaves the die alone",
         "[once] [start_mg_3d] [throw_mg_3d 300 200] [switch scenes/cc/] [endo]\n[if switched_back] [save back] "
         "[endif]\n",
         "[once] [make_timer stay] [set_timer stay 1500] [endo]\n[if stay_time_out] [switch_back] [endif]\n",
         {"first_rolled", "back"}, {"child_rolled"}, 0},
        {"switch after the first scene's throw, the child's throw is refused in the air and the roll lands there",
         "[once] [start_mg_3d] [throw_mg_3d 300 200] [switch scenes/cc/] [endo]\n",
         "[once] [throw_mg_3d 300 200] [endo]\n", {"child_rolled"}, {"first_rolled", "child_thrown"}, 0},
        {"switch_to after a roll, the scene above restarts the die and the player throws it there",
         "[once] [start_mg_3d] [throw_mg_3d 300 200] [endo]\n[if first_rolled] [switch_to scenes/cc/] [endif]\n",
         "[once] [restart_mg_3d] [endo]\n", {"child_rolled", "child_thrown", "first_rolled"}, {}, 1},
        {"switch after a roll, the child restarts the die skipping a click and the player throws it there",
         "[once] [start_mg_3d] [throw_mg_3d 300 200] [endo]\n[if first_rolled] [switch scenes/cc/] [endif]\n",
         "[once] [restart_mg_3d_skip_click] [endo]\n", {"child_rolled", "child_thrown", "first_rolled"}, {}, 2},
        {"switch, the child stops the die",
         "[once] [start_mg_3d] [switch scenes/cc/] [endo]\n[if switched_back] [save back] [endif]\n"
         "[if switched_back and mg_3d_shown] [save first_shown] [endif]\n",
         "[once] [stop_mg_3d] [endo]\n[if mg_3d_shown] [save child_shown] [endif]\n"
         "[if scene_is_ready] [switch_back] [endif]\n",
         {"back"}, {"child_shown", "first_shown"}, 0},
        {"switch_to on the first pass the script's throw is in the air, and switch_back",
         "[if scene_is_ready] [start_mg_3d] [throw_mg_3d 300 200] [endif]\n" + leftInTheAir, stayASecond,
         {"back", "first_thrown", "first_rolled", "first_timer"}, {"child_rolled"}, 0},
        {"switch_to on the first pass the player's throw is in the air, and switch_back",
         "[if scene_is_ready] [start_mg_3d] [endif]\n" + leftInTheAir, stayASecond,
         {"back", "first_thrown", "first_rolled", "first_timer"}, {"child_rolled"}, 1, "first", 10},
    };
    for (const auto& row : rows) {
        WriteGameFile("scenes/entry/game.scr", row.mFirst + rolls("first"));
        WriteGameFile("scenes/cc/game.scr", row.mChild + rolls("child"));
        StartAndEnter();
        for (const char* name : kNames) mApp->mSaveSet.erase(name);  // kept by the player's profile from the row before
        const std::string clickScene = std::string(row.mClickIn) == "child" ? "scenes/cc/" : "scenes/entry/";
        const std::string thrown = std::string(row.mClickIn) + "_thrown";
        const WindowHandle window = mApp->GetMainWindow()->GetHandle();
        const auto mouse = [&](std::uint32_t kind, int x, int y, bool held) {
            mApp->AppWindowProc(WindowMessage{window, kind, held ? 1u : 0u, MakeLParam(x, y)});
            while (mApp->HandleQueuedInput()) {
            }
        };
        int clicks = 0, clicksAtThrow = 0, releaseAt = -1;
        const auto allSaved = [&] {
            return std::all_of(row.mSaved.begin(), row.mSaved.end(),
                               [&](const std::string& name) { return mApp->mSaveSet.count(name) > 0; });
        };
        // The roll's length follows the generator's seed, so the update on which a scene opens moves from run to run:
        // a click counts once the die takes clicks, its start or restart having run in the scene shown. A click on the
        // update the child became current, before its first pass, is refused and tells nothing of the restart.
        const auto dieTakesClicks = [&] {
            const MG3D* die = mApp->mMiniGames->Get<MG3D>(MiniGameKind::Dice3D);
            return die && die->mClickAllowed;
        };
        for (int i = 0; i < 4000 && !allSaved(); ++i) {
            // The player's throw through the window's input every so often while the scene is shown, until the die
            // is thrown: a click, or a press held while the pointer drags the die, then let go.
            if (row.mClicksToThrow > 0 && i % 50 == 49 && mApp->mCurrentQuest->mSceneName == clickScene &&
                dieTakesClicks() && !mApp->mSaveSet.count(thrown) && clicks < 5 && releaseAt < 0) {
                mouse(WM_MOUSEMOVE, 300, 200, false);
                mouse(WM_LBUTTONDOWN, 300, 200, true);
                if (row.mHeld == 0) mouse(WM_LBUTTONUP, 300, 200, false);
                else releaseAt = i + row.mHeld;
                ++clicks;
            } else if (i == releaseAt) {
                mouse(WM_MOUSEMOVE, 340, 230, true);
                mouse(WM_LBUTTONUP, 340, 230, false);
                releaseAt = -1;
            }
            mApp->UpdateFrame();
            mApp->UpdateFrameF(1.0f);
            mApp->ProcessDeferredDeletes();
            if (clicksAtThrow == 0 && mApp->mSaveSet.count(thrown)) clicksAtThrow = clicks;
        }
        EXPECT_EQ(clicksAtThrow, row.mClicksToThrow) << row.mWhat << ": the player's clicks before the throw";
        for (const std::string& name : row.mSaved) EXPECT_EQ(mApp->mSaveSet.count(name), 1u) << row.mWhat << ": " << name;
        for (const std::string& name : row.mNotSaved)
            EXPECT_EQ(mApp->mSaveSet.count(name), 0u) << row.mWhat << ": " << name;
        // A roll that landed in the first scene after the child came back leaves the die shown there.
        if (std::count(row.mSaved.begin(), row.mSaved.end(), "back") &&
            std::count(row.mSaved.begin(), row.mSaved.end(), "first_rolled")) {
            EXPECT_EQ(mApp->mCurrentQuest, mApp->mQuests[0]) << row.mWhat;
            EXPECT_TRUE(mApp->mMiniGames->RunningHere(MiniGameKind::Dice3D)) << row.mWhat;
        }
        EXPECT_TRUE(mBoxes.empty()) << row.mWhat << ": " << mBoxes.front();
        mApp.reset();
    }
}

// The stop writes the settings and the end of the run writes them again. A file that cannot be written is one failure
// at one exit: its line goes to stderr and the log once, and no box comes up on the way out.
TEST_F(GameShell, AnExitWritesTheSettingsAtTheStopAndAtTheEndAndTellsAFailureOnce) {
    struct CountingGame : GameApp {
        void SaveSettings() override {
            ++mWrites;
            GameApp::SaveSettings();
        }
        int mWrites = 0;
    };
    WriteGameFile("log.txt", "");
    CountingGame& game = Start<CountingGame>();
    ASSERT_FALSE(game.mShutdown);
    const std::string path = game.AppDataPath("options.bin");
    std::filesystem::remove(path);
    std::filesystem::create_directories(path + "/x");
    game.mAutoStartLoadingThread = false;
    mBoxes.clear();
    ::testing::internal::CaptureStderr();
    std::thread([&] { game.StopApplication(); }).join();
    game.RunApplication();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(game.mShutdown);
    EXPECT_EQ(game.mWrites, 2);
    const std::string line = "Saving the game failed: " + path + ": Is a directory";
    EXPECT_EQ(err, line + "\n");
    std::ifstream log(GamePath("log.txt"));
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged.find(line), logged.rfind(line)) << logged;
    EXPECT_NE(logged.find(line + "\r\n"), std::string::npos) << logged;
    EXPECT_TRUE(mBoxes.empty()) << mBoxes.front();
}

TEST_F(GameShell, FullStackGivesMinusOne) {
    StartAndEnter();
    // Scenes of distinct names fill every slot above the root; each is current in turn, so none is reused.
    for (int i = 1; i < GameApp::kMaxQuests; ++i) {
        const std::string name = "scenes/s" + std::to_string(i) + "/";
        std::filesystem::create_directories(GamePath(name));
        WriteGameFile(name + "game.scr", "[if scene_is_ready]\n[endif]\n");
        WriteGameFile(name + "init.scr", "\n");
        ASSERT_EQ(mApp->OpenQuest(name), 0) << i;
    }
    Quest* current = mApp->mCurrentQuest;
    EXPECT_EQ(mApp->OpenQuest("scenes/second/"), -1);
    EXPECT_EQ(mApp->mCurrentQuest, current);
    // The current scene's own name never takes the current slot; a lower scene of that name is replaced.
    EXPECT_EQ(mApp->OpenQuest(current->mSceneName), -1);
    EXPECT_EQ(mApp->OpenQuest("scenes/s5/"), 0);
    EXPECT_EQ(mApp->mCurrentQuestIndex, 5);
}

TEST_F(GameShell, CoverMovesItsLevelAndTellsTheScene) {
    StartAndEnter();
    Cover& cover = *mApp->mCover;
    Quest& scene = *mApp->mCurrentQuest;
    cover.mLevel = 0;
    cover.mSpeed = 0.02f * 256;  // "cover" without a speed and COVERT 0.02
    int updates = 0;
    while (cover.mSpeed != 0 && updates < 100) {
        cover.UpdateF(1.0f);
        ++updates;
        if (cover.mSpeed != 0) {
            EXPECT_TRUE(cover.mVisible);
            EXPECT_EQ(scene.mMessages.count("covered"), 0u);
        }
    }
    EXPECT_EQ(updates, 50);  // 5.12 per update passes 255 on the fiftieth
    EXPECT_EQ(cover.mLevel, 255);
    EXPECT_TRUE(cover.mVisible);
    EXPECT_EQ(scene.mMessages.count("covered"), 1u);

    cover.mSpeed = -100;
    cover.UpdateF(1.0f), cover.UpdateF(1.0f);
    EXPECT_TRUE(cover.mVisible);
    cover.UpdateF(1.0f);
    EXPECT_FALSE(cover.mVisible);
    EXPECT_EQ(scene.mMessages.count("uncovered"), 1u);

    // Without the report flag the overlay moves silently.
    scene.mMessages.clear();
    cover.mReport = false;
    cover.mSpeed = 300;
    cover.UpdateF(1.0f), cover.UpdateF(1.0f);
    EXPECT_EQ(cover.mSpeed, 0);
    EXPECT_TRUE(scene.mMessages.empty());
}

TEST_F(GameShell, FlaggedCursorsFollowTheDisplayHeight) {
    // The fixture flags cursor kind 1 (32 x 32); kind 0 keeps its picture.
    for (const auto& [height, side] : {std::pair{768, 40}, {600, 32}, {480, 25}}) {
        mApp.reset();
        Start(height);
        mApp->FinishBackgroundLoad();
        EXPECT_EQ(mApp->mCursorImages[1]->GetWidth(), side) << height;
        EXPECT_EQ(mApp->mCursorImages[1]->GetHeight(), side) << height;
        EXPECT_EQ(mApp->mCursorImages[0]->GetWidth(), 32) << height;
        // Rescaling again works from the unscaled copy, so repeats do not drift.
        mApp->RescaleCursors();
        mApp->RescaleCursors();
        EXPECT_EQ(mApp->mCursorImages[1]->GetWidth(), side) << height;
    }
}

// A game's cursor 11 is its own picture, which the application shows only with custom cursors; without them the
// application's kind 11 would hide the pointer while the game runs, so the player is given the plain pointer.
TEST_F(GameShell, MiniGameCursorElevenNeverLeavesThePlayerWithoutAPointer) {
    StartAndEnter();
    mApp->mMouseIn = true;
    MiniGameSet& games = *mApp->mMiniGames;
    Quest& scene = *mApp->GetCurrentQuest();
    auto& display = static_cast<NullDisplay&>(*mApp->GetDisplay());
    MiniGame& pong = *games.Game(MiniGameKind::Pong);

    games.SetCursorKind(11);
    EXPECT_EQ(mApp->GetCursorKind(), CURSOR_POINTER);
    EXPECT_TRUE(mApp->mSystemCursorInUse);
    EXPECT_NE(mApp->mCurrentCursor, 0u);
    pong.WantCursorKind(scene, 11);
    EXPECT_EQ(scene.mWantedCursorKind, CURSOR_POINTER);

    mApp->EnableCustomCursors(true);
    games.SetCursorKind(11);
    EXPECT_EQ(mApp->GetCursorKind(), 11);
    EXPECT_EQ(display.mCursorImage, mApp->mCursorImages[11]);
    pong.WantCursorKind(scene, 11);
    EXPECT_EQ(scene.mWantedCursorKind, 11);
    // The other kinds pass as they are.
    mApp->EnableCustomCursors(false);
    games.SetCursorKind(1);
    EXPECT_EQ(mApp->GetCursorKind(), CURSOR_HAND);
}

TEST_F(GameShell, DeveloperServicesNeedTheDebugMode) {
    StartAndEnter();
    WriteGameFile("properties/config.xml", "<Common><Entry>scenes/second/</Entry><debug_mode>true</debug_mode></Common>");
    EXPECT_FALSE(mApp->ReloadConfig());
    EXPECT_EQ(mApp->mConfig.mEntry, "scenes/entry/");
    mApp->mConfig.mDebugMode = true;
    EXPECT_TRUE(mApp->ReloadConfig());
    EXPECT_EQ(mApp->mConfig.mEntry, "scenes/second/");
    // Keys are read from the state the input queue recorded.
    mApp->GetWidgetManager()->mKeyDown[VK_F5] = true;
    EXPECT_TRUE(mApp->IsKeyDown(VK_F5));
    for (int key : {VK_F6, -1, 256}) EXPECT_FALSE(mApp->IsKeyDown(key)) << key;
}

TEST_F(GameShell, EditorInputBoxRunsAModalDialogUntilOkIsPressed) {
    StartAndEnter();
    Quest& scene = *mApp->mCurrentQuest;
    // Where the OK button of a dialog of that place and size sits.
    auto okCentre = [](int x, int y, int width, int height) {
        Dialog probe(1, true, "", "", "OK", Dialog::BUTTONS_FOOTER);
        probe.Resize(x, y, width, height);
        return MakeLParam(probe.mYesButton->mX + probe.mYesButton->mWidth / 2,
                          probe.mYesButton->mY + probe.mYesButton->mHeight / 2);
    };
    PlatformWindow& window = *mApp->GetMainWindow();
    const std::intptr_t ok = okCentre(10, 10, 248, 120);
    window.PostMessage(WindowMessage{window.GetHandle(), WM_CHAR, '7', 0});
    for (const std::uint32_t kind : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP})
        window.PostMessage(WindowMessage{window.GetHandle(), kind, kind == WM_LBUTTONDOWN ? 1u : 0u, ok});
    // The offered text comes selected, so typing replaces it.
    EXPECT_EQ(scene.ShowInputBox(10, 10, 200, "Time", "15"), "7");
    EXPECT_EQ(mApp->GetDialog(4894), nullptr);
    EXPECT_EQ(mApp->GetDialogCount(), 0);
    // No choice to make opens no dialog.
    EXPECT_EQ(scene.ShowChoiceMenu(0, 0, {}), -1);
    EXPECT_EQ(scene.ShowChoiceMenu(0, 0, {"lamp"}), 0);
    EXPECT_EQ(mApp->GetDialogCount(), 0);
}

TEST_F(GameShell, PlaySceneRunsTheComicOverTheSceneAndTellsItTheEnd) {
    StartAndEnter();
    std::filesystem::create_directories(GamePath("comics"));
    WriteGameFile("comics/talk.ucd", "[char Ann images/pixel 100 0 50][in Ann]Hi[wait]");
    Quest* scene = mApp->mCurrentQuest;
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(mApp->mUCD, nullptr);
    EXPECT_FALSE(mApp->mUCD->mVisible);
    scene->SetVisible(true);
    scene->Execute("play_scene comics/talk");
    EXPECT_TRUE(mApp->mUCD->mVisible);
    EXPECT_EQ(mApp->mUCD->SceneName(), "comics/talk");
    // The comic's clock is the main loop's: ten milliseconds an update.
    auto update = [&] {
        mApp->UpdateFrame();
        mApp->UpdateFrameF(1.0f);
    };
    for (int i = 0; i < 100 && mApp->mUCD->State() != "Waiting"; ++i) update();
    ASSERT_EQ(mApp->mUCD->State(), "Waiting");
    EXPECT_EQ(mApp->mUCD->Characters().at(0).speech, "Hi");
    EXPECT_EQ(mApp->mUCD->Characters().at(0).x, 100);
    mApp->mUCD->MouseDown(400, 300, 0, 1);
    mApp->mUCD->MouseUp(400, 300, 0, 1);
    for (int i = 0; i < 20 && mApp->mUCD->mVisible; ++i) update();
    EXPECT_FALSE(mApp->mUCD->mVisible);
    EXPECT_EQ(scene->mMessages.count("scene_comics/talk_done"), 1u);
    EXPECT_EQ(scene->mMessages.count("scene_done"), 1u);
    EXPECT_TRUE(mBoxes.empty());

    // A name that leaves the game's folder is refused; a missing comic is the statement's error, with its place.
    scene->Execute("play_scene ../talk");
    EXPECT_FALSE(mApp->mUCD->mVisible);
    // So is a comic file that is a link out of it, with either ending the loader opens, told at the statement.
    for (const std::string ending : {".ucd", ".scx"}) {
        std::ofstream(mFolder.Path("away" + ending)) << "[char Ann images/pixel 100 0 50][in Ann]Away[wait]";
        std::filesystem::create_symlink(mFolder.Path("away" + ending), GamePath("comics/away" + ending));
        mBoxes.clear();
        scene->Execute("play_scene comics/away");
        EXPECT_FALSE(mApp->mUCD->mVisible) << ending;
        ASSERT_EQ(mBoxes.size(), 1u) << ending;
        EXPECT_NE(mBoxes[0].find("File name 'comics/away' must stay inside the game's folder\n\nscenes/entry/game.scr"),
                  std::string::npos)
            << mBoxes[0];
        std::filesystem::remove(GamePath("comics/away" + ending));
    }
    scene->Execute("play_scene comics/none");
    EXPECT_FALSE(mApp->mUCD->mVisible);
    ASSERT_FALSE(mBoxes.empty());
    EXPECT_NE(mBoxes.back().find("There's no such dialog: comics/none\n\nscenes/entry/game.scr, line 4"),
              std::string::npos)
        << mBoxes.back();
    // Only the file the loader opens is held: beside a plain comic, a scrambled twin that leads out is never read.
    WriteGameFile("comics/twin.ucd", "[char Ann images/pixel 100 0 50][in Ann]Here[wait]");
    std::filesystem::create_symlink(mFolder.Path("away.scx"), GamePath("comics/twin.scx"));
    mBoxes.clear();
    scene->Execute("play_scene comics/twin");
    EXPECT_TRUE(mApp->mUCD->mVisible);
    EXPECT_EQ(mApp->mUCD->SceneName(), "comics/twin");
    EXPECT_TRUE(mBoxes.empty()) << mBoxes.front();
}
