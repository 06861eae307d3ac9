/*
 * Runs a turn-based chase on a grid where the player and the computer lay road blocks from one
 * queue and drive their cars onto them. DoUpdateF hands each update to PlayerStep or ComputerStep
 * by mComputerTurn. A player's click goes through Valid and SetCell, then waits for the script's
 * signal that the placing animation has ended before StartMove and CarStep drive the car and
 * MoveEnded decides who goes on. The computer first searches all its blocks at once with Plan,
 * then lays the found steps one by one through the same driving code. Init has to run first, since
 * it builds the queue and the cells that everything else indexes.
 */
#include "game/minigames/MgLogicPursuit.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/foundation/PerfTimer.h"
#include "engine/graphics/Image.h"
#include "game/minigames/MiniGameRanges.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Vell {

using namespace Road;

namespace {

// Kept as a base-class pointer because Init passes its address to PublishInstance;
// CurrentPursuitLogic casts it back down.
c_MgLogicBase* gPursuitLogic = nullptr;

// Limit on the queue length read from $GAME_INIT. Each entry needs its own scene object, so a full
// queue uses "Q_0" to "Q_15".
constexpr int kMaxQueue = 16;
// The computer's search grows about fourfold with every block; beyond this many it would stall the game.
constexpr int kMaxPlanBlocks = 8;

// True for road that a car can stand on. Empty cells, houses and the trash cell are not road, so
// Fits refuses them.
bool IsBlock(int kind) { return kind == c_MgLogicPursuit::kLine || kind == c_MgLogicPursuit::kCross; }

// The corner whose openings are the two sides.
int CornerRotation(int a, int b) {
    // The sides are joined as bits, so their order does not matter: up and right give the same
    // mask as right and up.
    const unsigned open = Bit(a) | Bit(b);
    for (int rotation = 0; rotation < 360; rotation += 90)
        if (Openings(Shape::Corner, rotation) == open) return rotation;
    // Two equal or opposite sides end here. StartMove takes those cases as a straight path before
    // it asks for a corner.
    return 0;
}

// The side of `from` toward `to`, by the order the games use: columns first, then rows; -1 for the same cell.
int SideToward(int fromColumn, int fromRow, int toColumn, int toRow) {
    // When both column and row differ, the column decides: from column 2, row 2 to column 3, row 5
    // the answer is kRight.
    return toColumn > fromColumn   ? kRight
           : toColumn < fromColumn ? kLeft
           : toRow > fromRow       ? kDown
           : toRow < fromRow       ? kUp
                                   : -1;
}

// Tells that the side's blocks are used up: Deal fills the queue from the front and ShiftQueue
// empties it from the back. A queue of length 0 counts as used up too.
bool HeadEmpty(const std::vector<QueueEntry>& queue) {
    return queue.empty() || queue[0].mKind == c_MgLogicPursuit::kEmpty;
}

} // namespace

// Indexed by the reason that Valid returns, so the order must match the reason constants. The last
// text is posted by Click itself when the trash is closed.
const char* const c_MgLogicPursuit::kReasons[6] = {
    "REASON_OUT_OF_FIELD_cpp",      "REASON_NON_NEIGHBOUR_cpp", "REASON_NOT_FREE_ELEM_cpp",
    "REASON_BLOCKS_DO_NOT_FIT_cpp", "REASON_BLOCKING_MOVE_cpp", "REASON_TRASH_IS_NOT_READY_cpp",
};

c_MgLogicPursuit::c_MgLogicPursuit() = default;
c_MgLogicPursuit::~c_MgLogicPursuit() = default;

c_MgLogicPursuit* CurrentPursuitLogic() { return static_cast<c_MgLogicPursuit*>(gPursuitLogic); }

