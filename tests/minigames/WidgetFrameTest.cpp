// The widget mini-game frame with stand-in games on a fixture scene: building by kind, the start and stop
// conventions, the self-hide, placeholders, the scene change, input routing, and the name helpers.
#include "engine/widgets/WidgetManager.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Vell::Test {
namespace {

using K = MiniGameKind;

class WidgetFrame : public ::testing::Test, public SceneFixture {
protected:
    // Links the scene and the set both ways before the games are made, and passes no widget
    // manager, so these games run without one. An empty list stands for every kind. The log is
    // cleared last to keep the "make ..." lines out of later expectations.
    void Build(std::vector<K> kinds = {}) {
        mSet.mScene = mQuest.get();
        mQuest->mMiniGames = &mSet;
        mSet.Build(FakeFactory(mLog, std::move(kinds)), nullptr, 800, 600);
        mLog.clear();
    }
    // The cast holds because FakeFactory made the games. A kind that was not built gives a null
    // pointer, so ask only for kinds that were passed to Build.
    FakeGame& Game(K kind) { return *static_cast<FakeGame*>(mSet.Game(kind)); }
    void Run(const std::string& statement) { mQuest->Execute(statement); }
    // Swapping with an empty vector hands over the lines and leaves mLog empty for the next step.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(mLog);
        return out;
    }
    // Counts duplicates too, which a lookup by name would not show. Only the first mObjectCount
    // entries are in use.
    int CountObjects(const std::string& name) {
        int count = 0;
        for (int i = 0; i < mQuest->mObjectCount; ++i)
            count += mQuest->mObjects[static_cast<size_t>(i)].mName == name;
        return count;
    }

    // Declared before mSet so that it is destroyed after it: the games write into this log.
    std::vector<std::string> mLog;
    MiniGameSet mSet;
};

TEST_F(WidgetFrame, BuildsEveryRegisteredGameOnceInTheBuildingOrder) {
    WidgetManager manager(nullptr);
    // The kinds are listed with Cashr first, yet Dice3D is made first and Cashr last. The order
    // therefore comes from the set and not from the list it is given.
    mSet.Build(FakeFactory(mLog, {K::Cashr, K::Pong, K::Dice3D, K::Loupe}), &manager, 800, 600);
    EXPECT_EQ(mLog, (std::vector<std::string>{"make MG3D", "make MGLoupe", "make MGPong", "make P_MGCashr"}));
    std::vector<Widget*> added(manager.mWidgets.begin(), manager.mWidgets.end());
    EXPECT_EQ(added, (std::vector<Widget*>{mSet.Game(K::Dice3D), mSet.Game(K::Loupe), mSet.Game(K::Pong),
                                          mSet.Game(K::Cashr)}));
    // A built game starts out hidden and deaf to the mouse, but already covers the full 800 by 600
    // area.
    for (Widget* game : added) {
        EXPECT_FALSE(game->mVisible);
        EXPECT_FALSE(game->mMouseVisible);
        EXPECT_EQ(game->GetRect(), Rect(0, 0, 800, 600));
    }
    // A kind left out of the list has no game, and asking for it gives null.
    EXPECT_EQ(mSet.Game(K::Gears), nullptr);
    // The manager is a local that dies before mSet does, so the games are taken out of it while it
    // still exists.
    mSet.Clear();
    EXPECT_TRUE(manager.mWidgets.empty());
}

