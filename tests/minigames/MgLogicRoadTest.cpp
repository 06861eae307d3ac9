// The road-building logic on a hand-built board of 4 x 3 cells of 40 pixels at (100, 100): the start block left of
// row 2, the finish right of it, both lines across; the car waits left of the start; a house at (2, 1), the trash at
// (4, 3). Path dots of a line run down the middle of the cell, those of a corner from the top to the right.
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MgLogicRoad.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vell::Test {
namespace {

using Road::Cell;

class RoadGame : public ::testing::Test, public SceneFixture {
protected:
    RoadGame() {
        for (const char* name : {"BLOCK_LINE", "BLOCK_CORNER", "CURSOR_LINE", "CURSOR_CORNER", "BLOCK_BLOCKED_01"})
            mPictureOf[name] = &Object(name, Picture(40, 40, 0xFF808080), 0, 0);
        for (int k = 0; k < 5; ++k) Object("Q_" + std::to_string(k), nullptr, 400 + 50 * k, 500);
        Object("CAR", Picture(10, 10, 0xFFFF0000), 0, 0);
        for (const char* name : {"START_BLOCK", "FIN_BLOCK"}) {
            QuestObject& end = Object(name, Picture(40, 40, 0xFF00FF00), 0, 0);
            end.mRotation = end.mRotationTarget = 90;
            end.mRotated = true;
        }
        for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{{"FIELD_W", 4},
                                                                                  {"FIELD_H", 3},
                                                                                  {"START_ELEM_X", 0},
                                                                                  {"START_EMEM_Y", 2},
                                                                                  {"FIN_ELEM_X", 5},
                                                                                  {"FIN_ELEM_Y", 2},
                                                                                  {"FIELD_LEFT", 100},
                                                                                  {"FIELD_TOP", 100},
                                                                                  {"Q_0_TO_FIED_MOVE_SPEED", 0},
                                                                                  {"CAR_ELEM_X", -1},
                                                                                  {"CAR_ELEM_Y", 2},
                                                                                  {"CAR_PATH_RELEASE_DOT", 2},
                                                                                  {"ON_FAIL_SCENARIO", 1},
                                                                                  {"TRASH_X", 4},
                                                                                  {"TRASH_Y", 3},
                                                                                  {"Q_0_AS_CURSOR_DELTA_X", 0},
                                                                                  {"Q_0_AS_CURSOR_DELTA_Y", 0}})
            Run("make_counter " + std::string(name) + " " + std::to_string(value));
        mQuest->SetString("$START_ELEM", "LINE");
        mQuest->SetString("$FIN_ELEM", "LINE");
        mQuest->SetString("$Q_0_IN_FIELD_SPEED", "100,5|1000,10");
        mQuest->SetString("$DOUBLE_VALS", "0|0|10|5");
        mQuest->SetString("$BLOCKED_ELEMS", "2,1");
        mQuest->SetString("$ROAD_ELEMS", "");
        mQuest->SetString("$CAR_PATH_LINE", "20,0,0|20,20,0|20,40,0");
        mQuest->SetString("$CAR_PATH_CORNER", "20,0,0|26,14,45|40,20,90");
        mQuest->SetString("$Q_0_AS_CURSOR", "TRUE");
    }
    void Run(const std::string& statement) { mQuest->Execute(statement); }
    c_MgLogicRoad& Start() {
        Run("mg_logic_init road");
        auto* logic = dynamic_cast<c_MgLogicRoad*>(mQuest->mLogicGame);
        EXPECT_NE(logic, nullptr);
        mHost.mBoxes.clear();
        return *logic;
    }
    // One step of the logic; the messages it posted stay readable until the next.
    void Step(c_MgLogicRoad& logic) {
        mQuest->mMessages.clear();
        logic.Update(1.0f);
    }
    void Click(c_MgLogicRoad& logic, int column, int row) {
        mQuest->mMouseX = 100 + (column - 1) * 40 + 20;
        mQuest->mMouseY = 100 + (row - 1) * 40 + 20;
        mQuest->mButtonPressed[0] = true;
        Step(logic);
        mQuest->mButtonPressed[0] = false;
    }
    // Lays a piece as the player would have, without the queue.
    static void Lay(c_MgLogicRoad& logic, int column, int row, int kind, int rotation) {
        Cell* cell = logic.CellAt(column, row);
        ASSERT_NE(cell, nullptr);
        cell->mKind = kind;
        Road::SetTurn(logic.mQuest->mObjects[static_cast<size_t>(cell->mFront)], rotation);
    }
    // The road across row 2, start to finish.
    static void LayRow2(c_MgLogicRoad& logic) {
        for (int column = 1; column <= 4; ++column) Lay(logic, column, 2, 1, 90);
    }
    QuestObject& Car() { return mQuest->FindObjectRecord("CAR"); }

    std::map<std::string, QuestObject*> mPictureOf;
};

TEST_F(RoadGame, InitBuildsTheBoardTheEndsAndTheQueue) {
    mQuest->SetString("$ROAD_ELEMS", "1,3,2,180");
    c_MgLogicRoad& logic = Start();
    EXPECT_TRUE(mHost.mBoxes.empty());
    ASSERT_EQ(logic.mCells.size(), 12u);
    const QuestObject& front = mQuest->FindObjectRecord("ELEM_5"); // column 2, row 2
    EXPECT_EQ(front.mX, 140);
    EXPECT_EQ(front.mY, 140);
    EXPECT_EQ(mQuest->FindObjectRecord("ELEM_1").mImage, mPictureOf["BLOCK_BLOCKED_01"]->mImage) << "the house";
    const Cell& preplaced = *logic.CellAt(1, 3);
    EXPECT_EQ(preplaced.mKind, 2);
    EXPECT_TRUE(preplaced.mPrePlaced);
    EXPECT_EQ(mQuest->FindObjectRecord("ELEM_8").mRotation, 180);
    // The ends stand one block off the board, level with their rows.
    EXPECT_EQ(mQuest->FindObjectRecord("START_BLOCK").mX, 60);
    EXPECT_EQ(mQuest->FindObjectRecord("START_BLOCK").mY, 140);
    EXPECT_EQ(mQuest->FindObjectRecord("FIN_BLOCK").mX, 260);
    EXPECT_EQ(logic.mStart.mKind, 1);
    for (const Road::QueueEntry& entry : logic.mQueue) {
        EXPECT_TRUE(entry.mKind == 1 || entry.mKind == 2);
        EXPECT_EQ(entry.mRotation % 90, 0);
        const QuestObject& o = mQuest->mObjects[static_cast<size_t>(entry.mObject)];
        EXPECT_EQ(o.mImage, mPictureOf[entry.mKind == 1 ? "CURSOR_LINE" : "CURSOR_CORNER"]->mImage);
    }
    EXPECT_EQ(CurrentRoadLogic(), &logic);
    // Another third word is reported; the road is still made, stepped only on demand.
    Run("mg_logic_init road sideways");
    ASSERT_NE(CurrentRoadLogic(), nullptr);
    EXPECT_FALSE(CurrentRoadLogic()->mAutoUpdate);
    ASSERT_EQ(mHost.mBoxes.size(), 1u);
    EXPECT_EQ(BoxText(mHost.mBoxes[0]), "Unknown parameter 'sideways' in command 'mg_logic_init road sideways'.");
    mQuest->ResetScene();
    EXPECT_EQ(CurrentRoadLogic(), nullptr) << "the process-wide pointer goes with the logic";
}

// Ends that touch no cell of the board, or a trash off the board, can never be used: each is reported with the
// counters and the cells allowed, and the game is still made.
TEST_F(RoadGame, EndsAndTrashOffTheBoardAreReported) {
    struct Case {
        const char* mSetup;
        const char* mBox; // empty: nothing to report
    };
    const Case cases[] = {
        {"set_counter START_EMEM_Y 0", "START_ELEM_X, START_EMEM_Y (0, 0) touch no cell of the board: the block must "
                                        "lie at column 1 to 4 and row 1 to 3, or just beside them (column 0 or 5, "
                                        "row 0 or 4)"},
        {"set_counter FIN_ELEM_X 9", "FIN_ELEM_X, FIN_ELEM_Y (9, 2) touch no cell of the board: the block must lie "
                                     "at column 1 to 4 and row 1 to 3, or just beside them (column 0 or 5, row 0 or "
                                     "4)"},
        {"set_counter TRASH_X 5", "TRASH_X, TRASH_Y (5, 3) name no cell of the board: the trash must lie at column 1 "
                                  "to 4, row 1 to 3"},
        {"set_counter FIN_ELEM_Y 4", "FIN_ELEM_X, FIN_ELEM_Y (5, 4) touch no cell of the board: the block must lie "
                                     "at column 1 to 4 and row 1 to 3, or just beside them (column 0 or 5, row 0 or "
                                     "4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mSetup);
        Run("set_counter START_EMEM_Y 2");
        Run("set_counter FIN_ELEM_X 5");
        Run("set_counter FIN_ELEM_Y 2");
        Run("set_counter TRASH_X 4");
        Run(c.mSetup);
        Run("mg_logic_init road");
        ASSERT_EQ(mHost.mBoxes.size(), 1u);
        EXPECT_EQ(BoxText(mHost.mBoxes[0]), c.mBox);
        mHost.mBoxes.clear();
        EXPECT_NE(CurrentRoadLogic(), nullptr);
    }
    // Inside the board or just beside a row or column is fine.
    Run("set_counter FIN_ELEM_Y 1");
    Run("set_counter FIN_ELEM_X 3");
    Run("mg_logic_init road");
    EXPECT_TRUE(mHost.mBoxes.empty());
}

TEST_F(RoadGame, ConnectedAndPassableTables) {
    c_MgLogicRoad& logic = Start();
    struct Case {
        int mKindA, mRotA, mKindB, mRotB;
        bool mSideBySide; // B right of A, else B below A
        bool mConnected;
        bool mPassable;
    };
    const Case cases[] = {
        {1, 90, 2, 90, true, true, true},                                      // right opening meets left opening
        {1, 0, 2, 90, true, false, false},                                     // the line runs up-down
        {1, 90, 2, 0, true, false, false},                                     // the corner opens up and right
        {1, 0, 2, 0, false, true, true},                                       // down meets up
        {1, 0, 2, 180, false, false, false},                                   // the corner opens down and left
        {2, 270, 1, 180, false, true, true}, {1, 90, 0, 0, true, false, true}, // a piece opening toward an empty cell
        {1, 0, 0, 0, true, false, false},                                      // a piece turned away from it
        {0, 0, 0, 0, true, false, true},                                       // two empty cells
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mKindA << "/" << c.mRotA << " then " << c.mKindB << "/" << c.mRotB
                                        << (c.mSideBySide ? " side by side" : " one above the other"));
        const int bc = c.mSideBySide ? 3 : 2, br = c.mSideBySide ? 2 : 3;
        Lay(logic, 2, 2, c.mKindA, c.mRotA);
        Lay(logic, bc, br, c.mKindB, c.mRotB);
        const Cell* a = logic.CellAt(2, 2);
        const Cell* b = logic.CellAt(bc, br);
        // The pair is ordered before the test: either order gives the same answer.
        EXPECT_EQ(logic.Connected(a, b), c.mConnected);
        EXPECT_EQ(logic.Connected(b, a), c.mConnected);
        EXPECT_EQ(logic.Passable(a, b), c.mPassable);
        EXPECT_EQ(logic.Passable(b, a), c.mPassable);
        Lay(logic, 2, 2, 0, 0);
        Lay(logic, bc, br, 0, 0);
    }
    // Houses and the trash never pass; cells that are not neighbours never connect.
    EXPECT_FALSE(logic.Passable(logic.CellAt(1, 1), logic.CellAt(2, 1)));
    EXPECT_FALSE(logic.Passable(logic.CellAt(4, 2), logic.CellAt(4, 3)));
    Lay(logic, 1, 1, 1, 90);
    Lay(logic, 3, 1, 1, 90);
    EXPECT_FALSE(logic.Connected(logic.CellAt(1, 1), logic.CellAt(3, 1)));
    EXPECT_FALSE(logic.Connected(logic.CellAt(1, 1), nullptr));
}

TEST_F(RoadGame, PlacementRefusalsInOrder) {
    mQuest->SetString("$ROAD_ELEMS", "3,3,1,0");
    // The car waits on the board, in the house's cell: the car is named first.
    Run("set_counter CAR_ELEM_X 2");
    Run("set_counter CAR_ELEM_Y 1");
    c_MgLogicRoad& logic = Start();
    logic.mCarHomeX = 2;
    const struct {
        int mColumn, mRow;
        const char* mReason;
    } cases[] = {
        {2, 1, "REASON_OCCUPIED_BY_CAR_cpp"},
        {3, 3, "REASON_OCCUPIED_BY_ROAD_cpp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mReason);
        Click(logic, c.mColumn, c.mRow);
        EXPECT_TRUE(Posted(c.mReason));
        EXPECT_EQ(mQuest->mMessages.count("QUEUE_MOVEMENT_ANIM_NEEDED_cpp"), 0u);
    }
    logic.mCarX = logic.mCarPrevX = -1; // the car has gone: the house is named
    Click(logic, 2, 1);
    EXPECT_TRUE(Posted("REASON_OCCUPIED_BY_HOUSE_cpp"));

    // A free cell takes the head; the queue moves on.
    const Road::QueueEntry head = logic.mQueue[0], second = logic.mQueue[1];
    Click(logic, 1, 1);
    EXPECT_TRUE(Posted("BLOCK_PLACEMENT_ANIM_NEEDED_cpp"));
    EXPECT_TRUE(Posted("QUEUE_MOVEMENT_ANIM_NEEDED_cpp"));
    EXPECT_EQ(logic.CellAt(1, 1)->mKind, head.mKind);
    EXPECT_EQ(mQuest->FindObjectRecord("ELEM_0").mRotation, head.mRotation);
    EXPECT_EQ(logic.mQueue[0].mKind, second.mKind);
    EXPECT_EQ(logic.mQueue[0].mRotation, second.mRotation);
    EXPECT_EQ(mQuest->FindObjectQuiet("_BLOCK_ELEM"), mQuest->FindObjectQuiet("ELEM_0")) << "the placed reference";
    // Clicking it again: the road is there.
    Click(logic, 1, 1);
    EXPECT_TRUE(Posted("REASON_OCCUPIED_BY_ROAD_cpp"));
    // While the board is cleared clicks are ignored without a reason.
    logic.mClearing = true;
    logic.CellAt(4, 2)->mFadeDelay = 5;
    Click(logic, 2, 3);
    EXPECT_EQ(logic.CellAt(2, 3)->mKind, 0);
    for (const char* reason : c_MgLogicRoad::kReasons) EXPECT_FALSE(Posted(reason)) << reason;
}

TEST_F(RoadGame, TrashTwiceThenReady) {
    c_MgLogicRoad& logic = Start();
    const std::vector<Road::QueueEntry> before = logic.mQueue;
    Click(logic, 4, 3);
    EXPECT_TRUE(Posted("TRASH_USED_cpp"));
    EXPECT_TRUE(Posted("QUEUE_MOVEMENT_ANIM_NEEDED_cpp"));
    EXPECT_EQ(logic.mQueue[0].mKind, before[1].mKind);
    EXPECT_EQ(logic.CellAt(4, 3)->mKind, 0) << "nothing is laid in the trash";

    const std::vector<Road::QueueEntry> kept = logic.mQueue;
    Click(logic, 4, 3);
    EXPECT_TRUE(Posted("REASON_TRASH_IS_NOT_READY_cpp"));
    EXPECT_FALSE(Posted("TRASH_USED_cpp"));
    EXPECT_FALSE(Posted("QUEUE_MOVEMENT_ANIM_NEEDED_cpp"));
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(logic.mQueue[i].mKind, kept[i].mKind);

    mQuest->AddNote("TRASH_READY");
    Step(logic);
    EXPECT_EQ(mQuest->mNotes.count("TRASH_READY"), 0u);
    Click(logic, 4, 3);
    EXPECT_TRUE(Posted("TRASH_USED_cpp"));
}

TEST_F(RoadGame, HoverGlidesTheHeadOrCarriesItAsCursor) {
    mQuest->SetString("$Q_0_AS_CURSOR", "no");
    c_MgLogicRoad& logic = Start();
    QuestObject& head = mQuest->FindObjectRecord("Q_0");
    mQuest->mMouseX = 190; // cell (3, 1), front at (180, 100); the head at (400, 500): 456 away
    mQuest->mMouseY = 110;
    const double distance = std::hypot(220.0, 400.0);
    Step(logic);
    EXPECT_TRUE(Posted("CURSOR_IS_GET_IN_THE_FIELD_cpp"));
    EXPECT_EQ(head.mSlideTargetX, 180);
    EXPECT_EQ(head.mSlideTargetY, 100);
    EXPECT_NEAR(std::hypot(head.mSlideSpeedX, head.mSlideSpeedY), distance / 10, 1e-6) << "the second pair's time";
    Step(logic);
    EXPECT_FALSE(Posted("CURSOR_IS_GET_IN_THE_FIELD_cpp")) << "once on entering";
    mQuest->mMouseX = 50;
    Step(logic);
    EXPECT_TRUE(Posted("CURSOR_IS_GET_OUT_OF_THE_FIELD_cpp"));
    Step(logic);
    EXPECT_FALSE(Posted("CURSOR_IS_GET_OUT_OF_THE_FIELD_cpp"));

    // Beyond every pair's distance the last pair's speed holds.
    mQuest->SetString("$Q_0_IN_FIELD_SPEED", "10,4|20,3");
    c_MgLogicRoad& far = Start();
    mQuest->mMouseX = 190;
    Step(far);
    EXPECT_NEAR(std::hypot(head.mSlideSpeedX, head.mSlideSpeedY), distance / 3, 1e-6);

    // As a cursor the head is carried at the mouse plus the offsets.
    mQuest->SetString("$Q_0_AS_CURSOR", "TRUE");
    Run("set_counter Q_0_AS_CURSOR_DELTA_X 5");
    c_MgLogicRoad& cursor = Start();
    mQuest->mMouseX = 150;
    Step(cursor);
    EXPECT_EQ(head.mX, 155);
    EXPECT_EQ(head.mY, 110);
}

TEST_F(RoadGame, CarDrivesTheCompleteRoadToTheFinish) {
    c_MgLogicRoad& logic = Start();
    LayRow2(logic);
    Step(logic);
    EXPECT_EQ(mQuest->mNotes.count("ROAD_IS_READY_cpp_note"), 1u);
    // The moves complete at once (time 0), so every step drives one dot: each dot's place and angle is recorded.
    mQuest->AddNote("START_CAR");
    std::vector<std::array<double, 3>> track;
    bool finished = false;
    for (int i = 0; i < 40 && !finished; ++i) {
        Step(logic);
        track.push_back({Car().mX, Car().mY, Car().mRotation});
        finished = Posted("CAR_MOVED_OVER_FINISH_cpp");
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(mQuest->mNotes.count("START_CAR"), 0u);
    // A line at 90 driven from the left: its dots turned to run across the cell's middle, the car facing 90.
    // The first step enters the start at dot 0 and drives on to dot 1 at once.
    using Place = std::array<double, 3>;
    ASSERT_GE(track.size(), 4u);
    EXPECT_EQ(track[0], (Place{75, 155, 90}));
    EXPECT_EQ(track[1], (Place{95, 155, 90}));
    EXPECT_EQ(track[2], (Place{95, 155, 90})) << "the first dot of the next cell";
    EXPECT_EQ(track[3], (Place{115, 155, 90}));
    // The start's two dots left, four cells of three, the finish entered at its first dot.
    EXPECT_EQ(track.size(), 2u + 4u * 3u + 1u);
    EXPECT_EQ(logic.mCarX, 5);
    EXPECT_EQ(track.back(), (Place{255, 155, 90}));
}

TEST_F(RoadGame, CellBehindTheCarIsReleasedAfterTheReleaseDot) {
    c_MgLogicRoad& logic = Start();
    LayRow2(logic);
    mQuest->AddNote("START_CAR");
    // Into the start, then dots 0, 1, 2 of it, then into (1, 2): the start is behind the car.
    for (int i = 0; i < 20 && logic.mCarX != 2; ++i) Step(logic);
    ASSERT_EQ(logic.mCarX, 2);
    EXPECT_EQ(logic.mCarPrevX, 1);
    EXPECT_EQ(logic.PlacePiece(1, 2), c_MgLogicRoad::Placement::Refused);
    EXPECT_EQ(logic.mLastReason, c_MgLogicRoad::kOccupiedByCar);
    Step(logic); // dot 0 -> 1
    EXPECT_EQ(logic.mCarPrevX, 1);
    Step(logic); // at dot 1 (the release dot 2, counted from 1) the cell behind is freed
    EXPECT_EQ(logic.mCarPrevX, 2);
    EXPECT_EQ(logic.PlacePiece(1, 2), c_MgLogicRoad::Placement::Refused);
    EXPECT_EQ(logic.mLastReason, c_MgLogicRoad::kOccupiedByRoad);
}

TEST_F(RoadGame, PossibleAndImpossibleBoards) {
    // An empty board can still be built.
    {
        c_MgLogicRoad& logic = Start();
        EXPECT_FALSE(logic.RoadComplete());
        EXPECT_TRUE(logic.RoadPossible());
        Step(logic);
        EXPECT_FALSE(Posted("REASON_ROAD_CANT_BE_MADE_cpp"));
    }
    // A corner that turns its back on the start, laid before the game: no road can ever be made.
    mQuest->SetString("$ROAD_ELEMS", "1,2,2,0");
    c_MgLogicRoad& logic = Start();
    EXPECT_FALSE(logic.RoadPossible());
    Step(logic);
    EXPECT_TRUE(Posted("REASON_ROAD_CANT_BE_MADE_cpp"));
    Step(logic);
    EXPECT_FALSE(Posted("REASON_ROAD_CANT_BE_MADE_cpp")) << "once until a restart";
    mQuest->AddNote("RESTART_GAME_to_cpp");
    Step(logic);
    EXPECT_TRUE(Posted("CAR_RESTART_NEEDED_cpp"));
    Step(logic);
    EXPECT_TRUE(Posted("REASON_ROAD_CANT_BE_MADE_cpp"));

    // A road laid round the bottom row whose last corner turns up into a house.
    mQuest->SetString("$ROAD_ELEMS", "1,2,2,180|1,3,2,0|2,3,1,90|3,3,1,90|4,3,2,90");
    mQuest->SetString("$BLOCKED_ELEMS", "2,1|4,2");
    Run("set_counter TRASH_Y 1");
    c_MgLogicRoad& around = Start();
    EXPECT_FALSE(around.RoadPossible());
    Lay(around, 4, 3, 1, 90);
    around.mFinish.mRow = 3;
    EXPECT_TRUE(around.RoadComplete());
    EXPECT_TRUE(around.RoadPossible());
}

TEST_F(RoadGame, CarMeetingAGapStopsOrTurnsBack) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stops" : "turns back");
        Run(std::string("set_counter ON_FAIL_SCENARIO ") + (stop ? "1" : "0"));
        c_MgLogicRoad& logic = Start();
        Lay(logic, 1, 2, 1, 90);
        mQuest->AddNote("START_CAR");
        bool blocked = false;
        std::vector<int> cells;
        for (int i = 0; i < 20; ++i) {
            Step(logic);
            blocked = blocked || Posted("REASON_CAR_BLOCKED_WHILE_MOVING_cpp");
            if (cells.empty() || cells.back() != logic.mCarX) cells.push_back(logic.mCarX);
        }
        EXPECT_EQ(blocked, stop);
        EXPECT_EQ(logic.mCarStarted, !stop);
        if (stop)
            EXPECT_EQ(cells, (std::vector<int>{0, 1}));
        else // back along the road into the start, whose other end is no road either, and on again
            EXPECT_EQ(cells, (std::vector<int>{0, 1, 0, 1, 0}));
    }
}

TEST_F(RoadGame, CompletingTheRoadSwitchesToTheFastSpeed) {
    mQuest->SetString("$DOUBLE_VALS", "8|2|10|5|99"); // a fifth number is ignored
    c_MgLogicRoad& logic = Start();
    EXPECT_TRUE(mHost.mBoxes.empty());
    for (int column = 1; column <= 3; ++column) Lay(logic, column, 2, 1, 90);
    mQuest->AddNote("START_CAR");
    Step(logic);
    EXPECT_EQ(logic.mSpeed, 8);
    // A dot 20 pixels on takes 8 updates.
    QuestObject& car = Car();
    const auto arrive = [&car] {
        car.mX = car.mSlideTargetX;
        car.mY = car.mSlideTargetY;
        car.mSlideSpeedX = car.mSlideSpeedY = 0;
    };
    arrive();
    Step(logic);
    EXPECT_NEAR(std::hypot(car.mSlideSpeedX, car.mSlideSpeedY), 20.0 / 8, 1e-9);
    // The road is completed while the car runs: the next dot is driven fast.
    Lay(logic, 4, 2, 1, 90);
    Step(logic);
    EXPECT_EQ(logic.mSpeed, 2);
    arrive();
    Step(logic);
    EXPECT_NEAR(std::hypot(car.mSlideSpeedX, car.mSlideSpeedY), 20.0 / 2, 1e-9);

    // The script's signal does the same on an unfinished road.
    c_MgLogicRoad& signalled = Start();
    mQuest->AddNote("START_CAR");
    Step(signalled);
    mQuest->AddNote("MOVE_CAR_FAST_to_cpp");
    Step(signalled);
    EXPECT_EQ(signalled.mSpeed, 2);
    EXPECT_EQ(mQuest->mNotes.count("MOVE_CAR_FAST_to_cpp"), 0u);
}

TEST_F(RoadGame, RestartSweepsTheBoardClear) {
    mQuest->SetString("$ROAD_ELEMS", "4,1,1,0");
    c_MgLogicRoad& logic = Start();
    for (const auto& [column, row] : std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 3}})
        Click(logic, column, row);
    ASSERT_EQ(logic.CellAt(3, 3)->mKind != 0, true);
    logic.mCarX = 2; // the car was on the road
    SeedRandom(77);
    const int from = RandomInt(4);
    SeedRandom(77);
    mQuest->AddNote("RESTART_GAME_to_cpp");
    Step(logic);
    EXPECT_TRUE(Posted("CAR_RESTART_NEEDED_cpp"));
    EXPECT_EQ(logic.mCarX, -1);
    EXPECT_TRUE(logic.mClearing);
    // Base 10, 5 more per column or row from the sweep's side; the house and the laid-in piece stay.
    for (const auto& [column, row] : std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 3}}) {
        const int f = from == 1 ? column - 1 : from == 0 ? 4 - column : from == 3 ? row - 1 : 3 - row;
        EXPECT_FLOAT_EQ(logic.CellAt(column, row)->mFadeDelay, static_cast<float>(10 + 5 * f));
        EXPECT_EQ(logic.CellAt(column, row)->mKind, 0);
    }
    EXPECT_EQ(logic.CellAt(4, 1)->mKind, 1);
    EXPECT_EQ(logic.CellAt(4, 1)->mFadeDelay, 0);
    // Clicks wait for the sweep; the fades run with the scene's updates.
    int steps = 0;
    while (logic.mClearing && steps < 100) {
        Click(logic, 1, 3);
        if (logic.mClearing) {
            EXPECT_EQ(logic.CellAt(1, 3)->mKind, 0);
        }
        Update();
        ++steps;
    }
    EXPECT_FALSE(logic.mClearing);
    EXPECT_GE(steps, 10);
    for (int i : {4, 5, 10}) {
        const QuestObject& front = mQuest->FindObjectRecord("ELEM_" + std::to_string(i));
        EXPECT_EQ(front.mImage, nullptr) << i;
        EXPECT_EQ(front.mOpacity, 1.0) << i;
    }
    EXPECT_NE(mQuest->FindObjectRecord("ELEM_1").mImage, nullptr) << "the house stays";
    EXPECT_NE(mQuest->FindObjectRecord("ELEM_3").mImage, nullptr) << "the laid-in piece stays";
    EXPECT_NE(logic.CellAt(1, 3)->mKind, 0) << "building again in the step the sweep ends";
}

