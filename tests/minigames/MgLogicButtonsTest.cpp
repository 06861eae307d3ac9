// The buttons logic on a fixture board of 10 x 10 pixel cells with 2-pixel gaps at (100, 50): the queens' attacks and
// their limit, the pairs with a seeded draw, the invert crosses, and the boards the modes refuse.
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MgLogicButtons.h"
#include "tests/minigames/LogicBoardTestSupport.h"

#include <map>

namespace Vell::Test {
namespace {

class ButtonsLogic : public LogicBoardTest {
protected:
    ButtonsLogic() {
        Object("STATE_A_OBJ", Picture(10, 10, 0xFF202020), 0, 0);
        for (int k = 1; k <= 12; ++k)
            Object(StrFormat("STATE_P_%.2d_OBJ", k), Picture(10, 10, 0xFF000000u + static_cast<uint32_t>(k)), 0, 0);
        Counter("FIELD_LEFT", 100);
        Counter("FIELD_TOP", 50);
        Counter("ELEMS_DELTA_X", 2);
        Counter("ELEMS_DELTA_Y", 2);
        Counter("CHESS_QUEEN_START_X", 0);
        Counter("CHESS_QUEEN_START_Y", 0);
        Counter("CHESS_QUEENS_MAX", 8);
        Counter("CHESS_QUEENS", 0);
        Counter("TASK_ITERATIONS", 0);
        Text("$INVERT_TYPE", "ALL5");
        Text("$DOUBLE_VALS", "");
        for (const char* list : {"$CHESS_ANIM_ON", "$CHESS_ANIM_OFF", "$CHESS_ANIM_PIECE", "$PAIRS_ANIM_ON",
                                 "$PAIRS_ANIM_OFF", "$FROM_PAIRS_TO_INVERT_ON", "$FROM_PAIRS_TO_INVERT_OFF",
                                 "$INVERT_ANIM_ON", "$INVERT_ANIM_OFF"})
            Text(list, "");
        Board(4, 4);
    }
    void Board(int columns, int rows) {
        Counter("FIELD_W", columns);
        Counter("FIELD_H", rows);
    }
    c_MgLogicButtons& Start() {
        mHost.mBoxes.clear();
        Run("mg_logic_init buttons");
        return *Logic<c_MgLogicButtons>();
    }
    void ClickCell(int column, int row) { Click(105 + 12 * column, 55 + 12 * row); }
    // The states row by row, one digit a cell.
    std::string States() {
        const c_MgLogicButtons& b = *Logic<c_MgLogicButtons>();
        std::string out;
        for (int r = 0; r < b.mRows; ++r) {
            if (r > 0)
                out += ' ';
            for (int c = 0; c < b.mColumns; ++c)
                out += static_cast<char>('0' + b.mCells[static_cast<size_t>(c + r * b.mColumns)].mState);
        }
        return out;
    }
};

TEST_F(ButtonsLogic, BuildsTwoObjectsPerCellOnTheGrid) {
    Board(3, 2);
    c_MgLogicButtons& b = Start();
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(b.mCells.size(), 6u);
    const QuestObject& front = Obj("ELEM_4");
    const QuestObject& back = Obj("ELEM_OLD_4");
    EXPECT_EQ(b.mCells[4].mFront, &front);
    EXPECT_EQ(b.mCells[4].mBack, &back);
    EXPECT_EQ(front.mX, 112);  // column 1
    EXPECT_EQ(front.mY, 62);   // row 1
    EXPECT_EQ(back.mX, 112);
    // The back object lies under its front one, each new pair on top of the last.
    EXPECT_EQ(mQuest->mObjZBuf[static_cast<size_t>(mQuest->mObjectCount - 1)]->mName, "ELEM_5");
    EXPECT_EQ(mQuest->mObjZBuf[static_cast<size_t>(mQuest->mObjectCount - 2)]->mName, "ELEM_OLD_5");
    EXPECT_EQ(b.mBoardWidth, 36);
    EXPECT_EQ(b.mBoardHeight, 24);
    EXPECT_EQ(front.mOpacity, 0.0);  // a free cell shows nothing
}

TEST_F(ButtonsLogic, CellAtPointSkipsTheGapsAndTheOutside) {
    c_MgLogicButtons& b = Start();
    const std::pair<std::pair<int, int>, int> points[] = {
        {{100, 50}, 0},  {{109, 59}, 0},  {{110, 55}, -1}, {{111, 55}, -1}, {{112, 55}, 1},
        {{105, 60}, -1}, {{105, 62}, 4},  {{145, 95}, 15}, {{146, 95}, -1}, {{99, 55}, -1},
        {{105, 49}, -1}, {{146, 97}, -1},
    };
    for (const auto& [point, cell] : points)
        EXPECT_EQ(b.CellAtPoint(point.first, point.second), cell) << point.first << "," << point.second;

    // A click in a gap changes nothing.
    Click(110, 55);
    Step();
    EXPECT_EQ(States(), "1111 1111 1111 1111");
    EXPECT_FALSE(Posted("CHESS_QUEENS_N_CHANGED_cpp"));
}

TEST_F(ButtonsLogic, QueensAttackTheirLinesUpToTheirMaximum) {
    Counter("CHESS_QUEENS_MAX", 2);
    Text("$CHESS_ANIM_PIECE", "post PIECE_cpp|tport _ELEM 7 7|");
    Start();
    ClickCell(1, 0);
    Step();
    EXPECT_EQ(States(), "0200 0001 1010 1011");
    EXPECT_EQ(CounterValue("CHESS_QUEENS"), 1);
    EXPECT_TRUE(Posted("CHESS_QUEENS_N_CHANGED_cpp"));
    EXPECT_TRUE(Posted("PIECE_cpp"));

    ClickCell(3, 1);
    Step();
    EXPECT_EQ(States(), "0200 0002 1000 1010");
    EXPECT_EQ(CounterValue("CHESS_QUEENS"), 2);
    // The animation lines address the queen's front object; its back keeps the look it had.
    EXPECT_EQ(Obj("ELEM_7").mX, 7);
    EXPECT_EQ(Obj("ELEM_7").mImage, Obj("STATE_P_01_OBJ").mImage);
    EXPECT_EQ(Obj("ELEM_OLD_7").mImage, nullptr);

    // At the maximum a free cell takes no queen, and nothing is posted.
    ClickCell(0, 2);
    Step();
    EXPECT_EQ(States(), "0200 0002 1000 1010");
    EXPECT_FALSE(Posted("CHESS_QUEENS_N_CHANGED_cpp"));
    // An attacked cell takes none either.
    ClickCell(0, 0);
    Step();
    EXPECT_FALSE(Posted("CHESS_QUEENS_N_CHANGED_cpp"));

    // Taking a queen back frees what no other queen attacks.
    ClickCell(3, 1);
    Step();
    EXPECT_EQ(States(), "0200 0001 1010 1011");
    EXPECT_EQ(CounterValue("CHESS_QUEENS"), 1);
    EXPECT_TRUE(Posted("CHESS_QUEENS_N_CHANGED_cpp"));
    EXPECT_FALSE(Posted("WIN_CHESS_cpp"));
}

TEST_F(ButtonsLogic, StartQueenAndTheUntestedFirstCell) {
    // A queen given at column 3, row 2 of a 3 x 2 board leaves only the first cell free: solved.
    Board(3, 2);
    Counter("CHESS_QUEEN_START_X", 3);
    Counter("CHESS_QUEEN_START_Y", 2);
    c_MgLogicButtons& b = Start();
    EXPECT_EQ(States(), "100 002");
    EXPECT_EQ(CounterValue("CHESS_QUEENS"), 1);
    EXPECT_EQ(b.mStartColumn, 2);
    EXPECT_EQ(Obj("ELEM_5").mOpacity, 1.0);
    EXPECT_EQ(Obj("ELEM_0").mOpacity, 0.0);
    for (int i = 0; i < 2; ++i) {  // posted on every step while solved
        Step();
        EXPECT_TRUE(Posted("WIN_CHESS_cpp"));
    }

    // A start row without a start column places nothing.
    Counter("CHESS_QUEEN_START_X", 0);
    Start();
    EXPECT_EQ(States(), "111 111");
}

TEST_F(ButtonsLogic, PairsAreDealtAndPickedInTurn) {
    Board(5, 5);
    Counter("CHESS_QUEENS_MAX", 0);
    c_MgLogicButtons& b = Start();
    SeedRandom(7);
    mQuest->AddNote("PREPARE_PAIRS_to_cpp");
    Step();
    ASSERT_EQ(b.mMode, c_MgLogicButtons::kPairs);
    std::map<int, int> ids;
    for (const auto& cell : b.mCells)
        ++ids[cell.mPairId];
    EXPECT_EQ(ids[-1], 1);
    for (int id = 0; id < 12; ++id)
        EXPECT_EQ(ids[id], 2) << id;
    EXPECT_EQ(b.mCells[12].mPairId, -1);
    EXPECT_EQ(b.mCells[12].mState, 0);
    EXPECT_EQ(Obj("ELEM_12").mImage, Obj("STATE_A_OBJ").mImage);

    // Three cells: the first two of different pairs, then the partner of the first.
    const int first = 0;
    int second = 1;
    while (b.mCells[static_cast<size_t>(second)].mPairId == b.mCells[first].mPairId || second == 12)
        ++second;
    int partner = 1;
    while (b.mCells[static_cast<size_t>(partner)].mPairId != b.mCells[first].mPairId)
        ++partner;
    const auto at = [&](int i) { return std::make_pair(i % 5, i / 5); };

    ClickCell(at(first).first, at(first).second);
    Step();
    EXPECT_EQ(b.mFirstPick, first);
    EXPECT_EQ(Obj("ELEM_0").mImage, Obj(StrFormat("STATE_P_%.2d_OBJ", b.mCells[0].mPairId + 1)).mImage);
    // The centre and a face-up cell take no click.
    for (int cell : {12, first}) {
        ClickCell(at(cell).first, at(cell).second);
        Step();
        EXPECT_EQ(b.mFirstPick, first);
        EXPECT_EQ(b.mSecondPick, -1);
        EXPECT_TRUE(mQuest->mMessages.empty());
    }
    ClickCell(at(second).first, at(second).second);
    Step();
    EXPECT_TRUE(Posted("PAIRS_BAD_PAIR_cpp"));
    Run("set_timer PAIR_BAD_SHOW 50");
    mQuest->AddNote("PAIR_BAD_SHOW_time_out");
    ASSERT_GT(mQuest->FindTimerQuiet("PAIR_BAD_SHOW"), 0);

    // A third cell first turns the bad pair face down and clears its timer, then turns itself up.
    ClickCell(at(partner).first, at(partner).second);
    Step();
    EXPECT_EQ(b.mCells[first].mState, 1);
    EXPECT_EQ(b.mCells[static_cast<size_t>(second)].mState, 1);
    EXPECT_LE(mQuest->FindTimerQuiet("PAIR_BAD_SHOW"), 0);
    EXPECT_FALSE(HasNote("PAIR_BAD_SHOW_time_out"));
    EXPECT_EQ(b.mFirstPick, partner);
    EXPECT_EQ(b.mSecondPick, -1);

    // Its partner makes a good pair, which stays up while the picks clear.
    ClickCell(at(first).first, at(first).second);
    Step();
    EXPECT_TRUE(Posted("PAIRS_GOOD_PAIR_cpp"));
    Step();
    EXPECT_EQ(b.mFirstPick, -1);
    EXPECT_EQ(b.mCells[first].mState, 2);
    EXPECT_EQ(b.mCells[static_cast<size_t>(partner)].mState, 2);
    EXPECT_FALSE(Posted("WIN_PAIRS_cpp"));

    // "REMOVE_HIGHLIGHTED_to_cpp" turns a shown bad pair face down without a click.
    int third = 1;
    while (b.mCells[static_cast<size_t>(third)].mState != 1)
        ++third;
    int fourth = third + 1;
    while (b.mCells[static_cast<size_t>(fourth)].mState != 1 ||
           b.mCells[static_cast<size_t>(fourth)].mPairId == b.mCells[static_cast<size_t>(third)].mPairId)
        ++fourth;
    ClickCell(at(third).first, at(third).second);
    Step();
    ClickCell(at(fourth).first, at(fourth).second);
    Step();
    mQuest->AddNote("REMOVE_HIGHLIGHTED_to_cpp");
    Step();
    EXPECT_EQ(b.mCells[static_cast<size_t>(third)].mState, 1);
    EXPECT_EQ(b.mCells[static_cast<size_t>(fourth)].mState, 1);
    EXPECT_FALSE(HasNote("REMOVE_HIGHLIGHTED_to_cpp"));
}

TEST_F(ButtonsLogic, PairsWinOnASmallBoard) {
    // 3 x 3: eight cells around the centre, four pairs.
    Board(3, 3);
    c_MgLogicButtons& b = Start();
    mQuest->AddNote("PREPARE_PAIRS_to_cpp");
    Step();
    for (int id = 0; id < 4; ++id) {
        for (int i = 0; i < 9; ++i)
            if (b.mCells[static_cast<size_t>(i)].mPairId == id) {
                ClickCell(i % 3, i / 3);
                Step();
            }
    }
    EXPECT_TRUE(Posted("WIN_PAIRS_cpp"));
}

TEST_F(ButtonsLogic, BoardsThePairsCannotUseAreRefused) {
    // Too small for the centre, an odd count around it, and more cells than pair pictures.
    const std::pair<int, int> boards[] = {{2, 5}, {5, 2}, {4, 4}, {5, 6}, {7, 5}};
    for (const auto& [columns, rows] : boards) {
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
        Board(columns, rows);
        c_MgLogicButtons& b = Start();
        const std::string before = States();
        mQuest->AddNote("PREPARE_PAIRS_to_cpp");
        Step();
        EXPECT_EQ(b.mMode, c_MgLogicButtons::kChess);
        EXPECT_EQ(States(), before);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].find("Pairs need"), std::string::npos);
    }
}