TEST_F(WidgetFrame, StartAndStopNotesAndCursors) {
    Build();
    // Kinds whose start adds their shown note to the scene. The others must leave the notes empty.
    const std::set<K> noted = {K::Dice3D, K::Arcanoid, K::Bloppit, K::Compare, K::Gears,
                               K::Match3, K::Memento,  K::Pong,    K::Puzzle,  K::Cashr};
    // Kinds whose stop sets the cursor kind to 1. This is independent of the notes: Loupe resets
    // the cursor without having a note, while Cashr has a note and leaves the cursor alone.
    const std::set<K> resetsCursor = {K::Arcanoid, K::Bloppit, K::Compare, K::Electrics, K::Flashlight, K::Gears,
                                      K::Loupe,    K::Match3,  K::Memento, K::Pong,      K::Puzzle};
    // The noted kinds without Dice3D and Arcanoid, whose stop removes the note even when the scene
    // is hidden.
    const std::set<K> keepsNoteWhileHidden = {K::Bloppit, K::Compare, K::Gears, K::Match3,
                                              K::Memento, K::Pong,    K::Puzzle, K::Cashr};
    for (int k = 0; k < kMiniGameCount; ++k) {
        const K kind = static_cast<K>(k);
        const MiniGameInfo& info = InfoOf(kind);
        SCOPED_TRACE(info.mClassName);
        // All kinds share one scene, so each round resets what the previous one left. The cursor
        // value -1 is a marker: it survives only if nothing sets the cursor.
        mQuest->mNotes.clear();
        mQuest->mVisible = true;
        mSet.mCursorKind = -1;

        Run(info.mStartWord);
        EXPECT_TRUE(Game(kind).IsRunning());
        // count gives 0 or 1 on a set, which is also the number of notes expected.
        EXPECT_EQ(mQuest->mNotes.size(), noted.count(kind));
        if (noted.count(kind)) {
            EXPECT_EQ(*mQuest->mNotes.begin(), std::string(info.mShownNote));
        }
        Run(info.mStopWord);
        EXPECT_FALSE(Game(kind).IsRunning());
        EXPECT_TRUE(mQuest->mNotes.empty());
        EXPECT_EQ(mSet.mCursorKind, resetsCursor.count(kind) ? 1 : -1);

        // A stop while the scene is hidden leaves the note of eight games in place.
        Run(info.mStartWord);
        mQuest->mVisible = false;
        Run(info.mStopWord);
        EXPECT_EQ(mQuest->mNotes.size(), keepsNoteWhileHidden.count(kind));

        // A stop of a game that is not running does it all again.
        mQuest->mVisible = true;
        // The note is put in by hand because the game is not running. A noted game's stop must
        // remove it, leaving 0; for a game without a note the "unrelated" one must survive,
        // leaving 1.
        mQuest->AddNote(info.mShownNote ? info.mShownNote : "unrelated");
        mSet.mCursorKind = -1;
        Run(info.mStopWord);
        EXPECT_EQ(mQuest->mNotes.size(), noted.count(kind) ? 0u : 1u);
        EXPECT_EQ(mSet.mCursorKind, resetsCursor.count(kind) ? 1 : -1);
    }
}

TEST_F(WidgetFrame, AbsentGameTakesTheScriptsErrorPath) {
    // Only Loupe exists, so the scene does not know the pong commands, and each of the two
    // statements ends in one error box.
    Build({K::Loupe});
    mHost.mBoxes.clear();
    Run("start_mg_pong");
    Run("stop_mg_pong");
    ASSERT_EQ(mHost.mBoxes.size(), 2u);
    EXPECT_EQ(BoxText(mHost.mBoxes[0]), "No such operator\"start_mg_pong\"");
    EXPECT_EQ(BoxText(mHost.mBoxes[1]), "No such operator\"stop_mg_pong\"");
    EXPECT_EQ(CountObjects("MG_PUZZLE"), 0);
}

TEST_F(WidgetFrame, RunningGameHidesItselfWhenTheSceneIsHidden) {
    Build({K::Pong, K::Box});
    Run("start_mg_pong");
    // The scene is visible, so this update reaches the game's step and the counter goes to 1.
    Game(K::Pong).UpdateF(1.0f);
    EXPECT_EQ(Game(K::Pong).mSteps, 1);
    mSet.mCursorKind = -1;
    mQuest->mVisible = false;
    // With the scene hidden, the game turns itself off before its step, which is why the counter
    // stays at 1.
    Game(K::Pong).UpdateF(1.0f);
    EXPECT_FALSE(Game(K::Pong).IsRunning());
    EXPECT_EQ(Game(K::Pong).mSteps, 1);
    EXPECT_EQ(mQuest->mNotes.count("mg_pong_shown"), 1u);  // no stop: the note stays, the cursor is untouched
    EXPECT_EQ(mSet.mCursorKind, -1);
    // A stopped game does nothing in its step.
    mQuest->mVisible = true;
    // Box was never started. The scene is visible again, so a hidden scene cannot be the reason
    // for the missing step.
    Game(K::Box).UpdateF(1.0f);
    EXPECT_EQ(Game(K::Box).mSteps, 0);
}

