#pragma once
// The pursuit logic (kind word "pursuit"): the player and the computer take turns laying blocks, lines and crosses,
// in front of their cars, and each car drives onto the block laid for it, the block behind it taken away. The
// player wins when, after one of the player's moves, a chain of fitting blocks joins the two cars. In its turn the
// computer searches every way of laying its blocks and takes the one that ends farthest from the player's car. See
// docs/minigames/pursuit.md for what a scene provides.
#include "game/minigames/MgLogicBase.h"
#include "game/minigames/RoadPieces.h"

#include <array>
#include <vector>

namespace Vell {

class c_MgLogicPursuit : public c_MgLogicBase {
public:
    static const char* const kReasons[6];
    enum Reason { kOutOfField, kNonNeighbour, kNotFree, kDoNotFit, kBlockingMove, kTrashNotReady };
    // Block kinds of a cell.
    enum Kind { kEmpty = -1, kLine = 0, kCross = 1, kHouse = 3, kTrash = 4 };
    // The references the laid block's front object and the removed block's back object are bound to.
    static constexpr const char* kLaidReference = "_BLOCK_ELEM_NEW";
    static constexpr const char* kRemovedReference = "_BLOCK_ELEM_OLD";

    struct PCell {
        int mKind = kEmpty;
        int mRotation = 0;
        int mColumn = 0;
        int mRow = 0;
        int mBack = 0;
        int mFront = 0;
        bool mVisited = false;
    };
    struct Side {
        int mColumn = 0;
        int mRow = 0;
        int mPrevColumn = -1; // -1: none
        int mPrevRow = -1;
        int mBlocksPerTurn = 0;
        Road::CarDrive mDrive; // the car's object and the piece it drives now
        Road::Shape mNextShape = Road::Shape::Line;
        int mNextRotation = 0;
        bool mNextReversed = false;
        int mNextLeft = 0;
        int mNextTop = 0;
        int mPhase = 0; // 1 leaving the current cell, 2 entering the next
    };
    // One step of a computer's path: the queue entry laid, the cell the car is in afterwards (a skipped entry keeps
    // the cell).
    struct PathStep {
        int mEntry = 0;
        int mColumn = 0;
        int mRow = 0;
        bool mSkip = false;
    };
    struct Candidate {
        std::vector<PathStep> mSteps; // the start, then one per entry
        bool mPasses = false;         // its end is not next to (and fitting with) the player's car or previous cell
        int mScore = 0;
    };

    // Made and dropped where the frame's owned pictures are a complete type.
    c_MgLogicPursuit();
    ~c_MgLogicPursuit() override;

    void Init() override;
    void DoUpdateF(float step) override;

    // Whether the blocks of two neighbouring cells fit each other (either order).
    bool Fits(int kindA, int rotA, int colA, int rowA, int kindB, int rotB, int colB, int rowB) const;
    // The reason laying the block at (column, row), 0-based, would be refused, or -1.
    int Valid(const Side& side, int column, int row, int kind, int rotation) const;
    // The player's car is joined to the computer's by fitting blocks.
    bool GoalJoined();
    // Fills mCandidates and mPlan for the computer's N blocks (the queue entries already drawn).
    void SearchPlan();
    void Plan();

    PCell* CellAt(int column, int row);
    void SetCell(PCell& cell, int kind, int rotation, bool animate);

    int mColumns = 0;
    int mRows = 0;
    int mLeft = 0;
    int mTop = 0;
    int mCellW = 0;
    int mCellH = 0;
    int mTrashColumn = -1;
    int mTrashRow = -1;
    std::vector<PCell> mCells;
    std::vector<Road::QueueEntry> mQueue;
    std::vector<std::array<int, 2>> mStartList; // kind and rotation the player's queue takes first
    std::vector<Road::PathDot> mLineDots;
    std::vector<Road::PathDot> mCornerDots;
    double mCarTime = 0; // "CAR_MOVE_SPEED"
    int mStopDot = 0;    // "CAR_STOP_POINT", 1-based
    int mCursorDX = 0;
    int mCursorDY = 0;
    int mCursorLine = 0;
    int mCursorCross = 0;
    int mBlockLine = 0;
    int mBlockCross = 0;
    std::vector<int> mHouses;
    Side mPlayer;
    Side mComputer;
    int mLastColumn = -1; // the last placed cell; -1 before any placement
    int mLastRow = -1;
    bool mComputerTurn = false;
    int mPlayerState = 0;   // 0 deal, 1 wait for a click, 2 wait for the placement animation, 3 car driving
    int mComputerState = 0; // 0 plan, 1 next move, 2 wait for the placement animation, 3 car driving
    bool mGoalReached = false;
    bool mTrashReady = true;
    bool mMouseInBoard = true;
    int mLastReason = 0;
    std::vector<PathStep> mPath;
    std::vector<Candidate> mCandidates;
    std::vector<PathStep> mPlan; // the chosen moves, skips and start left out

private:
    void ReadSide(Side& side, const char* name);
    void Deal();
    void ShiftQueue();
    void Hover();
    void Click();
    void BeginComputerTurn();
    void StartMove(Side& side, int column, int row);
    void CarStep(Side& side);
    void MoveEnded();
    void PlayerStep();
    void ComputerStep();
    void Search(Side side, size_t depth);
    void ScoreLeaf(const Side& side, Candidate& candidate);
    void DrawPiece(Road::QueueEntry& entry, bool shown);
};

// The current pursuit logic of the process (null when there is none).
c_MgLogicPursuit* CurrentPursuitLogic();

} // namespace Vell
