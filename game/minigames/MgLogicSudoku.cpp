/*
 * Runs the sudoku as two alternating steps over arrays of 81 cells, numbered row by row from 0.
 * Init loads a drawn puzzle, finds the scene's pictures and derives the cell and slot sizes that
 * drawing and clicking share. While mState is 0, BoardClick turns a click into a cell and opens
 * the panel; while it is 1, PanelStep writes the chosen number, redraws and closes the panel.
 * mLastCell links the two, and in the solution variant it also remembers a wrong entry that has
 * still to be removed.
 */
#include "game/minigames/MgLogicSudoku.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vell {

namespace {

// An object's picture drawn with its centre at (x, y).
void DrawCentred(Graphics& g, const QuestObject* object, int x, int y) {
    if (object && object->mImage)
        g.DrawImage(object->mImage, x - object->mImage->GetWidth() / 2, y - object->mImage->GetHeight() / 2);
}

int Near(double value) {
    if (!(value == value))
        return 0;
    return static_cast<int>(std::lround(std::clamp(value, -1.0 * kFarthest, 1.0 * kFarthest)));
}

int ImageWidth(const QuestObject* o) { return o && o->mImage ? o->mImage->GetWidth() : 0; }
int ImageHeight(const QuestObject* o) { return o && o->mImage ? o->mImage->GetHeight() : 0; }

} // namespace

bool c_MgLogicSudoku::ReadDigits(const std::string& name, std::array<int, kCells>& out, bool given) {
    const std::string text = GetStringVar(name);
    if (text.size() != kCells)
        return false;  // another length leaves the field as it was, quietly
    // Every character is checked before the first one is stored, so a bad one late in the text
    // cannot leave a half-read board.
    for (char c : text) {
        if (c < '0' || c > '9') {
            mQuest->ReportError(StrFormat("%s holds '%c': a sudoku is written with the digits 0 to 9 only",
                                          name.c_str(), c));
            return false;
        }
    }
    for (int i = 0; i < kCells; ++i) {
        out[static_cast<size_t>(i)] = text[static_cast<size_t>(i)] - '0';
        if (given) {
            mGiven[static_cast<size_t>(i)] = out[static_cast<size_t>(i)] != 0;
            mConflict[static_cast<size_t>(i)] = false;
        }
    }
    return true;
}

void c_MgLogicSudoku::Init() {
    PublishInstance(&sCurrent);
    std::vector<int> rect;
    ReadIntVector4("$SUDOKU_RECT", rect);
    rect.resize(4, 0);
    mRectLeft = Near(rect[0]);
    mRectTop = Near(rect[1]);
    mRectWidth = Near(rect[2]);
    mRectHeight = Near(rect[3]);

    int puzzle = 0;
    const bool drawn = DrawRandom(GetCounter("SUDOKU_FIELDS"), "SUDOKU_FIELDS", puzzle);
    // puzzle counts from 0 while the script's names count from 1, so a draw of 0 reads
    // $SUDOKU_FIELD_1. The solution below must use the same number.
    if (drawn)
        ReadDigits(StrFormat("$SUDOKU_FIELD_%d", puzzle + 1), mField, true);
    mVariant = GetStringVar("$GAMEPLAY_VARIANT") == "normal" ? kNormal : kSolution;
    if (drawn && mVariant == kSolution)
        ReadDigits(StrFormat("$SUDOKU_FIELD_SOL_%d", puzzle + 1), mSolution, false);

    for (int d = 0; d <= 9; ++d)
        mDigits[static_cast<size_t>(d)] = &Object(StrFormat("ELEM_%.2d", d));
    for (int d = 1; d <= 9; ++d)
        mGivenDigits[static_cast<size_t>(d)] = &Object(StrFormat("ELEM_%.2d_PRN", d));
    mBoard = &Object("S_FIELD");
    mPanel = &Object("S_INPUT");
    mPanelClear = &Object("S_INPUT_CLEAR");
    mPanelMark = &Object("INPUT_00");
    mWrongMark = &Object("WRONG_NUMBER");
    if (mVariant == kSolution) {
        mQuest->FindCounter("TRIES_COUNT");
        mRight = &Object("INPUT_RIGHT");
        mWrong = &Object("INPUT_WRONG");
    }
    // Whole-pixel sizes: a board 400 wide gives cells of 44 and leaves 4 pixels over at the right.
    // A missing picture gives 0, which BoardClick and PanelStep test for before dividing.
    mCellWidth = ImageWidth(mBoard) / 9;
    mCellHeight = ImageHeight(mBoard) / 9;
    mSlotWidth = ImageWidth(mPanel) / 3;
    mSlotHeight = ImageHeight(mPanel) / 3;
    for (int i = 0; i < kCells; ++i)
        if (mGiven[static_cast<size_t>(i)])
            DrawCell(i);
    mState = 0;
    mLastCell = -1;
}

