// The word search's own commands: prepare and its layout and colours (start, stop and the hint are shared).
#include "game/minigames/MGJumble.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

MGJumble* Game(Quest& q) { return CommandGame<MGJumble>(q, MiniGameKind::Jumble); }

// The command word is word 0, so six words mean that width and height are present as words 4 and
// 5. With four or five words the error is reported, but the game is still prepared with a field of
// 10 by 9.
bool CmdPrepare(Quest& q) {
    return PrepareCommand<MGJumble>(q, MiniGameKind::Jumble, 4, [&q](MGJumble& game, int object, int x, int y) {
        int width = 1, height = 1;
        if (q.mWordCount >= 6) {
            width = WordInt(q, 4);
            height = WordInt(q, 5);
        } else if (q.mWordCount >= 4) {
            q.ReportError("Jumble field requires its width and height in chars to get started");
            width = 10;
            height = 9;
        }
        game.Prepare(object, x, y, width, height);
    });
}

// The new geometry applies at once, because CentreX and CentreY work from these fields at each
// call. mOriginX is the centre of column 0: with origin 100 and pitch 20, column 3 is centred at
// 160.
bool CmdFieldParams(Quest& q) {
    MGJumble* game = Game(q);
    if (game &&
        HasWords(q, 5, "Jumble field params are its upper-left corner coordinates and a distances between letters")) {
        game->mOriginX = WordInt(q, 1);
        game->mOriginY = WordInt(q, 2);
        game->mPitchX = WordInt(q, 3);
        game->mPitchY = WordInt(q, 4);
    }
    return true;
}

// The fifth number goes to mStrikeOffset and may be negative, as its default of -6 is.
bool CmdWordsParams(Quest& q) {
    MGJumble* game = Game(q);
    if (game && HasWords(q, 6, "Jumble words params are two strings bottom-center coordinates and a height of a strike")) {
        game->mLineAX = WordInt(q, 1);
        game->mLineAY = WordInt(q, 2);
        game->mLineBX = WordInt(q, 3);
        game->mLineBY = WordInt(q, 4);
        game->mStrikeOffset = WordInt(q, 5);
    }
    // True is returned even when there is no game or too few words; the old settings then stay.
    return true;
}

bool CmdFieldColour(Quest& q) {
    MGJumble* game = Game(q);
    if (game && HasWords(q, 4, "Jumble field color are R,G,B numbers"))
        game->mFieldColour = WordsColour(q);
    return true;
}

bool CmdWordsColour(Quest& q) {
    MGJumble* game = Game(q);
    if (game && HasWords(q, 4, "Jumble words color are R,G,B numbers"))
        game->mWordsColour = WordsColour(q);
    return true;
}

} // namespace

void AddJumbleCommands(QuestCommandTable& table) {
    // A new command needs a row here besides its handler. CmdWordGameHint is the one handler not
    // defined above.
    table.Add({{"prepare_mg_jumble", CmdPrepare},
               {"set_mg_jumble_hint", CmdWordGameHint},
               {"set_mg_jumble_field_params", CmdFieldParams},
               {"set_mg_jumble_words_params", CmdWordsParams},
               {"set_mg_jumble_field_color", CmdFieldColour},
               {"set_mg_jumble_words_color", CmdWordsColour}});
}

} // namespace Vell