// The order matters here: the queue must exist before ReadSide, which limits the blocks per turn
// by its length, and the cells must exist before any SetCell.
void c_MgLogicPursuit::Init() {
    PublishInstance(&gPursuitLogic);
    Quest& q = *mQuest;

    mPlayer.mDrive.mObject = q.find_obj("CAR_PL");
    mComputer.mDrive.mObject = q.find_obj("CAR_EV");
    mBlockLine = q.find_obj("BLOCK_LINE");
    mBlockCross = q.find_obj("BLOCK_CROSS");
    mCursorLine = q.find_obj("CURSOR_LINE");
    mCursorCross = q.find_obj("CURSOR_CROSS");
    mHouses = NumberedObjects(q, "BLOCK_BLOCKED_");
    // The line block's object sets the cell size for the whole board: cell positions, mouse tests
    // and car paths all use it.
    mCellW = q.mObjects[static_cast<size_t>(mBlockLine)].mWidth;
    mCellH = q.mObjects[static_cast<size_t>(mBlockLine)].mHeight;

    // Copies: converting an item may run the expression language, which may write texts.
    std::vector<int> init;
    for (const auto& item : ListItems(std::string(GetListVar("$GAME_INIT"))))
        for (const std::string& field : item) init.push_back(EvalInt(field));
    if (init.size() != 7)
        q.ReportError(StrFormat("$GAME_INIT needs seven numbers (columns, rows, left, top, trash column, trash row, "
                                "queue length); found %d",
                                static_cast<int>(init.size())));
    // Pads a short list with zeros or cuts a long one, so that indexes 0 to 6 exist below. Missing
    // columns or rows become 0, which the board check further down refuses.
    init.resize(7, 0);
    mColumns = init[0];
    mRows = init[1];
    mLeft = init[2];
    mTop = init[3];
    // The script counts cells from 1 and the code from 0. A missing value thus becomes -1, for
    // which CellAt finds no cell, and the board has no trash.
    mTrashColumn = init[4] - 1;
    mTrashRow = init[5] - 1;
    int queueLength = init[6];
    if (queueLength < 0 || queueLength > kMaxQueue) {
        q.ReportError(StrFormat("The pursuit queue holds 0 to %d blocks; %d asked for", kMaxQueue, queueLength));
        queueLength = queueLength < 0 ? 0 : kMaxQueue;
    }
    // The houses are only collected here, because the cells they go into are made later.
    std::vector<std::array<int, 2>> houses;
    for (const auto& item : ListItems(std::string(GetListVar("$BLOCKED_ELEMS")))) {
        if (item.size() != 2) {
            q.ReportError("An item of $BLOCKED_ELEMS needs a column and a row");
            continue;
        }
        houses.push_back({EvalInt(item[0]) - 1, EvalInt(item[1]) - 1});
    }
    mLineDots = ReadPathDots(*this, "$CAR_PATH_LINE");
    mCornerDots = ReadPathDots(*this, "$CAR_PATH_CORNER");
    mCarTime = GetCounterF("CAR_MOVE_SPEED");
    // The time of each step between two path dots, in updates: a car that took minutes per dot would never arrive.
    constexpr NumberRange kCarTimes{0, 1000};
    if (!kCarTimes.Holds(mCarTime)) {
        ReportOutOfRange(q, "CAR_MOVE_SPEED (updates from one path dot to the next)", kCarTimes,
                         StrFormat("%g", mCarTime), "the nearest allowed time used");
        // NaN is handled apart because clamping would let it through. Otherwise 5000 becomes 1000
        // and -3 becomes 0.
        mCarTime = std::isnan(mCarTime) ? 0 : std::clamp(mCarTime, kCarTimes.mLow, kCarTimes.mHigh);
    }
    // A move ends on the dot before this one and the next move sets out toward this one. With 3, a
    // car rests on dot 2 and later leaves by way of dot 3.
    mStopDot = GetCounter("CAR_STOP_POINT");
    mCursorDX = GetCounter("Q_0_AS_CURSOR_DELTA_X");
    mCursorDY = GetCounter("Q_0_AS_CURSOR_DELTA_Y");

    // The first three blocks dealt to the player are crosses with rotation 0. Deal takes them off
    // the front, and draws at random once the list is empty.
    mStartList.assign(3, {kCross, 0});
    mQueue.assign(static_cast<size_t>(queueLength), QueueEntry{});
    for (int k = 0; k < queueLength; ++k) {
        QueueEntry& entry = mQueue[static_cast<size_t>(k)];
        entry.mObject = q.find_obj(StrFormat("Q_%d", k));
        entry.mKind = kEmpty;
        q.mObjects[static_cast<size_t>(entry.mObject)].SetImage(nullptr);
    }
    mComputerTurn = false;
    mPlayerState = 0;
    mMouseInBoard = true;
    mGoalReached = false;
    mTrashReady = true;

    // The sides are checked before they are multiplied, so the object count below is computed just
    // for a board of allowed size.
    const bool sized = mColumns >= 1 && mRows >= 1 && mColumns <= kMaxSide && mRows <= kMaxSide;
    if (!sized) q.ReportError(StrFormat("The pursuit board of %d x %d cells is no board", mColumns, mRows));
    // Each cell needs two objects, a front and a back. A refused board becomes 0 x 0, so CellAt
    // returns null everywhere and no cell is made.
    if (!sized || !RoomForObjects(q, 2 * mColumns * mRows, "The pursuit board")) mColumns = mRows = 0;
    mCells.assign(static_cast<size_t>(mColumns) * static_cast<size_t>(mRows), PCell{});
    for (size_t i = 0; i < mCells.size(); ++i) {
        PCell& cell = mCells[i];
        // Cells are stored row by row, as CellAt expects: with 8 columns, cell 19 is column 3, row
        // 2, and 2 * 8 + 3 gives 19 again.
        cell.mColumn = static_cast<int>(i) % mColumns;
        cell.mRow = static_cast<int>(i) / mColumns;
        Cell objects;
        MakeCellObjects(q, objects, static_cast<int>(i), mLeft + cell.mColumn * mCellW, mTop + cell.mRow * mCellH);
        cell.mBack = objects.mBack;
        cell.mFront = objects.mFront;
    }
    // Houses outside the board are dropped. The trash and the cars' blocks come after them and
    // replace a house on the same cell.
    for (const auto& house : houses)
        if (PCell* cell = CellAt(house[0], house[1])) SetCell(*cell, kHouse, 0, false);
    if (PCell* trash = CellAt(mTrashColumn, mTrashRow)) SetCell(*trash, kTrash, 0, false);
    ReadSide(mPlayer, "$PLAYER_INIT");
    ReadSide(mComputer, "$COMP_INIT");
    // ReadSide has already limited the number to the queue length, which may still be as high as
    // 16.
    if (mComputer.mBlocksPerTurn > kMaxPlanBlocks) {
        q.ReportError(StrFormat("The computer lays at most %d blocks a turn; %d asked for", kMaxPlanBlocks,
                                mComputer.mBlocksPerTurn));
        mComputer.mBlocksPerTurn = kMaxPlanBlocks;
    }
}