TEST_F(ButtonsLogic, InvertCrossesAndTheirScramble) {
    Board(3, 3);
    Counter("TASK_ITERATIONS", 0);
    for (const char* type : {"ALL5", "NEIB4"}) {
        SCOPED_TRACE(type);
        Text("$INVERT_TYPE", type);
        c_MgLogicButtons& b = Start();
        mQuest->AddNote("PREPARE_INVERT_to_cpp");
        Step();
        ASSERT_EQ(b.mMode, c_MgLogicButtons::kInvert);
        EXPECT_EQ(States(), "000 000 000");
        EXPECT_TRUE(Posted("WIN_INVERT_cpp"));
        ClickCell(0, 0);  // a corner: only two neighbours are on the board
        Step();
        EXPECT_EQ(States(), std::string(type) == "ALL5" ? "110 100 000" : "010 100 000");
        EXPECT_FALSE(Posted("WIN_INVERT_cpp"));
        ClickCell(0, 0);
        Step();
        EXPECT_TRUE(Posted("WIN_INVERT_cpp"));
    }

    // More iterations than cells press each cell once, in whatever order: corners and the centre flip an odd
    // number of times, edges an even number.
    Text("$INVERT_TYPE", "ALL5");
    Counter("TASK_ITERATIONS", 100);
    Text("$FROM_PAIRS_TO_INVERT_OFF", "post TO_INVERT_OFF_cpp|");
    Start();
    mQuest->AddNote("PREPARE_INVERT_to_cpp");
    Step();
    EXPECT_EQ(States(), "101 010 101");
    EXPECT_TRUE(Posted("TO_INVERT_OFF_cpp"));  // the scramble is shown through the one-off lists
}

TEST_F(ButtonsLogic, DataErrors) {
    Text("$INVERT_TYPE", "ALL4");
    c_MgLogicButtons& b = Start();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Bad $INVERT_TYPE!"});
    EXPECT_EQ(b.mInvertType, c_MgLogicButtons::kAll5);

    // A board the scene's object table cannot hold is refused whole.
    Text("$INVERT_TYPE", "NEIB4");
    Board(40, 40);
    const int objects = mQuest->mObjectCount;
    c_MgLogicButtons& big = Start();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(big.mCount, 0);
    EXPECT_EQ(mQuest->mObjectCount, objects);
    Click(105, 55);
    Step();
    mQuest->AddNote("PREPARE_INVERT_to_cpp");
    Step();

    // Negative sizes make an empty board.
    Board(-3, 4);
    EXPECT_EQ(Start().mCount, 0);
}

} // namespace
} // namespace Vell::Test
