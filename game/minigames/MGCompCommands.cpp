// The letter-button game's own commands: prepare and its positions (start with its mode word, stop and the hint
// are shared).
#include "game/minigames/MGComp.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

MGComp* Game(Quest& q) { return CommandGame<MGComp>(q, MiniGameKind::Comp); }

// Any argument names the object; coordinates left out read 0.
bool CmdPrepare(Quest& q) { return PrepareCommand<MGComp>(q, MiniGameKind::Comp, 2); }

// A pair of ints into two fields of the game.
template <int MGComp::*X, int MGComp::*Y> bool SetPair(Quest& q, const char* message) {
    MGComp* game = Game(q);
    if (game && HasWords(q, 3, message)) {
        game->*X = WordInt(q, 1);
        game->*Y = WordInt(q, 2);
    }
    return true;
}

bool CmdWordXY(Quest& q) {
    return SetPair<&MGComp::mWordX, &MGComp::mWordY>(q, "Not enough data given for seting word position");
}

bool CmdGallowXY(Quest& q) {
    return SetPair<&MGComp::mGallowX, &MGComp::mGallowY>(q, "Not enough data given for seting gallow position");
}

bool CmdLettersXY(Quest& q) {
    return SetPair<&MGComp::mUsedX, &MGComp::mUsedY>(q, "Not enough data given for seting used leteers position");
}

// The widget's own position; the game draws and hit-tests in screen coordinates, so nothing moves.
bool CmdXY(Quest& q) {
    MGComp* game = Game(q);
    if (game && HasWords(q, 3, "Not enough data given for seting comp mini-game position")) {
        game->mX = WordInt(q, 1);
        game->mY = WordInt(q, 2);
    }
    return true;
}

} // namespace

void AddCompCommands(QuestCommandTable& table) {
    table.Add({{"prepare_mg_comp", CmdPrepare},
               {"set_mg_comp_hint", CmdWordGameHint},
               {"set_mg_comp_wordXY", CmdWordXY},
               {"set_mg_comp_gallowXY", CmdGallowXY},
               {"set_mg_comp_lettersXY", CmdLettersXY},
               {"set_mg_comp_XY", CmdXY}});
}

} // namespace Vell
