// The script's hold on the sudoku: "stop_sudoku" freezes it (no clicks, no win message) until "restart_sudoku". The
// flag is the scene's, so that it outlives the logic and a scene load; the sudoku reads it on the scene the
// application shows.
#include "game/minigames/MgLogicSudoku.h"
#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

bool CmdStopSudoku(Quest& q) {
    q.mSudokuStopped = true;
    return true;
}

bool CmdRestartSudoku(Quest& q) {
    q.mSudokuStopped = false;
    return true;
}

} // namespace

void AddSudokuCommands(QuestCommandTable& table) {
    table.Add({{"stop_sudoku", CmdStopSudoku}, {"restart_sudoku", CmdRestartSudoku}});
}

} // namespace Vell
