// The message, note and save sets and the condition words and lists that test them.
#include "game/script/Quest.h"
#include <cmath>

namespace Vell {

void Quest::Post(const std::string& name) { mMessages.insert(name); }

void Quest::AddNote(const std::string& name) { mNotes.insert(name); }

void Quest::RemoveNote(const std::string& name) { mNotes.erase(name); }

namespace {

bool EndsWith(const std::string& word, std::string_view tail) {
    return word.size() >= tail.size() && word.compare(word.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// The order of the tests matters: a posted name such as "door_is_ready" satisfies the condition
// before the object itself is asked.
bool Quest::EvalCondition(const std::string& word) {
    if (!word.empty() && word[0] == '{') {
        // Strips the braces, so "{a>1}" evaluates "a>1"; if the closing brace is missing, only the
        // first character is dropped.
        const size_t inner = word.size() >= 2 && word.back() == '}' ? word.size() - 2 : word.size() - 1;
        return std::fabs(mTeSk->Evaluate(word.substr(1, inner))) >= 0.0001;
    }
    if (word.size() > 4 && word.compare(0, 4, "not_") == 0) return !EvalCondition(word.substr(4));
    if (word == "and") {
        // Join words return the value that changes nothing: x && true and x || false are both x.
        // The list can thus combine them like ordinary words.
        mJoinMode = 1;
        return true;
    }
    if (word == "or") {
        mJoinMode = 2;
        return false;
    }
    if (mNotes.count(word) || mMessages.count(word) || mHost->SaveSet().count(word)) return true;
    // "<object>_is_ready" and "<object>_is_visible": the suffix goes with the character before it.
    if (word.size() > 8 && EndsWith(word, "is_ready")) {
        // Nine characters go, the suffix and its underscore: "door_is_ready" leaves "door".
        const int object = FindObjectQuiet(word.substr(0, word.size() - 9));
        return object >= 0 && mObjects[static_cast<size_t>(object)].IsReady();
    }
    if (word.size() > 9 && EndsWith(word, "is_visible")) {
        if (word.size() < 11) return false;  // "is_visible" alone names no object
        const int object = FindObjectQuiet(word.substr(0, word.size() - 11));
        return object >= 0 && mObjects[static_cast<size_t>(object)].mVisible;
    }
    if (!word.empty() && word[0] == '^') {
        if (word == "^covered") return mHost->CoverLevel() == 255;
        if (word == "^uncovered") return mHost->CoverLevel() == 0;
        if (word == "^windowed") return mHost->IsWindowed();
        if (word == "^fullscreen") return !mHost->IsWindowed();
        if (word == "^first_launch") return mHost->IsFirstLaunch();
        if (word == "^custom_cursors") return mHost->CustomCursorsOn();
        if (word == "^no_custom_cursors") return !mHost->CustomCursorsOn();
    }
    return false;
}

bool Quest::EvalLoopCondition(const std::string& word) { return EvalCondition(word); }

bool Quest::EvalConditionList(int first, bool shortCircuit, const char* errorText) {
    mJoinMode = 0;
    bool value = EvalCondition(Word(first));
    int last = mWordCount;
    if (last > first + 1 && Word(last - 1).empty()) --last;  // a statement that ends with a separator
    // Words combine strictly left to right without precedence: "a or b and c" means (a or b) and
    // c.
    for (int k = first + 1; k < last; ++k) {
        // With shortCircuit, a false value before an "and" operand ends the whole list: "a and b
        // or c" is false when a is false, even if c holds.
        if (shortCircuit && !value && mJoinMode == 1) return false;
        const std::string word = Word(k);
        const bool result = EvalCondition(word);
        // Two conditions without a join word are reported, and the later one is ignored.
        if (mJoinMode == 0) ReportError(errorText);
        else if (mJoinMode == 1) value = value && result;
        else value = value || result;
    }
    return value;
}

} // namespace Vell
