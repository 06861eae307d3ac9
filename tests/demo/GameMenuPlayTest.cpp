// The menu of the scenes of play, opened by Escape and by the plate in the corner: in the hallway, in a hidden-object
// scene and in a mini-game in the middle of its play. Continue comes back to the scene as it was, the main menu's
// Continue comes back to the game, Options comes back to it, and Quit closes the game.
#include "engine/platform/sdl/SdlTestEvents.h"
#include "game/minigames/MGElectrics.h"
#include "game/minigames/MgLogicButtons.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/demo/DemoPlaySupport.h"

#include <string>
#include <vector>

using namespace DemoPlay;

namespace {
namespace gamemenu {

bool MenuShown(Player& p) { return p.Scene() && p.Scene()->mNotes.count("gm_shown") && p.AtRest("gm_continue"); }
bool MenuShut(Player& p) {
    const QuestObject* panel = p.Object("gm_panel");
    return p.Scene() && !p.Scene()->mNotes.count("gm_shown") && panel && !panel->mVisible;
}
// Ready once the menu is open (or shut) and has stood a few updates.
std::function<bool(Player&)> Shown(bool shown) {
    return [shown, count = 0](Player& p) mutable { return (shown ? MenuShown(p) : MenuShut(p)) && ++count > 5; };
}

MGElectrics* Wiring(Player& p) {
    return p.mApp.mMiniGames ? p.mApp.mMiniGames->Get<MGElectrics>(MiniGameKind::Electrics) : nullptr;
}
// The fuse box's tile turns, row by row; empty while the game does not run or a tile is still turning.
std::vector<int> Turns(Player& p) {
    std::vector<int> turns;
    MGElectrics* game = Wiring(p);
    if (!game || !game->IsRunning()) return turns;
    for (const auto& row : game->mTiles)
        for (const MGElectrics::Tile& t : row) {
            if (t.mK < 0) return {};
            turns.push_back(t.mK);
        }
    return turns;
}
void ClickFuseTile(Player& p, int row, int column) {
    MGElectrics* game = Wiring(p);
    p.Click(game->mX0 + column * game->mColumnPitch, game->mY0 + row * game->mRowPitch);
}

c_MgLogicButtons* Board(Player& p) {
    return p.Scene() ? dynamic_cast<c_MgLogicButtons*>(p.Scene()->mLogicGame) : nullptr;
}
// The queens board's cells: free, attacked or holding a queen.
std::vector<int> Cells(Player& p) {
    std::vector<int> cells;
    if (const c_MgLogicButtons* board = Board(p))
        for (const auto& cell : board->mCells) cells.push_back(cell.mState);
    return cells;
}
// The board's button at (column, row), 50 pixels each with 10 between, from (310, 200).
void ClickBoard(Player& p, int x, int y) { p.Click(310 + 60 * x + 25, 200 + 60 * y + 25); }

// Ready once WHEN has held for a while: a scene just opened does not take clicks at once.
std::function<bool(Player&)> Settled(std::function<bool(Player&)> when) {
    return [when, count = 0](Player& p) mutable { return when(p) && ++count > 20; };
}

bool SplashReady(Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; }

// Plays STEPS in one run; the last one quits through the menu, so the game must end by itself soon after.
void PlayUntilQuit(const std::vector<Step>& steps,
                   const std::function<RunResult(const std::function<void(PlayedGame&, RunResult&)>&)>& run) {
    size_t next = 0;
    int waited = 0;
    bool stoppedByTest = false;
    // A label of the scene under the open menu would be read across its panel.
    TextCheck texts;
    run([&](PlayedGame& app, RunResult&) {
        texts.Watch(app.GetCurrentQuest(), app.mUpdateCount);
        Player player(app);
        if (next >= steps.size()) {
            if (++waited > 200) {
                stoppedByTest = true;
                app.StopApplication();
            }
            return;
        }
        if (steps[next].mReady(player)) {
            steps[next].mAct(player);
            ++next;
        } else if (app.mUpdateCount > 20000) {
            ADD_FAILURE() << "stuck waiting for " << steps[next].mWhat << " in " << (player.Scene() ? player.Scene()->mSceneName : "");
            stoppedByTest = true;
            app.StopApplication();
        }
    });
    EXPECT_EQ(next, steps.size()) << "stopped before: " << steps[std::min(next, steps.size() - 1)].mWhat;
    EXPECT_FALSE(stoppedByTest) << "Quit in the menu did not close the game";
    for (const std::string& fault : texts.mFaults) ADD_FAILURE() << "text: " << fault;
}

} // namespace gamemenu
} // namespace

