// The picture-tiles game's parameter commands. Values the game cannot be played with are refused here, before any
// start sees them.
#include "engine/foundation/Common.h"
#include "game/minigames/MGMemento.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/minigames/MiniGameRanges.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

constexpr MiniGameKind kKind = MiniGameKind::Memento;

// Gives null both when there is no such game and when words are lacking, so each handler needs a
// single test. The count includes the command's own name: 2 means one parameter.
MGMemento* Game(Quest& q, int words, const char* message) {
    MGMemento* game = CommandGame<MGMemento>(q, kKind);
    return game && HasWords(q, words, message) ? game : nullptr;
}

bool CmdType(Quest& q) {
    if (MGMemento* game = Game(q, 2, "Memento mini-game type should be set")) {
        // The script counts types from 1 and the game from 0, so the current value is raised by
        // one as the fallback and the accepted one is lowered again: 1 is stored as Mirror, 0.
        const int type = WordInt(q, 1, game->mType + 1);
        if (type < 1 || type > 3)
            q.ReportError(StrFormat("Memento mini-game type is 1, 2 or 3, not %d", type));
        else
            game->mType = type - 1;
    }
    return true;
}

bool CmdSlice(Quest& q) {
    if (MGMemento* game = Game(q, 3, "Memento slice needs rows and cols count")) {
        // Both numbers are checked before either is stored, so a refused command leaves the old
        // grid whole. A grid of 1 by 2 is the smallest accepted.
        const int rows = WordInt(q, 1, game->mRows), columns = WordInt(q, 2, game->mColumns);
        if (rows < 1 || columns < 1 || rows > MGMemento::kMaxSide || columns > MGMemento::kMaxSide)
            q.ReportError(StrFormat("Memento slice of %d rows and %d columns: each must lie between 1 and %d", rows,
                                    columns, MGMemento::kMaxSide));
        else if (rows * columns < 2)
            q.ReportError("Memento slice needs at least two tiles");
        else
            game->mRows = rows, game->mColumns = columns;
    }
    return true;
}

bool CmdPosition(Quest& q) {
    if (MGMemento* game = Game(q, 3,
                               "Memento 'dxy' is for a position of the game itself therefore demanding pair of "
                               "coordinates")) {
        // A picture drawn off the screen could not be clicked; (0, 0), the default, is the screen's corner.
        int x = 0, y = 0;
        // The values go into locals first and reach the game only when both are in range, so a bad
        // y cannot leave a new x behind.
        if (RangedInt(q, 1, "the picture's x", {0, kGameScreenWidth - 1}, x) &&
            RangedInt(q, 2, "the picture's y", {0, kGameScreenHeight - 1}, y)) {
            game->mPositionX = x;
            game->mPositionY = y;
        }
    }
    return true;
}

bool CmdMirrorSpeed(Quest& q) {
    if (MGMemento* game = Game(q, 2, "Memento mirror speed should be set"))
        game->mMirrorSpeed = WordDouble(q, 1, game->mMirrorSpeed);
    return true;
}

bool CmdMoveSpeed(Quest& q) {
    // The speed is in pixels per step. A speed of 0 does not freeze the tiles: StepF then puts
    // them straight on their targets.
    if (MGMemento* game = Game(q, 2, "Memento move speed should be set"))
        game->mMoveSpeed = WordDouble(q, 1, game->mMoveSpeed);
    return true;
}

bool CmdSelectAnim(Quest& q) {
    if (MGMemento* game = Game(q, 3,
                               "Memento select animation is animation speed and maximum opacitu of white rect")) {
        // The first number is how fast the highlight's phase advances, the second the peak opacity
        // at which it turns back. A peak of 0 leaves the highlight invisible.
        game->mSelectSpeed = WordDouble(q, 1, game->mSelectSpeed);
        game->mHighlightMax = WordInt(q, 2, game->mHighlightMax);
    }
    return true;
}

} // namespace

// Scripts reach the handlers by these names alone, so a new parameter needs a row here besides its
// handler.
void AddMementoCommands(QuestCommandTable& table) {
    table.Add({{"set_mg_memento_type", CmdType},
               {"set_mg_memento_slice", CmdSlice},
               {"set_mg_memento_dxy", CmdPosition},
               {"set_mg_memento_mirror_speed", CmdMirrorSpeed},
               {"set_mg_memento_move_speed", CmdMoveSpeed},
               {"set_mg_memento_select_anim", CmdSelectAnim}});
}

} // namespace Vell
