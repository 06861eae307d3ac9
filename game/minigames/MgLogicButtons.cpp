/*
 * Plays three puzzles in turn on one grid of cells: queens, picture pairs and a toggling board.
 * Init reads the script's parameters, makes two objects per cell and starts the queens; DoUpdateF
 * then switches the puzzle on a script signal and runs the step of the current mode. Clicks change
 * a cell's mState, and ShowCell turns that state into a picture and an opacity or into the
 * script's animation lines. The state numbers are shared: 0 shows the common picture, 1 is an open
 * or covered cell and 2 shows a queen or a pair picture. Each step ends with the solved test and
 * its win message.
 */
#include "game/minigames/MgLogicButtons.h"

#include "engine/foundation/Common.h"
#include "game/script/Quest.h"

#include <algorithm>

namespace Vell {

namespace {

const char* const kElemReference = "_ELEM";
const char* const kQueensCounter = "CHESS_QUEENS";
// The pairs need the fixed centre cell and at most twelve pair pictures.
constexpr int kMaxPairCells = 24;
// Limits script values to a million either way, so 5000000 becomes 1000000.
int Near(int value) { return std::clamp(value, -kFarthest, kFarthest); }

} // namespace

void c_MgLogicButtons::ReadParameters() {
    mLeft = Near(GetCounter("FIELD_LEFT"));
    mTop = Near(GetCounter("FIELD_TOP"));
    mGapX = Near(GetCounter("ELEMS_DELTA_X"));
    mGapY = Near(GetCounter("ELEMS_DELTA_Y"));
    const int startX = GetCounter("CHESS_QUEEN_START_X");
    const int startY = GetCounter("CHESS_QUEEN_START_Y");
    // The script counts from 1: a start of 3, 5 becomes column 2, row 4. A start x of 0 means no
    // given queen; both values become -1, which StartChess's range check leaves out.
    mStartColumn = startX != 0 ? startX - 1 : -1;
    mStartRow = startX != 0 ? startY - 1 : -1;
    mQueensMax = GetCounter("CHESS_QUEENS_MAX");
    mRows = std::max(GetCounter("FIELD_H"), 0);
    mColumns = std::max(GetCounter("FIELD_W"), 0);
    mIterations = GetCounter("TASK_ITERATIONS");

    const std::string& type = GetStringVar("$INVERT_TYPE");
    if (type == "ALL5") {
        mInvertType = kAll5;
    } else if (type == "NEIB4") {
        mInvertType = kNeib4;
    } else {
        mQuest->ReportError("Bad $INVERT_TYPE!");
        mInvertType = kAll5;
    }

    // The data model keeps one number; the first item is it.
    const std::string values = GetListVar("$DOUBLE_VALS");
    // GetListVar has added a closing bar, so a lone "0.5" is found as "0.5|" too. Only an empty
    // text has no bar and leaves the value 0.
    const size_t bar = values.find('|');
    mDoubleValue = 0;
    if (bar != std::string::npos)
        mQuest->ArgToDouble(values.substr(0, bar), mDoubleValue);

    SplitLines("$CHESS_ANIM_ON", mChessOn);
    SplitLines("$CHESS_ANIM_OFF", mChessOff);
    SplitLines("$CHESS_ANIM_PIECE", mChessPiece);
    SplitLines("$PAIRS_ANIM_ON", mPairsOn);
    SplitLines("$PAIRS_ANIM_OFF", mPairsOff);
    SplitLines("$FROM_PAIRS_TO_INVERT_ON", mToInvertOn);
    SplitLines("$FROM_PAIRS_TO_INVERT_OFF", mToInvertOff);
    SplitLines("$INVERT_ANIM_ON", mInvertOn);
    SplitLines("$INVERT_ANIM_OFF", mInvertOff);
}

// The order matters: the picture of STATE_A_OBJ gives the cell size that BuildElements places by,
// and the objects must exist before StartChess shows them.
void c_MgLogicButtons::Init() {
    ReadParameters();
    mStateA = &Object("STATE_A_OBJ");
    for (int k = 0; k < 12; ++k)
        mStateP[static_cast<size_t>(k)] = &Object(StrFormat("STATE_P_%.2d_OBJ", k + 1));
    mCellWidth = mStateA->mImage ? mStateA->mImage->GetWidth() : 0;
    mCellHeight = mStateA->mImage ? mStateA->mImage->GetHeight() : 0;
    mQuest->FindCounter(kQueensCounter);

    // Every cell takes two objects; a board the scene's table cannot hold is refused whole rather than half made.
    const long long cells = static_cast<long long>(mColumns) * mRows;
    if (cells * 2 > FreeObjectSlots()) {
        mQuest->ReportError(StrFormat("A board of %d x %d cells needs more objects than the scene can make", mColumns,
                                      mRows));
        // A refused board has no cells: the loops over cells do nothing and CellAtPoint finds
        // none.
        mColumns = mRows = 0;
    }
    mCount = mColumns * mRows;
    mCells.assign(static_cast<size_t>(mCount), LogicCell());
    BuildElements();
    StartChess();
}

void c_MgLogicButtons::BuildElements() {
    for (int i = 0; i < mCount; ++i) {
        LogicCell& cell = mCells[static_cast<size_t>(i)];
        // Cells are numbered row by row, so with five columns cell 7 is column 2, row 1; the
        // inverse used elsewhere is column + row * mColumns.
        cell.mColumn = i % mColumns;
        cell.mRow = i / mColumns;
        // The back object is made first, because each new object goes on top of the drawing order
        // and the front one has to cover it.
        cell.mBack = MakeObject(StrFormat("ELEM_OLD_%d", i));
        cell.mFront = MakeObject(StrFormat("ELEM_%d", i));
        const double x = mLeft + cell.mColumn * (mCellWidth + mGapX);
        const double y = mTop + cell.mRow * (mCellHeight + mGapY);
        for (QuestObject* o : {cell.mBack, cell.mFront})
            if (o)
                PutObject(*o, x, y);
        if (cell.mFront)
            cell.mFront->mOpacity = 1.0;
        if (cell.mBack)
            cell.mBack->mOpacity = 0.0;
        // Picture 0 serves as the queen: a chess cell in state 2 is shown through its pair id.
        cell.mPairId = 0;
    }
    // The size includes the gap after the last cell: three columns of 40 with gaps of 5 make 135.
    // CellAtPoint cuts the gaps off again.
    mBoardWidth = (mGapX + mCellWidth) * mColumns;
    mBoardHeight = (mGapY + mCellHeight) * mRows;
}

void c_MgLogicButtons::ShowCell(LogicCell& cell, bool animate, bool alternative) {
    if (!cell.mFront || !cell.mBack)
        return;
    // The back takes over the old picture before the front changes, so that the animation lines
    // can fade from one to the other. This must stay first.
    cell.mBack->SetImage(cell.mFront->mImage);
    if (cell.mState == 0) {
        cell.mFront->SetImage(mStateA->mImage);
    } else if (cell.mState == 2 && cell.mPairId >= 0 && cell.mPairId < 12) {
        cell.mFront->SetImage(mStateP[static_cast<size_t>(cell.mPairId)]->mImage);
    }
    // State 1 has no picture of its own: the front keeps its last one and is made transparent
    // here. When animated, the script's lines set the opacity.
    if (!animate) {
        cell.mFront->mOpacity = cell.mState == 1 ? 0.0 : 1.0;
        return;
    }
    const std::vector<std::string>* lines = nullptr;
    switch (mMode) {
    case kChess:
        lines = cell.mState == 0 ? &mChessOn : cell.mState == 1 ? &mChessOff : &mChessPiece;
        break;
    case kPairs:
        lines = cell.mState == 1 ? &mPairsOff : &mPairsOn;
        break;
    default:
        // The alternative lists serve the change from another puzzle to the toggling board; only
        // PrepareInvert asks for them.
        if (alternative)
            lines = cell.mState == 1 ? &mToInvertOff : &mToInvertOn;
        else
            lines = cell.mState == 1 ? &mInvertOff : &mInvertOn;
        break;
    }
    // The lines address the cell through this reference, so it has to be bound anew for each cell
    // before they run.
    ReferenceObject(kElemReference, *cell.mFront);
    RunLines(*lines);
}

void c_MgLogicButtons::ShowAllCells(bool animate, bool alternative) {
    for (LogicCell& cell : mCells)
        ShowCell(cell, animate, alternative);
}

// Without the counter the count reads as 0, and SetQueenCount writes nothing.
int c_MgLogicButtons::QueenCount() {
    return mQuest->FindCounterQuiet(kQueensCounter) > 0 ? GetCounter(kQueensCounter) : 0;
}

void c_MgLogicButtons::SetQueenCount(int count) {
    if (mQuest->FindCounterQuiet(kQueensCounter) > 0)
        SetCounter(kQueensCounter, count);
}

void c_MgLogicButtons::StartChess() {
    mMode = kChess;
    for (LogicCell& cell : mCells)
        cell.mState = 1;
    // The given queen is optional, and one outside the board is ignored. The attacked cells are
    // settled before the whole board is shown.
    if (mStartColumn >= 0 && mStartColumn < mColumns && mStartRow >= 0 && mStartRow < mRows) {
        LogicCell& start = mCells[static_cast<size_t>(mStartColumn + mStartRow * mColumns)];
        start.mState = 2;
        ShowCell(start, false, false);
        UpdateAttacks(false);
        SetQueenCount(1);
    }
    ShowAllCells(false, false);
}

// Attacks are worked out from nothing each time, because a cell that one removed queen attacked
// may still be attacked by another.
void c_MgLogicButtons::UpdateAttacks(bool animate) {
    for (LogicCell& cell : mCells)
        cell.mAttacked = false;
    const auto mark = [this](int column, int row) {
        if (column >= 0 && column < mColumns && row >= 0 && row < mRows)
            mCells[static_cast<size_t>(column + row * mColumns)].mAttacked = true;
    };
    for (const LogicCell& queen : mCells) {
        if (queen.mState != 2)
            continue;
        const int c = queen.mColumn, r = queen.mRow;
        // For a queen at column 2, row 3, this loop marks row 3 and the falling diagonal (0, 1),
        // (1, 2), (2, 3) and on; the next one marks column 2 and the rising diagonal (5, 0), (4,
        // 1), (3, 2) and on. Places off the board are dropped by mark.
        for (int j = 0; j < mColumns; ++j) {
            mark(j, r);
            mark(j, j - c + r);
        }
        for (int j = 0; j < mRows; ++j) {
            mark(c, j);
            mark(c + r - j, j);
        }
    }
    // Only cells whose state changes are shown, so the others do not replay their animation.
    // Queens, state 2, are left alone.
    for (LogicCell& cell : mCells) {
        if (cell.mState == 0 && !cell.mAttacked) {
            cell.mState = 1;
            ShowCell(cell, animate, false);
        } else if (cell.mState == 1 && cell.mAttacked) {
            cell.mState = 0;
            ShowCell(cell, animate, false);
        }
    }
}

int c_MgLogicButtons::CellAtPoint(int x, int y) const {
    const int stepX = mCellWidth + mGapX, stepY = mCellHeight + mGapY;
    // Without a picture and a gap the step is 0, and the divisions below would fail.
    if (stepX <= 0 || stepY <= 0 || mCount == 0)
        return -1;
    // Points left of or above the board must go before the division, which rounds towards zero and
    // would put them in column or row 0.
    if (x < mLeft || y < mTop || x >= mLeft + mBoardWidth || y >= mTop + mBoardHeight)
        return -1;
    const int column = (x - mLeft) / stepX, row = (y - mTop) / stepY;
    // With the left edge at 100, cells of 40 and gaps of 5, x = 143 falls in column 0, whose cell
    // ends at 140, so the point lies in the gap.
    if (x >= mLeft + column * stepX + mCellWidth || y >= mTop + row * stepY + mCellHeight)
        return -1;
    if (column >= mColumns || row >= mRows)
        return -1;
    return column + row * mColumns;
}

bool c_MgLogicButtons::Clicked(int& cell) const {
    if (!LeftPressed())
        return false;
    cell = CellAtPoint(mMouseX, mMouseY);
    return cell >= 0;
}

bool c_MgLogicButtons::IsSolved() const {
    for (int i = 1; i < mCount; ++i)
        if (mCells[static_cast<size_t>(i)].mState == 1)
            return false;
    return true;
}

void c_MgLogicButtons::StepChess() {
    int index = -1;
    if (Clicked(index)) {
        LogicCell& cell = mCells[static_cast<size_t>(index)];
        const int queens = QueenCount();
        int change = 0;
        // A queen goes only on an unattacked cell, so no two queens can attack each other. Clicks
        // on attacked cells, state 0, do nothing.
        if (cell.mState == 1 && queens < mQueensMax) {
            cell.mState = 2;
            change = 1;
        } else if (cell.mState == 2) {
            cell.mState = 1;
            change = -1;
        }
        if (change != 0) {
            // The counter is set before the message, so that the script finds the new number.
            SetQueenCount(queens + change);
            Post("CHESS_QUEENS_N_CHANGED_cpp");
            ShowCell(cell, true, false);
            UpdateAttacks(true);
        }
    }
    if (IsSolved())
        Post("WIN_CHESS_cpp");
}

// Draws without repeats: the last live item fills the hole and the live part shrinks. From 4, 7, 9
// a draw of place 0 gives 4 and leaves 9, 7. The vector keeps its length, so only `remaining`
// tells what is left.
bool c_MgLogicButtons::TakeRandom(std::vector<int>& list, int& remaining, int& cell) {
    int r = 0;
    if (!DrawRandom(remaining, "a cell of the board", r))
        return false;
    cell = list[static_cast<size_t>(r)];
    list[static_cast<size_t>(r)] = list[static_cast<size_t>(remaining - 1)];
    --remaining;
    return true;
}

// The pairs need the centre cell (2, 2) and an even number of other cells, at most one pair picture each.
bool c_MgLogicButtons::PairsPossible() {
    // A 3 x 3 board has 8 other cells and 5 x 5 has 24, both fine; 4 x 4 has 15, an odd number,
    // and is refused.
    const int others = mCount - 1;
    if (mColumns >= 3 && mRows >= 3 && others <= kMaxPairCells && others % 2 == 0)
        return true;
    mQuest->ReportError(StrFormat("Pairs need a board of at least 3 x 3 cells with an even number of at most %d "
                                  "cells besides the centre; this one is %d x %d",
                                  kMaxPairCells, mColumns, mRows));
    return false;
}

void c_MgLogicButtons::PreparePairs() {
    // A refusal comes before any change, so the puzzle in play simply goes on.
    if (!PairsPossible())
        return;
    mMode = kPairs;
    mFirstPick = mSecondPick = -1;
    std::vector<int> list;
    for (int i = 0; i < mCount; ++i)
        if (i != CentreCell())
            list.push_back(i);
    for (LogicCell& cell : mCells) {
        cell.mPairId = -1;
        cell.mState = 1;
    }
    int remaining = mCount - 1;
    for (int id = 0; id < 12 && remaining > 0; ++id) {
        int a = 0, b = 0;
        if (!TakeRandom(list, remaining, a) || !TakeRandom(list, remaining, b))
            break;
        mCells[static_cast<size_t>(a)].mPairId = id;
        mCells[static_cast<size_t>(b)].mPairId = id;
    }
    // The centre has no partner and lies open from the start; StepPairs ignores clicks on it.
    mCells[static_cast<size_t>(CentreCell())].mState = 0;
    ShowAllCells(true, false);
}

// Both picks must be set, since they are used as indices; the callers check this.
void c_MgLogicButtons::HidePicks() {
    for (int pick : {mFirstPick, mSecondPick}) {
        LogicCell& cell = mCells[static_cast<size_t>(pick)];
        cell.mState = 1;
        ShowCell(cell, true, false);
    }
    mFirstPick = mSecondPick = -1;
}

void c_MgLogicButtons::StepPairs() {
    const bool bothPicked = mFirstPick >= 0 && mSecondPick >= 0;
    // This comes before the signal and the click, so that neither can cover a found pair again.
    if (bothPicked &&
        mCells[static_cast<size_t>(mFirstPick)].mPairId == mCells[static_cast<size_t>(mSecondPick)].mPairId)
        mFirstPick = mSecondPick = -1;  // a found pair stays face up
    // The signal is taken even when no two picks are waiting, so a late one cannot hide a later
    // pair.
    if (ConsumeSignal("REMOVE_HIGHLIGHTED_to_cpp") && mFirstPick >= 0 && mSecondPick >= 0)
        HidePicks();
    int index = -1;
    if (Clicked(index) && index != CentreCell()) {
        // A click while a wrong pair is showing covers it at once. Its timer and time-out note go
        // too, as they belong to that pair and not to the new pick. The clicked cell may be one of
        // the two just covered.
        if (mFirstPick >= 0 && mSecondPick >= 0) {
            HidePicks();
            RemoveTimer("PAIR_BAD_SHOW");
            RemoveNote("PAIR_BAD_SHOW_time_out");
        }
        PickPair(index);
    }
    if (IsSolved())
        Post("WIN_PAIRS_cpp");
}

void c_MgLogicButtons::PickPair(int index) {
    LogicCell& cell = mCells[static_cast<size_t>(index)];
    // Open cells are refused, the first pick among them, so a cell cannot be paired with itself.
    if (cell.mState != 1)
        return;
    cell.mState = 2;
    if (mFirstPick < 0) {
        mFirstPick = index;
        ShowCell(cell, true, false);
        return;
    }
    mSecondPick = index;
    ShowCell(cell, true, false);
    const bool good = mCells[static_cast<size_t>(mFirstPick)].mPairId == cell.mPairId;
    Post(good ? "PAIRS_GOOD_PAIR_cpp" : "PAIRS_BAD_PAIR_cpp");
}

// Starts with every cell at 0 and presses random cells. Pressing the same cells again undoes this,
// in whatever order, so the player has a way back.
void c_MgLogicButtons::PrepareInvert() {
    mMode = kInvert;
    std::vector<int> list;
    for (int i = 0; i < mCount; ++i) {
        mCells[static_cast<size_t>(i)].mState = 0;
        list.push_back(i);
    }
    int remaining = mCount;
    // Two presses of one cell cancel out, so each is drawn at most once and 30 iterations on 25
    // cells become 25.
    const int presses = std::clamp(mIterations, 0, mCount);
    for (int k = 0; k < presses; ++k) {
        int index = 0;
        if (!TakeRandom(list, remaining, index))
            break;
        const LogicCell& cell = mCells[static_cast<size_t>(index)];
        ToggleCross(cell.mColumn, cell.mRow, false, false);
    }
    ShowAllCells(true, true);
}

void c_MgLogicButtons::ToggleCross(int column, int row, bool animate, bool show) {
    const auto toggle = [&](int c, int r) {
        if (c < 0 || c >= mColumns || r < 0 || r >= mRows)
            return;
        LogicCell& cell = mCells[static_cast<size_t>(c + r * mColumns)];
        cell.mState = cell.mState == 0 ? 1 : 0;
        if (show)
            ShowCell(cell, animate, false);
    };
    // The other type leaves out the pressed cell itself. Neighbours off the board are skipped: a
    // corner press changes three cells with kAll5, two without.
    if (mInvertType == kAll5)
        toggle(column, row);
    toggle(column + 1, row);
    toggle(column - 1, row);
    toggle(column, row + 1);
    toggle(column, row - 1);
}

void c_MgLogicButtons::StepInvert() {
    int index = -1;
    if (Clicked(index)) {
        const LogicCell& cell = mCells[static_cast<size_t>(index)];
        ToggleCross(cell.mColumn, cell.mRow, true, true);
    }
    if (IsSolved())
        Post("WIN_INVERT_cpp");
}

void c_MgLogicButtons::DoUpdateF(float /*step*/) {
    mMouseX = MouseX();
    mMouseY = MouseY();
    // When both signals are set, the pairs come first and the other signal waits for the next
    // step. The new mode already takes its first step below, with this step's click.
    if (ConsumeSignal("PREPARE_PAIRS_to_cpp"))
        PreparePairs();
    else if (ConsumeSignal("PREPARE_INVERT_to_cpp"))
        PrepareInvert();
    switch (mMode) {
    case kChess:
        StepChess();
        break;
    case kPairs:
        StepPairs();
        break;
    default:
        StepInvert();
        break;
    }
}

} // namespace Vell
