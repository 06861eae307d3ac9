// Every stage of every room of the demo game, as a player who leaves it half done: from the hallway, the room's door
// leads to the stage the save says was reached, the arrow there leads back to the hallway, and after a quit the
// menu's Continue returns to the stage left. The stages are reached by the save flags each stage sets when it is
// won, put into the save set as the game would have put them.
#include "tests/demo/DemoPlaySupport.h"

using namespace DemoPlay;

namespace {
namespace roomstages {

struct Stage {
    const char* mDoor;  // the hallway's door object
    const char* mFlag;  // won before this stage (nullptr: the room's first)
    const char* mScene; // where the door leads then
    const char* mBack;  // the way back
    const char* mNote;  // a note the stage holds while it runs (nullptr: none to check)
};

// Each room in order: a stage's flag stays set for the stages after it, as in a real game.
const Stage kStages[] = {
    {"door_puzzles", nullptr, "puzzles/", "back", nullptr},
    {"door_puzzles", "puzzles_buttons", "puzzles_2/", "back", nullptr},
    {"door_puzzles", "puzzles_switches", "puzzles_3/", "back", nullptr},
    {"door_puzzles", "puzzles_sudoku", "puzzles_4/", "back", nullptr},
    {"door_roads", nullptr, "roads/", "back", nullptr},
    {"door_roads", "road_built", "pursuit/", "back", nullptr},
    {"door_playroom", nullptr, "playroom/", "way_back", "dice_turn"},
    {"door_playroom", "playroom_rolled", "playroom/", "way_back", "wall_turn"},
    {"door_playroom", "playroom_wall", "playroom/", "way_back", "pong_turn"},
    {"door_cellar", nullptr, "cellar/", "back", nullptr},
    {"door_cellar", "cellar_dark", "cellar_2/", "back", nullptr},
    {"door_cellar", "cellar_map", "cellar_3/", "back", nullptr},
    {"door_workshop", nullptr, "workshop/", "back", nullptr},
    {"door_workshop", "workshop_fuse_done", "workshop_2/", "back", nullptr},
    {"door_workshop", "workshop_clock_done", "workshop_3/", "back", nullptr},
    {"door_desk", nullptr, "desk/", "back", "on_tiles"},
    {"door_desk", "desk_tiles", "desk/", "back", "on_keys"},
    {"door_desk", "desk_keys", "desk/", "back", "on_search"},
    {"door_desk", "desk_search", "desk/", "back", "on_pieces"},
    {"door_tokens", nullptr, "tokens/", "back", nullptr},
    {"door_tokens", "tokens_match3_done", "tokens_2/", "back", nullptr},
    {"door_storeroom", nullptr, "storeroom/", "back", nullptr},
    {"door_storeroom", "storeroom_crates_done", "storeroom_2/", "back", nullptr},
    {"door_storeroom", "storeroom_photo", "storeroom_3/", "back", nullptr},
    {"door_storeroom", "storeroom_turned", "storeroom_4/", "back", nullptr},
    {"door_storeroom", "storeroom_swapped", "storeroom_5/", "back", nullptr},
    // Left half done: the quit and Continue below come back here.
    {"door_cellar", "cellar_shelves", "cellar_4/", nullptr, nullptr},
};

bool SplashReady(Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; }

} // namespace roomstages
} // namespace

using RoomStagesPlay = DemoGameTest;

TEST_F(RoomStagesPlay, EveryStageLeadsBackToTheHallwayAndIsComeBackTo) {
    using namespace roomstages;
    EnterDirectly("scenes/hub/");
    std::vector<Step> steps = {
        {"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }},
        {"hub", [](Player& p) { return p.InScene("hub/") && p.AtRest("door_story"); },
         [](Player& p) { p.mApp.mSaveSet.insert("started"); }},
    };
    for (const Stage& stage : kStages) {
        steps.push_back({stage.mScene, After(20), [stage](Player& p) {
                             if (stage.mFlag) p.mApp.mSaveSet.insert(stage.mFlag);
                             p.ClickObject(stage.mDoor);
                         }});
        steps.push_back({stage.mScene,
                         [stage, wait = 0](Player& p) mutable {
                             return p.InScene(stage.mScene) && (!stage.mBack || p.AtRest(stage.mBack)) && ++wait > 40;
                         },
                         [stage](Player& p) {
                             if (stage.mNote)
                                 EXPECT_TRUE(p.Scene()->mNotes.count(stage.mNote))
                                     << stage.mScene << " is not at " << stage.mNote;
                             if (stage.mBack) p.ClickObject(stage.mBack);
                         }});
        if (stage.mBack)
            steps.push_back({"back in the hallway", [](Player& p) { return p.InScene("hub/") && p.AtRest("door_story"); },
                             [](Player&) {}});
    }
    steps.push_back({"quit", After(10), [](Player& p) { p.mApp.StopApplication(); }});

    size_t next = 0;
    const auto play = [&](PlayedGame& app, RunResult&) {
        Player player(app);
        if (next >= steps.size()) return app.StopApplication();
        if (steps[next].mReady(player)) {
            steps[next].mAct(player);
            ++next;
        } else if (app.mUpdateCount > 60000) {
            ADD_FAILURE() << "stuck waiting for " << steps[next].mWhat;
            app.StopApplication();
        }
    };
    Run("-record", play);
    EXPECT_EQ(next, steps.size()) << "stopped before: " << steps[std::min(next, steps.size() - 1)].mWhat;

    // The next start, from the menu: Continue goes back to the stage left, not to the hallway.
    EnterDirectly("scenes/menu/");
    steps = {
        {"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }},
        {"menu", [](Player& p) { return p.InScene("menu/") && p.AtRest("b_continue"); },
         [](Player& p) { p.ClickObject("b_continue"); }},
        {"continued", [](Player& p) { return p.Scene() && !p.InScene("menu/") && p.Scene()->mUpdateCount > 30; },
         [](Player& p) {
             EXPECT_TRUE(p.InScene("cellar_4/")) << "Continue went to " << p.Scene()->mSceneName;
             p.mApp.StopApplication();
         }},
    };
    next = 0;
    Run("-record", play);
    EXPECT_EQ(next, steps.size()) << "stopped before: " << steps[std::min(next, steps.size() - 1)].mWhat;
    EXPECT_TRUE(mBoxes.empty()) << "first box: " << (mBoxes.empty() ? "" : mBoxes.front());
}
