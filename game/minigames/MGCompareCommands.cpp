// The spot-the-difference cursor's one command: the height of the bottom margin where the second pointer fades out.
#include "game/minigames/MGCompare.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

bool CmdMargin(Quest& q) {
    auto* game = CommandGame<MGCompare>(q, MiniGameKind::Compare);
    if (game && HasWords(q, 2, "Margin for a compare mini-game is a number"))
        game->mMargin = WordInt(q, 1, game->mMargin);
    return true;
}

} // namespace

void AddCompareCommands(QuestCommandTable& table) { table.Add({{"set_mg_compare_margin", CmdMargin}}); }

} // namespace Vell