// Reads one car's start: its cell with the block under it, then the cell it came from with the
// block there. Both blocks are laid without animation notes.
void c_MgLogicPursuit::ReadSide(Side& side, const char* name) {
    Quest& q = *mQuest;
    std::vector<std::string> fields;
    for (const auto& item : ListItems(std::string(GetListVar(name))))
        for (const std::string& field : item) fields.push_back(field);
    if (fields.size() != 9)
        q.ReportError(StrFormat("%s needs nine items (car column, row, kind, rotation, blocks per turn, previous "
                                "column, row, kind, rotation); found %d",
                                name, static_cast<int>(fields.size())));
    fields.resize(9);
    side.mColumn = EvalInt(fields[0]) - 1;
    side.mRow = EvalInt(fields[1]) - 1;
    // Any text other than "LINE" gives a cross.
    const int kind = fields[2] == "LINE" ? kLine : kCross;
    const int rotation = EvalInt(fields[3]);
    // Keeps the number between 0 and the queue length: 5 blocks asked for with a queue of 3 become
    // 3. Deal and Search rely on this to stay inside mQueue.
    side.mBlocksPerTurn = std::max(0, std::min(EvalInt(fields[4]), static_cast<int>(mQueue.size())));
    side.mPrevColumn = EvalInt(fields[5]) - 1;
    side.mPrevRow = EvalInt(fields[6]) - 1;
    const int prevKind = fields[7] == "LINE" ? kLine : kCross;
    const int prevRotation = EvalInt(fields[8]);
    if (PCell* cell = CellAt(side.mColumn, side.mRow)) SetCell(*cell, kind, rotation, false);
    if (PCell* cell = CellAt(side.mPrevColumn, side.mPrevRow)) SetCell(*cell, prevKind, prevRotation, false);
}

// Returns null outside the board, which callers use as their board test. The pointer stays usable
// during play because mCells is sized in Init alone.
c_MgLogicPursuit::PCell* c_MgLogicPursuit::CellAt(int column, int row) {
    if (column < 0 || column >= mColumns || row < 0 || row >= mRows) return nullptr;
    return &mCells[static_cast<size_t>(row * mColumns + column)];
}

// Changes a cell's kind and look together. With animate set, it also keeps the old look on the
// back object and tells the script which object to animate.
void c_MgLogicPursuit::SetCell(PCell& cell, int kind, int rotation, bool animate) {
    Quest& q = *mQuest;
    QuestObject& front = q.mObjects[static_cast<size_t>(cell.mFront)];
    QuestObject& back = q.mObjects[static_cast<size_t>(cell.mBack)];
    cell.mKind = kind;
    // The old look must be copied before the switch below overwrites the front. An empty front has
    // no image to keep.
    if (animate && front.mImage && cell.mBack != 0) {
        back.SetImage(front.mImage);
        SetTurn(back, front.mRotation);
        back.mTotalRotation = front.mTotalRotation;
    }
    switch (kind) {
    case kEmpty:
        front.SetImage(nullptr);
        SetTurn(front, 0);
        cell.mRotation = 0;
        break;
    case kHouse:
        front.SetImage(HouseImage(*this, mHouses));
        SetTurn(front, 0);
        cell.mRotation = 0;
        break;
    case kLine:
    case kCross:
        front.SetImage(q.mObjects[static_cast<size_t>(kind == kLine ? mBlockLine : mBlockCross)].mImage);
        SetTurn(front, rotation);
        cell.mRotation = QuarterTurn(rotation);
        break;
    // The trash cell comes here: its kind changes, but its image and rotation stay as they were.
    default:
        break;
    }
    if (!animate) return;
    // After a removal the front is blank and the old block is on the back object, so that one is
    // handed to the script. After a placement it is the front.
    if (kind == kEmpty) {
        q.Post("BLOCK_REMOVE_ANIM_NEEDED_cpp");
        ReferenceObject(kRemovedReference, back);
    } else {
        q.Post("BLOCK_PLACEMENT_ANIM_NEEDED_cpp");
        ReferenceObject(kLaidReference, front);
    }
}