TEST_F(RoadGame, BadSetUpIsReported) {
    struct Case {
        const char* mVariable;
        const char* mText;
        const char* mBox;
    };
    const Case cases[] = {
        {"$CAR_PATH_LINE", "", "$CAR_PATH_LINE gives no path dots: the car cannot drive"},
        {"$CAR_PATH_CORNER", "1,2", "A path dot of $CAR_PATH_CORNER needs three numbers (x, y, angle); found 2"},
        {"$DOUBLE_VALS", "1|2",
         "$DOUBLE_VALS needs four numbers (car speed, fast speed, clearing delay, delay per "
         "line); found 2"},
        {"$BLOCKED_ELEMS", "3", "An item of $BLOCKED_ELEMS needs a column and a row"},
        {"$ROAD_ELEMS", "1,1,7,0",
         "An item of $ROAD_ELEMS needs a column, a row, a kind (1 line, 2 corner) and a "
         "rotation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mVariable);
        const std::string kept = mQuest->mStrings[static_cast<size_t>(mQuest->FindString(c.mVariable))].mText;
        mQuest->SetString(c.mVariable, c.mText);
        mHost.mBoxes.clear();
        Run("mg_logic_init road");
        ASSERT_FALSE(mHost.mBoxes.empty());
        EXPECT_EQ(BoxText(mHost.mBoxes.front()), c.mBox);
        mQuest->SetString(c.mVariable, kept);
    }
    // The car does not start on no path at all; the start signal waits.
    mQuest->SetString("$CAR_PATH_LINE", "");
    c_MgLogicRoad& logic = Start();
    LayRow2(logic);
    mQuest->AddNote("START_CAR");
    Step(logic);
    Step(logic);
    EXPECT_FALSE(logic.mCarStarted);
    EXPECT_EQ(mQuest->mNotes.count("START_CAR"), 1u);
    // A board the scene has no room for is none; a house without pictures is a house without a picture.
    Run("set_counter FIELD_W 40");
    Run("set_counter FIELD_H 40");
    mQuest->FindObjectRecord("BLOCK_BLOCKED_01").mName = "renamed";
    mQuest->mObjectMap.erase("BLOCK_BLOCKED_01");
    mHost.mBoxes.clear();
    Run("mg_logic_init road");
    auto* none = dynamic_cast<c_MgLogicRoad*>(mQuest->mLogicGame);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->mCells.empty());
    EXPECT_FALSE(mHost.mBoxes.empty());
    Step(*none);
    Run("set_counter FIELD_W 4");
    Run("set_counter FIELD_H 3");
    mQuest->SetString("$CAR_PATH_LINE", "20,0,0|20,20,0|20,40,0");
    mHost.mBoxes.clear();
    Run("mg_logic_init road");
    ASSERT_EQ(mHost.mBoxes.size(), 1u);
    EXPECT_NE(BoxText(mHost.mBoxes[0]).find("Nothing to choose from"), std::string::npos);
}

} // namespace
} // namespace Vell::Test