void c_MgLogicSudoku::DrawCell(int cell) {
    Image* image = DrawableImage(*mBoard);
    if (!image)
        return;
    Graphics g(image);
    const int x = mCellWidth * (cell % 9) + mCellWidth / 2;
    const int y = mCellHeight * (cell / 9) + mCellHeight / 2;
    // The empty-cell picture goes first, to cover the old digit. With cells of 40 by 40, cell 31
    // is column 4, row 3, and its centre is (180, 140).
    DrawCentred(g, mDigits[0], x, y);
    const int value = mField[static_cast<size_t>(cell)];
    if (value != 0)
        DrawCentred(g, mGiven[static_cast<size_t>(cell)] ? mGivenDigits[static_cast<size_t>(value)]
                                                         : mDigits[static_cast<size_t>(value)],
                    x, y);
    if (mConflict[static_cast<size_t>(cell)] && mWrongMark->mImage)
        g.DrawImage(mWrongMark->mImage, x, y);
}

bool c_MgLogicSudoku::Conflict(int cell) const {
    const int value = mField[static_cast<size_t>(cell)];
    if (mVariant == kSolution || value == 0)
        return false;
    const int row = cell / 9, column = cell % 9;
    // Rounds down to the first row and column of the box: cell 50 is row 5, column 5, so its box
    // starts at row 3, column 3.
    const int boxRow = row / 3 * 3, boxColumn = column / 3 * 3;
    for (int i = 0; i < kCells; ++i) {
        if (i == cell || mField[static_cast<size_t>(i)] != value)
            continue;
        const int r = i / 9, c = i % 9;
        if (r == row || c == column || (r / 3 * 3 == boxRow && c / 3 * 3 == boxColumn))
            return true;
    }
    return false;
}

// A change in one cell can start or end a clash in others: erasing one of two fives in a row frees
// the other. Only cells whose flag changes are redrawn; the caller has already set and drawn the
// excepted one.
void c_MgLogicSudoku::UpdateConflicts(int except) {
    for (int i = 0; i < kCells; ++i) {
        if (i == except || mField[static_cast<size_t>(i)] == 0)
            continue;
        const bool conflict = Conflict(i);
        if (conflict != mConflict[static_cast<size_t>(i)]) {
            mConflict[static_cast<size_t>(i)] = conflict;
            DrawCell(i);
        }
    }
}

bool c_MgLogicSudoku::IsSolved() const {
    for (int i = 0; i < kCells; ++i) {
        // The normal variant relies on the stored mConflict flags and does not check the rules
        // again, so they must be up to date after every entry.
        if (mVariant == kSolution) {
            if (mField[static_cast<size_t>(i)] != mSolution[static_cast<size_t>(i)])
                return false;
        } else if (mField[static_cast<size_t>(i)] == 0 || mConflict[static_cast<size_t>(i)]) {
            return false;
        }
    }
    return true;
}

void c_MgLogicSudoku::ClearPending() {
    mField[static_cast<size_t>(mLastCell)] = 0;
    DrawCell(mLastCell);
}

void c_MgLogicSudoku::PutOnCell(QuestObject& object, int cell) {
    PutObject(object, mCellWidth * (cell % 9) + mCellWidth / 2 - ImageWidth(&object) / 2,
              mCellHeight * (cell / 9) + mCellHeight / 2 - ImageHeight(&object) / 2);
}

void c_MgLogicSudoku::BoardClick() {
    if (!LeftPressed() || mCellWidth <= 0 || mCellHeight <= 0)
        return;
    if (mMouseX < mRectLeft || mMouseY < mRectTop || mMouseX >= mRectLeft + mRectWidth ||
        mMouseY >= mRectTop + mRectHeight)
        return;
    // A rectangle larger than the nine cells leaves room outside them: a click there is no cell's.
    const int column = (mMouseX - mRectLeft) / mCellWidth, row = (mMouseY - mRectTop) / mCellHeight;
    if (column > 8 || row > 8)
        return;
    const int cell = column + 9 * row;
    // In the solution variant a filled cell takes no clicks, even one whose wrong number awaits
    // removal. In the normal variant it can be opened again to change or erase the player's
    // number.
    if (mGiven[static_cast<size_t>(cell)] || (mVariant == kSolution && mField[static_cast<size_t>(cell)] != 0))
        return;
    if (Image* panel = DrawableImage(*mPanel)) {
        Graphics g(panel);
        if (mPanelClear->mImage)
            g.DrawImage(mPanelClear->mImage, 0, 0);
        const int value = mField[static_cast<size_t>(cell)];
        if (value != 0)
            DrawCentred(g, mPanelMark, mSlotWidth * ((value - 1) % 3) + mSlotWidth / 2,
                        mSlotHeight * ((value - 1) / 3) + mSlotHeight / 2);
    }
    PutObject(*mPanel, mCellWidth * column + mCellWidth / 2 - ImageWidth(mPanel) / 2,
              mCellHeight * row + mCellHeight / 2 - ImageHeight(mPanel) / 2);
    Post("SHOW_INPUT_RECT_cpp");
    mState = 1;
    // Here mLastCell still names an earlier wrong entry, since a right one, or leaving the panel,
    // resets it to -1. It is cleared now because the assignment below overwrites the only record
    // of it.
    if (mVariant == kSolution && mLastCell >= 0) {
        ClearPending();
        Post("FORGET_ALL_ANIMATIONS_cpp");
        Run("forget WAIT_TO_BEGIN_REMOVE_NUMBER_time_out");
    }
    mLastCell = cell;
}

