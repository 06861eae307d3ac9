#pragma once
// Three board puzzles played in turn on one grid of scene objects: queens on a chess board (place queens until no
// free cell is left), a memory game of pairs, and "invert" (a press flips a cross of cells). The game starts with the
// queens; the script moves it on with the notes "PREPARE_PAIRS_to_cpp" and "PREPARE_INVERT_to_cpp".
//
// Each cell is two objects the game makes itself: a front one showing the cell's state and a back one that keeps
// the previous look, so that the script's animation lines can blend from one to the other. The lines address the
// front object through the reference "_ELEM" (references take only names that begin with '_').
#include "game/minigames/MgLogicBase.h"

#include <array>
#include <string>
#include <vector>

namespace Vell {

class QuestObject;

class c_MgLogicButtons : public c_MgLogicBase {
public:
    enum Mode { kChess = 0, kPairs = 1, kInvert = 2 };
    enum InvertType { kAll5 = 0, kNeib4 = 1 };

    struct LogicCell {
        int mColumn = 0;
        int mRow = 0;
        QuestObject* mFront = nullptr;  // "ELEM_<i>"
        QuestObject* mBack = nullptr;   // "ELEM_OLD_<i>"
        // Chess: 0 attacked, 1 free, 2 queen. Pairs: 0 the fixed centre, 1 face down, 2 face up. Invert: 0 shown,
        // 1 hidden.
        int mState = 1;
        int mPairId = 0;  // -1 none, 0 to 11
        bool mAttacked = false;
    };

    void Init() override;
    void DoUpdateF(float step) override;

    // The cell under a point, or -1 (outside the board or in the gap after a cell).
    int CellAtPoint(int x, int y) const;

    QuestObject* mStateA = nullptr;
    std::array<QuestObject*, 12> mStateP{};
    int mCellWidth = 0;
    int mCellHeight = 0;
    double mDoubleValue = 0;
    int mLeft = 0;
    int mTop = 0;
    int mGapX = 0;
    int mGapY = 0;
    int mStartColumn = -1;
    int mStartRow = -1;
    int mBoardWidth = 0;
    int mBoardHeight = 0;
    int mColumns = 0;
    int mRows = 0;
    int mCount = 0;
    int mIterations = 0;
    int mInvertType = kAll5;
    int mQueensMax = 0;
    std::vector<std::string> mChessOn, mChessOff, mChessPiece;
    std::vector<std::string> mPairsOn, mPairsOff;
    std::vector<std::string> mInvertOn, mInvertOff;
    std::vector<std::string> mToInvertOn, mToInvertOff;
    int mMode = kChess;
    std::vector<LogicCell> mCells;
    int mMouseX = 0;
    int mMouseY = 0;
    int mFirstPick = -1;
    int mSecondPick = -1;

private:
    void ReadParameters();
    void BuildElements();
    void ShowCell(LogicCell& cell, bool animate, bool alternative);
    void ShowAllCells(bool animate, bool alternative);
    void StartChess();
    void UpdateAttacks(bool animate);
    bool Clicked(int& cell) const;
    void StepChess();
    bool IsSolved() const;
    bool PairsPossible();
    void PreparePairs();
    void StepPairs();
    void PickPair(int cell);
    void HidePicks();
    void PrepareInvert();
    void ToggleCross(int column, int row, bool animate, bool show);
    void StepInvert();
    bool TakeRandom(std::vector<int>& list, int& remaining, int& cell);
    int QueenCount();
    void SetQueenCount(int count);
    int CentreCell() const { return 2 * mColumns + 2; }
};

} // namespace Vell
