// The word-pieces game's own commands: prepare, its layout and its five colours (start, stop and the hint are
// shared).
#include "game/minigames/MGSplitWords.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

MGSplitWords* Game(Quest& q) { return CommandGame<MGSplitWords>(q, MiniGameKind::SplitWords); }

bool CmdPrepare(Quest& q) { return PrepareCommand<MGSplitWords>(q, MiniGameKind::SplitWords, 4); }

bool CmdFieldParams(Quest& q) {
    MGSplitWords* game = Game(q);
    if (game && HasWords(q, 6,
                         "Split field params are its upper-left corner coordinates, width and a pair of distances "
                         "between words")) {
        game->mGridX = WordInt(q, 1);
        game->mGridY = WordInt(q, 2);
        game->mGridWidth = WordInt(q, 3);
        game->mFirstDistance = WordInt(q, 4);
        game->mRowDistance = WordInt(q, 5);
    }
    return true;
}

bool CmdWordsParams(Quest& q) {
    MGSplitWords* game = Game(q);
    if (game && HasWords(q, 5,
                         "Split words params are its upper-left corner coordinates, width and distance between "
                         "lines")) {
        game->mTextX = WordInt(q, 1);
        game->mTextY = WordInt(q, 2);
        game->mTextWidth = WordInt(q, 3);
        game->mTextLine = WordInt(q, 4);
    }
    return true;
}

// The five colour commands share their message; the keyword tells which colour.
bool CmdColour(Quest& q) {
    MGSplitWords* game = Game(q);
    if (!game || !HasWords(q, 4, "Split words colors are all RGB"))
        return true;
    const Color colour = WordsColour(q);
    const std::string& word = q.Word(0);
    Color* target = word == "set_mg_split_words_color"           ? &game->mTextColour
                    : word == "set_mg_split_field_color"         ? &game->mGridColour
                    : word == "set_mg_split_field_over_color"    ? &game->mHoverColour
                    : word == "set_mg_split_field_sel_color"     ? &game->mSelectedColour
                                                                 : &game->mDoneColour;
    *target = colour;
    return true;
}

} // namespace

void AddSplitWordsCommands(QuestCommandTable& table) {
    table.Add({{"prepare_mg_split", CmdPrepare},
               {"set_mg_split_hint", CmdWordGameHint},
               {"set_mg_split_field_params", CmdFieldParams},
               {"set_mg_split_words_params", CmdWordsParams},
               {"set_mg_split_words_color", CmdColour},
               {"set_mg_split_field_color", CmdColour},
               {"set_mg_split_field_over_color", CmdColour},
               {"set_mg_split_field_sel_color", CmdColour},
               {"set_mg_split_field_done_color", CmdColour}});
}

} // namespace Vell
