// The program's mini-games, one line each. A game that is not listed is absent: the application leaves its slot
// empty, and the script's commands for it take the script's error path.
#include "game/minigames/MG3D.h"
#include "game/minigames/MGArcanoid.h"
#include "game/minigames/MGPong.h"
#include "game/minigames/MgLogicBase.h"
#include "game/minigames/MiniGameSet.h"

namespace Vell {

// Widget mini-games, by kind, for example
//     factory.Add(MiniGameKind::Pong, [](MiniGameSet& set) { return new MGPong(set); });
void RegisterWidgetGames(MiniGameFactory& factory) {
    factory.Add(MiniGameKind::Dice3D, [](MiniGameSet& set) { return new MG3D(set); });
    factory.Add(MiniGameKind::Arcanoid, [](MiniGameSet& set) { return new MGArcanoid(set); });
    factory.Add(MiniGameKind::Pong, [](MiniGameSet& set) { return new MGPong(set); });
}

// Logic games, by kind word ("tank3", "road", "buttons", "sign", "sudoku", "pursuit", "firefly"), for example
//     factory.Add("road", [] { return new c_MgLogicRoad; });
void RegisterLogicKinds(LogicFactory& /*factory*/) {}

} // namespace Vell