class GameMenuPlay : public DemoGameTest {
protected:
    void PlayUntilQuit(const std::vector<Step>& steps) {
        gamemenu::PlayUntilQuit(steps, [this](const auto& driver) { return Run("-record", driver); });
        EXPECT_TRUE(mBoxes.empty()) << "first box: " << (mBoxes.empty() ? "" : mBoxes.front());
    }
};

TEST_F(GameMenuPlay, HiddenObjectSceneStandsStillUnderTheMenu) {
    using namespace gamemenu;
    EnterDirectly("scenes/study/");
    std::string line;
    const std::vector<Step> steps = {
        {"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }},
        {"study", [](Player& p) { return p.InScene("study/") && p.AtRest("feather") && p.AtRest("gm_open"); },
         [](Player& p) { p.ClickObject("cup"); }},
        {"cup found", [](Player& p) { return p.Saved("got_cup"); },
         [&line](Player& p) {
             line = p.Text("$line");
             p.PressEscape();
         }},
        // Clicks on the scene under the open menu find nothing.
        {"menu by Escape", Shown(true), [](Player& p) { p.ClickObject("feather"); }},
        {"feather clicked under the menu", After(20), [](Player& p) { p.PressEscape(); }},
        {"shut by Escape", Shown(false),
         [&line](Player& p) {
             EXPECT_FALSE(p.Saved("got_feather"));
             EXPECT_TRUE(p.AtRest("feather"));
             EXPECT_FALSE(p.Object("cup")->mVisible);
             EXPECT_EQ(p.Text("$line"), line);
             p.ClickObject("gm_open");
         }},
        {"menu by the button", Shown(true), [](Player& p) { p.ClickObject("gm_options"); }},
        {"options", Settled([](Player& p) { return p.InScene("options/") && p.AtRest("b_back"); }),
         [](Player& p) { p.ClickObject("b_back"); }},
        // Back from the options: the study as it was, the menu still open over it.
        {"back from the options", Shown(true),
         [&line](Player& p) {
             EXPECT_TRUE(p.InScene("study/"));
             EXPECT_EQ(p.Text("$line"), line);
             p.ClickObject("gm_continue");
         }},
        {"continued", Shown(false), [](Player& p) { p.ClickObject("feather"); }},
        {"feather found after the menu", [](Player& p) { return p.Saved("got_feather"); }, [](Player&) {}},
        {"key", After(10), [](Player& p) { p.ClickObject("key"); }},
        // A find flies into the inventory above every object of the scene: Escape pressed while it is in the air
        // opens the menu only once it has landed, so that nothing is drawn over the panel.
        {"key in the air", [](Player& p) { return p.Object("key")->mFlightTime > 0; },
         [](Player& p) { p.PressEscape(); }},
        {"menu asked for", After(5),
         [](Player& p) { EXPECT_GT(p.Object("key")->mFlightTime, 0) << "the key landed too soon"; }},
        {"panel shown", [](Player& p) { return p.Object("gm_panel")->mVisible; },
         [](Player& p) { EXPECT_EQ(p.Object("key")->mFlightTime, 0) << "the key flies over the open menu"; }},
        {"menu again", Shown(true), [](Player& p) { p.ClickObject("gm_quit"); }},
    };
    PlayUntilQuit(steps);
}

// The middle of the screen, where the panel opens: while the menu is shut, the study's things there show their names
// as anywhere else; the open panel hides them, and the hint's ring shown just before goes with the menu too, since
// the panel and its buttons stand above everything of the scene.
TEST_F(GameMenuPlay, NamesUnderThePanelsPlaceShowOnlyWhileTheMenuIsShut) {
    using namespace gamemenu;
    EnterDirectly("scenes/study/");
    // The name the player reads at the pointer, typed out, or nothing.
    const auto nameShown = [](Player& p) -> std::string {
        const Quest* scene = p.Scene();
        if (!scene || scene->mHoverObject <= 0 || scene->LabelCharsTyped() != static_cast<int>(scene->mLabelText.size()))
            return "";
        return scene->mLabelText;
    };
    const auto rest = [](Player& p, const char* name) {
        const QuestObject* o = p.Object(name);
        // Each of them lies, at its middle, where the panel stands when it is open.
        const double x = (o->mCorners[0].mX + o->mCorners[2].mX) / 2, y = (o->mCorners[0].mY + o->mCorners[2].mY) / 2;
        EXPECT_TRUE(x > 250 && x < 550 && y > 150 && y < 440) << name;
        p.MoveToObject(name);
    };
    const std::vector<Step> steps = {
        {"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }},
        {"study", Settled([](Player& p) { return p.InScene("study/") && p.AtRest("note") && p.AtRest("gm_open"); }),
         [rest](Player& p) { rest(p, "note"); }},
        {"on the note", After(80),
         [nameShown, rest](Player& p) {
             EXPECT_EQ(nameShown(p), "A blank note");
             rest(p, "cup");
         }},
        {"on the cup", After(80),
         [nameShown, rest](Player& p) {
             EXPECT_EQ(nameShown(p), "A cup of tea");
             rest(p, "feather");
         }},
        {"on the feather", After(80),
         [nameShown](Player& p) {
             EXPECT_EQ(nameShown(p), "A feather");
             p.ClickObject("hint_btn");
         }},
        {"ring shown", After(10),
         [](Player& p) {
             EXPECT_GT(p.Scene()->mHintTimer, 0) << "no ring to cover";
             p.PressEscape();
         }},
        {"menu over the ring", Shown(true),
         [this](Player& p) {
             EXPECT_FALSE(p.Scene()->mHintTimer > 0) << "the ring is drawn over the panel";
             CheckFrame(p.mApp, "study_menu", "record");
             p.MoveToObject("note");
         }},
        {"on the panel over the note", After(80),
         [nameShown](Player& p) {
             EXPECT_EQ(nameShown(p), "") << "a name shows through the panel";
             p.PressEscape();
         }},
        {"shut again", Shown(false), [](Player& p) { p.MoveTo(410, 240); }},
        {"on the note again", After(80),
         [nameShown](Player& p) {
             EXPECT_EQ(nameShown(p), "A blank note");
             p.PressEscape();
         }},
        {"menu to quit", Shown(true), [](Player& p) { p.ClickObject("gm_quit"); }},
    };
    PlayUntilQuit(steps);
}

TEST_F(GameMenuPlay, HallwayMainMenuAndAMiniGameInPlay) {
    using namespace gamemenu;
    EnterDirectly("scenes/hub/");
    std::vector<int> turns;
    const std::vector<Step> steps = {
        {"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }},
        {"hallway", Settled([](Player& p) { return p.InScene("hub/") && p.AtRest("gm_open"); }),
         [](Player& p) {
             p.mApp.mSaveSet.insert("started"); // as a new game would have saved it
             p.ClickObject("gm_open");
         }},
        {"menu by the button", Shown(true), [](Player& p) { p.ClickObject("gm_continue"); }},
        {"continued", Shown(false), [](Player& p) { p.PressEscape(); }},
        {"menu by Escape", Shown(true), [](Player& p) { p.ClickObject("gm_main"); }},
        {"main menu", Settled([](Player& p) { return p.InScene("menu/") && p.AtRest("b_continue"); }),
         [](Player& p) { p.ClickObject("b_continue"); }},
        {"back in the hallway", Settled([](Player& p) { return p.InScene("hub/") && p.AtRest("door_workshop"); }),
         [](Player& p) { p.ClickObject("door_workshop"); }},
        // The fuse box in play: one tile turned, then the menu over it.
        {"fuse box", [count = 0](Player& p) mutable { return !Turns(p).empty() && ++count > 3; },
         [](Player& p) { ClickFuseTile(p, 1, 0); }},
        {"tile turned", [count = 0](Player& p) mutable { return !Turns(p).empty() && ++count > 3; },
         [&turns](Player& p) {
             turns = Turns(p);
             p.PressEscape();
         }},
        {"menu over the fuse box", Shown(true), [](Player& p) { ClickFuseTile(p, 1, 0); }},
        {"tile clicked under the menu", After(30),
         [&turns](Player& p) {
             EXPECT_EQ(Turns(p), turns) << "a click reached the fuse box under the menu";
             p.ClickObject("gm_continue");
         }},
        {"continued", Shown(false),
         [&turns](Player& p) {
             EXPECT_TRUE(p.InScene("workshop/"));
             EXPECT_EQ(Turns(p), turns) << "the fuse box changed under the menu";
             p.PressEscape();
         }},
        {"menu for the options", Shown(true), [](Player& p) { p.ClickObject("gm_options"); }},
        {"options", Settled([](Player& p) { return p.InScene("options/") && p.AtRest("b_back"); }),
         [](Player& p) { p.ClickObject("b_back"); }},
        {"back at the fuse box",
         [count = 0](Player& p) mutable { return p.InScene("workshop/") && !Turns(p).empty() && ++count > 5; },
         [](Player& p) {
             EXPECT_FALSE(p.Scene()->mNotes.count("gm_shown"));
             p.PressEscape();
         }},
        {"menu to quit", Shown(true), [](Player& p) { p.ClickObject("gm_quit"); }},
    };
    PlayUntilQuit(steps);
}

// The main menu reached from the till while it runs: the till's stop, which the scene change runs after the menu has
// opened, keeps to the till's own keys, so the menu's Continue and Options stand where they belong and answer.
TEST_F(GameMenuPlay, MainMenuAfterTheTillIsWhole) {
    using namespace gamemenu;
    EnterDirectly("scenes/workshop_3/");
    const auto atPlace = [](Player& p, const char* name, double y) {
        const QuestObject* o = p.Object(name);
        return p.AtRest(name) && o->mCorners[0].mX == 280 && o->mCorners[0].mY == y;
    };
    const std::vector<Step> steps = {
        {"splash ready", SplashReady,
         [](Player& p) {
             // As the story leaves a player at the till: a game begun, the coin in the till, the workshop the place.
             for (const char* flag : {"started", "got_coin", "coin_in_till", "place_14"}) p.mApp.mSaveSet.insert(flag);
             p.Click(400, 300);
         }},
        {"till running",
         Settled([](Player& p) { return p.InScene("workshop_3/") && p.Running(MiniGameKind::Cashr) && p.AtRest("gm_open"); }),
         [](Player& p) { p.PressEscape(); }},
        {"menu over the till", Shown(true), [](Player& p) { p.ClickObject("gm_main"); }},
        {"main menu", Settled([](Player& p) { return p.InScene("menu/") && p.AtRest("b_new"); }),
         [&atPlace](Player& p) {
             EXPECT_FALSE(p.Running(MiniGameKind::Cashr));
             const std::pair<const char*, double> buttons[] = {
                 {"b_continue", 170}, {"b_new", 230}, {"b_player", 290}, {"b_options", 350}, {"b_quit", 410}};
             for (const auto& [name, y] : buttons) EXPECT_TRUE(atPlace(p, name, y)) << name;
             p.ClickObject("b_options");
         }},
        {"options", Settled([](Player& p) { return p.InScene("options/") && p.AtRest("b_back"); }),
         [](Player& p) { p.ClickObject("b_back"); }},
        {"main menu again", Settled([](Player& p) { return p.InScene("menu/") && p.AtRest("b_continue"); }),
         [](Player& p) { p.ClickObject("b_continue"); }},
        {"back in the workshop", Settled([](Player& p) { return p.InScene("workshop") && p.AtRest("gm_open"); }),
         [](Player& p) { p.PressEscape(); }},
        {"menu to quit", Shown(true), [](Player& p) { p.ClickObject("gm_quit"); }},
    };
    PlayUntilQuit(steps);
}

// A logic game reads the button straight from the scene, under a lock too: the board lies under the menu's panel,
// and a click between its plates falls on the button below.
TEST_F(GameMenuPlay, LogicGameBoardWaitsUnderTheMenu) {
    using namespace gamemenu;
    EnterDirectly("scenes/puzzles/");
    std::vector<int> cells;
    const std::vector<Step> steps = {
        {"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }},
        {"board", Settled([](Player& p) { return Board(p) && p.Object("ELEM_8") && p.AtRest("gm_open"); }),
         [&cells](Player& p) {
             cells = Cells(p);
             p.PressEscape();
         }},
        // The first column's middle button, where the panel has no plate (between Options and Main menu).
        {"menu over the board", Shown(true), [](Player& p) { p.Click(335, 307); }},
        {"board clicked under the menu", After(30), [](Player& p) { p.PressEscape(); }},
        {"continued", Shown(false),
         [&cells](Player& p) {
             EXPECT_EQ(Cells(p), cells) << "a queen was placed under the menu";
             ClickBoard(p, 1, 1);
         }},
        {"queen in the middle after the menu",
         [](Player& p) { return Board(p) && Board(p)->mMode == c_MgLogicButtons::kPairs; },
         [](Player& p) { p.ClickObject("gm_open"); }},
        {"menu to quit", Shown(true), [](Player& p) { p.ClickObject("gm_quit"); }},
    };
    PlayUntilQuit(steps);
}

// The comic over the garden takes every click and hears no key, so the garden puts it away for the menu: Escape and
// the plate open the menu over the quiet garden, and Continue (or the way back from the options) plays the talk
// again from its start. Only the talk's own end counts it as done and goes on to the hallway.
TEST_F(GameMenuPlay, ComicOpensTheMenuAndStartsAgainAfterIt) {
    using namespace gamemenu;
    EnterDirectly("scenes/garden/");
    const auto comicShut = [](Player& p) { return p.mApp.mUCD && !p.mApp.mUCD->mVisible; };
    const auto menuOverGarden = [comicShut](Player& p) {
        return MenuShown(p) && comicShut(p) && p.InScene("garden/") && !p.Saved("finished");
    };
    const std::vector<Step> steps = {
        {"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }},
        // A click on the lawn, as a player's first: the keys go to the scene that was clicked.
        {"garden", Settled([](Player& p) { return p.InScene("garden/") && p.AtRest("gm_open"); }),
         [](Player& p) { p.Click(400, 300); }},
        {"lawn clicked", After(5),
         [](Player& p) {
             // As the shed and the finds would have saved them: the talk begins.
             for (const char* flag : {"got_shell", "got_coin", "lamp_seen"}) p.mApp.mSaveSet.insert(flag);
         }},
        {"greeting", [](Player& p) { return p.ComicIs("Waiting"); }, [](Player& p) { p.PressEscape(); }},
        {"menu by Escape", Settled(menuOverGarden),
         [this](Player& p) {
             CheckFrame(p.mApp, "comic_menu", "record");
             p.ClickObject("gm_continue");
         }},
        {"talk again", [](Player& p) { return p.ComicIs("Waiting") && !p.Scene()->mNotes.count("gm_shown"); },
         [](Player& p) { p.ClickObject("gm_open"); }},
        {"menu by the plate", Settled(menuOverGarden), [](Player& p) { p.ClickObject("gm_options"); }},
        {"options", Settled([](Player& p) { return p.InScene("options/") && p.AtRest("b_back"); }),
         [](Player& p) { p.ClickObject("b_back"); }},
        {"back from the options", Settled(menuOverGarden), [](Player& p) { p.ClickObject("gm_continue"); }},
        {"greeting again", [](Player& p) { return p.ComicIs("Waiting"); }, [](Player& p) { p.Click(400, 300); }},
        {"question", [](Player& p) { return p.ComicIs("Asking"); }, [](Player& p) { p.ClickComicButton("no"); }},
        {"farewell", [](Player& p) { return p.ComicIs("Waiting"); }, [](Player& p) { p.Click(400, 300); }},
        {"hallway after the talk",
         Settled([](Player& p) { return p.InScene("hub/") && p.Saved("finished") && p.AtRest("gm_open"); }),
         [](Player& p) { p.PressEscape(); }},
        {"menu to quit", Shown(true), [](Player& p) { p.ClickObject("gm_quit"); }},
    };
    PlayUntilQuit(steps);
}
