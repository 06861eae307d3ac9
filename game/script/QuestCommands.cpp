/*
 * Builds the keyword table from the families' rows and finds a statement's handler by its first
 * word, preferring whole-word rows to prefix rows.
 */
#include "game/script/QuestCommands.h"

namespace Vell {

void QuestCommandTable::Add(std::initializer_list<QuestCommand> rows) {
    for (const QuestCommand& row : rows) {
        const int index = static_cast<int>(mRows.size());
        // The map's keys are views of the keyword text, not copies, so keywords must outlive the
        // table, as string literals do.
        mRows.push_back(row);
        if (row.mPrefix) mPrefixRows.push_back(index);
        else mWhole.emplace(row.mKeyword, index);  // the first row of a keyword wins
    }
}

int QuestCommandTable::Find(std::string_view word) const {
    const auto found = mWhole.find(word);
    if (found != mWhole.end()) return found->second;
    for (int index : mPrefixRows)
        if (word.substr(0, mRows[static_cast<size_t>(index)].mKeyword.size()) == mRows[static_cast<size_t>(index)].mKeyword)
            return index;
    return -1;
}

const QuestCommandTable& QuestCommands() {
    // Families added earlier win when keywords repeat or prefixes overlap.
    static const QuestCommandTable table = [] {
        QuestCommandTable t;
        AddFlowCommands(t);
        AddStateCommands(t);
        AddMotionCommands(t);
        AddFadeCommands(t);
        AddHintCommands(t);
        AddObjectCommands(t);
        AddDrawingCommands(t);
        AddSceneCommands(t);
        AddButtonCommands(t);
        AddSoundTextCommands(t);
        AddMiniGameCommands(t);
        AddDebugCommands(t);
        return t;
    }();
    return table;
}

} // namespace Vell
