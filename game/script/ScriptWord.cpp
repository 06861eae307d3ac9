/*
 * Writes names as single words of a script statement, and reads the running statement's words back
 * without an empty last one.
 */
#include "game/script/ScriptWord.h"
#include "game/script/Quest.h"

namespace Vell {

std::string QuoteScriptWord(const std::string& word) {
    // An empty word counts as not plain and becomes "", which keeps its place.
    bool plain = !word.empty();
    for (const char c : word) plain = plain && !IsScriptSeparator(c);
    return plain ? word : "\"" + word + "\"";
}

int CountedWords(const Quest& quest) {
    int count = quest.mWordCount;
    if (count > 1 && quest.Word(count - 1).empty()) --count;
    return count;
}

std::string StatementText(const Quest& quest) {
    std::string text;
    for (int k = 0; k < CountedWords(quest); ++k) text += (k ? " " : "") + quest.Word(k);
    return text;
}

} // namespace Vell
