#pragma once
// The parameter commands the two games of the token net share: the same words with the game's own name in them,
// each writing the game's own field.
#include "game/minigames/MiniGameCommands.h"
#include "game/minigames/MiniGameRanges.h"
#include "game/script/QuestCmdSupport.h"

namespace Vell {

template <typename Game>
bool SetTokenGameDouble(Quest& q, MiniGameKind kind, double Game::*field, const char* message) {
    Game* game = CommandGame<Game>(q, kind);
    if (game && HasWords(q, 2, message)) game->*field = WordDouble(q, 1, game->*field);
    return true;
}

template <typename Game>
bool SetTokenGameOffset(Quest& q, MiniGameKind kind, const char* message) {
    Game* game = CommandGame<Game>(q, kind);
    if (game && HasWords(q, 3, message)) {
        game->mOffsetX = WordInt(q, 1, game->mOffsetX);
        game->mOffsetY = WordInt(q, 2, game->mOffsetY);
    }
    return true;
}

// The texts of the one-argument commands, shared by both games.
inline constexpr const char* kTokenRetSpeedText = "Not enough data to setting match3 mini-game return speed";
inline constexpr const char* kTokenFadeTimeText = "Not enough data to setting match3 mini-game token animation time";
inline constexpr const char* kTokenClearTimeText = "Not enough data to setting match3 mini-game falling animation time";
inline constexpr const char* kTokenChosenSpeedText =
    "Not enough data to setting match3 mini-game chosen token animation speed";
inline constexpr const char* kTokenWinText = "Match3 mini-game winning condition is the 0 -- 1 number";

// The winning share: 0 wins at the first resting update, as a script may want; a share below 0 means nothing and
// one above 1 could never be reached.
template <typename Game> bool SetTokenGameWinShare(Quest& q, MiniGameKind kind) {
    Game* game = CommandGame<Game>(q, kind);
    if (game && HasWords(q, 2, kTokenWinText))
        RangedDouble(q, 1, "the share of cleared cells that wins", {0, 1}, game->mWinCondition);
    return true;
}

} // namespace Vell
