// The jigsaw's parameter commands ("start_mg_puzzle" and its option word are the game's StartCommand).
#include "game/minigames/MGPuzzle.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/minigames/MiniGameRanges.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

constexpr MiniGameKind kKind = MiniGameKind::Puzzle;

// Gives null both when there is no game and when the word count fails, and the game is tested
// first so that the message is tied to an existing game. The count includes the command word: 2
// means one parameter, read as word 1.
MGPuzzle* Game(Quest& q, int words, const char* message) {
    MGPuzzle* game = CommandGame<MGPuzzle>(q, kKind);
    return game && HasWords(q, words, message) ? game : nullptr;
}

// Returns true even when nothing was set, as the other handlers here do.
bool CmdTolerance(Quest& q) {
    if (MGPuzzle* game = Game(q, 2, "Tolerance for a puzzle mini-game is a number"))
        game->mTolerance = WordDouble(q, 1, game->mTolerance);
    return true;
}

bool CmdMargin(Quest& q) {
    if (MGPuzzle* game = Game(q, 2, "Margin for a puzzle mini-game is a number"))
        RangedInt(q, 1, "the margin kept free at the screen's edges", {0, kGameScreenHeight / 2}, game->mMargin);
    return true;
}

bool CmdMinDrag(Quest& q) {
    if (MGPuzzle* game = Game(q, 2, "Minimun drag length is a number"))
        game->mClickMoves = WordInt(q, 1, game->mClickMoves);
    return true;
}

bool CmdAnim(Quest& q) {
    if (MGPuzzle* game =
            Game(q, 4, "Animation for a puzzle mini-game is: velocity, change of size, change of position")) {
        // The words are taken in the order the message gives: lift speed, size change, shadow
        // offset.
        game->mLiftSpeed = WordDouble(q, 1, game->mLiftSpeed);
        game->mSizeChange = WordDouble(q, 2, game->mSizeChange);
        game->mShadowOffset = WordDouble(q, 3, game->mShadowOffset);
    }
    return true;
}

} // namespace

void AddPuzzleCommands(QuestCommandTable& table) {
    table.Add({{"set_mg_puzzle_tolerance", CmdTolerance},
               {"set_mg_puzzle_margin", CmdMargin},
               {"set_mg_puzzle_min_drag", CmdMinDrag},
               {"set_mg_puzzle_anim", CmdAnim}});
}

} // namespace Vell
