// The scene tools' warnings of a scene's way back from the options screen and of the flashlight's hidden objects,
// each beside the same scene played by the game: a warned scene fails in the game as the warning says, and a correct
// scene that the tools pass in silence plays there.
#include "engine/platform/PlatformWindow.h"
#include "engine/widgets/WidgetManager.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"
#include "game/script/SceneRun.h"
#include "tests/scene/FixtureGame.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Vell;

namespace {

// The entry scene: the flashlight's pictures, its one object copied at 200, 300 (48 x 20), and game.scr with the
// lines of the game menu that make the way back: the include empties $gm_here, "options" opens the options screen
// above the scene (scenes/second/, which goes back as soon as it is ready), and on the way back the menu goes to the
// folder $gm_here names.
class ToolWarningsInGame : public ::testing::Test, protected VellTest::FixtureGame {
protected:
    ToolWarningsInGame() {
        const std::string pictures = std::string(VELL_TEST_DATA_DIR) + "/";
        std::filesystem::copy_file(pictures + "tools/room/scenes/attic/key.png", GamePath("scenes/entry/key.png"));
        std::filesystem::copy_file(pictures + "game/images/pixel.png", GamePath("scenes/entry/dark.png"));
        Write("scenes/entry/menu.scr",
              "[once] [$gm_here \"\"] [endo]\n"
              "[if options] [note at_options] [switch scenes/second/] [endif]\n"
              "[if switched_back and at_options] [forget at_options] [post options_done] [endif]\n"
              "[if options_done and {$gm_here_length > 0}] [switch_to $gm_here] [endif]\n");
        Write("scenes/second/game.scr", "[if scene_is_ready] [switch_back] [endif]\n");
    }
    void TearDown() override { mApp.reset(); }

    void Write(const std::string& name, const std::string& text) { std::ofstream(GamePath(name)) << text; }
    // The entry scene's init.scr after the flashlight's set-up, and its game.scr after the menu's include.
    void WriteRoom(const std::string& init, const std::string& game) {
        Write("scenes/entry/init.scr",
              "[load dark.png as MG_BG_dark] [hide MG_BG_dark] [load dark.png as MG_BG_light] [hide MG_BG_light]\n"
              "[load key.png as MG_flashlight] [hide MG_flashlight]\n"
              "[load key.png as MG_flashlightover] [hide MG_flashlightover]\n"
              "[load key.png as MG_obj_1] [tport MG_obj_1 200 300] [hide MG_obj_1]\n" + init + "\n");
        Write("scenes/entry/game.scr", "#include \"menu.scr\"\n[if mg_flashlight_obj_1_found] [save found] [endif]\n" +
                                           game + "\n");
    }
    // What scriptrun says of the entry scene in that many updates with those options; its exit code in `status`.
    std::string Tools(int updates, std::vector<std::string> options, int& status) {
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(GamePath(""));
        options.insert(options.begin(), {"scenes/entry/", "--updates", std::to_string(updates)});
        std::ostringstream out, err;
        status = RunSceneTranscript(options, out, err);
        std::filesystem::current_path(here);
        return err.str();
    }
    void StartGame() {
        mApp = std::make_unique<GameApp>();
        FixtureGame::StartGame(*mApp, CreateNullWindow(), std::make_unique<NullDisplay>(800, 600));
        EnterFirstScene(*mApp);
        mApp->mSaveSet.erase("found");
    }
    void Update(int updates) {
        for (int i = 0; i < updates; ++i) {
            mApp->UpdateFrame();
            mApp->UpdateFrameF(1.0f);
            mApp->ProcessDeferredDeletes();
        }
    }
    // The player's trip to the options screen and back, from the scene shown now: the scene that shows after it.
    Quest* OptionsTrip() {
        mApp->mCurrentQuest->Post("options");
        Update(20);
        return mApp->mCurrentQuest;
    }
    bool ClickFinds(int x, int y) {
        WidgetManager& widgets = *mApp->GetWidgetManager();
        widgets.MouseMove(x, y);
        widgets.MouseDown(x, y, 1);
        widgets.MouseUp(x, y, 1);
        Update(2);
        return mApp->mSaveSet.count("found") > 0;
    }
    bool FlashlightRuns() const { return mApp->mMiniGames->Running(MiniGameKind::Flashlight); }

