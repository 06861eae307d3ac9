#pragma once
// The road-building logic (kind word "road"): the player lays road pieces, lines and corners already turned, from a
// queue of five onto a board so that a road joins a start block to a finish block; on the script's signal a car
// drives the road along path dots. Every refused placement posts its reason; the game notes a complete road, reports
// when no road can be made any more, and when the car reaches the finish. See docs/minigames/road.md for what a scene
// provides.
#include "game/minigames/MgLogicBase.h"
#include "game/minigames/RoadPieces.h"

#include <utility>
#include <vector>

namespace Vell {

class c_MgLogicRoad : public c_MgLogicBase {
public:
    // Refusal reasons by number.
    static const char* const kReasons[6];
    enum Reason { kOccupiedByRoad, kOccupiedByCar, kOccupiedByHouse, kCantBeMade, kCarBlocked, kTrashNotReady };
    // The reference the placed piece's front object is bound to (the script's reference names begin with '_').
    static constexpr const char* kPlacedReference = "_BLOCK_ELEM";

    // Made and dropped where the frame's owned pictures are a complete type.
    c_MgLogicRoad();
    ~c_MgLogicRoad() override;

    void Init() override;
    void DoUpdateF(float step) override;

    // What a click on (column, row), 1-based, did.
    enum class Placement { Ignored, Placed, Trashed, TrashNotReady, Refused };
    Placement PlacePiece(int column, int row);
    // The record at (column, row): a board cell, the start or the finish; null elsewhere.
    Road::Cell* CellAt(int column, int row);
    bool Connected(const Road::Cell* a, const Road::Cell* b) const;
    bool Passable(const Road::Cell* a, const Road::Cell* b) const;
    bool RoadComplete();
    bool RoadPossible();
    void Restart();

    // ----- the board
    int mFieldW = 0;
    int mFieldH = 0;
    int mLeft = 0;
    int mTop = 0;
    int mCellW = 0;
    int mCellH = 0;
    std::vector<Road::Cell> mCells; // row by row
    Road::Cell mStart;
    Road::Cell mFinish;
    int mTrashX = 0;
    int mTrashY = 0;
    std::vector<std::pair<int, int>> mBlockedList;
    std::vector<std::pair<int, int>> mPrePlacedList;

    // ----- parameters
    int mReturnTime = 0; // "Q_0_TO_FIED_MOVE_SPEED"
    int mCarHomeX = 0;
    int mCarHomeY = 0;
    int mReleaseDot = 0;
    bool mStopOnFail = false;
    std::vector<std::pair<int, double>> mGlideSpeeds;
    double mCarSpeed = 0;
    double mFastSpeed = 0;
    double mClearBase = 0;
    double mClearStep = 0;
    std::vector<Road::PathDot> mLineDots;
    std::vector<Road::PathDot> mCornerDots;
    bool mHeadAsCursor = false;
    int mCursorDX = 0;
    int mCursorDY = 0;

    // ----- objects
    int mCursorLine = 0;
    int mCursorCorner = 0;
    int mBlockLine = 0;
    int mBlockCorner = 0;
    std::vector<int> mHouses;
    std::vector<Road::QueueEntry> mQueue;

    // ----- the car
    int mCarX = 0; // current cell
    int mCarY = 0;
    int mCarPrevX = 0;
    int mCarPrevY = 0;
    Road::CarDrive mDrive;
    double mSpeed = 0;
    bool mCarStarted = false;

    // ----- state
    bool mRoadReady = false;
    bool mTrashReady = true;
    bool mClearing = false;
    bool mCheckPossible = true;
    bool mMouseInBoard = false;
    int mLastReason = 0;

private:
    Road::Shape ShapeOf(int kind) const { return kind == 1 ? Road::Shape::Line : Road::Shape::Corner; }
    unsigned OpeningsOf(const Road::Cell& cell) const;
    int RotationOf(const Road::Cell& cell) const;
    bool Listed(const std::vector<std::pair<int, int>>& list, int column, int row) const;
    // Reports a start or finish block that no road could reach.
    void CheckEndCell(int column, int row, const char* names) const;
    void PlaceEndCell(Road::Cell& cell, int column, int row, const char* kindVar);
    void NewQueuePiece(Road::QueueEntry& entry);
    void AdvanceQueue();
    void Hover();
    bool FloodFromStart(bool passable);
    void ResetCar();
    void EnterCell(Road::Cell& cell);
    void DriveToDot(int k);
    void CarStep();
    void ClearStep(float step);

    std::vector<Road::Cell*> mFlood; // the searches' work list, kept to spare allocations
};

// The current road logic of the process (null when there is none).
c_MgLogicRoad* CurrentRoadLogic();

} // namespace Vell
