#pragma once
// A 9 x 9 sudoku drawn into the picture of the scene object "S_FIELD". A click on a free cell opens a 3 x 3 number
// panel ("S_INPUT") over it; a click on a number writes it into the cell. The "normal" variant checks the rules (a
// number repeated in its row, column or box is marked) and is solved when the board is full without conflicts; any
// other variant compares each entry with a stored solution, shows right or wrong at once, and is solved when the
// board equals the solution. "stop_sudoku" freezes the game until "restart_sudoku".
//
// Positions are in the board picture's own coordinates: the panel, the result pictures and the entered digit are put
// relative to the board's corner, so the scene makes them children of "S_FIELD" (or keeps the board at 0, 0).
#include "game/minigames/MgLogicBase.h"

#include <array>
#include <string>

namespace Vell {

class Image;
class QuestObject;
class QuestCommandTable;

class c_MgLogicSudoku : public c_MgLogicBase {
public:
    static constexpr int kCells = 81;
    enum Variant { kNormal = 0, kSolution = 1 };

    void Init() override;
    void DoUpdateF(float step) override;

    // The sudoku logic of the running scene, null when there is none (cleared when that logic is deleted).
    static c_MgLogicSudoku* Current() { return static_cast<c_MgLogicSudoku*>(sCurrent); }

    // True when another cell of the same row, column or box holds the cell's number (never in the solution
    // variant, nor for an empty cell).
    bool Conflict(int cell) const;
    bool IsSolved() const;

    int mRectLeft = 0, mRectTop = 0, mRectWidth = 0, mRectHeight = 0;
    int mCellWidth = 0, mCellHeight = 0;
    int mSlotWidth = 0, mSlotHeight = 0;
    int mVariant = kNormal;
    int mMouseX = 0, mMouseY = 0;
    int mState = 0;  // 0 board, 1 panel open
    std::array<int, kCells> mField{};
    std::array<bool, kCells> mGiven{};
    std::array<bool, kCells> mConflict{};
    std::array<int, kCells> mSolution{};
    int mLastCell = -1;

    std::array<QuestObject*, 10> mDigits{};  // "ELEM_00" (the empty cell) to "ELEM_09"
    std::array<QuestObject*, 10> mGivenDigits{};  // "ELEM_01_PRN" to "ELEM_09_PRN"; slot 0 unused
    QuestObject* mBoard = nullptr;
    QuestObject* mPanel = nullptr;
    QuestObject* mPanelClear = nullptr;
    QuestObject* mPanelMark = nullptr;
    QuestObject* mWrongMark = nullptr;
    QuestObject* mRight = nullptr;
    QuestObject* mWrong = nullptr;

private:
    static inline c_MgLogicBase* sCurrent = nullptr;

    // 81 digits into the array; anything else is refused with a script error and leaves the array as it was.
    bool ReadDigits(const std::string& name, std::array<int, kCells>& out, bool given);
    void DrawCell(int cell);
    void UpdateConflicts(int except);
    void BoardClick();
    void PanelStep();
    void ClearPending();
    void PutOnCell(QuestObject& object, int cell);
    bool Stopped() const;
};

// "stop_sudoku" and "restart_sudoku".
void AddSudokuCommands(QuestCommandTable& table);

} // namespace Vell
