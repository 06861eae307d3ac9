// The hint bulb of every room and stage, and the skip a stuck player is offered, played through the game program from
// the hallway: the bulb says something new about the stage and goes dark while it recharges; a minute and a half
// into a stage the skip appears, and a click on it wins the stage as play would, kept in the save.
#include "game/minigames/MiniGame.h"
#include "game/minigames/WordGame.h"
#include "tests/demo/RoomStages.h"

#include <memory>
#include <optional>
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

// A sentence ends with its stop, as the lines that tell what happened do.
bool EndsAsASentence(const std::string& text) { return !text.empty() && text.back() == '.'; }

// Clicks the bulb once the scene has settled, then checks that it said something new, went dark, and saved nothing:
// a hint is no win. What the stage asks first and what the bulb says are whole sentences.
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
                     [scene, before](Player& p) {
                         *before = {Said(p), p.mApp.mSaveSet};
                         EXPECT_TRUE(EndsAsASentence(before->mSaid)) << scene << " asks: " << before->mSaid;
                         p.ClickObject("hint_btn");
                     }});
    steps.push_back({scene, After(30), [scene, before](Player& p) {
                         const std::string now = Said(p);
                         EXPECT_TRUE(!now.empty() && now != before->mSaid) << scene << " still says: " << now;
                         EXPECT_TRUE(EndsAsASentence(now)) << scene << "'s bulb says: " << now;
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
// scene, and the last stage of a room; and the workshop clock, whose win sets a hand turning.
const Skipped kSkipped[] = {
    {"door_workshop", "workshop_fuse_done", "workshop_2/", "workshop_clock_done", "workshop_3/", nullptr},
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
        // A skipped stage shows nothing turning on its own: the workshop clock's minute hand stands with its wheels.
        steps.push_back({"won",
                         [stage, hand = std::optional<double>()](Player& p) mutable {
                             const QuestObject* minute = p.InScene("workshop_2") ? p.Object("minute_hand") : nullptr;
                             if (minute && !hand) hand = minute->mRotation;
                             if (minute) {
                                 EXPECT_EQ(minute->mRotation, *hand) << "the skipped clock's minute hand turns";
                             }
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

namespace {
namespace hintskip {

struct WonWithSkipUp {
    const char* mDoor;
    const char* mFlag;                // won before the part
    const char* mScene;               // the part
    const char* mNote;                // the part's note in its scene (nullptr: none to wait for)
    std::vector<const char*> mPosts;  // what the part's game posts when it is won
    const char* mWon;                 // the note or save flag the win sets
    const char* mNext;                // where the next part is played
    const char* mNextNote;            // the next part's note in that scene (nullptr: a scene of its own)
};

// Parts won while the skip is up, as by a player who took longer than a minute and a half: the win's word is read
// with no skip to press, and the next part, in the next scene or in the same one, starts without it and with its own
// minute and a half.
const WonWithSkipUp kWonWithSkipUp[] = {
    {"door_puzzles", "puzzles_buttons", "puzzles_2/", nullptr, {"03_REPEATING_SUCCESS_cpp", "03_CURRENT_PHASE_cpp=03"},
     "switches_won", "puzzles_3/", nullptr},
    {"door_cellar", "cellar_dark", "cellar_2/", nullptr, {"mg_loupe_done"}, "map_done", "cellar_3/", nullptr},
    {"door_tokens", nullptr, "tokens/", nullptr, {"mg_match3_done"}, "tray_won", "tokens_2/", nullptr},
    {"door_storeroom", "storeroom_photo", "storeroom_3/", nullptr, {"mg_memento_done"}, "mosaic_won", "storeroom_4/",
     nullptr},
    {"door_playroom", nullptr, "playroom/", "dice_turn", {"mg_3d_roll_4"}, "playroom_rolled", "playroom/", "wall_turn"},
    {"door_desk", nullptr, "desk/", "on_tiles", {"mg_scrabble_done"}, "desk_tiles", "desk/", "on_keys"},
};

bool Marked(const Player& p, const char* mark) {
    return p.Scene() && (p.Scene()->mNotes.count(mark) || p.Saved(mark));
}

// The skip's clock: the updates left before it shows.
double SkipWait(Player& p) {
    const int at = p.Scene()->FindTimerQuiet("skip_wait");
    return at > 0 ? p.Scene()->mTimers[static_cast<size_t>(at)].mTime : -1;
}

} // namespace hintskip
} // namespace

TEST_F(HintSkipPlay, AWinPutsTheSkipAwayUntilTheNextPartBegins) {
    using namespace hintskip;
    EnterDirectly("scenes/hub/");
    std::vector<Step> steps = IntoTheHallway();
    for (const WonWithSkipUp& part : kWonWithSkipUp) {
        steps.push_back({part.mScene, After(20), [part](Player& p) {
                             if (part.mFlag) p.mApp.mSaveSet.insert(part.mFlag);
                             p.ClickObject(part.mDoor);
                         }});
        // A minute and a half gone by: the skip's clock is let run out at once.
        steps.push_back({part.mScene,
                         [part, wait = 0](Player& p) mutable {
                             return p.InScene(part.mScene) && p.Object("skip") &&
                                    (!part.mNote || p.Scene()->mNotes.count(part.mNote)) && ++wait > 40;
                         },
                         [](Player& p) {
                             const int at = p.Scene()->FindTimerQuiet("skip_wait");
                             ASSERT_GT(at, 0);
                             p.Scene()->mTimers[static_cast<size_t>(at)].mTime = 1;
                         }});
        steps.push_back({"skip up", [](Player& p) { return Shown(p, "skip"); },
                         [part](Player& p) {
                             for (const char* name : part.mPosts) p.Scene()->Post(name);
                         }});
        steps.push_back({"won, and on to the next part",
                         [part, won = false, since = -1](Player& p) mutable {
                             won = won || Marked(p, part.mWon);
                             if (!won) return false;
                             EXPECT_FALSE(Shown(p, "skip")) << part.mScene << ": the skip is up after the win";
                             if (!p.InScene(part.mNext) || (part.mNextNote && !p.Scene()->mNotes.count(part.mNextNote)))
                                 return false;
                             if (since < 0) since = p.mApp.mUpdateCount;
                             return p.mApp.mUpdateCount - since >= 30;
                         },
                         [part](Player& p) {
                             EXPECT_GT(SkipWait(p), kSkipDelay - 40) << part.mNext << ": the next part's clock began early";
                             p.ClickObject(part.mNextNote && std::string(part.mNext) == "playroom/" ? "way_back" : "back");
                         }});
        steps.push_back({"hallway", [](Player& p) { return p.InScene("hub/") && p.AtRest("door_story"); },
                         [](Player&) {}});
    }
    steps.push_back({"quit", After(10), [](Player& p) { p.mApp.StopApplication(); }});
    PlaySteps(steps);
}
