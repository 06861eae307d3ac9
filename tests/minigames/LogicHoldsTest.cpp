// The script's holds on a board logic that plays beside widget games: "halt_mg" keeps the next click from the games
// the scene forwards to (and from the compare game's second pointer) but not from the scene, where the logic reads
// it; "halt_timers" freezes the named timers for one update while the logic still steps.
#include "engine/foundation/Common.h"
#include "game/minigames/MgLogicButtons.h"
#include "game/script/QuestCommands.h"
#include "tests/minigames/LogicBoardTestSupport.h"

#include <algorithm>

namespace Vell::Test {
namespace {

using K = MiniGameKind;

class LogicHolds : public LogicBoardTest {
protected:
    LogicHolds() {
        mSet.mScene = mQuest.get();
        mQuest->mMiniGames = &mSet;
        mSet.Build(FakeFactory(mLog, {K::Memento, K::Compare}), nullptr, 800, 600);
        Object("STATE_A_OBJ", Picture(10, 10, 0xFF202020), 0, 0);
        for (int k = 1; k <= 12; ++k)
            Object(StrFormat("STATE_P_%.2d_OBJ", k), Picture(10, 10, 0xFF101010), 0, 0);
        // Where the compare game repeats a click on the board (its stand-in's second pointer is 400 to the right).
        Object("MIRROR", Picture(60, 60, 0xFF0000FF), 500, 50);
        for (const char* name : {"FIELD_LEFT", "FIELD_TOP", "ELEMS_DELTA_X", "ELEMS_DELTA_Y", "CHESS_QUEEN_START_X",
                                 "CHESS_QUEEN_START_Y", "CHESS_QUEENS", "TASK_ITERATIONS"})
            Counter(name, 0);
        Counter("FIELD_LEFT", 100);
        Counter("FIELD_TOP", 50);
        Counter("FIELD_W", 5);
        Counter("FIELD_H", 5);
        Counter("CHESS_QUEENS_MAX", 8);
        Text("$INVERT_TYPE", "ALL5");
        Run("start_mg_memento");
        Run("start_mg_compare");
        Run("mg_logic_init buttons auto_update_before_transforms");
        mLog.clear();
    }
    ~LogicHolds() override {
        mQuest->ResetScene();
        mQuest->mMiniGames = nullptr;
        mSet.Clear();
    }
    int Downs() {
        return static_cast<int>(std::count_if(mLog.begin(), mLog.end(),
                                               [](const std::string& e) { return e.rfind("MGMemento.down", 0) == 0; }));
    }
    // A click on a cell of the board, then the update that shows it to the logic.
    void ClickAndUpdate(int column, int row) {
        Click(105 + 10 * column, 55 + 10 * row);
        mClickedMirror = Posted("MIRROR_is_clicked");
        Update();
    }

    std::vector<std::string> mLog;
    MiniGameSet mSet;
    bool mClickedMirror = false;
};

TEST_F(LogicHolds, HaltMgHoldsTheGamesButNotTheSceneTheLogicReads) {
    auto& board = *Logic<c_MgLogicButtons>();
    // A click reaches the forwarded game twice: at the pointer and again at the compare game's second pointer.
    ClickAndUpdate(0, 0);
    EXPECT_EQ(Downs(), 2);
    EXPECT_TRUE(mClickedMirror);
    EXPECT_EQ(board.mCells[0].mState, 2);

    Run("halt_mg");
    ClickAndUpdate(2, 1);
    EXPECT_EQ(Downs(), 2) << "the forwarded game is held";
    EXPECT_FALSE(mClickedMirror) << "no repeat at the compare game's second pointer";
    EXPECT_EQ(board.mCells[7].mState, 2) << "the scene took the click, and the logic with it";

    // The hold ends with the update.
    ClickAndUpdate(4, 2);
    EXPECT_EQ(Downs(), 4);
    EXPECT_TRUE(mClickedMirror);
    EXPECT_EQ(board.mCells[14].mState, 2);
}

TEST_F(LogicHolds, HaltTimersFreezesTheTimersForOneUpdateWhileTheLogicSteps) {
    auto& board = *Logic<c_MgLogicButtons>();
    Run("set_timer PAIR_BAD_SHOW 5");
    const auto time = [this] {
        return mQuest->mTimers[static_cast<size_t>(mQuest->FindTimerQuiet("PAIR_BAD_SHOW"))].mTime;
    };
    const double before = time();
    // The command comes with the script's defects work; until then the flag it sets is set here.
    if (QuestCommands().Find("halt_timers") >= 0)
        Run("halt_timers");
    else
        mQuest->mHaltTimers = true;
    ClickAndUpdate(1, 0);
    EXPECT_EQ(time(), before);
    EXPECT_EQ(board.mCells[1].mState, 2);
    Update();
    EXPECT_LT(time(), before);
}

} // namespace
} // namespace Vell::Test
