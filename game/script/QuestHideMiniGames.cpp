// Stopping the application's visible widget mini-games when the script leaves or covers the scene, in the order
// flashlight, electrics, comp, gears, puzzle, compare, match-3, bloppit, memento, arcanoid, pong, cash register,
// scrabble, jumble, split words, box; the loupe and the die stay. No widget mini-game is part of this build yet, so
// there is nothing to stop; each game adds its stop here as it arrives.
#include "game/script/Quest.h"

namespace Vell {

void Quest::HideMiniGames() {}

} // namespace Vell
