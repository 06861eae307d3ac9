// Stopping the application's running widget mini-games when the script leaves or covers the scene, in the order
// flashlight, electrics, comp, gears, puzzle, compare, match-3, bloppit, memento, arcanoid, pong, cash register,
// scrabble, jumble, split words, box; the loupe and the die stay.
#include "game/minigames/MiniGameSet.h"
#include "game/script/Quest.h"

namespace Vell {

void Quest::HideMiniGames() {
    if (mMiniGames)
        mMiniGames->StopForSceneChange();
}

} // namespace Vell
