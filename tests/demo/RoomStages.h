#pragma once
// Every stage of every room of the demo game, as the hallway's doors lead to them: the save flag each stage sets
// when it is won, put into the save set as the game would have put it, makes a door lead to the next stage.

#include "tests/demo/DemoPlaySupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace DemoPlay {

// The splash has loaded everything: a click on it opens the entry scene.
inline bool SplashReady(Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; }

// The first steps of a game whose entry is the hallway: past the splash, and the story counted as started.
inline std::vector<Step> IntoTheHallway() {
    return {
        {"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }},
        {"hub", [](Player& p) { return p.InScene("hub/") && p.AtRest("door_story"); },
         [](Player& p) { p.mApp.mSaveSet.insert("started"); }},
    };
}

struct RoomStage {
    const char* mDoor;  // the hallway's door object
    const char* mFlag;  // won before this stage (nullptr: the room's first)
    const char* mScene; // where the door leads then
    const char* mBack;  // the way back
    const char* mNote;  // a note the stage holds while it runs (nullptr: none to check)
};

// Each room in order: a stage's flag stays set for the stages after it, as in a real game.
inline const RoomStage kRoomStages[] = {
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

// A game whose save flags are put in by hand as it runs: such a run cannot be replayed, so the steps are played on
// the recording alone, with every text on screen read as the player reads it.
class RoomsGameTest : public DemoGameTest {
protected:
    // A wait this long (a skip's clock run out, a reward held) is for the updates, not the pictures; every step reads
    // the game's state, and the texts are read off a scene drawn apart.
    static constexpr int kLongWait = 50;

    // Time runs one update ahead of the loop, as on a machine too slow for the game: the loop makes every update
    // and, by its own rule for catching up, draws only every tenth. The debt is a single update, so the frames are
    // drawn again as soon as the wait ends.
    void FallBehind(PlayedGame& app) {
        const double update = app.mSmoothUpdateMode ? 1000.0 / app.mRefreshRate : app.mFrameTime;
        mClock.AdvanceMillis(update / app.mSpeedFactor);
    }

    RunResult PlaySteps(const std::vector<Step>& steps) {
        size_t next = 0;
        int actedAt = 0;
        TextCheck texts;
        RunResult result = Run("-record", [&](PlayedGame& app, RunResult&) {
            texts.Watch(app.GetCurrentQuest(), app.mUpdateCount);
            Player player(app);
            if (next >= steps.size()) return app.StopApplication();
            if (steps[next].mReady(player)) {
                steps[next].mAct(player);
                ++next;
                actedAt = app.mUpdateCount;
            } else if (app.mUpdateCount > 100000) {
                ADD_FAILURE() << "stuck waiting for " << steps[next].mWhat;
                app.StopApplication();
            } else if (app.mUpdateCount - actedAt > kLongWait) {
                FallBehind(app);
            }
        });
        EXPECT_EQ(next, steps.size()) << "stopped before: " << steps[std::min(next, steps.size() - 1)].mWhat;
        for (const std::string& fault : texts.mFaults) ADD_FAILURE() << "text: " << fault;
        EXPECT_TRUE(mBoxes.empty()) << "first box: " << (mBoxes.empty() ? "" : mBoxes.front());
        return result;
    }
};

} // namespace DemoPlay
