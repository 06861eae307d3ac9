// The hint bulb of every room and stage, and the skip a stuck player is offered, played through the game program from
// the hallway: the bulb says something new about the stage and goes dark while it recharges; a minute and a half
// into a stage the skip appears, and a click on it wins the stage as play would, kept in the save.
#include "game/minigames/MiniGame.h"
#include "game/minigames/WordGame.h"
#include "tests/demo/RoomStages.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace DemoPlay;

namespace {
namespace hintskip {

// Updates a stage runs before the skip shows: 90 seconds.
constexpr int kSkipDelay = 9000;

// What the stage tells the player: the word game's own hint at the desk, else the scene's line of text.
std::string Said(const Player& p) {
    for (const MiniGameKind kind : {MiniGameKind::Scrabble, MiniGameKind::Comp, MiniGameKind::Jumble,
                                    MiniGameKind::SplitWords})
        if (const WordGame* game = p.Running<WordGame>(kind)) return game->mHint;
    const std::string title = p.Text("$title");
    return title.empty() ? p.Text("$line") : title;
}

bool Shown(const Player& p, const char* name) {
    const QuestObject* o = p.Object(name);
    return o && o->mVisible;
}

// Clicks the bulb once the scene has settled, then checks that it said something new, went dark, and saved nothing:
// a hint is no win.
void AddBulbSteps(std::vector<Step>& steps, const char* scene) {
    struct Before {
        std::string mSaid;
        std::set<std::string> mSaved;
    };
    auto before = std::make_shared<Before>();
    steps.push_back({scene,
                     [scene, wait = 0](Player& p) mutable {
                         return p.InScene(scene) && p.AtRest("hint_btn") && ++wait > 40;
                     },
                     [before](Player& p) {
                         *before = {Said(p), p.mApp.mSaveSet};
                         p.ClickObject("hint_btn");
                     }});
    steps.push_back({scene, After(30), [scene, before](Player& p) {
                         const std::string now = Said(p);
                         EXPECT_TRUE(!now.empty() && now != before->mSaid) << scene << " still says: " << now;
                         EXPECT_TRUE(Shown(p, "hint_off") && !Shown(p, "hint_btn")) << scene << ": the bulb stays lit";
                         EXPECT_EQ(p.mApp.mSaveSet, before->mSaved) << scene;
                     }});
}

} // namespace hintskip
} // namespace

using HintSkipPlay = RoomsGameTest;

TEST_F(HintSkipPlay, EveryStageAndTheHallwayHaveABulbThatHints) {
    using namespace hintskip;
    EnterDirectly("scenes/hub/");
    std::vector<Step> steps = IntoTheHallway();
    AddBulbSteps(steps, "hub/");
    for (const RoomStage& stage : kRoomStages) {
        steps.push_back({stage.mScene, After(20), [stage](Player& p) {
                             if (stage.mFlag) p.mApp.mSaveSet.insert(stage.mFlag);
                             p.ClickObject(stage.mDoor);
                         }});
        AddBulbSteps(steps, stage.mScene);
        // The last stage's way back is the common arrow (the other test stays there for its Continue).
        steps.push_back(
            {"way back", After(0), [stage](Player& p) { p.ClickObject(stage.mBack ? stage.mBack : "back"); }});
        steps.push_back({"hallway", [](Player& p) { return p.InScene("hub/") && p.AtRest("door_story"); },
                         [](Player&) {}});
    }
    PlaySteps(steps);
}

TEST_F(HintSkipPlay, TheShedHasABulbThatHints) {
    EnterDirectly("scenes/shed/");
    std::vector<Step> steps = {{"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }}};
    hintskip::AddBulbSteps(steps, "shed/");
    PlaySteps(steps);
}

namespace {
namespace hintskip {

struct Skipped {
    const char* mDoor;
    const char* mFlag;  // won before the stage
    const char* mScene; // the stage
    const char* mWon;   // what its win saves
    const char* mNext;  // where the game goes on
    const char* mNote;  // the next stage's note in the same scene (nullptr: none)
};

// A stage of each kind of win: a mini-game's own name, the scene's notes, a logic game's names, a stage inside one
// scene, and the last stage of a room.
const Skipped kSkipped[] = {
    {"door_cellar", "cellar_map", "cellar_3/", "cellar_shelves", "cellar_4/", nullptr},
    {"door_puzzles", "puzzles_buttons", "puzzles_2/", "puzzles_switches", "puzzles_3/", nullptr},
    {"door_desk", "desk_tiles", "desk/", "desk_keys", "desk/", "on_search"},
    {"door_tokens", nullptr, "tokens/", "tokens_match3_done", "tokens_2/", nullptr},
    {"door_roads", "road_built", "pursuit/", "roads_done", "pursuit/", nullptr},
};

} // namespace hintskip
} // namespace

TEST_F(HintSkipPlay, TheSkipAppearsAfterTheDelayAndWinsTheStageForTheSave) {
    using namespace hintskip;
    EnterDirectly("scenes/hub/");
    std::vector<Step> steps = IntoTheHallway();
    for (const Skipped& stage : kSkipped) {
        auto entered = std::make_shared<int>(0);
        steps.push_back({stage.mScene, After(20), [stage](Player& p) {
                             if (stage.mFlag) p.mApp.mSaveSet.insert(stage.mFlag);
                             p.ClickObject(stage.mDoor);
                         }});
        steps.push_back({stage.mScene, [stage](Player& p) { return p.InScene(stage.mScene) && p.Object("skip"); },
                         [entered](Player& p) { *entered = p.mApp.mUpdateCount; }});
        steps.push_back({"skip shown",
                         [stage](Player& p) {
                             EXPECT_TRUE(p.InScene(stage.mScene) && !p.Saved(stage.mWon)) << stage.mScene;
                             return p.AtRest("skip");
                         },
                         [stage, entered](Player& p) {
                             const int waited = p.mApp.mUpdateCount - *entered;
                             EXPECT_TRUE(waited >= kSkipDelay - 5 && waited <= kSkipDelay + 5)
                                 << stage.mScene << ": the skip showed after " << waited << " updates";
                             p.ClickObject("skip");
                         }});
        steps.push_back({"won",
                         [stage](Player& p) {
                             return p.Saved(stage.mWon) && p.InScene(stage.mNext) && p.AtRest("back") &&
                                    (!stage.mNote || p.Scene()->mNotes.count(stage.mNote));
                         },
                         [stage](Player& p) {
                             EXPECT_FALSE(Shown(p, "skip")) << stage.mNext << " offers the skip at once";
                             p.ClickObject("back");
                         }});
        steps.push_back({"hallway", [](Player& p) { return p.InScene("hub/") && p.AtRest("door_story"); },
                         [](Player&) {}});
    }
    steps.push_back({"quit", After(10), [](Player& p) { p.mApp.StopApplication(); }});
    const RunResult result = PlaySteps(steps);
    for (const Skipped& stage : kSkipped)
        EXPECT_NE(result.mSaveFile.find(stage.mWon), std::string::npos) << "the save lacks " << stage.mWon;
}
