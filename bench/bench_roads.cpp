// The road and pursuit games' searches: the computer's plan over N = 3 to 6 blocks on the demo game's pursuit board
// (7 x 5) and on a 12 x 12 board, every block a cross (the widest search), and the road's possibility flood over the
// largest board the scene's object table holds (22 x 22), empty so that the flood reaches every cell. The budget is
// the 10 ms update: a plan for 5 blocks well under 1 ms, one for 6 within the update. No outside library plays these
// games, so each figure stands alone against its budget.
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "game/minigames/MgLogicPursuit.h"
#include "game/minigames/MgLogicRoad.h"
#include "game/script/Quest.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Vell;

// Sets up a pursuit or road game by the same means a scene script has (named objects, counters,
// string variables and a command), then times the game's search alone. Board supplies the quest,
// its host and two pictures shared by the objects; PursuitBoard adds the pursuit's own settings.
// The objects and settings go in before mg_logic_init runs, and the game is then fetched from
// mLogicGame. The benchmarks call the search directly on that game inside the timed loop and
// report a count of its size beside the time.
struct Board {
    Board() {
        // Answers a message box with OK at once, so that one raised during set-up cannot hold up
        // the run waiting for a click.
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->ResetScene();
        mCell.Create(32, 32);
        mCar.Create(8, 8);
    }
    void Object(const std::string& name, Image* picture) {
        // The new object is taken to be the last one in the table, which is why the picture goes
        // to index mObjectCount - 1.
        mQuest->MakeObject(std::string(), name, false, false);
        mQuest->mObjects[static_cast<size_t>(mQuest->mObjectCount - 1)].SetImage(picture);
    }
    void Counter(const std::string& name, int value) {
        mQuest->Execute("make_counter " + name + " " + std::to_string(value));
    }

    // Declared before mQuest, which is given its address: members are destroyed in reverse order,
    // so the host outlives the quest.
    StandaloneQuestHost mHost;
    std::unique_ptr<Quest> mQuest;
    MemoryImage mCell;
    MemoryImage mCar;
};

// The pursuit with the computer's car in the middle of the board, the player's in a corner.
struct PursuitBoard : Board {
    PursuitBoard(int columns, int rows, const char* houses, int blocks) {
        for (const char* name : {"BLOCK_LINE", "BLOCK_CROSS", "CURSOR_LINE", "CURSOR_CROSS", "BLOCK_BLOCKED_01"})
            Object(name, &mCell);
        for (const char* name : {"CAR_PL", "CAR_EV"}) Object(name, &mCar);
        for (int k = 0; k < 8; ++k) Object("Q_" + std::to_string(k), &mCell);
        Counter("CAR_MOVE_SPEED", 10);
        Counter("CAR_STOP_POINT", 2);
        // For the 7 x 5 board this gives "7|5|0|0|7|5|8".
        mQuest->SetString("$GAME_INIT", std::to_string(columns) + "|" + std::to_string(rows) + "|0|0|" +
                                            std::to_string(columns) + "|" + std::to_string(rows) + "|8");
        mQuest->SetString("$BLOCKED_ELEMS", houses);
        mQuest->SetString("$CAR_PATH_LINE", "16,0,0|16,16,0|16,32,0");
        mQuest->SetString("$CAR_PATH_CORNER", "16,0,0|20,12,45|32,16,90");
        mQuest->SetString("$PLAYER_INIT", "1|1|CROSS|0|2|1|2|LINE|0");
        // Half the size plus one is the middle when cells count from 1: 7 x 5 gives (4, 3), 12 x
        // 12 gives (7, 7). With 3 blocks on the smaller board $COMP_INIT becomes
        // "4|3|CROSS|0|3|5|3|LINE|90".
        const int c = columns / 2 + 1, r = rows / 2 + 1;
        mQuest->SetString("$COMP_INIT", std::to_string(c) + "|" + std::to_string(r) + "|CROSS|0|" +
                                            std::to_string(blocks) + "|" + std::to_string(c + 1) + "|" +
                                            std::to_string(r) + "|LINE|90");
        mQuest->Execute("mg_logic_init pursuit");
        mLogic = dynamic_cast<c_MgLogicPursuit*>(mQuest->mLogicGame);
        // Overwrites the first blocks of the queue once the game is made, so the width of the
        // search does not depend on what the queue held. The queue must have at least as many
        // entries as blocks.
        for (int k = 0; k < blocks; ++k) mLogic->mQueue[static_cast<size_t>(k)].mKind = c_MgLogicPursuit::kCross;
    }
    c_MgLogicPursuit* mLogic = nullptr;
};