void c_MgLogicSudoku::PanelStep() {
    const int left = Near(mPanel->mWorldX);
    const int top = Near(mPanel->mWorldY);
    const int right = left + mPanel->mWidth - 1, bottom = top + mPanel->mHeight - 1;
    if (mMouseX < left || mMouseY < top || mMouseX >= right || mMouseY >= bottom) {
        Post("HIDE_INPUT_RECT_cpp");
        mState = 0;
        // No number was entered, so the next click must not take this cell for a wrong entry
        // awaiting removal.
        if (mVariant == kSolution)
            mLastCell = -1;
        return;
    }
    if (!LeftPressed() || mSlotWidth <= 0 || mSlotHeight <= 0 || mLastCell < 0)
        return;
    // Slots count from 1 by rows: with slots of 30 by 30, an offset of (70, 40) gives 2 + 3 * 1 +
    // 1 = 6. Leftover pixels beyond the third slot can give 10 in the bottom row, which the next
    // line limits to 9.
    int n = (mMouseX - left) / mSlotWidth + 3 * ((mMouseY - top) / mSlotHeight) + 1;
    n = n < 0 ? 0 : n > 9 ? 9 : n;
    const int cell = mLastCell;
    int& value = mField[static_cast<size_t>(cell)];
    if (n == value) {
        value = 0;
        mConflict[static_cast<size_t>(cell)] = false;
    } else {
        value = n;
        mConflict[static_cast<size_t>(cell)] = Conflict(cell);
    }
    DrawCell(cell);
    UpdateConflicts(cell);
    Post("HIDE_INPUT_RECT_cpp");
    mState = 0;
    if (mVariant != kSolution)
        return;
    Post("SHOW_INPUT_RESULT_cpp");
    const bool good = value == mSolution[static_cast<size_t>(cell)];
    QuestObject& result = good ? *mRight : *mWrong;
    ReferenceObject("_RESULT_IMG", result);
    PutOnCell(result, cell);
    if (good) {
        Post("INPUT_RESULT_GOOD_cpp");
        mLastCell = -1;
    } else {
        // mLastCell stays set, so that the script's removal signal or the next click on a free
        // cell can take the wrong number away.
        Post("INPUT_RESULT_BAD_cpp");
    }
    QuestObject& digit = *mDigits[static_cast<size_t>(value)];
    PutOnCell(digit, cell);
    ReferenceObject("_INPUT_NUMBER_ANIM", digit);
}

bool c_MgLogicSudoku::Stopped() const {
    const Quest* scene = mApp && mApp->GetCurrentQuest() ? mApp->GetCurrentQuest() : mQuest;
    return scene->mSudokuStopped;
}

void c_MgLogicSudoku::DoUpdateF(float /*step*/) {
    if (Stopped())
        return;
    mMouseX = MouseX();
    mMouseY = MouseY();
    // The signal is consumed before mLastCell is tested, so one that arrives with nothing to
    // remove is spent and cannot wipe a later entry.
    if (mVariant == kSolution && ConsumeSignal("REMOVE_LAST_NUMBER_to_cpp") && mLastCell >= 0) {
        ClearPending();
        mLastCell = -1;
    }
    if (mState == 0) {
        BoardClick();
        // Tested only in updates that begin with the panel closed, so the last number counts from
        // the update after its entry. The message is posted again on each such update while the
        // board stays solved.
        if (IsSolved())
            Post("SUDOKU_HAPPY_END_cpp");
    } else {
        PanelStep();
    }
    if (ConsumeSignal("SUDOKU_HAPPY_END_to_cpp")) {
        for (int i = 0; i < kCells; ++i) {
            mField[static_cast<size_t>(i)] = mSolution[static_cast<size_t>(i)];
            DrawCell(i);
        }
        Post("SUDOKU_HAPPY_END_WAIT_cpp");
    }
}

} // namespace Vell