// Tells whether a car can pass between two neighbouring blocks. Both must be open toward each
// other, so the order of the two does not matter.
bool c_MgLogicPursuit::Fits(int kindA, int rotA, int colA, int rowA, int kindB, int rotB, int colB, int rowB) const {
    if (!IsBlock(kindA) || !IsBlock(kindB)) return false;
    const int side = SideOf(colA, rowA, colB, rowB);
    if (side < 0) return false;
    // A line fits only along its own direction; a cross fits every way.
    const bool sideBySide = side == kLeft || side == kRight;
    // A line at 0 or 180 runs up and down and blocks a sideways join; at 90 or 270 it blocks an
    // upright one.
    const auto blocks = [sideBySide](int kind, int rotation) {
        return kind == kLine && ((QuarterTurn(rotation) % 180 == 0) == sideBySide);
    };
    return !blocks(kindA, rotA) && !blocks(kindB, rotB);
}

// Returns -1 when the block may be laid, otherwise an index into kReasons. The first failed test
// decides the reason, and the board test must come first because the later ones index mCells.
int c_MgLogicPursuit::Valid(const Side& side, int column, int row, int kind, int rotation) const {
    const auto inBoard = [this](int c, int r) { return c >= 0 && c < mColumns && r >= 0 && r < mRows; };
    if (!inBoard(side.mColumn, side.mRow) || !inBoard(column, row)) return kOutOfField;
    if (SideOf(side.mColumn, side.mRow, column, row) < 0) return kNonNeighbour;
    const PCell& target = mCells[static_cast<size_t>(row * mColumns + column)];
    if (target.mKind != kEmpty) return kNotFree;
    const PCell& car = mCells[static_cast<size_t>(side.mRow * mColumns + side.mColumn)];
    // An empty queue head is turned down here, since kEmpty is not a block, so Click cannot lay
    // nothing.
    if (!Fits(car.mKind, car.mRotation, side.mColumn, side.mRow, kind, rotation, column, row)) return kDoNotFit;
    // The new block must lead on somewhere: along a line its two ends, from a cross any side.
    static constexpr int kCrossExits[4] = {kLeft, kRight, kUp, kDown};
    static constexpr int kUpDown[2] = {kUp, kDown};
    static constexpr int kLeftRight[2] = {kLeft, kRight};
    const int* exits = kind == kCross ? kCrossExits : QuarterTurn(rotation) % 180 == 0 ? kUpDown : kLeftRight;
    const int count = kind == kCross ? 4 : 2;
    for (int k = 0; k < count; ++k) {
        int c = column, r = row;
        StepToward(exits[k], c, r);
        // The trash and the car's own cell do not count as a way on. An upright line in row 0
        // above a car in row 1 has the board's edge above and the car below, so it is a blocking
        // move.
        if (!inBoard(c, r) || (c == mTrashColumn && r == mTrashRow) || (c == side.mColumn && r == side.mRow)) continue;
        const PCell& next = mCells[static_cast<size_t>(r * mColumns + c)];
        if (next.mKind == kEmpty || Fits(kind, rotation, column, row, next.mKind, next.mRotation, c, r)) return -1;
    }
    return kBlockingMove;
}

// Searches outward from the player's cell across blocks that fit, and succeeds if it reaches the
// computer's cell. The cars need not be close: an unbroken road between them is enough.
bool c_MgLogicPursuit::GoalJoined() {
    PCell* from = CellAt(mPlayer.mColumn, mPlayer.mRow);
    PCell* goal = CellAt(mComputer.mColumn, mComputer.mRow);
    if (!from || !goal) return false;
    for (PCell& cell : mCells) cell.mVisited = false;
    std::vector<PCell*> work{from};
    from->mVisited = true;
    while (!work.empty()) {
        PCell* cell = work.back();
        work.pop_back();
        if (cell == goal) return true;
        for (int side : {kRight, kLeft, kDown, kUp}) {
            int c = cell->mColumn, r = cell->mRow;
            StepToward(side, c, r);
            PCell* next = CellAt(c, r);
            if (!next || next->mVisited ||
                !Fits(cell->mKind, cell->mRotation, cell->mColumn, cell->mRow, next->mKind, next->mRotation, c, r))
                continue;
            // Marked when added, not when taken out, so a cell reached from two sides enters the
            // list once.
            next->mVisited = true;
            work.push_back(next);
        }
    }
    return false;
}

