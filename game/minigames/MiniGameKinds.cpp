// The program's mini-games, one line each. A game that is not listed is absent: the application leaves its slot
// empty, and the script's commands for it take the script's error path.
#include "game/minigames/MG3D.h"
#include "game/minigames/MGArcanoid.h"
#include "game/minigames/MGBloppit.h"
#include "game/minigames/MGMatch3.h"
#include "game/minigames/MGPong.h"
#include "game/minigames/MgFireFly.h"
#include "game/minigames/MgLogicBase.h"
#include "game/minigames/MgLogicButtons.h"
#include "game/minigames/MgLogicPursuit.h"
#include "game/minigames/MgLogicRoad.h"
#include "game/minigames/MgLogicSudoku.h"
#include "game/minigames/MgLogicTank3.h"
#include "game/minigames/MiniGameSet.h"

namespace Vell {

// Widget mini-games, by kind, for example
//     factory.Add(MiniGameKind::Pong, [](MiniGameSet& set) { return new MGPong(set); });
void RegisterWidgetGames(MiniGameFactory& factory) {
    factory.Add(MiniGameKind::Dice3D, [](MiniGameSet& set) { return new MG3D(set); });
    factory.Add(MiniGameKind::Arcanoid, [](MiniGameSet& set) { return new MGArcanoid(set); });
    factory.Add(MiniGameKind::Pong, [](MiniGameSet& set) { return new MGPong(set); });
    factory.Add(MiniGameKind::Match3, [](MiniGameSet& set) { return new MGMatch3(set); });
    factory.Add(MiniGameKind::Bloppit, [](MiniGameSet& set) { return new MGBloppit(set); });
}

// Logic games, by kind word ("tank3", "road", "buttons", "sign", "sudoku", "pursuit", "firefly"), for example
//     factory.Add("road", [] { return new c_MgLogicRoad; });
void RegisterLogicKinds(LogicFactory& factory) {
    factory.Add("tank3", [] { return new c_MgLogicTank3; });
    factory.Add("road", [] { return new c_MgLogicRoad; });
    factory.Add("buttons", [] { return new c_MgLogicButtons; });
    factory.Add("sudoku", [] { return new c_MgLogicSudoku; });
    factory.Add("pursuit", [] { return new c_MgLogicPursuit; });
    factory.Add("firefly", [] { return new c_MgFireFly; });
}

} // namespace Vell
