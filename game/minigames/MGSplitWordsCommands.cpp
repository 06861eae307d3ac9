// The word-pieces game's own commands: prepare, its layout and its five colours (start, stop and the hint are
// shared).
#include "game/minigames/MGSplitWords.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/minigames/MiniGameRanges.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

MGSplitWords* Game(Quest& q) { return CommandGame<MGSplitWords>(q, MiniGameKind::SplitWords); }

bool CmdPrepare(Quest& q) { return PrepareCommand<MGSplitWords>(q, MiniGameKind::SplitWords, 4); }

// A grid or text area of no width or no line distance piles the pieces on one another or draws no text at all;
// such a layout is refused whole and the previous one kept.
constexpr NumberRange kScreenX{0, kGameScreenWidth - 1};
constexpr NumberRange kScreenY{0, kGameScreenHeight - 1};

bool CmdFieldParams(Quest& q) {
    MGSplitWords* game = Game(q);
    if (game && HasWords(q, 6,
                         "Split field params are its upper-left corner coordinates, width and a pair of distances "
                         "between words")) {
        int x = 0, y = 0, width = 0, rows = 0;
        if (RangedInt(q, 1, "the grid's x", kScreenX, x) && RangedInt(q, 2, "the grid's y", kScreenY, y) &&
            RangedInt(q, 3, "the grid's width", {4, kGameScreenWidth}, width) &&
            RangedInt(q, 5, "the distance between rows", {1, kGameScreenHeight}, rows)) {
            game->mGridX = x;
            game->mGridY = y;
            game->mGridWidth = width;
            game->mFirstDistance = WordInt(q, 4);
            game->mRowDistance = rows;
        }
    }
    return true;
}

bool CmdWordsParams(Quest& q) {
    MGSplitWords* game = Game(q);
    if (game && HasWords(q, 5,
                         "Split words params are its upper-left corner coordinates, width and distance between "
                         "lines")) {
        int x = 0, y = 0, width = 0, line = 0;
        if (RangedInt(q, 1, "the found words' x", kScreenX, x) &&
            RangedInt(q, 2, "the found words' y", kScreenY, y) &&
            RangedInt(q, 3, "the found words' width", {1, kGameScreenWidth}, width) &&
            RangedInt(q, 4, "the distance between lines", {1, kGameScreenHeight}, line)) {
            game->mTextX = x;
            game->mTextY = y;
            game->mTextWidth = width;
            game->mTextLine = line;
        }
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