    std::unique_ptr<GameApp> mApp;
};

bool Says(const std::string& said, const std::string& text) { return said.find(text) != std::string::npos; }

// A way back to a folder with no scene: the game's return from the options screen boxes "Quest was not loaded" for
// it. Built over a few passes, right before a player could open the menu, the way comes back to the room.
TEST_F(ToolWarningsInGame, AWayBackToAFolderWithoutAScene) {
    int status = 0;
    WriteRoom("", "[once] [$gm_here scenes/entri/] [endo] [if scene_is_ready] [start_mg_flashlight] [endif]");
    EXPECT_TRUE(Says(Tools(20, {}, status), "Warning: $gm_here names scenes/entri/, which holds no scene")) << status;
    EXPECT_EQ(status, 1);
    StartGame();
    Update(30);
    Quest* room = mApp->mCurrentQuest;
    mBoxes.clear();
    EXPECT_EQ(OptionsTrip(), room);
    EXPECT_TRUE(std::any_of(mBoxes.begin(), mBoxes.end(), [](const std::string& box) {
        return Says(box, "Quest was not loaded. Check paths: scenes/entri/");
    })) << ::testing::PrintToString(mBoxes);
    mApp.reset();

    WriteRoom("", "[once] [$part scenes/] [$gm_here scenes/] [endo]\n"
                  "[if scene_is_ready] [write $gm_here \"$entry/\" $part] [start_mg_flashlight] [endif]");
    EXPECT_EQ(Tools(40, {"--post", "30:options", "--post", "33:switched_back"}, status), "");
    EXPECT_EQ(status, 0);
    StartGame();
    Update(30);
    room = mApp->mCurrentQuest;
    mBoxes.clear();
    Quest* back = OptionsTrip();
    EXPECT_NE(back, room);
    EXPECT_EQ(back->mSceneFolder, "scenes/entry/");
    EXPECT_TRUE(FlashlightRuns());
    EXPECT_TRUE(mBoxes.empty()) << mBoxes.front();
}

// A way back written before the menu's include emptied it, and not again while the flashlight runs: the options
// screen stops the game, and the way back is never taken. Written again as a timer starts the game, half a second
// into the scene, it is taken.
TEST_F(ToolWarningsInGame, AWayBackEmptiedWhileTheGameRuns) {
    int status = 0;
    WriteRoom("[$gm_here scenes/entry/]", "[if scene_is_ready] [start_mg_flashlight] [endif]");
    EXPECT_TRUE(Says(Tools(20, {}, status), "Warning: $gm_here written as the scene opens is emptied after it by "
                                            "[$gm_here \"\"] at scenes/entry/menu.scr, line 1"));
    EXPECT_EQ(status, 1);
    StartGame();
    Update(30);
    Quest* room = mApp->mCurrentQuest;
    ASSERT_TRUE(FlashlightRuns());
    EXPECT_EQ(OptionsTrip(), room);
    EXPECT_FALSE(FlashlightRuns());
    mApp.reset();

    WriteRoom("[$gm_here scenes/entry/] [set_timer stage 50]",
              "[if stage_time_out] [start_mg_flashlight] [$gm_here scenes/entry/] [endif]");
    EXPECT_EQ(Tools(80, {"--post", "70:options", "--post", "73:switched_back"}, status), "");
    EXPECT_EQ(status, 0);
    StartGame();
    Update(70);
    room = mApp->mCurrentQuest;
    ASSERT_TRUE(FlashlightRuns());
    EXPECT_NE(OptionsTrip(), room);
    Update(60);
    EXPECT_TRUE(FlashlightRuns());
}

// The flashlight's object: started before the scene placed it, moved in the pass that starts the game, or moved
// while it runs, no click finds it where the game copied it nor where it stands, as the tools warn. Moved a pass
// before the start, or swaying while the game runs, one click finds it where it stands.
TEST_F(ToolWarningsInGame, AFlashlightObjectMovedFromItsCopy) {
    struct Row {
        const char* what;
        const char* init;
        const char* game;
        const char* warning;  // null: none
        int x, y;             // the middle of the object as it stands
    };
    const Row rows[] = {
        {"started in init.scr", "[start_mg_flashlight]", "", "runs before the scene's update has placed MG_obj_1", 224,
         310},
        {"moved as the game starts", "", "[if scene_is_ready] [tport MG_obj_1 300 400] [start_mg_flashlight] [endif]",
         "to where [tport MG_obj_1 300 400] at scenes/entry/game.scr, line 3 put it", 324, 410},
        {"moved while the game runs", "", "[if scene_is_ready] [start_mg_flashlight] [set_timer later 5] [endif]\n"
                                          "[if later_time_out] [move MG_obj_1 200 400 10] [endif]",
         "MG_obj_1 moves while the flashlight game runs, by [move MG_obj_1 200 400 10]", 224, 410},
        {"moved a pass before the start", "", "[once] [tport MG_obj_1 300 400] [endo]\n"
                                              "[if scene_is_ready] [start_mg_flashlight] [endif]",
         nullptr, 324, 410},
        {"swaying", "", "[if scene_is_ready] [oscillate MG_obj_1 10 200] [start_mg_flashlight] [endif]", nullptr, 224,
         310},
    };
    for (const Row& row : rows) {
        WriteRoom(row.init, row.game);
        int status = 0;
        const std::string said = Tools(100, {}, status);
        if (row.warning) {
            EXPECT_TRUE(Says(said, row.warning)) << row.what << ": " << said;
            EXPECT_EQ(status, 1) << row.what;
        } else {
            EXPECT_EQ(said, "") << row.what;
            EXPECT_EQ(status, 0) << row.what;
        }
        StartGame();
        Update(100);
        ASSERT_TRUE(FlashlightRuns()) << row.what;
        if (row.warning) {
            EXPECT_FALSE(ClickFinds(224, 310)) << row.what << ": on the copy";
            EXPECT_FALSE(ClickFinds(row.x, row.y)) << row.what << ": where it stands";
        } else {
            EXPECT_TRUE(ClickFinds(row.x, row.y)) << row.what;
        }
        mApp.reset();
    }
}

// Two scene changes under the same conditions: the game goes on in the last, as the tools warn; under conditions of
// their own each goes where it says, and the tools say nothing.
TEST_F(ToolWarningsInGame, TwoSceneChangesUnderTheSameConditions) {
    std::filesystem::create_directories(GamePath("scenes/third"));
    Write("scenes/third/game.scr", "\n");
    for (const bool rivals : {true, false}) {
        WriteRoom("", std::string("[if go] [switch_to scenes/second/] [endif]\n") +
                          (rivals ? "[if go]" : "[if went]") + " [switch_to scenes/third/] [endif]");
        Write("scenes/second/game.scr", "\n");
        int status = 0;
        const std::string said = Tools(3, {"--post", "2:go"}, status);
        EXPECT_EQ(Says(said, "Warning: [if go] leads to scenes/second/ at scenes/entry/game.scr, line 3, and to "
                             "scenes/third/ here: the game goes on in the last"),
                  rivals)
            << said;
        EXPECT_EQ(status, rivals ? 1 : 0) << said;
        StartGame();
        Update(5);
        mApp->mCurrentQuest->Post("go");
        Update(3);
        EXPECT_EQ(mApp->mCurrentQuest->mSceneFolder, rivals ? "scenes/third/" : "scenes/second/");
        mApp.reset();
    }
}

// Flashlight objects numbered with a gap: the game is won at the first find, and the object past the gap is never
// found, as the tools warn; numbered on end, the second is found and its find wins the game.
TEST_F(ToolWarningsInGame, FlashlightObjectsPastAGap) {
    for (const bool gap : {true, false}) {
        const std::string second = gap ? "MG_obj_3" : "MG_obj_2";
        WriteRoom("[load key.png as " + second + "] [tport " + second + " 400 300] [hide " + second + "]",
                  "[if scene_is_ready] [start_mg_flashlight] [endif] [if mg_flashlight_done] [save done] [endif]\n"
                  "[if mg_flashlight_obj_2_found or mg_flashlight_obj_3_found] [save second] [endif]");
        int status = 0;
        const std::string said = Tools(3, {}, status);
        EXPECT_EQ(Says(said, "the objects end before the first number missing, MG_obj_2, so MG_obj_3 is no object of "
                             "the game and it is never found"),
                  gap)
            << said;
        EXPECT_EQ(status, gap ? 1 : 0) << said;
        StartGame();
        mApp->mSaveSet.erase("done");
        mApp->mSaveSet.erase("second");
        Update(5);
        EXPECT_TRUE(ClickFinds(224, 310));
        EXPECT_EQ(mApp->mSaveSet.count("done"), gap ? 1u : 0u) << gap;
        ClickFinds(424, 310);
        EXPECT_EQ(mApp->mSaveSet.count("second"), gap ? 0u : 1u) << gap;
        EXPECT_EQ(mApp->mSaveSet.count("done"), 1u) << gap;
        mApp.reset();
    }
}

} // namespace
