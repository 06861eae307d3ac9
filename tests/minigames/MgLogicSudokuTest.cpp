// The sudoku logic on a fixture board of 20-pixel cells at the scene's corner: the rule marks set and cleared, the
// number panel, the solution variant's results, the script's hold, the puzzles it refuses, and the board's picture
// with conflict marks against a golden one.
#include "engine/foundation/Common.h"
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/MgLogicSudoku.h"
#include "tests/GoldenImage.h"
#include "tests/minigames/LogicBoardTestSupport.h"

namespace Vell::Test {
namespace {

const char* const kSolution = "534678912672195348198342567859761423426853791713924856961537284287419635345286179";

// The solution with cells 0, 1, 10 and 80 left open.
std::string Puzzle() {
    std::string puzzle = kSolution;
    for (int cell : {0, 1, 10, 80})
        puzzle[static_cast<size_t>(cell)] = '0';
    return puzzle;
}

constexpr uint32_t kWrongColour = 0xFFE02020;

class SudokuLogic : public LogicBoardTest {
protected:
    SudokuLogic() {
        // The empty cell: a light square with a dark frame, so that the board shows its grid.
        MemoryImage* empty = Picture(20, 20, 0xFFF0E8D8);
        for (int i = 0; i < 20; ++i)
            for (int k : {0, 19}) {
                empty->GetPixels()[i * 20 + k] = 0xFF604830;
                empty->GetPixels()[k * 20 + i] = 0xFF604830;
            }
        empty->MarkPixelsChanged();
        Object("ELEM_00", empty, 0, 0);
        for (int d = 1; d <= 9; ++d) {
            const uint32_t shade = static_cast<uint32_t>(25 * d);
            Object(StrFormat("ELEM_%.2d", d), Picture(10, 10, 0xFF000000u | (shade << 8) | 0xC0u), 0, 0);
            Object(StrFormat("ELEM_%.2d_PRN", d), Picture(10, 10, 0xFF000000u | (shade << 16) | 0x20u), 0, 0);
        }
        Object("S_FIELD", Picture(180, 180, 0xFF000000), 0, 0);
        Object("S_INPUT", Picture(60, 60, 0xFF808080), 0, 0);
        Object("S_INPUT_CLEAR", Picture(60, 60, 0xFF404040), 0, 0);
        Object("INPUT_00", Picture(6, 6, 0xFFFFFF00), 0, 0);
        Object("WRONG_NUMBER", Picture(6, 6, kWrongColour), 0, 0);
        Object("INPUT_RIGHT", Picture(8, 8, 0xFF00FF00), 0, 0);
        Object("INPUT_WRONG", Picture(8, 8, 0xFFFF0000), 0, 0);
        Counter("SUDOKU_FIELDS", 1);
        Counter("TRIES_COUNT", 0);
        Text("$SUDOKU_RECT", "0,0,180,180");
        Text("$SUDOKU_FIELD_1", Puzzle());
        Text("$SUDOKU_FIELD_SOL_1", kSolution);
        Text("$GAMEPLAY_VARIANT", "normal");
    }
    c_MgLogicSudoku& Start() {
        mHost.mBoxes.clear();
        Run("mg_logic_init sudoku");
        return *Logic<c_MgLogicSudoku>();
    }
    uint32_t FieldPixel(int x, int y) {
        return static_cast<MemoryImage*>(Obj("S_FIELD").mImage)->GetPixels()[y * 180 + x];
    }
    // Opens the panel over a cell and clicks a digit's slot (0: the slot past the ninth does not exist, so a digit).
    void Enter(int cell, int digit) {
        Click(20 * (cell % 9) + 10, 20 * (cell / 9) + 10);
        Step();
        ASSERT_TRUE(Posted("SHOW_INPUT_RECT_cpp"));
        const QuestObject& panel = Obj("S_INPUT");
        Click(static_cast<int>(panel.mWorldX) + 20 * ((digit - 1) % 3) + 10,
              static_cast<int>(panel.mWorldY) + 20 * ((digit - 1) / 3) + 10);
        Step();
    }
};

TEST_F(SudokuLogic, ConflictMarksComeAndGoWithTheNumbers) {
    c_MgLogicSudoku& s = Start();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(c_MgLogicSudoku::Current(), &s);
    EXPECT_EQ(s.mField[2], 4);
    EXPECT_TRUE(s.mGiven[2]);
    EXPECT_FALSE(s.mGiven[0]);

    // A given cell never opens the panel.
    Click(50, 10);
    Step();
    EXPECT_FALSE(Posted("SHOW_INPUT_RECT_cpp"));
    EXPECT_EQ(s.mState, 0);

    // A 4 in cell 0 repeats the given 4 of its row and box: both are marked.
    Enter(0, 4);
    EXPECT_TRUE(Posted("HIDE_INPUT_RECT_cpp"));
    EXPECT_EQ(s.mField[0], 4);
    EXPECT_TRUE(s.mConflict[0]);
    EXPECT_TRUE(s.mConflict[2]);
    EXPECT_EQ(FieldPixel(10, 10), kWrongColour);
    EXPECT_EQ(FieldPixel(50, 10), kWrongColour);

    // The panel shows the cell's number when it opens again; entering it again empties the cell and clears both.
    Click(10, 10);
    Step();
    const QuestObject& panel = Obj("S_INPUT");
    EXPECT_EQ(static_cast<MemoryImage*>(panel.mImage)->GetPixels()[30 * 60 + 10], 0xFFFFFF00u);  // slot of the 4
    EXPECT_EQ(static_cast<MemoryImage*>(panel.mImage)->GetPixels()[10 * 60 + 10], 0xFF404040u);
    Click(static_cast<int>(panel.mWorldX) + 10, static_cast<int>(panel.mWorldY) + 30);
    Step();
    EXPECT_EQ(s.mField[0], 0);
    EXPECT_FALSE(s.mConflict[0]);
    EXPECT_FALSE(s.mConflict[2]);
    EXPECT_NE(FieldPixel(50, 10), kWrongColour);

    // Filling in the rest solves it; the win is posted on every board step.
    Enter(0, 5);
    Enter(1, 3);
    Enter(10, 7);
    EXPECT_FALSE(Posted("SUDOKU_HAPPY_END_cpp"));
    Enter(80, 9);
    Step();
    EXPECT_TRUE(Posted("SUDOKU_HAPPY_END_cpp"));
    Step();
    EXPECT_TRUE(Posted("SUDOKU_HAPPY_END_cpp"));
}

TEST_F(SudokuLogic, PanelSlotsAndLeavingThePanel) {
    c_MgLogicSudoku& s = Start();
    for (int digit = 1; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        Enter(10, digit);
        EXPECT_EQ(s.mField[10], digit);
        Enter(10, digit);  // the same number again empties the cell
        EXPECT_EQ(s.mField[10], 0);
    }
    // The panel sits centred on the cell, in the board's coordinates.
    Click(30, 30);
    Step();
    EXPECT_EQ(Obj("S_INPUT").mX, 0);
    EXPECT_EQ(Obj("S_INPUT").mY, 0);
    // Its last column and row of pixels are outside it; moving off closes it without a click.
    Point(59, 10);
    Step();
    EXPECT_TRUE(Posted("HIDE_INPUT_RECT_cpp"));
    EXPECT_EQ(s.mState, 0);
    EXPECT_EQ(s.mField[10], 0);
}

TEST_F(SudokuLogic, SolutionVariantShowsEachResult) {
    Text("$GAMEPLAY_VARIANT", "by solution");
    c_MgLogicSudoku& s = Start();
    EXPECT_EQ(s.mVariant, c_MgLogicSudoku::kSolution);
    Enter(0, 5);
    EXPECT_TRUE(Posted("SHOW_INPUT_RESULT_cpp"));
    EXPECT_TRUE(Posted("INPUT_RESULT_GOOD_cpp"));
    EXPECT_EQ(RefersTo("_RESULT_IMG"), "INPUT_RIGHT");
    EXPECT_EQ(RefersTo("_INPUT_NUMBER_ANIM"), "ELEM_05");
    EXPECT_EQ(Obj("INPUT_RIGHT").mX, 6);  // centred on cell 0
    EXPECT_EQ(Obj("ELEM_05").mX, 5);
    EXPECT_EQ(s.mLastCell, -1);
    EXPECT_FALSE(s.mConflict[0]);

    // A cell with a number takes no click in this variant.
    Click(10, 10);
    Step();
    EXPECT_FALSE(Posted("SHOW_INPUT_RECT_cpp"));

    // A wrong number stays until the next click on the board, which takes it away.
    Enter(1, 4);
    EXPECT_TRUE(Posted("INPUT_RESULT_BAD_cpp"));
    EXPECT_EQ(RefersTo("_RESULT_IMG"), "INPUT_WRONG");
    EXPECT_EQ(s.mField[1], 4);
    EXPECT_EQ(s.mLastCell, 1);
    EXPECT_FALSE(s.mConflict[1]) << "no rule marks in this variant";
    mQuest->AddNote("WAIT_TO_BEGIN_REMOVE_NUMBER_time_out");
    Click(10 + 20 * 1, 10 + 20 * 1);
    Step();
    EXPECT_EQ(s.mField[1], 0);
    EXPECT_TRUE(Posted("FORGET_ALL_ANIMATIONS_cpp"));
    EXPECT_FALSE(HasNote("WAIT_TO_BEGIN_REMOVE_NUMBER_time_out"));
    EXPECT_EQ(s.mLastCell, 10);

    // Or until the script asks.
    Point(300, 300);
    Step();
    Enter(1, 4);
    mQuest->AddNote("REMOVE_LAST_NUMBER_to_cpp");
    Step();
    EXPECT_EQ(s.mField[1], 0);
    EXPECT_EQ(s.mLastCell, -1);

    // The script may fill in the solution at any time.
    mQuest->AddNote("SUDOKU_HAPPY_END_to_cpp");
    Step();
    EXPECT_TRUE(Posted("SUDOKU_HAPPY_END_WAIT_cpp"));
    Step();
    EXPECT_TRUE(Posted("SUDOKU_HAPPY_END_cpp"));
}

TEST_F(SudokuLogic, StopAndRestartHoldTheGame) {
    c_MgLogicSudoku& s = Start();
    Enter(0, 5);
    Enter(1, 3);
    Enter(10, 7);
    Run("stop_sudoku");
    Click(170, 170);
    Step();
    EXPECT_EQ(s.mState, 0);
    EXPECT_TRUE(mQuest->mMessages.empty());
    Run("restart_sudoku");
    Enter(80, 9);
    Step();
    EXPECT_TRUE(Posted("SUDOKU_HAPPY_END_cpp"));
    Run("stop_sudoku");
    Step();
    EXPECT_FALSE(Posted("SUDOKU_HAPPY_END_cpp"));
    // The hold belongs to the scene, not to the logic: it outlives a reset.
    mQuest->ResetScene();
    EXPECT_TRUE(mQuest->mSudokuStopped);
    EXPECT_EQ(c_MgLogicSudoku::Current(), nullptr);
    Run("restart_sudoku");
}

TEST_F(SudokuLogic, PuzzlesAndRectanglesItCannotTake) {
    struct Case {
        std::string mPuzzle;
        int mFields;
        bool mError;
    };
    std::string letter = Puzzle();
    letter[40] = 'x';
    std::string high = Puzzle();
    high[3] = static_cast<char>(0xC9);
    const Case cases[] = {
        {letter, 1, true},           // would index the digit pictures by its code
        {high, 1, true},
        {Puzzle().substr(1), 1, false},  // another length is left quietly
        {Puzzle(), 0, true},         // nothing to draw from
        {Puzzle(), -4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFields);
        Text("$SUDOKU_FIELD_1", c.mPuzzle);
        Counter("SUDOKU_FIELDS", c.mFields);
        c_MgLogicSudoku& s = Start();
        EXPECT_EQ(Boxes().size(), c.mError ? 1u : 0u);
        for (int i = 0; i < c_MgLogicSudoku::kCells; ++i)
            ASSERT_EQ(s.mField[static_cast<size_t>(i)], 0);
    }

    // A rectangle beyond the nine cells: a click past them is no cell's.
    Text("$SUDOKU_FIELD_1", Puzzle());
    Counter("SUDOKU_FIELDS", 1);
    Text("$SUDOKU_RECT", "0,0,240,240");
    Start();
    Click(185, 10);
    Step();
    Click(10, 230);
    Step();
    EXPECT_FALSE(Posted("SHOW_INPUT_RECT_cpp"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SudokuLogic, BoardPictureWithConflictMarks) {
    Start();
    Enter(0, 4);   // against the given 4 of row 0
    Enter(10, 6);  // against the given 6 of row 1... and the 6 of the box
    Enter(80, 1);
    MemoryImage* field = static_cast<MemoryImage*>(Obj("S_FIELD").mImage);
    VellTest::ExpectGoldenImage(field->GetPixels(), 180, 180,
                                std::string(VELL_TEST_DATA_DIR "/../minigames/golden/sudoku_field.png"),
                                "sudoku_field", {2, 0, false});
}

} // namespace
} // namespace Vell::Test