// Draws a random block into the entry. Plan passes false for the computer's blocks, which then get
// an image but zero opacity.
void c_MgLogicPursuit::DrawPiece(QueueEntry& entry, bool shown) {
    entry.mKind = RandomInt(2);
    // A cross is open on all four sides, so it needs no rotation.
    entry.mRotation = entry.mKind == kLine ? RandomInt(4) * 90 : 0;
    QuestObject& o = mQuest->mObjects[static_cast<size_t>(entry.mObject)];
    o.SetImage(mQuest->mObjects[static_cast<size_t>(entry.mKind == kLine ? mCursorLine : mCursorCross)].mImage);
    SetTurn(o, entry.mRotation);
    o.mOpacity = shown ? 1.0 : 0.0;
}

// Fills as many entries as the player has blocks per turn and empties the rest. With 2 per turn,
// the first deal gives two crosses and the second gives the last start cross and one random block.
void c_MgLogicPursuit::Deal() {
    for (size_t i = 0; i < mQueue.size(); ++i) {
        QueueEntry& entry = mQueue[i];
        QuestObject& o = mQuest->mObjects[static_cast<size_t>(entry.mObject)];
        if (static_cast<int>(i) >= mPlayer.mBlocksPerTurn) {
            entry.mKind = kEmpty;
            entry.mRotation = 0;
            o.SetImage(nullptr);
            SetTurn(o, 0);
            continue;
        }
        if (mStartList.empty()) {
            DrawPiece(entry, true);
            continue;
        }
        entry.mKind = mStartList.front()[0];
        entry.mRotation = mStartList.front()[1];
        mStartList.erase(mStartList.begin());
        o.SetImage(mQuest->mObjects[static_cast<size_t>(entry.mKind == kLine ? mCursorLine : mCursorCross)].mImage);
        SetTurn(o, entry.mRotation);
        // Needed because the computer's turn may have left this object at zero opacity.
        o.mOpacity = 1.0;
    }
}

void c_MgLogicPursuit::ShiftQueue() {
    if (mQueue.empty()) return;
    // Written as i + 1 < size so that the last entry, which has no next one, is left out; it is
    // emptied below.
    for (size_t i = 0; i + 1 < mQueue.size(); ++i) TakeFromNext(*mQuest, mQueue, i);
    QueueEntry& last = mQueue.back();
    last.mKind = kEmpty;
    last.mRotation = 0;
    QuestObject& o = mQuest->mObjects[static_cast<size_t>(last.mObject)];
    o.SetImage(nullptr);
    SetTurn(o, 0);
    mQuest->Post("QUEUE_MOVEMENT_ANIM_NEEDED_cpp");
}

// Keeps mMouseInBoard up to date and posts a note when the mouse crosses the edge, not on each
// update.
void c_MgLogicPursuit::Hover() {
    Quest& q = *mQuest;
    const int mx = q.mMouseX, my = q.mMouseY;
    // Cells of zero size count as outside, which also keeps Click from dividing by zero. The right
    // and bottom edges are outside: with left 100 and 8 columns of 50, x 499 is in column 7 and
    // 500 is out.
    const bool inside = mCellW > 0 && mCellH > 0 && mx >= mLeft && mx < mLeft + mCellW * mColumns && my >= mTop &&
                        my < mTop + mCellH * mRows;
    if (!inside) {
        if (mMouseInBoard) q.Post("CURSOR_IS_GET_OUT_OF_THE_FIELD_cpp");
        mMouseInBoard = false;
        return;
    }
    if (!mQueue.empty()) {
        QuestObject& head = q.mObjects[static_cast<size_t>(mQueue[0].mObject)];
        head.mX = mx + mCursorDX;
        head.mY = my + mCursorDY;
    }
    if (!mMouseInBoard) q.Post("CURSOR_IS_GET_IN_THE_FIELD_cpp");
    mMouseInBoard = true;
}

// State 0 makes the next update plan the turn before anything is laid.
void c_MgLogicPursuit::BeginComputerTurn() {
    mComputerTurn = true;
    mComputerState = 0;
    mQuest->Post("PREPARE_FOR_COMP_TURN_cpp");
}

void c_MgLogicPursuit::Click() {
    Quest& q = *mQuest;
    if (!q.mButtonPressed[0] || !mMouseInBoard) return;
    const int column = (q.mMouseX - mLeft) / mCellW, row = (q.mMouseY - mTop) / mCellH;
    // Tested before Valid, which would refuse the trash cell as not free.
    if (column == mTrashColumn && row == mTrashRow) {
        if (!mTrashReady) {
            q.Post(kReasons[kTrashNotReady]);
            return;
        }
        q.Post("TRASH_USED_cpp");
        // Stays closed until DoUpdateF receives the script's "TRASH_READY".
        mTrashReady = false;
        ShiftQueue();
        // Throwing away the last block ends the player's turn at once, as no car has to move
        // first.
        if (HeadEmpty(mQueue)) BeginComputerTurn();
        return;
    }
    const int kind = mQueue.empty() ? kEmpty : mQueue[0].mKind;
    const int rotation = mQueue.empty() ? 0 : mQueue[0].mRotation;
    const int reason = Valid(mPlayer, column, row, kind, rotation);
    if (reason >= 0) {
        mLastReason = reason;
        q.Post(kReasons[reason]);
        return;
    }
    // CellAt cannot return null here, because Valid has already checked that the cell is on the
    // board.
    SetCell(*CellAt(column, row), kind, rotation, true);
    mLastColumn = column;
    mLastRow = row;
    // In state 2 clicks are ignored until the placing animation ends. The turn is not passed on
    // here even if the queue is now empty; MoveEnded does that after the drive.
    mPlayerState = 2;
    ShiftQueue();
}

