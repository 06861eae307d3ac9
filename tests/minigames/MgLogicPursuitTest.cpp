// The pursuit logic on a hand-built board of 5 x 4 cells of 40 pixels at (100, 100). Cells are named 0-based here
// (the scene's texts give them 1-based): the player's car on a cross at (1, 1) having come over a line at (0, 1), the
// computer's car on a cross at (3, 2) having come over a line at (4, 2), a house at (2, 0), the trash at (4, 3).
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MgLogicPursuit.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

namespace Vell::Test {
namespace {

using Logic = c_MgLogicPursuit;

// Builds the scene objects, counters and strings the pursuit logic reads, then lets each test
// drive that logic by hand. A test changes the set-up first, calls Start, and moves the game on
// with Step, which runs the logic's Update but not the scene's, so nothing advances between two
// calls. Scripts are played by the test itself: it adds the notes a script would add and reads the
// messages a script would receive.
class PursuitGame : public ::testing::Test, public SceneFixture {
protected:
    PursuitGame() {
        for (const char* name : {"BLOCK_LINE", "BLOCK_CROSS", "CURSOR_LINE", "CURSOR_CROSS", "BLOCK_BLOCKED_01"})
            mPictureOf[name] = Object(name, Picture(40, 40, 0xFF808080), 0, 0).mImage;
        // The queue slots begin without a picture and lie below the board, which ends at y 260, so
        // no click on a cell can touch them.
        for (int k = 0; k < 5; ++k) Object("Q_" + std::to_string(k), nullptr, 400 + 50 * k, 500);
        Object("CAR_PL", Picture(10, 10, 0xFFFF0000), 0, 0);
        Object("CAR_EV", Picture(10, 10, 0xFF0000FF), 0, 0);
        // With a time of 0 the car gets from dot to dot within the logic's own steps. A longer
        // time would need the scene's updates, which Step does not run.
        Run("make_counter CAR_MOVE_SPEED 0");
        // Counted from 1: stop point 2 is the line's dot 20,20, the middle of a 40-pixel cell.
        Run("make_counter CAR_STOP_POINT 2");
        Run("make_counter Q_0_AS_CURSOR_DELTA_X 0");
        Run("make_counter Q_0_AS_CURSOR_DELTA_Y 0");
        // The fifth and sixth numbers place the trash, 1-based: 5|4 is cell (4, 3) in these tests.
        // The last is the number of queue slots, matching the five Q_ objects.
        mQuest->SetString("$GAME_INIT", "5|4|100|100|5|4|5");
        mQuest->SetString("$BLOCKED_ELEMS", "3,1");
        mQuest->SetString("$CAR_PATH_LINE", "20,0,0|20,20,0|20,40,0");
        mQuest->SetString("$CAR_PATH_CORNER", "20,0,0|26,14,45|40,20,90");
        // Car column, row, block kind and rotation, then the blocks per turn (2), then the same
        // four items for the cell the car came from.
        mQuest->SetString("$PLAYER_INIT", "2|2|CROSS|0|2|1|2|LINE|90");
        mQuest->SetString("$COMP_INIT", "4|3|CROSS|0|2|5|3|LINE|90");
    }
    void Run(const std::string& statement) { mQuest->Execute(statement); }
    // Set-up counters and strings must hold their values before this call, because the logic reads
    // and checks them during mg_logic_init.
    Logic& Start() {
        Run("mg_logic_init pursuit");
        auto* logic = dynamic_cast<Logic*>(mQuest->mLogicGame);
        EXPECT_NE(logic, nullptr);
        return *logic;
    }
    // Messages are cleared first, so Posted tells about this one step and not about earlier ones.
    void Step(Logic& logic) {
        mQuest->mMessages.clear();
        logic.Update(1.0f);
    }
    // Points at the middle of the cell, so (1, 2) becomes (160, 200). The button is down for a
    // single step; left down, it would make later steps click again. The mouse stays where it was
    // put.
    void Click(Logic& logic, int column, int row) {
        mQuest->mMouseX = 100 + column * 40 + 20;
        mQuest->mMouseY = 100 + row * 40 + 20;
        mQuest->mButtonPressed[0] = true;
        Step(logic);
        mQuest->mButtonPressed[0] = false;
    }
    // Steps until the name is posted; false when it is not within the limit.
    bool StepUntil(Logic& logic, const char* name, int limit = 40) {
        for (int i = 0; i < limit; ++i) {
            Step(logic);
            if (Posted(name)) return true;
        }
        return false;
    }
    // The cell must be on the board, as the pointer is used directly.
    int Kind(Logic& logic, int column, int row) { return logic.CellAt(column, row)->mKind; }
    // Gathers every refusal reason posted in the last step, so comparing with a one-item list also
    // proves that no second reason came with it.
    std::vector<std::string> Reasons() {
        std::vector<std::string> posted;
        for (const char* reason : Logic::kReasons)
            if (Posted(reason)) posted.push_back(reason);
        return posted;
    }

