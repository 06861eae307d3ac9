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

// The page's rules for the scene's objects: lit twins hidden with "hide" stay clear when the game shows them, a good
// rides on the tab of its place in the sequence, and a key numbered 0 is no key of the till.
TEST_F(Cashr, HiddenLitTwinsStayClearAndEachGoodRidesOnTheTabOfItsPlace) {
    for (const bool shownAgain : {false, true}) {
        SCOPED_TRACE(shownAgain);
        Fresh();
        Scene(4, 4);
        for (int b = 1; b <= 4; ++b) mQuest->Execute("hide MG_butlit" + std::to_string(b));
        if (shownAgain)
            for (int b = 1; b <= 4; ++b) mQuest->Execute("show MG_butlit" + std::to_string(b));
        mQuest->Execute("start_mg_cashr");
        ASSERT_TRUE(Game().IsRunning());
        ShowAll();
        Update();
        for (int b = 1; b <= 4; ++b) {
            EXPECT_FALSE(Obj("MG_but" + std::to_string(b)).mVisible) << b;
            EXPECT_TRUE(Obj("MG_butlit" + std::to_string(b)).mVisible) << b;
            EXPECT_EQ(Obj("MG_butlit" + std::to_string(b)).mOpacity, shownAgain ? 1.0 : 0.0) << b;
        }
    }

    // The goods of keys 3 and 1, shown first and second, ride on tabs 1 and 2 (x 100 and 160, the good 5 further).
    Fresh();
    Started();
    P_MGCashr& game = Game();
    game.mIconOrder[0] = 2;
    game.mIconOrder[1] = 0;
    Update(260);
    EXPECT_TRUE(Obj("MG_ico3").mVisible);
    EXPECT_EQ(Obj("MG_ico3").mCorners[0].mX, 105);
    game.mRound = 1;
    game.mShown = 1;
    game.mTabInTimer = 0;
    game.mTabSeenTimer = 50;
    Update();
    EXPECT_TRUE(Obj("MG_ico1").mVisible);
    EXPECT_EQ(Obj("MG_ico1").mCorners[0].mX, 165);
    EXPECT_FALSE(Obj("MG_ico3").mVisible);
    EXPECT_TRUE(mHost.mWarnings.empty());
}

TEST_F(Cashr, AKeyNumberedZeroIsNoKeyOfTheTill) {
    Scene(2, 2);
    Object("MG_but0", Picture(40, 30, 0xFF806040), 40, 400);
    mQuest->Execute("start_mg_cashr");
    ASSERT_TRUE(Game().IsRunning());
    EXPECT_EQ(Game().mButtonCount, 2);
    EXPECT_EQ(mHost.mWarnings,
              std::vector<std::string>{"Warning: 'start_mg_cashr': the keys count from MG_but1, so MG_but0 is no key "
                                       "of the till and a press of it is never right"});
    ShowAll();
    Posted();
    Game().MouseUp(45, 405, 0, 1);
    for (int n = 0; n < 30; ++n) {
        Update();
        EXPECT_EQ(Posted(), std::vector<std::string>{});
    }
    EXPECT_TRUE(Boxes().empty());
}

// The keys end at the first number missing: the keys after the gap are dropped, which the tools hear of; names that
// are no plain number of a key (its lit twin, a padded number) and a till cut at its capacity are no gap.
TEST_F(Cashr, KeysPastAGapAreNoKeysOfTheTill) {
    Scene(2, 2);
    Object("MG_but4", Picture(40, 30, 0xFF806040), 280, 400);
    Object("MG_but5", Picture(40, 30, 0xFF806040), 340, 400);
    Object("MG_but03", Picture(40, 30, 0xFF806040), 340, 400);
    Object("MG_butlit7", Picture(40, 30, 0xFF806040), 340, 400);
    mQuest->Execute("start_mg_cashr");
    ASSERT_TRUE(Game().IsRunning());
    EXPECT_EQ(Game().mButtonCount, 2);
    EXPECT_EQ(mHost.mWarnings,
              std::vector<std::string>{"Warning: 'start_mg_cashr': the keys end before the first number missing, "
                                       "MG_but3, so MG_but4 is no key of the till and a press of it is never right"});
    EXPECT_TRUE(Boxes().empty());

    mHost.mWarnings.clear();
    mQuest->Execute("stop_mg_cashr");
    const auto add = [this](const std::string& name) {
        if (mQuest->FindObjectQuiet(name) < 0) Object(name, Picture(4, 4, 0xFF806040), 0, 0);
    };
    add("MG_but" + std::to_string(P_MGCashr::kCapacity + 1));
    for (int b = 3; b <= P_MGCashr::kCapacity; ++b)
        for (const char* kind : {"MG_but", "MG_butlit", "MG_tab", "MG_ico"}) add(kind + std::to_string(b));
    mQuest->Execute("start_mg_cashr");
    EXPECT_EQ(Game().mButtonCount, P_MGCashr::kCapacity);
    EXPECT_TRUE(mHost.mWarnings.empty()) << mHost.mWarnings[0];
}

