// The letter-tile game's own commands: prepare and its parameters (start, stop and the hint are shared).
#include "game/minigames/MGScrabble.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

MGScrabble* Game(Quest& q) { return CommandGame<MGScrabble>(q, MiniGameKind::Scrabble); }

bool CmdPrepare(Quest& q) { return PrepareCommand<MGScrabble>(q, MiniGameKind::Scrabble, 4); }

bool CmdGraphicParams(Quest& q) {
    MGScrabble* game = Game(q);
    // The gap enters RowX for both rows. Slots are computed afresh at each paint and drop, but
    // home places only in Prepare, so a change made after preparing moves the slots and not the
    // homes.
    if (game && HasWords(q, 4, "Scrabble params are distance between letters and two coordinates for font offset")) {
        game->mGap = WordInt(q, 1);
        game->mLetterDX = WordInt(q, 2);
        game->mLetterDY = WordInt(q, 3);
    }
    return true;
}

bool CmdCoords(Quest& q) {
    MGScrabble* game = Game(q);
    if (game && HasWords(q, 5, "Scrabble coords are a center of a first string and a center of a button row")) {
        // The centres are held against the screen width only while Prepare runs, so they need to
        // be set before it to be covered by that check.
        game->mSlotCentreX = WordInt(q, 1);
        game->mSlotTop = WordInt(q, 2);
        game->mTileCentreX = WordInt(q, 3);
        game->mTileTop = WordInt(q, 4);
    }
    return true;
}

bool CmdReturnSpeed(Quest& q) {
    MGScrabble* game = Game(q);
    // Distance covered per step; a tile nearer than this lands at once.
    if (game && HasWords(q, 2, "Scrabble RS is a return speed for a tokens"))
        game->mReturnSpeed = WordInt(q, 1);
    return true;
}

bool CmdMaxDrag(Quest& q) {
    MGScrabble* game = Game(q);
    // Compared with a count of move events, not with pixels: at 4, the fifth move turns a click
    // into a drag.
    if (game && HasWords(q, 2, "Scrabble maxdrag is a parameter to differ drag&drop from click"))
        game->mDragThreshold = WordInt(q, 1);
    return true;
}

} // namespace

// The hint goes to the handler shared by word games, so it has no function here.
void AddScrabbleCommands(QuestCommandTable& table) {
    table.Add({{"prepare_mg_scrabble", CmdPrepare},
               {"set_mg_scrabble_hint", CmdWordGameHint},
               {"set_mg_scrabble_graphic_params", CmdGraphicParams},
               {"set_mg_scrabble_coords", CmdCoords},
               {"set_mg_scrabble_RS", CmdReturnSpeed},
               {"set_mg_scrabble_maxdrag", CmdMaxDrag}});
}

} // namespace Vell