    // The pictures by object name, borrowed from the scene's objects, to compare with what a cell
    // or a queue slot shows.
    std::map<std::string, Image*> mPictureOf;
};

// Board objects are numbered row by row, column + 5 * row: the house at (2, 0) is ELEM_2, the
// player's line at (0, 1) is ELEM_5 and the computer's at (4, 2) is ELEM_14.
TEST_F(PursuitGame, InitLaysHousesTrashAndTheCarsBlocks) {
    Logic& logic = Start();
    EXPECT_TRUE(mHost.mBoxes.empty()) << mHost.mBoxes.front();
    EXPECT_EQ(Kind(logic, 2, 0), Logic::kHouse);
    EXPECT_EQ(mQuest->FindObjectRecord("ELEM_2").mImage, mPictureOf["BLOCK_BLOCKED_01"]);
    EXPECT_EQ(Kind(logic, 4, 3), Logic::kTrash);
    EXPECT_EQ(Kind(logic, 1, 1), Logic::kCross);
    EXPECT_EQ(Kind(logic, 0, 1), Logic::kLine);
    EXPECT_EQ(mQuest->FindObjectRecord("ELEM_5").mRotation, 90);
    EXPECT_EQ(Kind(logic, 3, 2), Logic::kCross);
    EXPECT_EQ(mQuest->FindObjectRecord("ELEM_14").mImage, mPictureOf["BLOCK_LINE"]);
    EXPECT_EQ(mQuest->FindObjectRecord("ELEM_14").mX, 100 + 4 * 40);
    EXPECT_EQ(logic.mPlayer.mBlocksPerTurn, 2);
    EXPECT_EQ(CurrentPursuitLogic(), &logic);
    mQuest->ResetScene();
    EXPECT_EQ(CurrentPursuitLogic(), nullptr) << "the process-wide pointer goes with the logic";
}

// A car time of minutes per path dot would never bring a car to its stop: it is reported with the allowed times
// and the nearest of them used; times inside the range are taken as they are.
TEST_F(PursuitGame, CarTimesBeyondTheRangeAreReportedAndHeldToIt) {
    struct Case {
        const char* mValue;
        double mUsed;
        const char* mFound; // as the box writes it; null: nothing reported
    };
    // Both ends of the range and a value beyond each: 1000 is still accepted, -3 is raised to 0.
    // The large value appears in the box with six significant digits.
    const Case cases[] = {{"2147483647", 1000, "2.14748e+09"}, {"-3", 0, "-3"}, {"1000", 1000, nullptr}, {"5", 5, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mValue);
        // Boxes of the case before would spoil the count of exactly one.
        mHost.mBoxes.clear();
        Run(std::string("set_counter CAR_MOVE_SPEED ") + c.mValue);
        Logic& logic = Start();
        EXPECT_EQ(logic.mCarTime, c.mUsed);
        if (c.mFound == nullptr) {
            EXPECT_TRUE(mHost.mBoxes.empty());
            continue;
        }
        ASSERT_EQ(mHost.mBoxes.size(), 1u);
        EXPECT_EQ(BoxText(mHost.mBoxes[0]),
                  StrFormat("'mg_logic_init': CAR_MOVE_SPEED (updates from one path dot to the next) must be at "
                            "least 0 and at most 1000; found %s, the nearest allowed time used",
                            c.mFound));
    }
}

TEST_F(PursuitGame, FitsAndValidTables) {
    Logic& logic = Start();
    struct Fit {
        int mKindA, mRotA, mKindB, mRotB;
        bool mSideBySide;
        bool mFits;
    };
    // A line at 0 or 180 opens up and down, at 90 or 270 left and right; a cross opens to all four
    // sides. Two blocks fit when both open toward their shared edge, so an upright line beside a
    // cross does not, and an empty cell or a house never fits here.
    const Fit fits[] = {
        {Logic::kLine, 90, Logic::kLine, 270, true, true}, {Logic::kLine, 0, Logic::kLine, 180, false, true},
        {Logic::kLine, 0, Logic::kCross, 0, true, false},  {Logic::kCross, 0, Logic::kLine, 90, false, false},
        {Logic::kCross, 0, Logic::kCross, 0, true, true},  {Logic::kCross, 0, Logic::kCross, 0, false, true},
        {Logic::kCross, 0, Logic::kEmpty, 0, true, false}, {Logic::kHouse, 0, Logic::kCross, 0, true, false},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(testing::Message() << f.mKindA << "/" << f.mRotA << " and " << f.mKindB << "/" << f.mRotB);
        // A stands at (0, 0); B is at (1, 0) to its right or at (0, 1) below it.
        const int bc = f.mSideBySide ? 1 : 0, br = f.mSideBySide ? 0 : 1;
        EXPECT_EQ(logic.Fits(f.mKindA, f.mRotA, 0, 0, f.mKindB, f.mRotB, bc, br), f.mFits);
        EXPECT_EQ(logic.Fits(f.mKindB, f.mRotB, bc, br, f.mKindA, f.mRotA, 0, 0), f.mFits) << "either order";
    }
    EXPECT_FALSE(logic.Fits(Logic::kCross, 0, 0, 0, Logic::kCross, 0, 1, 1)) << "not neighbours";

    struct Case {
        int mColumn, mRow, mKind, mRotation;
        int mReason; // -1: valid
    };
    // Every case is tried from the player's car on the cross at (1, 1). A block must lie next to
    // it, on a free cell, join its block, and leave a way on other than back to the car.
    const Case cases[] = {
        {-1, 1, Logic::kCross, 0, Logic::kOutOfField},
        {3, 3, Logic::kCross, 0, Logic::kNonNeighbour},
        {0, 1, Logic::kCross, 0, Logic::kNotFree}, // the line the car came over
        {2, 1, Logic::kLine, 0, Logic::kDoNotFit}, // a line across the way
        {1, 0, Logic::kLine, 90, Logic::kDoNotFit},
        {1, 0, Logic::kLine, 0, Logic::kBlockingMove}, // leads only off the board
        {1, 0, Logic::kCross, 0, -1},                  // a cross leads left
        {1, 2, Logic::kLine, 180, -1},
        {2, 1, Logic::kLine, 270, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mColumn << "," << c.mRow << " kind " << c.mKind << " at " << c.mRotation);
        EXPECT_EQ(logic.Valid(logic.mPlayer, c.mColumn, c.mRow, c.mKind, c.mRotation), c.mReason);
    }
    // A block whose only way on is into the house or the trash blocks too.
    logic.CellAt(0, 0)->mKind = Logic::kHouse;
    // Above (1, 0) is the board's edge, to the right the house at (2, 0), and now a house to the
    // left. Below is the car's own cell, which does not count as a way on.
    EXPECT_EQ(logic.Valid(logic.mPlayer, 1, 0, Logic::kCross, 0), Logic::kBlockingMove);
    // A copy, so moving it to (4, 1) leaves the logic's own player where it is. The cross put
    // there next gives the tested line something to join.
    Logic::Side nearTrash = logic.mPlayer;
    nearTrash.mColumn = 4;
    nearTrash.mRow = 1;
    logic.CellAt(4, 1)->mKind = Logic::kCross;
    EXPECT_EQ(logic.Valid(nearTrash, 4, 2, Logic::kLine, 0), Logic::kNotFree) << "the computer's line is there";
    // Emptied so that the test for a free cell passes and the later one, for a way on, is reached.
    logic.CellAt(4, 2)->mKind = Logic::kEmpty;
    EXPECT_EQ(logic.Valid(nearTrash, 4, 2, Logic::kLine, 0), Logic::kBlockingMove) << "down into the trash";
}

TEST_F(PursuitGame, DealOffersThreeCrossesFirst) {
    Logic& logic = Start();
    Step(logic);
    // Two blocks per turn fill two of the five slots; the others stay empty and without a picture.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(logic.mQueue[static_cast<size_t>(k)].mKind, Logic::kCross) << k;
        EXPECT_EQ(mQuest->FindObjectRecord("Q_" + std::to_string(k)).mImage, mPictureOf["CURSOR_CROSS"]);
    }
    for (int k = 2; k < 5; ++k) {
        EXPECT_EQ(logic.mQueue[static_cast<size_t>(k)].mKind, Logic::kEmpty) << k;
        EXPECT_EQ(mQuest->FindObjectRecord("Q_" + std::to_string(k)).mImage, nullptr);
    }
    EXPECT_EQ(logic.mStartList.size(), 1u);
    // State 0 makes the next step deal again, without playing the turn out.
    logic.mPlayerState = 0;
    SeedRandom(3);
    Step(logic);
    EXPECT_EQ(logic.mQueue[0].mKind, Logic::kCross) << "the third cross";
    EXPECT_TRUE(logic.mStartList.empty());
    // Seeding again replays the draw: the first number after the seed must be the second slot's
    // kind, which shows that taking the third cross from the start list used up no random number.
    SeedRandom(3);
    const int kind = RandomInt(2);
    EXPECT_EQ(logic.mQueue[1].mKind, kind) << "then drawn";
}

// Follows one move through the player's states: 1 waits for a click, 2 waits for the laying
// animation's end note, 3 drives the car, and back to 1 while blocks remain in the queue.
TEST_F(PursuitGame, PlayerMoveRemovesTheBlockLeftBehind) {
    Logic& logic = Start();
    Step(logic);
    // Before any placement the animation's end has nothing to start.
    mQuest->AddNote("PLACEMENT_ANIM_END_to_cpp");
    Step(logic);
    EXPECT_EQ(mQuest->mNotes.count("PLACEMENT_ANIM_END_to_cpp"), 0u);
    EXPECT_EQ(logic.mPlayerState, 1);
    EXPECT_EQ(logic.mPlayer.mColumn, 1);

    Click(logic, 1, 2);
    EXPECT_TRUE(Posted("BLOCK_PLACEMENT_ANIM_NEEDED_cpp"));
    EXPECT_TRUE(Posted("QUEUE_MOVEMENT_ANIM_NEEDED_cpp"));
    EXPECT_EQ(Kind(logic, 1, 2), Logic::kCross);
    // The script addresses the new block through this reference; cell (1, 2) is 1 + 2 * 5 = 11.
    EXPECT_EQ(mQuest->FindObjectQuiet("_BLOCK_ELEM_NEW"), mQuest->FindObjectQuiet("ELEM_11"));
    EXPECT_EQ(logic.mPlayerState, 2);
    // The second cross has moved up to the head, leaving its slot empty.
    EXPECT_EQ(logic.mQueue[0].mKind, Logic::kCross);
    EXPECT_EQ(logic.mQueue[1].mKind, Logic::kEmpty);
    Click(logic, 1, 0);
    EXPECT_TRUE(Reasons().empty()) << "no clicks while the block is laid";

    mQuest->AddNote("PLACEMENT_ANIM_END_to_cpp");
    Step(logic);
    EXPECT_TRUE(Posted("BLOCK_REMOVE_ANIM_NEEDED_cpp"));
    // The line at (0, 1) goes, and the cross at (1, 1) becomes the block behind the car. A side
    // thus keeps two blocks: the one it stands on and the one it came from.
    EXPECT_EQ(Kind(logic, 0, 1), Logic::kEmpty);
    EXPECT_EQ(mQuest->FindObjectQuiet("_BLOCK_ELEM_OLD"), mQuest->FindObjectQuiet("ELEM_OLD_5"));
    EXPECT_EQ(mQuest->FindObjectRecord("ELEM_OLD_5").mImage, mPictureOf["BLOCK_LINE"]) << "the old look stays behind";
    EXPECT_EQ(logic.mPlayerState, 3);
    EXPECT_EQ(logic.mPlayer.mColumn, 1);
    EXPECT_EQ(logic.mPlayer.mRow, 2);
    EXPECT_EQ(logic.mPlayer.mPrevRow, 1);
    // The car turns from the left entry down: a corner, then into the new cell as far as the stop dot.
    EXPECT_EQ(logic.mPlayer.mDrive.mShape, Road::Shape::Corner);
    for (int i = 0; i < 10 && logic.mPlayerState == 3; ++i) Step(logic);
    EXPECT_EQ(logic.mPlayerState, 1);
    const QuestObject& car = mQuest->FindObjectRecord("CAR_PL");
    // The car's 10-pixel picture is centred on the stop dot: the middle of cell (1, 2) is (160,
    // 200), so its corner lies at (155, 195).
    EXPECT_EQ(car.mX, 100 + 40 + 20 - 5);
    EXPECT_EQ(car.mY, 100 + 80 + 20 - 5);
    EXPECT_FALSE(logic.mComputerTurn) << "one block is left in the queue";
}

TEST_F(PursuitGame, RefusedClicksPostOneReasonAndChangeNothing) {
    Logic& logic = Start();
    Step(logic);
    // An upright line replaces the dealt cross, which would join any neighbour and so could not be
    // refused for a bad fit.
    logic.mQueue[0].mKind = Logic::kLine;
    logic.mQueue[0].mRotation = 0;
    // Brings the mouse onto the board in a step without a click, so anything posted on entering is
    // cleared before the checks for exactly one message.
    mQuest->mMouseX = mQuest->mMouseY = 150;
    Step(logic);
    const struct {
        int mColumn, mRow;
        const char* mReason;
    } cases[] = {
        {3, 3, "REASON_NON_NEIGHBOUR_cpp"},
        {0, 1, "REASON_NOT_FREE_ELEM_cpp"},
        {2, 1, "REASON_BLOCKS_DO_NOT_FIT_cpp"},
        {1, 0, "REASON_BLOCKING_MOVE_cpp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mReason);
        Click(logic, c.mColumn, c.mRow);
        EXPECT_EQ(Reasons(), std::vector<std::string>{c.mReason});
        EXPECT_EQ(mQuest->mMessages.size(), 1u);
        EXPECT_EQ(logic.mPlayerState, 1);
        EXPECT_EQ(logic.mQueue[0].mKind, Logic::kLine);
    }
}

// The trash takes one block and then refuses until the TRASH_READY note. Emptying the queue this
// way ends the player's turn just as laying the last block does.
TEST_F(PursuitGame, TrashThenTheComputersTurn) {
    Logic& logic = Start();
    Step(logic);
    Click(logic, 4, 3);
    EXPECT_TRUE(Posted("TRASH_USED_cpp"));
    EXPECT_TRUE(Posted("QUEUE_MOVEMENT_ANIM_NEEDED_cpp"));
    EXPECT_FALSE(Posted("PREPARE_FOR_COMP_TURN_cpp"));
    Click(logic, 4, 3);
    EXPECT_EQ(Reasons(), std::vector<std::string>{"REASON_TRASH_IS_NOT_READY_cpp"});
    EXPECT_EQ(logic.mQueue[0].mKind, Logic::kCross);
    mQuest->AddNote("TRASH_READY");
    Step(logic);
    Click(logic, 4, 3);
    EXPECT_TRUE(Posted("TRASH_USED_cpp"));
    EXPECT_TRUE(Posted("PREPARE_FOR_COMP_TURN_cpp")) << "the queue is empty";
    EXPECT_TRUE(logic.mComputerTurn);
}

TEST_F(PursuitGame, ComputerSearchTakesTheFarthestEnd) {
    Logic& logic = Start();
    // Two crosses are set by hand, keeping each slot's object, so the search result does not hang
    // on a draw.
    for (int k = 0; k < 2; ++k)
        logic.mQueue[static_cast<size_t>(k)] = {Logic::kCross, 0, logic.mQueue[static_cast<size_t>(k)].mObject};
    logic.SearchPlan();
    // One plan makes no move, three lay the first cross and keep the second, three skip the first
    // and lay the second, and seven lay both: three ways on from (3, 1), three from (2, 2) and one
    // from (3, 3).
    EXPECT_EQ(logic.mCandidates.size(), 14u);
    // Down to (3, 3), four from the player's car, then the second block is kept: the first of the best.
    ASSERT_EQ(logic.mPlan.size(), 1u);
    // mEntry is the queue slot used. Skipping the first cross and laying the second at (3, 3) ends
    // equally far away, but comes later among the candidates.
    EXPECT_EQ(logic.mPlan[0].mEntry, 0);
    EXPECT_EQ(logic.mPlan[0].mColumn, 3);
    EXPECT_EQ(logic.mPlan[0].mRow, 3);
    // The search put the board back as it was.
    EXPECT_EQ(Kind(logic, 4, 2), Logic::kLine);
    EXPECT_EQ(Kind(logic, 3, 3), Logic::kEmpty);
    EXPECT_EQ(Kind(logic, 3, 1), Logic::kEmpty);

    // Its car off the board, the computer finds nothing and ends its turn without a move.
    mQuest->SetString("$COMP_INIT", "0|0|CROSS|0|2|0|0|LINE|0");
    // Positions are 1-based in the text, so 0|0 puts the car at (-1, -1).
    Logic& lost = Start();
    lost.mComputerTurn = true;
    lost.mComputerState = 0;
    mHost.mBoxes.clear();
    // This step searches; the next one finds the plan empty and gives the turn back.
    Step(lost);
    EXPECT_TRUE(lost.mCandidates.empty());
    EXPECT_TRUE(lost.mPlan.empty());
    Step(lost);
    EXPECT_TRUE(Posted("COMP_TURN_ENDED_cpp"));
    EXPECT_FALSE(lost.mComputerTurn);
    EXPECT_TRUE(mHost.mBoxes.empty());
}

TEST_F(PursuitGame, ComputerTurnFromASeed) {
    Logic& logic = Start();
    Step(logic);
    // The player's blocks count as used up, so the computer's turn starts by drawing its own.
    logic.mQueue[0].mKind = logic.mQueue[1].mKind = Logic::kEmpty;
    logic.mComputerTurn = true;
    logic.mComputerState = 0;
    // The expected blocks depend on this seed and on the order of the draws; a draw added or moved
    // in the logic changes them.
    SeedRandom(2);
    Step(logic);
    std::vector<std::array<int, 3>> moves;
    for (const Logic::PathStep& step : logic.mPlan) moves.push_back({step.mEntry, step.mColumn, step.mRow});
    // A line across, then a cross: the line is skipped, the cross laid below the car.
    EXPECT_EQ(logic.mQueue[0].mKind, Logic::kLine);
    EXPECT_EQ(logic.mQueue[1].mKind, Logic::kCross);
    // Slot 1, laid at (3, 3), four cells from the player. The line fits only to the left, at (2,
    // 2), which would bring the computer nearer.
    const std::vector<std::array<int, 3>> expected = {{1, 3, 3}};
    EXPECT_EQ(moves, expected);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(mQuest->FindObjectRecord("Q_" + std::to_string(k)).mOpacity, 0.0)
            << "the computer's blocks are not shown";

    // Move by move: laid, animated, driven; the last one hands the turn back.
    int made = 0;
    for (size_t m = 0; m < expected.size(); ++m) {
        Step(logic);
        EXPECT_TRUE(Posted("BLOCK_PLACEMENT_ANIM_NEEDED_cpp"));
        mQuest->AddNote("PLACEMENT_ANIM_END_to_cpp");
        Step(logic);
        EXPECT_EQ(logic.mComputer.mColumn, expected[m][1]);
        EXPECT_EQ(logic.mComputer.mRow, expected[m][2]);
        // Ends when the car arrives or the turn is handed over, whichever comes first; the limit
        // keeps a stuck car from looping forever.
        for (int i = 0; i < 10 && logic.mComputerTurn && logic.mComputerState == 3; ++i) {
            Step(logic);
            made += Posted("COMP_MADE_MOVE_cpp");
        }
    }
    // COMP_MADE_MOVE_cpp is posted between moves. The last move posts COMP_TURN_ENDED_cpp instead,
    // so a plan of one move gives a count of 0.
    EXPECT_EQ(made, static_cast<int>(expected.size()) - 1);
    EXPECT_TRUE(Posted("COMP_TURN_ENDED_cpp"));
    EXPECT_FALSE(logic.mComputerTurn);
    // Back at 0, the player is dealt new blocks on the next step.
    EXPECT_EQ(logic.mPlayerState, 0);
}

TEST_F(PursuitGame, GoalWhenAChainJoinsTheCars) {
    mQuest->SetString("$COMP_INIT", "2|4|CROSS|0|2|3|4|LINE|90"); // the computer at (1, 3)
    Logic& logic = Start();
    Step(logic);
    EXPECT_FALSE(logic.GoalJoined()) << "the cell between is empty";
    // A cross at (1, 2) links the player's cross at (1, 1) above with the computer's at (1, 3)
    // below.
    Click(logic, 1, 2);
    mQuest->AddNote("PLACEMENT_ANIM_END_to_cpp");
    EXPECT_TRUE(StepUntil(logic, "GOAL_REACHED_cpp"));
    EXPECT_TRUE(logic.mGoalReached);
    // Every later move that keeps the chain posts it again, and the computer's turn does not come back although
    // the queue is empty now.
    Click(logic, 0, 2);
    mQuest->AddNote("PLACEMENT_ANIM_END_to_cpp");
    EXPECT_TRUE(StepUntil(logic, "GOAL_REACHED_cpp"));
    EXPECT_EQ(logic.mQueue[0].mKind, Logic::kEmpty);
    EXPECT_FALSE(StepUntil(logic, "PREPARE_FOR_COMP_TURN_cpp", 5));
    EXPECT_FALSE(logic.mComputerTurn);
}

TEST_F(PursuitGame, BadSetUpIsReported) {
    const struct {
        const char* mVariable;
        const char* mText;
        const char* mBox;
    } cases[] = {
        {"$GAME_INIT", "5|4|100",
         "$GAME_INIT needs seven numbers (columns, rows, left, top, trash column, trash row, "
         "queue length); found 3"},
        {"$COMP_INIT", "4|3|CROSS",
         "$COMP_INIT needs nine items (car column, row, kind, rotation, blocks per turn, "
         "previous column, row, kind, rotation); found 3"},
        {"$CAR_PATH_LINE", "", "$CAR_PATH_LINE gives no path dots: the car cannot drive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mVariable);
        // The text is copied before it is changed and put back at the end of the round, so each
        // case has one fault alone.
        const std::string kept = mQuest->mStrings[static_cast<size_t>(mQuest->FindString(c.mVariable))].mText;
        mQuest->SetString(c.mVariable, c.mText);
        mHost.mBoxes.clear();
        Run("mg_logic_init pursuit");
        ASSERT_FALSE(mHost.mBoxes.empty());
        // Compares the first box, since one bad text may lead to further reports.
        EXPECT_EQ(BoxText(mHost.mBoxes.front()), c.mBox);
        mQuest->SetString(c.mVariable, kept);
    }
    // Without path dots a move still ends, the car standing still.
    mQuest->SetString("$CAR_PATH_LINE", "");
    Logic& logic = Start();
    Step(logic);
    Click(logic, 1, 2);
    mQuest->AddNote("PLACEMENT_ANIM_END_to_cpp");
    // The move must come back to state 1 by itself, or the player could not click again. The car's
    // cell still changes to row 2 although its picture has no dots to follow.
    for (int i = 0; i < 10 && logic.mPlayerState != 1; ++i) Step(logic);
    EXPECT_EQ(logic.mPlayerState, 1);
    EXPECT_EQ(logic.mPlayer.mRow, 2);
}

} // namespace
} // namespace Vell::Test