void BM_PursuitPlanDemoBoard(benchmark::State& state) {
    PursuitBoard board(7, 5, "2,4|5,2|6,5", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        board.mLogic->SearchPlan();
        benchmark::DoNotOptimize(board.mLogic->mPlan.data());
    }
    // Read after the loop, so it is the number of candidates left by the last search.
    state.counters["candidates"] = static_cast<double>(board.mLogic->mCandidates.size());
}
// Both ends of the range are included: the plan is timed for 3, 4, 5 and 6 blocks.
BENCHMARK(BM_PursuitPlanDemoBoard)->DenseRange(3, 6)->Unit(benchmark::kMicrosecond);

void BM_PursuitPlan12x12(benchmark::State& state) {
    PursuitBoard board(12, 12, "3,3|9,4|5,10", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        board.mLogic->SearchPlan();
        benchmark::DoNotOptimize(board.mLogic->mPlan.data());
    }
    state.counters["candidates"] = static_cast<double>(board.mLogic->mCandidates.size());
}
BENCHMARK(BM_PursuitPlan12x12)->DenseRange(3, 6)->Unit(benchmark::kMicrosecond);

void BM_RoadPossibleLargestBoard(benchmark::State& state) {
    Board board;
    for (const char* name :
         {"BLOCK_LINE", "BLOCK_CORNER", "CURSOR_LINE", "CURSOR_CORNER", "START_BLOCK", "FIN_BLOCK", "BLOCK_BLOCKED_01"})
        board.Object(name, &board.mCell);
    board.Object("CAR", &board.mCar);
    for (int k = 0; k < 5; ++k) board.Object("Q_" + std::to_string(k), &board.mCell);
    // The start at column 0 and the finish at column 23 lie just outside columns 1 to 22, in the
    // first and last rows, so a road has to cross the whole board from corner to corner.
    for (const auto& [name, value] : {std::pair<const char*, int>{"FIELD_W", 22},
                                      {"FIELD_H", 22},
                                      {"START_ELEM_X", 0},
                                      {"START_EMEM_Y", 1},
                                      {"FIN_ELEM_X", 23},
                                      {"FIN_ELEM_Y", 22},
                                      {"CAR_ELEM_X", -1},
                                      {"CAR_ELEM_Y", 1},
                                      {"TRASH_X", 22},
                                      {"TRASH_Y", 1}})
        board.Counter(name, value);
    board.mQuest->SetString("$START_ELEM", "LINE");
    board.mQuest->SetString("$FIN_ELEM", "LINE");
    board.mQuest->SetString("$DOUBLE_VALS", "1|1|1|1");
    board.mQuest->SetString("$CAR_PATH_LINE", "16,0,0|16,32,0");
    board.mQuest->SetString("$CAR_PATH_CORNER", "16,0,0|32,16,90");
    // The objects must already exist here, since the result of the lookup is used as an index
    // without a test.
    board.mQuest->mObjects[static_cast<size_t>(board.mQuest->FindObjectQuiet("START_BLOCK"))].mRotation = 90;
    board.mQuest->mObjects[static_cast<size_t>(board.mQuest->FindObjectQuiet("FIN_BLOCK"))].mRotation = 90;
    board.mQuest->Execute("mg_logic_init road");
    auto* logic = dynamic_cast<c_MgLogicRoad*>(board.mQuest->mLogicGame);
    // Kept outside the loop so that the last answer can be tested afterwards; a flood that finds
    // no road on an empty board is reported as an error instead of a time.
    bool possible = false;
    for (auto _ : state) {
        possible = logic->RoadPossible();
        benchmark::DoNotOptimize(possible);
    }
    state.counters["cells"] = static_cast<double>(logic->mCells.size());
    if (!possible) state.SkipWithError("the empty board should allow a road");
}
BENCHMARK(BM_RoadPossibleLargestBoard)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
