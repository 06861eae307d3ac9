// The cash register on a fixture scene: four buttons 40 x 30 at (100 + 60 b, 400) with their lit twins, a tab
// 40 x 40 above each at y 300, and icons 20 x 20. The scene's own update runs (mQuest->UpdateF), so the register
// steps after it as in the game.
#include "game/minigames/P_MGCashr.h"
#include "tests/minigames/MachineFixture.h"

namespace Vell::Test {
namespace {

class Cashr : public ::testing::Test, public MachineFixture {
protected:
    P_MGCashr& Game() { return *mSet.Get<P_MGCashr>(MiniGameKind::Cashr); }
    void Scene(int buttons, int icons, bool withLit = true, bool withTabs = true) {
        for (int b = 1; b <= buttons; ++b) {
            const double x = 100 + 60 * (b - 1);
            Object("MG_but" + std::to_string(b), Picture(40, 30, 0xFF806040), x, 400);
            if (withLit) Object("MG_butlit" + std::to_string(b), Picture(40, 30, 0xFFE0C040), x, 400);
            if (withTabs) Object("MG_tab" + std::to_string(b), Picture(40, 40, 0xFFFFFFFF), x, 300);
        }
        for (int j = 1; j <= icons; ++j) Object("MG_ico" + std::to_string(j), Picture(20, 20, 0xFF2040C0), 0, 0);
    }
    void Started(int buttons = 4, int icons = 4) {
        Scene(buttons, icons);
        mQuest->Execute("start_mg_cashr");
        ASSERT_TRUE(Game().IsRunning()) << (mHost.mBoxes.empty() ? "" : mHost.mBoxes[0]);
        Posted();
    }
    QuestObject& Obj(const std::string& name) { return mQuest->mObjects[size_t(mQuest->find_obj(name))]; }
    // Runs the showing of the current round to its end.
    void ShowAll() {
        for (int n = 0; n < 5000 && Game().mShown <= Game().mRound; ++n) Update();
    }
    void Press(int button) {
        const QuestObject& o = Obj("MG_but" + std::to_string(button + 1));
        Game().MouseUp(int(o.mCorners[0].mX) + 5, int(o.mCorners[0].mY) + 5, 0, 1);
    }
    int Expected(int step) { return Game().mIconOrder[size_t(step)] % Game().mButtonCount; }
};

TEST_F(Cashr, TheTimelineOfTheFirstRoundsAndTheTabsDrawnPosition) {
    Started();
    P_MGCashr& game = Game();
    // Each timer takes its first step in the update that starts it.
    Update(199);
    EXPECT_EQ(game.mTabInTimer, 0);
    Update();
    EXPECT_EQ(game.mTabInTimer, 49);
    // Halfway up 25 updates later: the scene's own update has run first, the register's corners hold.
    Update(24);
    EXPECT_EQ(Obj("MG_tab1").mCorners[0].mY, 300 + 30 * 25 / 50.0);
    EXPECT_EQ(Obj("MG_tab2").mCorners[0].mY, 330);
    const QuestObject& icon = Obj("MG_ico" + std::to_string(game.mIconOrder[0] + 1));
    EXPECT_TRUE(icon.mVisible);
    EXPECT_EQ(icon.mCorners[0].mX, 105);
    EXPECT_EQ(icon.mCorners[0].mY, 320);
    EXPECT_EQ(icon.mOpacity, 1.0);
    EXPECT_TRUE(Obj("MG_but1").mVisible);
    EXPECT_FALSE(Obj("MG_butlit1").mVisible);
    Update(25);
    EXPECT_EQ(game.mTabSeenTimer, 99);
    Update(99);
    EXPECT_EQ(game.mTabOutTimer, 49);
    Update(48);
    EXPECT_EQ(game.mShown, 0);
    Update();
    EXPECT_EQ(game.mShown, 1);
    Update();  // the buttons turn lit in the first update that finds the showing over
    EXPECT_FALSE(Obj("MG_but1").mVisible);
    EXPECT_TRUE(Obj("MG_butlit1").mVisible);

    // A right press ends round 0: round 1 runs at 0.95 of every length, after the pause.
    Press(Expected(0));
    Update(10);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_cashr_new_round", "mg_cashr_right"}));
    EXPECT_EQ(game.mRound, 1);
    EXPECT_DOUBLE_EQ(game.mTabInTimer, 47.5);
    Update(90);
    EXPECT_DOUBLE_EQ(game.mTabInTimer, 47.5);  // held back by the pause
    Update(57);  // the pause ends in the 100th update after the judging one, which already moves the tab
    EXPECT_DOUBLE_EQ(game.mTabSeenTimer, 94);
    Update(94);
    EXPECT_DOUBLE_EQ(game.mTabOutTimer, 46.5);
}

TEST_F(Cashr, PressOffsetsAndTheJudgingUpdate) {
    Started();
    P_MGCashr& game = Game();
    const std::pair<double, int> offsets[] = {{20, 0}, {15, 5}, {10, 10}, {5, 5}, {0, 0}};
    for (const auto& [t, offset] : offsets) EXPECT_EQ(game.PressOffset(t), offset) << t;
    for (const int time : {20, 21}) {
        SCOPED_TRACE(time);
        mQuest->Execute("set_mg_cashr_but_params 10 " + std::to_string(time));
        ShowAll();
        Posted();
        Press(Expected(game.mProgress));
        EXPECT_EQ(game.mPressTimers[size_t(Expected(game.mProgress))], time);
        int updates = 0;
        while (Posted().empty() && updates < 50) {
            Update();
            ++updates;
        }
        // Judged in the update in which the time left first reaches half (10), never at 10.5.
        EXPECT_EQ(updates, time - 10);
    }
}

TEST_F(Cashr, IconsShareButtonsAndAWrongPressStartsOver) {
    Started(4, 8);
    P_MGCashr& game = Game();
    EXPECT_EQ(game.mIconCount, 8);
    ShowAll();
    // Icons 1 and 5 both belong to button 1.
    for (const int icon : {0, 4}) {
        game.mIconOrder[0] = icon;
        game.EvaluatePress(0);
        EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_cashr_new_round", "mg_cashr_right"}));
        game.mRound = game.mProgress = 0;
    }
    game.mIconOrder[0] = 1;
    game.mRound = 2, game.mProgress = 1, game.mShown = 3;
    game.EvaluatePress(0);
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_cashr_wrong"});
    EXPECT_EQ(game.mRound, 0);
    EXPECT_EQ(game.mProgress, 0);
    EXPECT_EQ(game.mShown, 0);
    EXPECT_EQ(game.mPauseTimer, 100);
    EXPECT_EQ(game.mTabInTimer, 50);
}

TEST_F(Cashr, AClickWhileShowingReachesTheSceneButPressesNothing) {
    Started();
    Update(10);
    Posted();
    mQuest->mMessages.clear();
    mQuest->MouseDown(110, 410, 0, 1);
    mQuest->MouseUp(110, 410, 0, 1);
    EXPECT_TRUE(SceneFixture::Posted("mouse_up"));
    EXPECT_EQ(Game().mPressTimers[0], 0);
    // Passed on by the register itself when the event does not come through the scene.
    mQuest->mMessages.clear();
    Game().MouseUp(110, 410, 0, 1);
    EXPECT_TRUE(SceneFixture::Posted("mouse_up"));
    EXPECT_EQ(Game().mPressTimers[0], 0);
}

TEST_F(Cashr, TheWholeGameAndTheStop) {
    Started(2, 2);
    for (int round = 0; round < 2; ++round) {
        ShowAll();
        for (int step = 0; step <= round; ++step) {
            Press(Expected(step));
            Update(10);
        }
    }
    EXPECT_TRUE(Has(Posted(), "mg_cashr_done"));
    mQuest->Execute("stop_mg_cashr");
    EXPECT_EQ(Obj("MG_but1").mY, -1000.0);
    EXPECT_EQ(Obj("MG_butlit1").mY, 400.0);
    EXPECT_FALSE(mQuest->mNotes.count("mg_cashr_shown"));
}

TEST_F(Cashr, AnIncompleteRegisterIsRefused) {
    struct Case {
        int buttons, icons;
        bool lit, tabs;
        std::string says;
    };
    const Case cases[] = {
        {2, 0, true, true, "icons (MG_ico1)"},
        {3, 2, true, true, "icons (2 for 3 buttons)"},
        {2, 2, false, true, "MG_butlit1 MG_butlit2"},
        {2, 2, true, false, "MG_tab1 MG_tab2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Fresh();
        Scene(c.buttons, c.icons, c.lit, c.tabs);
        mQuest->Execute("start_mg_cashr");
        EXPECT_FALSE(Game().IsRunning());
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Cashr mini-game does not start, missing: " + c.says), std::string::npos) << boxes[0];
    }
}

} // namespace
} // namespace Vell::Test
