// The pong game's own script commands: restart and its parameters.
#include "game/minigames/MGPong.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

// The result is null when no such game is at hand, so the handlers test it before use.
MGPong* Game(Quest& q) { return CommandGame<MGPong>(q, MiniGameKind::Pong); }

bool CmdRestart(Quest& q) {
    if (MGPong* game = Game(q))
        game->Restart();
    return true;
}

bool CmdParams(Quest& q) {
    MGPong* game = Game(q);
    if (!game || !HasWords(q, 3, "Pong params are opponent speed and ball speed"))
        return true;
    // The opponent's speed acts from the next step. The base speed waits until the ball is placed
    // again, by a start or restart, because a flying ball uses mSpeed.
    game->mOpponentSpeed = WordDouble(q, 1);
    game->mBaseSpeed = WordDouble(q, 2);
    return true;
}

} // namespace

void AddPongCommands(QuestCommandTable& table) {
    table.Add({{"restart_mg_pong", CmdRestart}, {"set_mg_pong_params", CmdParams}});
}

} // namespace Vell
