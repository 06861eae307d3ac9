// The scene tools play a scene as the game plays it: the same scene folder run by the game application (headless,
// on a copy of the fixture game) and by scriptrun and scene_render from the game's folder, with the same clicks at
// the same updates, comes to the same end. Each scene tells its end by a "halt!" with a word, which the game shows in a
// box and the tools print as an error line.
#include "engine/foundation/Common.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/WindowMessages.h"
#include "game/scene/GameApp.h"
#include "tests/scene/FixtureGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Vell;

namespace {

struct Click {
    int mUpdate, mX, mY;  // before that update, counted from 1 as the tools count
};

class ToolsPlayAsGame : public ::testing::Test, protected VellTest::FixtureGame {
protected:
    void TearDown() override { mApp.reset(); }

    void WriteGameFile(const std::string& name, const std::string& text) {
        const std::filesystem::path path = GamePath(name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    void CopyDemoPictures(const std::string& from, const std::string& to, const std::vector<std::string>& names) {
        std::filesystem::create_directories(GamePath(to));
        for (const std::string& name : names)
            std::filesystem::copy_file(std::string(VELL_GAME_DATA_DIR) + "/" + from + name, GamePath(to + name),
                                       std::filesystem::copy_options::overwrite_existing);
    }

    // The words of `words` that the game's boxes say after `updates` updates from its first scene.
    std::set<std::string> PlayGame(int updates, const std::vector<Click>& clicks, const std::vector<std::string>& words) {
        mBoxes.clear();
        mApp = std::make_unique<GameApp>();
        StartGame(*mApp, CreateNullWindow(), std::make_unique<NullDisplay>(800, 600));
        EnterFirstScene(*mApp);
        const WindowHandle window = mApp->GetMainWindow()->GetHandle();
        for (int update = 1; update <= updates; ++update) {
            for (const Click& click : clicks) {
                if (click.mUpdate != update) continue;
                for (const std::uint32_t kind : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
                    const unsigned held = kind == WM_LBUTTONDOWN ? 1u : 0u;
                    mApp->AppWindowProc(WindowMessage{window, kind, held, MakeLParam(click.mX, click.mY)});
                    while (mApp->HandleQueuedInput()) {
                    }
                }
            }
            mApp->UpdateFrame();
            mApp->UpdateFrameF(1.0f);
            mApp->ProcessDeferredDeletes();  // as the main loop does after the update
        }
        mApp.reset();
        std::string said;
        for (const std::string& box : mBoxes) said += box + "\n";
        return WordsIn(said, words);
    }

    // The words of `words` that a tool's error lines say after the run of `scene`.
    std::set<std::string> RunTool(const char* tool, const std::string& scene, int updates,
                                  const std::vector<Click>& clicks, const std::vector<std::string>& words) {
        std::string command = "cd '" + GamePath("") + "' && '" + tool + "' " + scene + " --updates " +
                              std::to_string(updates);
        if (std::string(tool) == VELL_SCENE_RENDER) command += " '" + mFolder.Path("frame.png") + "'";
        for (const Click& click : clicks)
            command += StrFormat(" --click %d:%d,%d", click.mUpdate, click.mX, click.mY);
        command += " >/dev/null 2>'" + mFolder.Path("err.txt") + "'";
        // The exit code says nothing more: the halt is an error, and so is the tools' warning of a moved object.
        EXPECT_NE(std::system(command.c_str()), -1) << command;
        std::ifstream in(mFolder.Path("err.txt"));
        std::stringstream said;
        said << in.rdbuf();
        return WordsIn(said.str(), words);
    }

    // The scene run in the game and in both tools, each telling the words expected and no other of `words`.
    void ExpectSameEnd(const std::string& what, const std::string& scene, int updates, const std::vector<Click>& clicks,
                       const std::vector<std::string>& words, const std::set<std::string>& expected) {
        EXPECT_EQ(PlayGame(updates, clicks, words), expected) << what << ": the game";
        for (const char* tool : {VELL_SCRIPTRUN, VELL_SCENE_RENDER})
            EXPECT_EQ(RunTool(tool, scene, updates, clicks, words), expected) << what << ": " << tool;
    }

    static std::set<std::string> WordsIn(const std::string& text, const std::vector<std::string>& words) {
        std::set<std::string> found;
        for (const std::string& word : words)
            if (text.find(word) != std::string::npos) found.insert(word);
        return found;
    }

    std::unique_ptr<GameApp> mApp;
};

} // namespace

// The text a script puts into the scene's text-entry field is there for the script to read back, before the field
// was ever shown.
TEST_F(ToolsPlayAsGame, TheTextEntryFieldKeepsWhatTheScriptPutInto) {
    WriteGameFile("scenes/entry/game.scr",
                  "[once] [$s \"\"] [set_w_input \"abc\"] [get_w_input $s] [save len {$s_length}] [endo]\n"
                  "[if len_0 and not_told] [note told] [halt! field_empty] [endif]\n"
                  "[if len_3 and not_told] [note told] [halt! field_abc] [endif]\n");
    ExpectSameEnd("set_w_input, get_w_input", "scenes/entry/", 3, {}, {"field_empty", "field_abc"}, {"field_abc"});
}

// A hidden object grown after the flashlight game started is looked for in its grown box, on the pixels copied at
// the start: a click finds it only where the two overlap (the key copied at 200, 300 and grown about its middle).
TEST_F(ToolsPlayAsGame, AFlashlightObjectGrownAfterTheStartIsFoundWhereTheGameFindsIt) {
    CopyDemoPictures("scenes/cellar/", "scenes/entry/", {"dark.png", "light.png", "beam.png", "beam_edge.png", "key.png"});
    WriteGameFile("scenes/entry/init.scr",
                  "[back dark.png]\n[load dark.png as MG_BG_dark] [hide MG_BG_dark]\n"
                  "[load light.png as MG_BG_light] [hide MG_BG_light]\n"
                  "[load beam.png as MG_flashlight] [hide MG_flashlight]\n"
                  "[load beam_edge.png as MG_flashlightover] [hide MG_flashlightover]\n"
                  "[load key.png as MG_obj_1] [tport MG_obj_1 200 300] [hide MG_obj_1]\n[make_timer grow]\n");
    const struct {
        const char* mGrow;
        Click mClick;
        bool mFound;
    } rows[] = {
        {"[rescale MG_obj_1 2]", {150, 222, 310}, false}, {"[rescale MG_obj_1 2]", {150, 210, 306}, true},
        {"[scale MG_obj_1 2 100]", {150, 222, 310}, false},
        {"[scale MG_obj_1 2 100]", {40, 222, 310}, true},  // before the timer runs out: still at its copy
    };
    for (const auto& row : rows) {
        WriteGameFile("scenes/entry/game.scr",
                      std::string("[if scene_is_ready] [start_mg_flashlight] [set_timer grow 50] [endif]\n"
                                  "[if grow_time_out] ") +
                          row.mGrow + " [endif]\n[if mg_flashlight_obj_1_found] [halt! key_found] [endif]\n");
        const std::string what = StrFormat("%s, a click at %d, %d before update %d", row.mGrow, row.mClick.mX,
                                           row.mClick.mY, row.mClick.mUpdate);
        ExpectSameEnd(what, "scenes/entry/", row.mClick.mUpdate + 2, {row.mClick}, {"key_found"},
                      row.mFound ? std::set<std::string>{"key_found"} : std::set<std::string>{});
    }
}

// A room above the game's first scene throws the die and leaves by switch_to while it is in the air; the scene it
// opened returns by switch_back to the first scene, and goes: the roll lands in the first scene, and the scene that
// returned never sees it. The tools run the room itself, and the first scene from the start.
TEST_F(ToolsPlayAsGame, TheDieThrownAboveTheFirstSceneLandsThereAfterASwitchBack) {
    WriteGameFile("images/3d/dice.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    const auto rolls = [](const char* where) {
        std::string lines;
        for (int n = 1; n <= 6; ++n) lines += StrFormat("[if mg_3d_roll_%d] [halt! %s_rolled] [endif]\n", n, where);
        return lines;
    };
    // The first scene goes on to the room until the room has been seen: the tools open it afresh on the way back.
    WriteGameFile("scenes/entry/game.scr", "[if not_room_seen] [switch_to scenes/room/] [endif]\n" + rolls("entry"));
    WriteGameFile("scenes/room/init.scr", "[save room_seen]\n[set_mg_3d_margins 230 610 140 415 0 60]\n"
                                          "[set_mg_3d_restitutions 0.97 0.9 0.5 0.7]\n[set_mg_3d_g 0.05 200]\n");
    WriteGameFile("scenes/room/game.scr", "[if scene_is_ready] [start_mg_3d] [throw_mg_3d 300 200] [endif]\n"
                                          "[if mg_3d_thrown] [once] [switch_to scenes/cc/] [endo] [endif]\n" +
                                              rolls("room"));
    WriteGameFile("scenes/cc/init.scr", "\n");
    WriteGameFile("scenes/cc/game.scr", "[if scene_is_ready] [switch_back] [endif]\n" + rolls("cc"));
    const std::vector<std::string> words = {"entry_rolled", "room_rolled", "cc_rolled"};
    EXPECT_EQ(PlayGame(1500, {}, words), std::set<std::string>{"entry_rolled"}) << "the game";
    for (const char* scene : {"scenes/room/", "scenes/entry/"})
        for (const char* tool : {VELL_SCRIPTRUN, VELL_SCENE_RENDER})
            EXPECT_EQ(RunTool(tool, scene, 1500, {}, words), std::set<std::string>{"entry_rolled"})
                << scene << ": " << tool;
}
// A switch_to to a folder with no scene, from a room above the game's first scene, has left the room all the same:
// the game goes on in its first scene.
TEST_F(ToolsPlayAsGame, ASwitchToThatOpensNothingAboveTheFirstSceneGoesOnThere) {
    WriteGameFile("scenes/entry/game.scr", "[if not_room_seen] [switch_to scenes/room/] [endif]\n"
                                           "[if room_seen] [halt! first_scene] [endif]\n");
    WriteGameFile("scenes/room/init.scr", "[save room_seen]\n");
    WriteGameFile("scenes/room/game.scr", "[switch_to scenes/nowhere/]\n[if scene_is_ready] [halt! room_stays] [endif]\n");
    ExpectSameEnd("switch_to scenes/nowhere/", "scenes/room/", 4, {},
                  {"first_scene", "room_stays", "Quest was not loaded. Check paths: scenes/nowhere/"},
                  {"first_scene", "Quest was not loaded. Check paths: scenes/nowhere/"});
}
