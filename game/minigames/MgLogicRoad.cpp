/*
 * Runs a road-building board on which pieces from a queue are laid on a grid and a car drives over
 * the joined pieces from the start block toward the finish block. Init reads the scene's settings,
 * builds the cells and fills the queue; after that DoUpdateF drives everything, one pass per call.
 * A click goes through PlacePiece, which changes a cell and advances the queue, and the flood
 * search from the start block then tells whether the road is complete or can still be completed.
 * The car reads the same cells as it moves, so a piece laid ahead of it counts at once. Cell kind
 * 0 is empty, 1 a line and 2 a corner, while a piece's rotation is held by the cell's front
 * object.
 */
#include "game/minigames/MgLogicRoad.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/foundation/PerfTimer.h"
#include "engine/graphics/Image.h"
#include "game/script/Quest.h"

#include <cmath>

namespace Vell {

using namespace Road;

namespace {

// Held as a base pointer and cast down without a check in CurrentRoadLogic, so nothing but a
// c_MgLogicRoad may be published here.
c_MgLogicBase* gRoadLogic = nullptr;

} // namespace

// Indexed by the reason constants, so the order here has to stay in step with them.
const char* const c_MgLogicRoad::kReasons[6] = {
    "REASON_OCCUPIED_BY_ROAD_cpp",  "REASON_OCCUPIED_BY_CAR_cpp",          "REASON_OCCUPIED_BY_HOUSE_cpp",
    "REASON_ROAD_CANT_BE_MADE_cpp", "REASON_CAR_BLOCKED_WHILE_MOVING_cpp", "REASON_TRASH_IS_NOT_READY_cpp",
};

c_MgLogicRoad::c_MgLogicRoad() = default;
c_MgLogicRoad::~c_MgLogicRoad() = default;

c_MgLogicRoad* CurrentRoadLogic() { return static_cast<c_MgLogicRoad*>(gRoadLogic); }

// The order of the sections matters: the cell size comes from the BLOCK_LINE object, and the
// blocked list and cell size must be known before cells are built.
void c_MgLogicRoad::Init() {
    PublishInstance(&gRoadLogic);
    Quest& q = *mQuest;

    // ----- parameters
    mFieldW = GetCounter("FIELD_W");
    mFieldH = GetCounter("FIELD_H");
    const int startX = GetCounter("START_ELEM_X"), startY = GetCounter("START_EMEM_Y");
    const int finX = GetCounter("FIN_ELEM_X"), finY = GetCounter("FIN_ELEM_Y");
    mLeft = GetCounter("FIELD_LEFT");
    mTop = GetCounter("FIELD_TOP");
    mReturnTime = GetCounter("Q_0_TO_FIED_MOVE_SPEED");
    mCarHomeX = GetCounter("CAR_ELEM_X");
    mCarHomeY = GetCounter("CAR_ELEM_Y");
    // Counted from 1, while the drive's dots count from 0: a value of 3 releases the cell behind
    // at dot index 2. CarStep tests it before the last dot, so with 8 dots the values 1 to 7 take
    // effect.
    mReleaseDot = GetCounter("CAR_PATH_RELEASE_DOT");
    mStopOnFail = GetCounter("ON_FAIL_SCENARIO") != 0;
    mTrashX = GetCounter("TRASH_X");
    mTrashY = GetCounter("TRASH_Y");

    // Copies: converting an item may run the expression language, which may write texts.
    for (const auto& item : ListItems(std::string(GetListVar("$Q_0_IN_FIELD_SPEED")))) {
        if (item.size() != 2) {
            q.ReportError("An item of $Q_0_IN_FIELD_SPEED needs a distance and a speed");
            continue;
        }
        std::pair<int, double> pair;
        q.ArgToInt(item[0], pair.first);
        q.ArgToDouble(item[1], pair.second);
        // Hover takes the first pair whose distance is greater than the one to cover, so the pairs
        // need rising distances. With (100, 5) and (300, 9), a distance of 40 glides at 5, while
        // 100, 150 and 500 glide at 9.
        mGlideSpeeds.push_back(pair);
    }
    // Four numbers; more are ignored.
    std::vector<double> values;
    // Items are flattened, so one item of four numbers and four items of one number give the same
    // result.
    for (const auto& item : ListItems(std::string(GetListVar("$DOUBLE_VALS")))) {
        for (const std::string& field : item) {
            double value = 0;
            q.ArgToDouble(field, value);
            values.push_back(value);
        }
    }
    if (values.size() < 4)
        q.ReportError(StrFormat("$DOUBLE_VALS needs four numbers (car speed, fast speed, clearing delay, delay per "
                                "line); found %d",
                                static_cast<int>(values.size())));
    // Pads a short list with zeros so that the four reads below stay in range; a longer list keeps
    // its length.
    values.resize(std::max<size_t>(values.size(), 4), 0.0);
    mCarSpeed = values[0];
    mFastSpeed = values[1];
    mClearBase = values[2];
    mClearStep = values[3];
    for (const auto& item : ListItems(std::string(GetListVar("$BLOCKED_ELEMS")))) {
        if (item.size() != 2) {
            q.ReportError("An item of $BLOCKED_ELEMS needs a column and a row");
            continue;
        }
        std::pair<int, int> cell;
        q.ArgToInt(item[0], cell.first);
        q.ArgToInt(item[1], cell.second);
        mBlockedList.push_back(cell);
    }
    struct PrePlaced {
        int mColumn, mRow, mKind, mRotation;
    };
    std::vector<PrePlaced> prePlaced;
    for (const auto& item : ListItems(std::string(GetListVar("$ROAD_ELEMS")))) {
        PrePlaced piece{};
        if (item.size() == 4) {
            q.ArgToInt(item[0], piece.mColumn);
            q.ArgToInt(item[1], piece.mRow);
            q.ArgToInt(item[2], piece.mKind);
            q.ArgToInt(item[3], piece.mRotation);
        }
        // An item of the wrong length is not converted at all. The column and row are not checked
        // here because the board's size has not been validated yet; that happens when the pieces
        // are laid.
        if (item.size() != 4 || piece.mKind < 1 || piece.mKind > 2) {
            q.ReportError("An item of $ROAD_ELEMS needs a column, a row, a kind (1 line, 2 corner) and a rotation");
            continue;
        }
        prePlaced.push_back(piece);
        mPrePlacedList.emplace_back(piece.mColumn, piece.mRow);
    }
    mLineDots = ReadPathDots(*this, "$CAR_PATH_LINE");
    mCornerDots = ReadPathDots(*this, "$CAR_PATH_CORNER");
    mHeadAsCursor = GetStringVar("$Q_0_AS_CURSOR") == "TRUE";
    mCursorDX = GetCounter("Q_0_AS_CURSOR_DELTA_X");
    mCursorDY = GetCounter("Q_0_AS_CURSOR_DELTA_Y");

    // ----- objects
    mCursorLine = q.find_obj("CURSOR_LINE");
    mCursorCorner = q.find_obj("CURSOR_CORNER");
    mBlockLine = q.find_obj("BLOCK_LINE");
    mBlockCorner = q.find_obj("BLOCK_CORNER");
    mCellW = q.mObjects[static_cast<size_t>(mBlockLine)].mWidth;
    mCellH = q.mObjects[static_cast<size_t>(mBlockLine)].mHeight;
    mHouses = NumberedObjects(q, "BLOCK_BLOCKED_");
    // Entry 0 is the head, the piece the next click lays; the last entry is where new pieces are
    // drawn.
    mQueue.assign(5, QueueEntry{});
    for (int k = 0; k < 5; ++k) mQueue[static_cast<size_t>(k)].mObject = q.find_obj(StrFormat("Q_%d", k));
    mDrive.mObject = q.find_obj("CAR");
    const int startObject = q.find_obj("START_BLOCK");
    const int finishObject = q.find_obj("FIN_BLOCK");

    mTrashReady = true;
    mClearing = false;
    mRoadReady = false;
    mCheckPossible = true;

    // ----- the board
    const bool sized = mFieldW >= 1 && mFieldH >= 1 && mFieldW <= kMaxSide && mFieldH <= kMaxSide;
    if (!sized) q.ReportError(StrFormat("The road board of %d x %d cells is no board", mFieldW, mFieldH));
    // The size test comes first so that the product is worked out just for sides within kMaxSide.
    // Two objects are counted per cell, its front and its back.
    if (!sized || !RoomForObjects(q, 2 * mFieldW * mFieldH, "The road board")) {
        // A zero size leaves mCells empty: the cell loop does not run, Hover finds the mouse
        // outside, and clicks do nothing.
        mFieldW = mFieldH = 0;
    }
    mCells.assign(static_cast<size_t>(mFieldW) * static_cast<size_t>(mFieldH), Cell{});
    for (size_t i = 0; i < mCells.size(); ++i) {
        Cell& cell = mCells[i];
        // Cells are stored row by row and numbered from 1. On a board 5 wide, index 7 is column 7
        // % 5 + 1 = 3, row 7 / 5 + 1 = 2; back again, (2 - 1) * 5 + 3 - 1 = 7.
        cell.mColumn = static_cast<int>(i) % mFieldW + 1;
        cell.mRow = static_cast<int>(i) / mFieldW + 1;
        MakeCellObjects(q, cell, static_cast<int>(i), mLeft + (cell.mColumn - 1) * mCellW,
                        mTop + (cell.mRow - 1) * mCellH);
        cell.mBlocked = Listed(mBlockedList, cell.mColumn, cell.mRow);
        if (cell.mBlocked) q.mObjects[static_cast<size_t>(cell.mFront)].SetImage(HouseImage(*this, mHouses));
    }
    for (const PrePlaced& piece : prePlaced) {
        // Pieces outside the board are dropped without a report, which also covers a board set to
        // zero size.
        if (piece.mColumn < 1 || piece.mColumn > mFieldW || piece.mRow < 1 || piece.mRow > mFieldH) continue;
        Cell& cell = mCells[static_cast<size_t>((piece.mRow - 1) * mFieldW + piece.mColumn - 1)];
        cell.mKind = piece.mKind;
        // Marks the piece as part of the scene, so Restart and ClearStep leave it standing.
        cell.mPrePlaced = true;
        QuestObject& front = q.mObjects[static_cast<size_t>(cell.mFront)];
        front.SetImage(q.mObjects[static_cast<size_t>(piece.mKind == 1 ? mBlockLine : mBlockCorner)].mImage);
        SetTurn(front, piece.mRotation);
    }
    CheckEndCell(startX, startY, "START_ELEM_X, START_EMEM_Y");
    CheckEndCell(finX, finY, "FIN_ELEM_X, FIN_ELEM_Y");
    // This just reports. With the trash outside the board, PlacePiece returns at its range test
    // before it reaches the trash branch.
    if (mFieldW > 0 && (mTrashX < 1 || mTrashX > mFieldW || mTrashY < 1 || mTrashY > mFieldH))
        q.ReportError(StrFormat("TRASH_X, TRASH_Y (%d, %d) name no cell of the board: the trash must lie at column 1 "
                                "to %d, row 1 to %d",
                                mTrashX, mTrashY, mFieldW, mFieldH));
    // The front objects must be bound before PlaceEndCell, which positions them through mFront.
    mStart.mFront = startObject;
    mFinish.mFront = finishObject;
    PlaceEndCell(mStart, startX, startY, "$START_ELEM");
    PlaceEndCell(mFinish, finX, finY, "$FIN_ELEM");

    for (QueueEntry& entry : mQueue) NewQueuePiece(entry);
    ResetCar();
    // Starting as outside makes the first hover over the board post the entering message.
    mMouseInBoard = false;
}

// Reports a bad position but changes nothing. On a 5 by 4 board, (0, 2) and (6, 4) pass as
// neighbours of the edge, while (0, 0) is reported because it meets the board at a corner and
// shares no side with a cell.
void c_MgLogicRoad::CheckEndCell(int column, int row, const char* names) const {
    if (mFieldW <= 0) return;
    const bool columnIn = column >= 1 && column <= mFieldW, rowIn = row >= 1 && row <= mFieldH;
    const bool besideColumn = (column == 0 || column == mFieldW + 1) && rowIn;
    const bool besideRow = (row == 0 || row == mFieldH + 1) && columnIn;
    // Anywhere else the block touches no cell of the board, so no road can ever reach it.
    if (!(columnIn && rowIn) && !besideColumn && !besideRow)
        mQuest->ReportError(StrFormat("%s (%d, %d) touch no cell of the board: the block must lie at column 1 to %d "
                                      "and row 1 to %d, or just beside them (column 0 or %d, row 0 or %d)",
                                      names, column, row, mFieldW, mFieldH, mFieldW + 1, mFieldH + 1));
}

void c_MgLogicRoad::PlaceEndCell(Cell& cell, int column, int row, const char* kindVar) {
    cell.mColumn = column;
    cell.mRow = row;
    // Any text other than "LINE" makes the block a corner.
    cell.mKind = GetStringVar(kindVar) == "LINE" ? 1 : 2;
    QuestObject& o = mQuest->mObjects[static_cast<size_t>(cell.mFront)];
    // Beside the board the block stands one block's size off the first or the last column (row).
    const int lastX = mLeft + (mFieldW - 1) * mCellW, lastY = mTop + (mFieldH - 1) * mCellH;
    // With mLeft 100 and five cells of 60, a block 60 wide goes to x 40 for column 0, 220 for
    // column 3, and 340 + 60 = 400 for column 6.
    o.mX = column <= 0 ? mLeft - o.mWidth : column > mFieldW ? lastX + o.mWidth : mLeft + (column - 1) * mCellW;
    o.mY = row <= 0 ? mTop - o.mHeight : row > mFieldH ? lastY + o.mHeight : mTop + (row - 1) * mCellH;
    o.UpdateBounds();
}

// Draws a kind of 1 or 2 and one of four quarter turns. Queue pieces wear the cursor pictures;
// PlacePiece switches to the block pictures when a piece is laid.
void c_MgLogicRoad::NewQueuePiece(QueueEntry& entry) {
    entry.mKind = RandomInt(2) + 1;
    QuestObject& o = mQuest->mObjects[static_cast<size_t>(entry.mObject)];
    o.SetImage(mQuest->mObjects[static_cast<size_t>(entry.mKind == 1 ? mCursorLine : mCursorCorner)].mImage);
    entry.mRotation = RandomInt(4) * 90;
    SetTurn(o, entry.mRotation);
}

bool c_MgLogicRoad::Listed(const std::vector<std::pair<int, int>>& list, int column, int row) const {
    for (const auto& cell : list)
        if (cell.first == column && cell.second == row) return true;
    return false;
}

// The two end blocks are tested first because they may stand beside the board, outside mCells; one
// standing on the board hides the cell beneath it. Returns null elsewhere, which callers must
// expect.
Cell* c_MgLogicRoad::CellAt(int column, int row) {
    if (column == mStart.mColumn && row == mStart.mRow) return &mStart;
    if (column == mFinish.mColumn && row == mFinish.mRow) return &mFinish;
    if (column < 1 || column > mFieldW || row < 1 || row > mFieldH) return nullptr;
    return &mCells[static_cast<size_t>((row - 1) * mFieldW + column - 1)];
}

// The rotation is read from the picture object, so turning that object also changes which sides
// the piece opens to.
int c_MgLogicRoad::RotationOf(const Cell& cell) const {
    return QuarterTurn(mQuest->mObjects[static_cast<size_t>(cell.mFront)].mRotation);
}

// A mask with one bit for each open side; an empty cell opens to none.
unsigned c_MgLogicRoad::OpeningsOf(const Cell& cell) const {
    if (cell.mKind != 1 && cell.mKind != 2) return 0;
    return Openings(ShapeOf(cell.mKind), RotationOf(cell));
}

// Both pieces open toward each other; which of the two is named first does not matter.
bool c_MgLogicRoad::Connected(const Cell* a, const Cell* b) const {
    if (!a || !b || a->mKind == 0 || b->mKind == 0) return false;
    const int side = SideOf(a->mColumn, a->mRow, b->mColumn, b->mRow);
    // For b to the right of a, a must open right and b must open left. SideOf gives a negative
    // value for cells that are not neighbours, and testing it first keeps that value away from
    // Bit.
    return side >= 0 && (OpeningsOf(*a) & Bit(side)) && (OpeningsOf(*b) & Bit(Opposite(side)));
}

// Whether a road could still run between two neighbours. An empty cell counts as open on all four
// sides, since a line or a corner in some turn joins any two of them, but a house or the trash
// cell can't be built on. Two laid pieces must already connect, and a laid piece beside an empty
// cell must open toward it.
bool c_MgLogicRoad::Passable(const Cell* a, const Cell* b) const {
    if (Connected(a, b)) return true;
    if (!a || !b || (a->mKind != 0 && b->mKind != 0) || a->mBlocked || b->mBlocked) return false;
    const auto trash = [this](const Cell* c) { return c->mColumn == mTrashX && c->mRow == mTrashY; };
    if (trash(a) || trash(b)) return false;
    const int side = SideOf(a->mColumn, a->mRow, b->mColumn, b->mRow);
    if (side < 0) return false;
    return (a->mKind == 0 || (OpeningsOf(*a) & Bit(side))) && (b->mKind == 0 || (OpeningsOf(*b) & Bit(Opposite(side))));
}

bool c_MgLogicRoad::FloodFromStart(bool passable) {
    for (Cell& cell : mCells) cell.mVisit = 0;
    // The end blocks live outside mCells, so their marks have to be cleared separately.
    mStart.mVisit = mFinish.mVisit = 0;
    mFlood.clear();
    mFlood.push_back(&mStart);
    mStart.mVisit = 1;
    while (!mFlood.empty()) {
        Cell* cell = mFlood.back();
        mFlood.pop_back();
        if (cell == &mFinish) return true;
        for (int side : {kRight, kLeft, kDown, kUp}) {
            int column = cell->mColumn, row = cell->mRow;
            StepToward(side, column, row);
            Cell* next = CellAt(column, row);
            if (!next || next->mVisit) continue;
            if (passable ? Passable(cell, next) : Connected(cell, next)) {
                // Marked when pushed, not when popped, so a cell enters the stack at most once and
                // the search ends even on a looped road.
                next->mVisit = 1;
                mFlood.push_back(next);
            }
        }
    }
    return false;
}

bool c_MgLogicRoad::RoadComplete() { return FloodFromStart(false); }

bool c_MgLogicRoad::RoadPossible() { return FloodFromStart(true); }

// The result tells the caller what to say: for Refused it posts mLastReason, Ignored is silent,
// and the trash outcomes have already posted their own message. The car and house tests come
// before the range test, so they can refuse a position beside the board too.
c_MgLogicRoad::Placement c_MgLogicRoad::PlacePiece(int column, int row) {
    if (mClearing) return Placement::Ignored;
    // Both the cell the car is in and the one it is leaving are locked, the latter until the
    // release dot.
    if ((column == mCarX && row == mCarY) || (column == mCarPrevX && row == mCarPrevY)) {
        mLastReason = kOccupiedByCar;
        return Placement::Refused;
    }
    if (Listed(mBlockedList, column, row)) {
        mLastReason = kOccupiedByHouse;
        return Placement::Refused;
    }
    if (column < 1 || column > mFieldW || row < 1 || row > mFieldH) return Placement::Ignored;
    Cell& cell = mCells[static_cast<size_t>((row - 1) * mFieldW + column - 1)];
    if (cell.mKind != 0) {
        mLastReason = kOccupiedByRoad;
        return Placement::Refused;
    }
    if (column == mTrashX && row == mTrashY) {
        if (!mTrashReady) {
            mQuest->Post(kReasons[kTrashNotReady]);
            return Placement::TrashNotReady;
        }
        mQuest->Post("TRASH_USED_cpp");
        // The piece is used up but the cell stays empty, so the trash can serve again once
        // TRASH_READY arrives.
        mTrashReady = false;
        AdvanceQueue();
        return Placement::Trashed;
    }
    Quest& q = *mQuest;
    // Must run before the front object gets its new picture and turn, or the old look would be
    // lost.
    KeepOldLook(q, cell);
    cell.mKind = mQueue[0].mKind;
    QuestObject& front = q.mObjects[static_cast<size_t>(cell.mFront)];
    front.SetImage(q.mObjects[static_cast<size_t>(cell.mKind == 1 ? mBlockLine : mBlockCorner)].mImage);
    SetTurn(front, mQueue[0].mRotation);
    q.Post("BLOCK_PLACEMENT_ANIM_NEEDED_cpp");
    ReferenceObject(kPlacedReference, front);
    // Comes last because it overwrites mQueue[0], whose kind and rotation have just been copied to
    // the cell.
    AdvanceQueue();
    return Placement::Placed;
}

void c_MgLogicRoad::AdvanceQueue() {
    Quest& q = *mQuest;
    for (size_t i = 0; i + 1 < mQueue.size(); ++i) {
        QuestObject& o = q.mObjects[static_cast<size_t>(mQueue[i].mObject)];
        // Read before the entry is overwritten, since the glide has to end where the old head
        // stood.
        const int x = Rounded(o.mX), y = Rounded(o.mY);
        TakeFromNext(q, mQueue, i);
        // The new head glides from the queue to where the old one was.
        if (i == 0 && !mHeadAsCursor) MoveObject(o, x, y, mReturnTime);
    }
    NewQueuePiece(mQueue.back());
    q.Post("QUEUE_MOVEMENT_ANIM_NEEDED_cpp");
}

void c_MgLogicRoad::Hover() {
    Quest& q = *mQuest;
    const int mx = q.mMouseX, my = q.mMouseY;
    // The cell sizes are tested here because the divisions below and in the click handling rely on
    // them. The far edges are exclusive: with mLeft 100 and five cells of 60, x runs from 100 to
    // 399.
    const bool inside = mCellW > 0 && mCellH > 0 && mx >= mLeft && mx < mLeft + mCellW * mFieldW && my >= mTop &&
                        my < mTop + mCellH * mFieldH;
    if (!inside) {
        if (mMouseInBoard) q.Post("CURSOR_IS_GET_OUT_OF_THE_FIELD_cpp");
        mMouseInBoard = false;
        return;
    }
    QuestObject& head = q.mObjects[static_cast<size_t>(mQueue[0].mObject)];
    if (mHeadAsCursor) {
        head.mX = mx + mCursorDX;
        head.mY = my + mCursorDY;
        // Stops a glide still under way, which would otherwise pull the head off the mouse.
        head.mSlideSpeedX = head.mSlideSpeedY = 0;
    } else {
        // With mLeft 100, mTop 50, cells of 60 and a width of 5, the mouse at (230, 120) gives 70
        // / 60 * 5 + 130 / 60 = 5 + 2 = 7. The row division must be done before the
        // multiplication.
        const Cell& cell = mCells[static_cast<size_t>((my - mTop) / mCellH * mFieldW + (mx - mLeft) / mCellW)];
        const QuestObject& front = q.mObjects[static_cast<size_t>(cell.mFront)];
        const double dx = Rounded(front.mX - head.mX), dy = Rounded(front.mY - head.mY);
        const int distance = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        // A distance beyond every pair glides at the last pair's speed.
        double speed = mGlideSpeeds.empty() ? 0 : mGlideSpeeds.back().second;
        for (const auto& pair : mGlideSpeeds) {
            if (pair.first > distance) {
                speed = pair.second;
                break;
            }
        }
        MoveObject(head, Rounded(front.mX), Rounded(front.mY), speed);
    }
    if (!mMouseInBoard) q.Post("CURSOR_IS_GET_IN_THE_FIELD_cpp");
    mMouseInBoard = true;
}

void c_MgLogicRoad::ResetCar() {
    // Equal current and previous cells mean that one cell is locked for building and that the next
    // EnterCell starts from the home cell.
    mCarX = mCarPrevX = mCarHomeX;
    mCarY = mCarPrevY = mCarHomeY;
    mCarStarted = false;
}

void c_MgLogicRoad::EnterCell(Cell& cell) {
    const QuestObject& front = mQuest->mObjects[static_cast<size_t>(cell.mFront)];
    mDrive.mLeft = Rounded(front.mWorldX);
    mDrive.mTop = Rounded(front.mWorldY);
    // The old position must be saved before it is overwritten, because the entry side is worked
    // out from the two. It is taken from mCarX and mCarY, so the earlier release of the cell
    // behind does not disturb it.
    mCarPrevX = mCarX;
    mCarPrevY = mCarY;
    mCarX = cell.mColumn;
    mCarY = cell.mRow;
    mDrive.mShape = ShapeOf(cell.mKind);
    mDrive.mRotation = RotationOf(cell);
    mDrive.mDots = cell.mKind == 1 ? &mLineDots : &mCornerDots;
    // Moving from column 2 to column 3 enters through the left side. If the car was already at
    // this cell's position there is no entry side, and the piece is driven reversed.
    const int entry = mCarPrevX < mCarX   ? kLeft
                      : mCarPrevX > mCarX ? kRight
                      : mCarPrevY < mCarY ? kUp
                      : mCarPrevY > mCarY ? kDown
                                          : -1;
    mDrive.mReversed = entry < 0 || EnteredReversed(entry, mDrive.mRotation);
    DriveToDot(0);
}

// The speed is handed over per dot, so a change of mSpeed takes hold at the next dot.
void c_MgLogicRoad::DriveToDot(int k) { mDrive.DriveToDot(*mQuest, k, mSpeed, mCellW, mCellH); }

// Advances by one dot at a time and waits while the car object is still moving. After the last dot
// it looks for the next cell through the side the car leaves by.
void c_MgLogicRoad::CarStep() {
    if (IsMoving(mQuest->mObjects[static_cast<size_t>(mDrive.mObject)])) return;
    if (mDrive.mDot < mDrive.DotCount() - 1) {
        // Past the release dot the cell behind the car may be built on again.
        if (mDrive.mDot == mReleaseDot - 1) {
            mCarPrevX = mCarX;
            mCarPrevY = mCarY;
        }
        DriveToDot(mDrive.mDot + 1);
        return;
    }
    int column = mCarX, row = mCarY;
    StepToward(ExitSide(mDrive.mShape, mDrive.mRotation, mDrive.mReversed), column, row);
    Cell* next = CellAt(column, row);
    // Connected also fails on null, so the board's edge, an empty cell and a piece turned the
    // wrong way all end up here, and next is not null below.
    if (!Connected(CellAt(mCarX, mCarY), next)) {
        if (mStopOnFail) {
            mLastReason = kCarBlocked;
            mQuest->Post(kReasons[kCarBlocked]);
            mCarStarted = false;
        } else {
            // The car turns round on the same piece. It already stands on the last dot, which is
            // dot 0 of the reversed path, so it heads for dot 1.
            mDrive.mReversed = !mDrive.mReversed;
            DriveToDot(1);
        }
        return;
    }
    EnterCell(*next);
    if (next == &mFinish) mQuest->Post("CAR_MOVED_OVER_FINISH_cpp");
}

// Empties the laid cells at once for the road searches, while their front pictures stay until
// ClearStep has faded them. mClearing keeps PlacePiece from building in the meantime.
void c_MgLogicRoad::Restart() {
    mQuest->Post("CAR_RESTART_NEEDED_cpp");
    ResetCar();
    mClearing = true;
    // The sweep runs from one of the four sides.
    const int from = RandomInt(4);
    for (Cell& cell : mCells) {
        // Cells skipped below keep a zero delay, so ClearStep starts no fade on them.
        cell.mFadeDelay = 0;
        if (cell.mBlocked || cell.mPrePlaced || cell.mKind == 0) continue;
        const int f = from == 1   ? cell.mColumn - 1
                      : from == 0 ? mFieldW - cell.mColumn
                      : from == 3 ? cell.mRow - 1
                                  : mFieldH - cell.mRow;
        // The delay grows with the distance from the chosen side. With a base of 10, a step of 4
        // and a width of 5, column 2 waits 10 + 4 * 1 = 14 when from is 1, and 10 + 4 * 3 = 22
        // when from is 0.
        cell.mFadeDelay = static_cast<float>(mClearBase + mClearStep * f);
        cell.mKind = 0;
        mQuest->mObjects[static_cast<size_t>(cell.mBack)].SetImage(nullptr);
    }
    mStart.mFadeDelay = mFinish.mFadeDelay = 0;
    // Lets the impossible-road message be posted again for the new attempt.
    mCheckPossible = true;
}

void c_MgLogicRoad::ClearStep(float step) {
    Quest& q = *mQuest;
    bool done = true;
    for (Cell& cell : mCells) {
        QuestObject& front = q.mObjects[static_cast<size_t>(cell.mFront)];
        if (cell.mFadeDelay > 0) {
            cell.mFadeDelay -= step;
            if (cell.mFadeDelay <= 0) FadeOutObject(front, 0.02);
            done = false; // a fade started in this pass has not ended
        } else if (front.mOpacitySpeed != 0) {
            // A non-zero opacity speed means the fade is still running, and building stays locked
            // until the last one ends.
            done = false;
        }
    }
    if (!done) return;
    for (Cell& cell : mCells) {
        if (cell.mBlocked || cell.mPrePlaced) continue;
        QuestObject& front = q.mObjects[static_cast<size_t>(cell.mFront)];
        // The front object is used again for the next piece, which would be invisible if the faded
        // opacity stayed.
        front.mOpacity = 1.0;
        front.mOpacitySpeed = 0;
        front.SetImage(nullptr);
    }
    mClearing = false;
}

void c_MgLogicRoad::DoUpdateF(float step) {
    PerfScope scope("c_MgLogicRoad::DoUpdateF");
    Quest& q = *mQuest;
    if (mClearing) ClearStep(step);
    // Must run before the click is handled: it refreshes mMouseInBoard, which guarantees non-zero
    // cell sizes for the divisions and a cell on the board.
    Hover();
    if (q.mButtonPressed[0] && mMouseInBoard) {
        const int column = (q.mMouseX - mLeft) / mCellW + 1, row = (q.mMouseY - mTop) / mCellH + 1;
        if (PlacePiece(column, row) == Placement::Refused) q.Post(kReasons[mLastReason]);
    }
    if (mCheckPossible && !RoadPossible()) {
        q.Post(kReasons[kCantBeMade]);
        // Keeps the message from being posted on each update; Restart arms the check again.
        mCheckPossible = false;
        mCarStarted = false;
    }
    if (ConsumeSignal("RESTART_GAME_to_cpp")) Restart();
    if (!mRoadReady && RoadComplete()) {
        q.AddNote("ROAD_IS_READY_cpp_note");
        mRoadReady = true;
    }
    // The car does not start on a path list that gave no dots (reported at set-up).
    const bool canDrive = !mLineDots.empty() && !mCornerDots.empty();
    if (!mCarStarted && canDrive) {
        if (ConsumeSignal("START_CAR")) {
            // Set before EnterCell, which already sends the car to dot 0 at this speed. The start
            // signals are not consumed while the car is driving.
            mSpeed = mCarSpeed;
            mCarStarted = true;
            EnterCell(mStart);
        } else if (ConsumeSignal("START_CAR_FAST")) {
            mSpeed = mFastSpeed;
            mCarStarted = true;
            EnterCell(mStart);
        }
    }
    if (mCarStarted) {
        CarStep();
        // A finished road speeds the car up without a signal. The signal is left unconsumed when
        // the car is already fast.
        if ((mSpeed != mFastSpeed && ConsumeSignal("MOVE_CAR_FAST_to_cpp")) || RoadComplete()) mSpeed = mFastSpeed;
    }
    if (ConsumeSignal("TRASH_READY")) mTrashReady = true;
}

} // namespace Vell