// Starts the drive onto a laid block in two legs: out of the current cell by its line or corner,
// then into the new one along a straight path. The block behind the car is removed first.
void c_MgLogicPursuit::StartMove(Side& side, int column, int row) {
    Quest& q = *mQuest;
    if (PCell* behind = CellAt(side.mPrevColumn, side.mPrevRow)) SetCell(*behind, kEmpty, 0, true);
    // No previous cell, or the car's own, counts as coming from above.
    int entry = side.mPrevColumn < 0 ? -1 : SideToward(side.mColumn, side.mRow, side.mPrevColumn, side.mPrevRow);
    if (entry < 0) entry = kUp;
    int exit = SideToward(side.mColumn, side.mRow, column, row);
    if (exit < 0) exit = Opposite(entry);

    CarDrive& drive = side.mDrive;
    const PCell* current = CellAt(side.mColumn, side.mRow);
    if (current && current->mKind == kLine) {
        drive.mShape = Shape::Line;
        drive.mRotation = current->mRotation;
    } else if (exit == Opposite(entry) || exit == entry) {
        // On a cross, going straight on or turning back uses the line path, laid along the side
        // the car came in by.
        drive.mShape = Shape::Line;
        drive.mRotation = entry == kUp || entry == kDown ? 0 : 90;
    } else {
        // A turn on a cross: a car in column 2, row 3 that came from column 1 and goes to row 2
        // enters on the left and leaves at the top, so it takes the left-up corner.
        drive.mShape = Shape::Corner;
        drive.mRotation = CornerRotation(entry, exit);
    }
    drive.mReversed = EnteredReversed(entry, drive.mRotation);
    drive.mDots = drive.mShape == Shape::Line ? &mLineDots : &mCornerDots;
    if (current) {
        const QuestObject& front = q.mObjects[static_cast<size_t>(current->mFront)];
        drive.mLeft = Rounded(front.mWorldX);
        drive.mTop = Rounded(front.mWorldY);
    }
    // The second leg is prepared now, while both cells are known, and CarStep switches to it when
    // the first is done. It is a line even on a cross, as the car stops before any turn.
    side.mNextShape = Shape::Line;
    side.mNextRotation = exit == kUp || exit == kDown ? 0 : 90;
    side.mNextReversed = EnteredReversed(Opposite(exit), side.mNextRotation);
    if (const PCell* next = CellAt(column, row)) {
        const QuestObject& front = q.mObjects[static_cast<size_t>(next->mFront)];
        side.mNextLeft = Rounded(front.mWorldX);
        side.mNextTop = Rounded(front.mWorldY);
    }
    drive.DriveToDot(q, mStopDot, mCarTime, mCellW, mCellH);
    // The side's cell changes as the drive starts, not when it ends, so the drawn car lags behind
    // its place in the rules.
    side.mPrevColumn = side.mColumn;
    side.mPrevRow = side.mRow;
    side.mColumn = column;
    side.mRow = row;
    side.mPhase = 1;
}

// Moves the car one path dot at a time, and does nothing while the object is still on its way to
// the last dot given.
void c_MgLogicPursuit::CarStep(Side& side) {
    Quest& q = *mQuest;
    CarDrive& drive = side.mDrive;
    if (IsMoving(q.mObjects[static_cast<size_t>(drive.mObject)])) return;
    const int last = drive.DotCount() - 1;
    if (side.mPhase == 1) {
        if (drive.mDot < last) {
            drive.DriveToDot(q, drive.mDot + 1, mCarTime, mCellW, mCellH);
            return;
        }
        // The end of the old cell's path: the prepared second leg becomes the current one and
        // starts from dot 0 of the new cell.
        drive.mShape = side.mNextShape;
        drive.mRotation = side.mNextRotation;
        drive.mReversed = side.mNextReversed;
        drive.mLeft = side.mNextLeft;
        drive.mTop = side.mNextTop;
        drive.mDots = &mLineDots;
        side.mPhase = 2;
        drive.DriveToDot(q, 0, mCarTime, mCellW, mCellH);
        return;
    }
    // A stop dot beyond the path ends the move at the path's end.
    if (drive.mDot >= mStopDot - 1 || drive.mDot >= last) {
        side.mPhase = 0;
        MoveEnded();
        return;
    }
    drive.DriveToDot(q, drive.mDot + 1, mCarTime, mCellW, mCellH);
}

