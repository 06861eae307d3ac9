// The breakout game's own script commands: restart, reload and its parameters.
#include "engine/foundation/Common.h"
#include "game/minigames/MGArcanoid.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

// Every handler below tests this result before using it, since it can be null.
MGArcanoid* Game(Quest& q) { return CommandGame<MGArcanoid>(q, MiniGameKind::Arcanoid); }

bool CmdRestart(Quest& q) {
    if (MGArcanoid* game = Game(q))
        game->Restart();
    return true;
}

bool CmdReload(Quest& q) {
    if (MGArcanoid* game = Game(q))
        game->Reload();
    return true;
}

bool CmdBrickTypes(Quest& q) {
    MGArcanoid* game = Game(q);
    // The word counts include the command's own name, so two words mean one parameter, read as
    // word 1. The game is tested first, so without one the words are not looked at.
    if (!game || !HasWords(q, 2, "Arcanoid brick types - is the number of types used in game"))
        return true;
    const int count = WordInt(q, 1);
    // A refused count leaves the game as it was, so the error report is the only effect of a bad
    // value.
    if (!game->SetTypesInUse(count))
        q.ReportError(StrFormat("Arcanoid uses 0 to %d brick types, not %d", MGArcanoid::kMaxTypes, count));
    return true;
}

bool CmdBrickParams(Quest& q) {
    MGArcanoid* game = Game(q);
    if (!game || !HasWords(q, 5,
                           "Arcanoid brick parameters are: type number, new type after hit (-1 if it disappears), "
                           "score price and a number of instances"))
        return true;
    // Both numbers are kept in locals because the error text below repeats them. They are 1-based
    // here, while the game stores types 0-based.
    const int type = WordInt(q, 1), newType = WordInt(q, 2);
    if (!game->SetBrickType(type, newType, WordInt(q, 3), WordInt(q, 4)))
        q.ReportError(StrFormat("Arcanoid brick types are numbered 1 to %d: type %d, new type %d",
                                MGArcanoid::kMaxTypes, type, newType));
    return true;
}

bool CmdMaxHitCount(Quest& q) {
    MGArcanoid* game = Game(q);
    if (game && HasWords(q, 2, "Arcanoid hint count is the number of hits enough to break unbreakable"))
        game->mHitLimit = WordInt(q, 1);
    return true;
}

bool CmdField(Quest& q) {
    MGArcanoid* game = Game(q);
    if (!game || !HasWords(q, 7,
                           "Arcanoid field parameters are: pair of coordinates, pair of cell width and height, number "
                           "of bricks in a row, number of bricks in a col"))
        return true;
    // The count of bricks in a row is the number of columns, and the count in a column is the
    // number of rows. Parameters 150 60 50 20 10 4 therefore give a grid at (150, 60) with cells
    // of 50 by 20, 10 columns and 4 rows.
    game->mGridX = WordInt(q, 1);
    game->mGridY = WordInt(q, 2);
    game->mCellWidth = WordInt(q, 3);
    game->mCellHeight = WordInt(q, 4);
    game->mColumns = WordInt(q, 5);
    game->mRows = WordInt(q, 6);
    return true;
}

} // namespace

void AddArcanoidCommands(QuestCommandTable& table) {
    // The handlers are local to this file, so this table is the only way to reach them.
    table.Add({{"restart_mg_arcanoid", CmdRestart},
               {"reload_mg_arcanoid", CmdReload},
               {"set_mg_arcanoid_brick_types", CmdBrickTypes},
               {"set_mg_arcanoid_brick_params", CmdBrickParams},
               {"set_mg_arcanoid_max_hit_count", CmdMaxHitCount},
               {"set_mg_arcanoid_field", CmdField}});
}

} // namespace Vell
