// The program's mini-games, one line each. A game that is not listed is absent: the application leaves its slot
// empty, and the script's commands for it take the script's error path.
#include "game/minigames/MgFireFly.h"
#include "game/minigames/MgLogicBase.h"
#include "game/minigames/MgLogicButtons.h"
#include "game/minigames/MgLogicSudoku.h"
#include "game/minigames/MgLogicTank3.h"
#include "game/minigames/MiniGameSet.h"

namespace Vell {

// Widget mini-games, by kind, for example
//     factory.Add(MiniGameKind::Pong, [](MiniGameSet& set) { return new MGPong(set); });
void RegisterWidgetGames(MiniGameFactory& /*factory*/) {}

// Logic games, by kind word ("tank3", "road", "buttons", "sign", "sudoku", "pursuit", "firefly"), for example
//     factory.Add("road", [] { return new c_MgLogicRoad; });
void RegisterLogicKinds(LogicFactory& factory) {
    factory.Add("tank3", [] { return new c_MgLogicTank3; });
    factory.Add("buttons", [] { return new c_MgLogicButtons; });
    factory.Add("sudoku", [] { return new c_MgLogicSudoku; });
    factory.Add("firefly", [] { return new c_MgFireFly; });
}

} // namespace Vell