// After a computer's move, goes on with the plan or gives the turn back; after a player's move,
// tests for the goal and passes the turn once the queue is used up.
void c_MgLogicPursuit::MoveEnded() {
    Quest& q = *mQuest;
    if (mComputerTurn) {
        if (!mPlan.empty()) {
            q.Post("COMP_MADE_MOVE_cpp");
            mComputerState = 1;
        } else {
            q.Post("COMP_TURN_ENDED_cpp");
            mComputerTurn = false;
            // State 0 makes PlayerStep deal new blocks.
            mPlayerState = 0;
        }
        return;
    }
    mPlayerState = 1;
    if (GoalJoined()) {
        mGoalReached = true;
        q.Post("GOAL_REACHED_cpp");
    } else if (!mGoalReached && HeadEmpty(mQueue)) {
        BeginComputerTurn();
    }
}

// States: 0 deal, 1 wait for a click, 2 wait for the placing animation, 3 drive. Hover runs before
// Click so that the click is judged with the current mouse position.
void c_MgLogicPursuit::PlayerStep() {
    if (mPlayerState == 0) {
        Deal();
        mPlayerState = 1;
    }
    Hover();
    if (mPlayerState == 1)
        Click();
    else if (mPlayerState == 3)
        CarStep(mPlayer);
    // Before the first placement there is no cell to drive to; the signal is spent all the same.
    if (!mComputerTurn && ConsumeSignal("PLACEMENT_ANIM_END_to_cpp") && mLastColumn >= 0) {
        // The turn is tested before the signal because Click or CarStep above may have just passed
        // it on; the signal is then left for the computer.
        mPlayerState = 3;
        StartMove(mPlayer, mLastColumn, mLastRow);
    }
}

// States: 0 plan, 1 lay the next block, 2 wait for the placing animation, 3 drive. MoveEnded
// returns it to 1 while steps remain.
void c_MgLogicPursuit::ComputerStep() {
    switch (mComputerState) {
    case 0:
        Plan();
        mComputerState = 1;
        break;
    case 1: {
        // An empty plan means that the search found no acceptable move, so the turn ends with the
        // car where it is.
        if (mPlan.empty()) {
            mQuest->Post("COMP_TURN_ENDED_cpp");
            mComputerTurn = false;
            mPlayerState = 0;
            break;
        }
        // Copied, because the erase below would leave a reference pointing at the wrong step or at
        // none.
        const PathStep move = mPlan.front();
        mPlan.erase(mPlan.begin());
        // The queue is not shifted during the computer's turn, so the entry numbers stored by the
        // search still match.
        const QueueEntry& entry = mQueue[static_cast<size_t>(move.mEntry)];
        SetCell(*CellAt(move.mColumn, move.mRow), entry.mKind, entry.mRotation, true);
        mLastColumn = move.mColumn;
        mLastRow = move.mRow;
        mComputerState = 2;
        break;
    }
    case 2:
        if (ConsumeSignal("PLACEMENT_ANIM_END_to_cpp")) {
            StartMove(mComputer, mLastColumn, mLastRow);
            mComputerState = 3;
        }
        break;
    default:
        CarStep(mComputer);
        break;
    }
}

void c_MgLogicPursuit::Plan() {
    const size_t blocks = static_cast<size_t>(std::min<int>(mComputer.mBlocksPerTurn, static_cast<int>(mQueue.size())));
    for (size_t k = 0; k < blocks; ++k) DrawPiece(mQueue[k], false);
    if (!mQueue.empty()) {
        QuestObject& head = mQuest->mObjects[static_cast<size_t>(mQueue[0].mObject)];
        head.mX = head.mY = 0;
    }
    SearchPlan();
}

// Collects all paths for the drawn blocks, picks the best one that passes ScoreLeaf and turns it
// into mPlan.
void c_MgLogicPursuit::SearchPlan() {
    mCandidates.clear();
    mPlan.clear();
    // The path starts with the car's own cell, which uses no queue entry. Copying the steps into
    // the plan therefore begins at index 1.
    mPath.assign(1, PathStep{-1, mComputer.mColumn, mComputer.mRow, false});
    if (CellAt(mComputer.mColumn, mComputer.mRow)) Search(mComputer, 0);
    if (mCandidates.empty()) return; // no way at all: the turn ends without a move

    int chosen = RandomInt(static_cast<int>(mCandidates.size()));
    // Best passing paths: one among those that end on another cell, one among all. The comparison
    // is strict, so the first found wins a tie.
    int moving = -1, any = -1;
    for (size_t i = 0; i < mCandidates.size(); ++i) {
        const Candidate& c = mCandidates[i];
        if (!c.mPasses) continue;
        const PathStep& start = c.mSteps.front();
        const PathStep& end = c.mSteps.back();
        const int index = static_cast<int>(i);
        if ((end.mColumn != start.mColumn || end.mRow != start.mRow) &&
            (moving < 0 || c.mScore > mCandidates[static_cast<size_t>(moving)].mScore))
            moving = index;
        if (any < 0 || c.mScore > mCandidates[static_cast<size_t>(any)].mScore) any = index;
    }
    // Moving away is preferred even when staying scores higher. If no path passes, the plan stays
    // empty.
    chosen = moving >= 0 ? moving : any;
    if (chosen < 0) return;
    const std::vector<PathStep>& steps = mCandidates[static_cast<size_t>(chosen)].mSteps;
    for (size_t k = 1; k < steps.size(); ++k)
        if (!steps[k].mSkip) mPlan.push_back(steps[k]);
}