TEST_F(WidgetFrame, PlaceholdersAreMadeByTheirRule) {
    Build();
    // Each start runs twice to tell the rules apart: puzzle and die make a new placeholder every
    // time and end with two, while compare reuses its first and ends with one.
    Run("start_mg_puzzle");
    Run("start_mg_puzzle");
    Run("start_mg_compare");
    Run("start_mg_compare");
    // The die's first start logs no placeholder, and its second one sees the object that the first
    // left behind.
    Run("start_mg_3d");
    Run("start_mg_3d");
    Run("start_mg_scrabble");  // its placeholder comes from its prepare command
    EXPECT_EQ(CountObjects("MG_PUZZLE"), 2);
    EXPECT_EQ(CountObjects("MG_COMPARE"), 1);
    EXPECT_EQ(CountObjects("MG_3D_DICE"), 2);
    EXPECT_EQ(CountObjects("MG_SCRABBLE"), 0);
    const int puzzle = mQuest->FindObjectQuiet("MG_PUZZLE");
    EXPECT_EQ(mQuest->mObjects[static_cast<size_t>(puzzle)].mSpecialKind, MG_PUZZLE);
    EXPECT_EQ(mQuest->mObjects[static_cast<size_t>(mQuest->FindObjectQuiet("MG_3D_DICE"))].mSpecialKind, MG_3D_DICE);
    // The puzzle's placeholder exists when its start runs; the die's is made after.
    EXPECT_EQ(Take(), (std::vector<std::string>{"MGPuzzle.start after placeholder", "MGPuzzle.start after placeholder",
                                                "MGCompare.start after placeholder", "MGCompare.start after placeholder",
                                                "MG3D.start", "MG3D.start after placeholder", "MGScrabble.start"}));
    // The last used entry is the newest object. The scrabble start that followed made none, so it
    // is still the die's.
    EXPECT_EQ(mQuest->mObjZBuf[static_cast<size_t>(mQuest->mObjectCount - 1)]->mName, "MG_3D_DICE");
}

TEST_F(WidgetFrame, SceneChangeStopsTheRunningGamesInItsOrder) {
    Build();
    // Box is left out, so the expected list does not cover it.
    for (int k = 0; k < kMiniGameCount; ++k)
        if (static_cast<K>(k) != K::Box)
            Game(static_cast<K>(k)).Start();
    mLog.clear();
    // The stop order is fixed by the scene and compared as a whole. The list also shows who is
    // spared: Loupe and Dice3D were started too, but get no stop and keep running.
    mQuest->HideMiniGames();
    EXPECT_EQ(mLog, (std::vector<std::string>{"MGFlashlight.stop", "MGElectrics.stop", "MGComp.stop", "MGGears.stop",
                                              "MGPuzzle.stop", "MGCompare.stop", "MGMatch3.stop", "MGBloppit.stop",
                                              "MGMemento.stop", "MGArcanoid.stop", "MGPong.stop", "P_MGCashr.stop",
                                              "MGScrabble.stop", "MGJumble.stop", "MGSplitWords.stop"}));
    EXPECT_TRUE(Game(K::Loupe).IsRunning());
    EXPECT_TRUE(Game(K::Dice3D).IsRunning());
}

