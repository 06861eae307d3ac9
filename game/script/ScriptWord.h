#pragma once
// Statements that the program builds by writing names into text and hands to Quest::Execute (delayed statements,
// the logic games' bindings, the editor's commands) put each name through QuoteScriptWord, so that a name holding
// a blank or another separator is split into words as one word.
#include <string>

namespace Vell {

class Quest;

// The word as it is when it splits as one word; otherwise between double quotes. A name that itself holds a
// double quote cannot be written as one word.
std::string QuoteScriptWord(const std::string& word);

// The word count of the statement being run without the empty last word that a closing quote or a separator at
// the end leaves, for commands whose form depends on their word count.
int CountedWords(const Quest& quest);
// The counted words of the statement being run, each after a blank, as messages quote it.
std::string StatementText(const Quest& quest);

} // namespace Vell
