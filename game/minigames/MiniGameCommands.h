#pragma once
// What the script commands of a widget mini-game share. A game's own commands (parameters, prepare, restart) live in
// the game's own file as a function Add<Game>Commands(QuestCommandTable&), called from AddMiniGameCommands
// (game/script/QuestCmdMiniGames.cpp); each handler finds its game with CommandGame and checks its words with
// HasWords (game/script/QuestCmdSupport.h).
#include "game/minigames/MiniGameSet.h"
#include "game/script/Quest.h"

namespace Vell {

// The application's game of that kind for the command being run; null, after the script's error for an unknown
// command, when the game is not part of this build.
MiniGame* CommandGame(Quest& quest, MiniGameKind kind);

// The game's placeholder object, a new one at the top of the drawing order.
void MakePlaceholder(Quest& quest, const MiniGameInfo& info);

template <typename T> T* CommandGame(Quest& quest, MiniGameKind kind) {
    return dynamic_cast<T*>(CommandGame(quest, kind));
}

} // namespace Vell