TEST_F(WidgetFrame, SceneRoutesMouseEventsToRunningGamesBeforeItsOwnHandling) {
    Build();
    for (K kind : {K::Pong, K::Scrabble, K::Match3, K::Comp, K::Loupe, K::Bloppit})
        Game(kind).Start();
    Game(K::Loupe).mPassOn = true;  // passes its downs on, which the scene then handles once only
    Game(K::Bloppit).mPassOn = true;
    Take();
    // Comp is running but gets no downs, only ups and moves. The posted message shows that the
    // scene handled the down as well.
    mQuest->MouseDown(5, 6, 0, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"MGScrabble.down 5,6", "MGMatch3.down 5,6", "MGLoupe.down 5,6",
                                                "MGBloppit.down 5,6", "MGPong.down 5,6"}));
    EXPECT_TRUE(Posted("mouse_down"));
    mQuest->MouseUp(5, 6, 0, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"MGComp.up 5,6", "MGScrabble.up 5,6", "MGMatch3.up 5,6",
                                                "MGLoupe.up 5,6", "MGBloppit.up 5,6", "MGPong.up 5,6"}));
    // A move with the match-3 game running does not run the scene's drag.
    mQuest->MouseMove(7, 8);
    EXPECT_EQ(Take(), (std::vector<std::string>{"MGComp.move 7,8", "MGScrabble.move 7,8", "MGLoupe.move 7,8",
                                                "MGBloppit.move 7,8", "MGPong.move 7,8"}));
    // With match-3 stopped, the same move also runs the scene's drag, so four games log a drag
    // after the moves. Comp gets the move but no drag.
    Game(K::Match3).Stop();
    Take();
    mQuest->MouseMove(7, 8);
    EXPECT_EQ(Take(), (std::vector<std::string>{"MGComp.move 7,8", "MGScrabble.move 7,8", "MGLoupe.move 7,8",
                                                "MGBloppit.move 7,8", "MGPong.move 7,8", "MGScrabble.drag 7,8",
                                                "MGLoupe.drag 7,8", "MGBloppit.drag 7,8", "MGPong.drag 7,8"}));
    // Keys go round in a different order from mouse events: Loupe is first and Scrabble last.
    mQuest->KeyChar('q');
    EXPECT_EQ(Take(), (std::vector<std::string>{"MGLoupe.key q", "MGComp.key q", "MGBloppit.key q", "MGPong.key q",
                                                "MGScrabble.key q"}));

    // "halt_mg": up to the next update the games get nothing, the scene still handles the event.
    mQuest->mMessages.clear();
    Run("halt_mg");
    mQuest->MouseDown(1, 1, 0, 1);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(Posted("mouse_down"));
    Update();
    mQuest->MouseDown(1, 1, 0, 1);
    // The games that took downs before, less the stopped match-3: Scrabble, Loupe, Bloppit and
    // Pong.
    EXPECT_EQ(Take().size(), 4u);
}

TEST_F(WidgetFrame, CompareGameRepeatsTheScenesHandlingAtItsSecondPointer) {
    Build({K::Compare, K::Scrabble});
    Game(K::Compare).Start();
    Game(K::Scrabble).Start();
    Take();
    // Scrabble serves as the witness here, since Compare logs nothing for a down. The second
    // pointer lies 400 to the right at the same height, so x goes from 10 to 410.
    mQuest->MouseDown(10, 20, 0, 1);
    // The games get the event at the point, then again in the scene's repeat at the second pointer.
    EXPECT_EQ(Take(), (std::vector<std::string>{"MGScrabble.down 10,20", "MGScrabble.down 410,20"}));
    EXPECT_TRUE(Game(K::Compare).IsRunning());
    mQuest->MouseDrag(3, 3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"MGScrabble.drag 3,3"}));  // no repeat for drags
}

TEST_F(WidgetFrame, GamesPaintOnlyWhenTheSceneDrawsThem) {
    Build({K::Pong, K::Gears, K::Memento, K::Dice3D, K::Loupe, K::Box});
    MemoryImage screen;
    screen.Create(800, 600);
    Graphics g(&screen);
    Game(K::Pong).Start();
    Take();
    // The game is running, yet a direct Draw paints nothing, because only a draw that comes from
    // the scene counts.
    Game(K::Pong).Draw(&g);  // the widget manager's own pass
    EXPECT_TRUE(Take().empty());

    Game(K::Gears).Start();
    Game(K::Loupe).Start();
    Game(K::Box).Start();
    Run("start_mg_memento");
    Object("TOP", Picture(2, 2, 0xFFFFFFFF), 0, 0);
    mQuest->MakeObject(std::string(), "MG_3D_DICE", false, false);  // drawn there even while it is not running
    // MakeObject leaves the new object's index in mItObject. The special kind has to be set by
    // hand, as no start command made this placeholder.
    mQuest->mObjects[static_cast<size_t>(mQuest->mItObject)].mSpecialKind = MG_3D_DICE;
    Take();
    mQuest->Draw(&g);
    // Two rounds: first the paints, then the overlays in an order of their own. Box has only an
    // overlay, and the die that is not running has only a paint.
    EXPECT_EQ(Take(), (std::vector<std::string>{"MGLoupe.paint", "MGPong.paint", "MGGears.paint", "MGMemento.paint",
                                                "MG3D.paint", "MGLoupe.over", "MGGears.over", "MGMemento.over",
                                                "MGPong.over", "MGBox.over"}));
    // The flag is down again after the scene's draw, so a later direct Draw would paint nothing.
    EXPECT_FALSE(Game(K::Pong).mDrawnByScene);
}

