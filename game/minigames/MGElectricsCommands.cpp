// The wiring board's parameter commands.
#include "game/minigames/MGElectrics.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

constexpr MiniGameKind kKind = MiniGameKind::Electrics;

// A board number out of range is refused: a stored value outside the board would let no current in without a word.
bool InRange(Quest& q, int value, int count, const char* what) {
    if (value >= 1 && value <= count) return true;
    q.ReportError(std::string("Electrics mini-game ") + what + " should be 1 to " + std::to_string(count));
    return false;
}

// The script counts rows from 1, the board from 0: row 2 is stored as 1. Nothing is lit here; the
// new row takes effect at the next Recompute, which a start, a hit tile or a finished turn brings.
bool CmdInRow(Quest& q) {
    MGElectrics* game = CommandGame<MGElectrics>(q, kKind);
    if (!game || !HasWords(q, 2, "Not data set for electrics mini-game input row")) return true;
    // The default 0 lies outside the range, so InRange refuses it too.
    const int row = WordInt(q, 1, 0);
    if (InRange(q, row, MGElectrics::kRows, "input row")) game->mInputRow = row - 1;
    return true;
}

// Sets the output column on the bottom row, which is also where the lower input enters. A refused
// column returns before the switch word is read.
bool CmdInColumn(Quest& q) {
    MGElectrics* game = CommandGame<MGElectrics>(q, kKind);
    if (!game || !HasWords(q, 2, "Not data set for electrics mini-game input collumn")) return true;
    const int column = WordInt(q, 1, 0);
    if (!InRange(q, column, MGElectrics::kColumns, "output column")) return true;
    game->mOutputColumn = column - 1;
    // Without a third word the lower input stays as it was.
    if (q.mWordCount < 3) return true;
    if (q.Word(2) == "is_on") game->mLowerInput = true;
    else if (q.Word(2) == "is_off") game->mLowerInput = false;
    else q.ReportError("Lower input shoud be either 'is_on' or 'is_off'");
    return true;
}

// The speed is in degrees per unit of the frame step: at 5 a quarter turn takes 18 units.
bool CmdRot(Quest& q) {
    MGElectrics* game = CommandGame<MGElectrics>(q, kKind);
    if (game && HasWords(q, 2, "Not data set for electrics mini-game rotation speed"))
        game->mTurnSpeed = WordDouble(q, 1, game->mTurnSpeed);
    return true;
}

// The first pair is the centre of the top left tile. The column pitch also sets the click reach,
// which is half of it.
bool CmdParams(Quest& q) {
    MGElectrics* game = CommandGame<MGElectrics>(q, kKind);
    if (!game || !HasWords(q, 5, "Not enough data for electric mini-game parameters")) return true;
    game->mX0 = WordInt(q, 1, game->mX0);
    game->mY0 = WordInt(q, 2, game->mY0);
    game->mColumnPitch = WordInt(q, 3, game->mColumnPitch);
    game->mRowPitch = WordInt(q, 4, game->mRowPitch);
    return true;
}

} // namespace

void AddElectricsCommands(QuestCommandTable& table) {
    table.Add({{"set_mg_electrics_in_row", CmdInRow},
               {"set_mg_electrics_in_col", CmdInColumn},
               {"set_mg_electrics_rot", CmdRot},
               {"set_mg_electrics_params", CmdParams}});
}

} // namespace Vell