// Each length out of its range stalls the till, which takes it without a word; the tools hear why.
TEST_F(Cashr, NumbersOutOfTheirRangesStallTheTillAndWarn) {
    const std::string lights = "and the first tab never rises nor a key lights";
    const std::string stops = "and the till stops there, never lighting a key";
    const struct {
        const char* statement;
        std::string warning;
    } cases[] = {
        {"set_mg_cashr_anims -200 50 100 50 0.95",
         "Warning: 'set_mg_cashr_anims': the start anim must be above 0; found '-200', " + lights},
        {"set_mg_cashr_anims 200 0 100 50 0.95",
         "Warning: 'set_mg_cashr_anims': the tab in anim must be above 0; found '0', " + stops},
        {"set_mg_cashr_anims 200 50 -1 50 0.95",
         "Warning: 'set_mg_cashr_anims': the tab seen time must be above 0; found '-1', " + stops},
        {"set_mg_cashr_anims 200 50 100 0 0.95",
         "Warning: 'set_mg_cashr_anims': the tab out anim must be above 0; found '0', " + stops},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        Fresh();
        mHost.mWarnings.clear();
        Scene(2, 2);
        mQuest->Execute(c.statement);
        EXPECT_EQ(mHost.mWarnings, std::vector<std::string>{c.warning});
        mQuest->Execute("start_mg_cashr");
        bool lit = false;
        for (int n = 0; n < 2000; ++n) {
            Update();
            lit = lit || Obj("MG_butlit1").mVisible;
        }
        EXPECT_FALSE(lit);
        EXPECT_TRUE(Boxes().empty());
    }

    // A multiplier of 0 stops the till in its second round; a press time of 0 has no press judged.
    Fresh();
    mHost.mWarnings.clear();
    Scene(2, 2);
    mQuest->Execute("set_mg_cashr_anims 200 50 100 50 0");
    mQuest->Execute("set_mg_cashr_but_params 10 0");
    EXPECT_EQ(mHost.mWarnings,
              (std::vector<std::string>{"Warning: 'set_mg_cashr_anims': the round multiplier must be above 0; found "
                                        "'0', and the second round never shows",
                                        "Warning: 'set_mg_cashr_but_params': the press time must be above 0; found "
                                        "'0', and no press is ever judged"}));
    mQuest->Execute("start_mg_cashr");
    ShowAll();
    Posted();
    for (int n = 0; n < 50; ++n) {
        if (n == 0) Press(Expected(0));
        Update();
        EXPECT_EQ(Posted(), std::vector<std::string>{});
    }
    Game().mButtonTime = 20;
    Press(Expected(0));
    Update(10);
    EXPECT_TRUE(Has(Posted(), "mg_cashr_new_round"));
    Update(2000);
    EXPECT_EQ(Game().mShown, 0);

    // Values in range say nothing.
    Fresh();
    mHost.mWarnings.clear();
    mQuest->Execute("set_mg_cashr_anims 100 30 80 30 0.95");
    mQuest->Execute("set_mg_cashr_but_params -10 1");
    EXPECT_TRUE(mHost.mWarnings.empty());
}

} // namespace
} // namespace Vell::Test