TEST_F(WidgetFrame, RunningGamesKeepTheCursorFromTheScene) {
    Build({K::Loupe, K::Jumble});
    mQuest->mCursorLetter = 'n';
    Game(K::Jumble).Start();  // not one of the games that keep the cursor
    // -1 marks "not written". With only Jumble running, the hover goes on and writes 11 for the
    // letter 'n'; with Loupe running, the marker must stay.
    mQuest->mWantedCursorKind = -1;
    mQuest->UpdateHover(0, 0);
    EXPECT_EQ(mQuest->mWantedCursorKind, 11);
    Game(K::Loupe).Start();
    mQuest->mWantedCursorKind = -1;
    mQuest->UpdateHover(0, 0);
    EXPECT_EQ(mQuest->mWantedCursorKind, -1);
}

TEST(MiniGameNames, PaddedNumbers) {
    struct Case {
        int mValue;
        int mDigits;
        const char* mName;
    };
    // The digit count is a minimum width, not a limit: 7 at four digits becomes 0007, 1000 needs
    // no zeros, and 123456 keeps all six digits.
    const Case cases[] = {
        {7, 4, "mg_arcanoid_scored_0007"}, {42, 4, "mg_arcanoid_scored_0042"}, {999, 4, "mg_arcanoid_scored_0999"},
        {1000, 4, "mg_arcanoid_scored_1000"}, {123456, 4, "mg_arcanoid_scored_123456"}, {0, 4, "mg_arcanoid_scored_0000"},
        {7, 3, "mg_arcanoid_scored_007"}, {123, 3, "mg_arcanoid_scored_123"}, {5, 1, "mg_arcanoid_scored_5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaddedName("mg_arcanoid_scored_", c.mValue, c.mDigits), c.mName);
    EXPECT_EQ(PaddedName("mg_3d_dice_x=", 7, 3), "mg_3d_dice_x=007");
    // The optional last argument is appended after the number.
    EXPECT_EQ(PaddedName("mg_x_", 3, 2, "_done"), "mg_x_03_done");
}

TEST_F(WidgetFrame, BindingLoopTriesBothFormsAndStopsAtTheFirstGapOrCapacity) {
    // The box names mix plain and zero-padded numbers and skip 4, so number 5 must never be bound.
    // The gear names have 2 in the plain form only.
    for (const char* name : {"MG_box_obj_1", "MG_box_obj_02", "MG_box_obj_3", "MG_box_obj_5", "MG_gear_01",
                             "MG_gear_2", "MG_gear_03"})
        Object(name, nullptr, 0, 0);
    struct Case {
        const char* mPattern;
        NumberForms mForms;
        int mCapacity;
        std::vector<std::string> mBound;
    };
    // With both forms, 2 is found as "02" and the run ends at the missing 4; a capacity of 2 ends
    // it sooner. With one form it ends at the first number lacking that form: plain only stops
    // after 1, and so does zero-padded only, as there is no "MG_gear_02".
    const Case cases[] = {
        {"MG_box_obj_%d", NumberForms::PlainThenZero, 128, {"MG_box_obj_1", "MG_box_obj_02", "MG_box_obj_3"}},
        {"MG_box_obj_%d", NumberForms::PlainThenZero, 2, {"MG_box_obj_1", "MG_box_obj_02"}},
        {"MG_box_obj_%d", NumberForms::PlainOnly, 128, {"MG_box_obj_1"}},
        {"MG_gear_%d", NumberForms::ZeroBelowTenOnly, 99, {"MG_gear_01"}},
        {"MG_none_%d", NumberForms::PlainThenZero, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mPattern);
        std::vector<std::string> bound;
        std::vector<int> numbers;
        const int count = BindNumbered(*mQuest, c.mPattern, c.mForms, c.mCapacity, [&](int object, int n) {
            bound.push_back(mQuest->mObjects[static_cast<size_t>(object)].mName);
            numbers.push_back(n);
        });
        EXPECT_EQ(bound, c.mBound);
        EXPECT_EQ(count, static_cast<int>(c.mBound.size()));
        // The callback's numbers count up from 1 without gaps, whichever form of the name matched.
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
    }
    EXPECT_TRUE(mHost.mBoxes.empty());  // missing names are looked up quietly
}

} // namespace
} // namespace Vell::Test