// Tries each block in four directions and also unused, depth first. The side is a copy per call,
// but the cells are the real board changed in place, without touching the scene objects.
void c_MgLogicPursuit::Search(Side side, size_t depth) {
    const size_t blocks = static_cast<size_t>(std::min<int>(mComputer.mBlocksPerTurn, static_cast<int>(mQueue.size())));
    // One path is complete when each block has been laid or skipped, so it has one step more than
    // there are blocks.
    if (depth == blocks) {
        mCandidates.emplace_back();
        mCandidates.back().mSteps = mPath;
        ScoreLeaf(side, mCandidates.back());
        return;
    }
    const QueueEntry& entry = mQueue[depth];
    for (int direction : {kRight, kLeft, kDown, kUp}) {
        int column = side.mColumn, row = side.mRow;
        StepToward(direction, column, row);
        if (Valid(side, column, row, entry.mKind, entry.mRotation) >= 0) continue;
        // Lay the block, drive onto it (the block behind the car goes), look deeper, and put everything back.
        PCell& target = mCells[static_cast<size_t>(row * mColumns + column)];
        target.mKind = entry.mKind;
        target.mRotation = QuarterTurn(entry.mRotation);
        PCell* behind = CellAt(side.mPrevColumn, side.mPrevRow);
        const int behindKind = behind ? behind->mKind : kEmpty, behindRotation = behind ? behind->mRotation : 0;
        if (behind) behind->mKind = kEmpty, behind->mRotation = 0;
        Side moved = side;
        moved.mPrevColumn = side.mColumn;
        moved.mPrevRow = side.mRow;
        moved.mColumn = column;
        moved.mRow = row;
        mPath.push_back(PathStep{static_cast<int>(depth), column, row, false});
        Search(moved, depth + 1);
        mPath.pop_back();
        // The target is emptied last, after the cell behind, so the board is exactly as before
        // when the next direction is tried.
        if (behind) behind->mKind = behindKind, behind->mRotation = behindRotation;
        target.mKind = kEmpty;
        target.mRotation = 0;
    }
    // Leaves this block out and goes on with the next from the same cell. This branch needs no
    // valid move, so a boxed-in car still yields a candidate.
    mPath.push_back(PathStep{static_cast<int>(depth), side.mColumn, side.mRow, true});
    Search(side, depth + 1);
    mPath.pop_back();
}

// A path may not end next to the player's car or the cell behind it with a block that fits there: the player
// would catch the computer at once. Farther from the player's car is better.
void c_MgLogicPursuit::ScoreLeaf(const Side& side, Candidate& candidate) {
    candidate.mPasses = true;
    // Compares both of the computer's last cells with both of the player's. This reads the board
    // as Search has changed it, so it must run before the blocks are taken back.
    const int ends[2][2] = {{side.mColumn, side.mRow}, {side.mPrevColumn, side.mPrevRow}};
    const int player[2][2] = {{mPlayer.mColumn, mPlayer.mRow}, {mPlayer.mPrevColumn, mPlayer.mPrevRow}};
    for (const auto& end : ends) {
        const PCell* a = CellAt(end[0], end[1]);
        if (!a) continue;
        for (const auto& p : player) {
            const PCell* b = CellAt(p[0], p[1]);
            if (b && Fits(a->mKind, a->mRotation, end[0], end[1], b->mKind, b->mRotation, p[0], p[1]))
                candidate.mPasses = false;
        }
    }
    // Steps across plus steps down: from column 1, row 2 to column 4, row 6 the score is 3 + 4 =
    // 7.
    candidate.mScore = std::abs(side.mColumn - mPlayer.mColumn) + std::abs(side.mRow - mPlayer.mRow);
}

// The side is chosen once per update, so a turn passed on inside a step takes effect in the next
// update.
void c_MgLogicPursuit::DoUpdateF(float /*step*/) {
    PerfScope scope("c_MgLogicPursuit::DoUpdateF");
    if (mComputerTurn)
        ComputerStep();
    else
        PlayerStep();
    // Read after the step on either side's turn, so a click in this same update still finds the
    // trash closed.
    if (ConsumeSignal("TRASH_READY")) mTrashReady = true;
}

} // namespace Vell
