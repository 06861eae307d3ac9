// Argument conversions, lookups by name, the two error boxes and the parameter count check.
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/foundation/PerfTimer.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "game/script/ScriptFiles.h"
#include "game/script/ScriptWord.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vell {

namespace {

// Cuts a text into items at every '_' outside braces (an expression may hold '_' in its names).
std::vector<std::string> SplitItems(const std::string& text) {
    std::vector<std::string> items(1);
    int depth = 0;
    for (const char c : text) {
        if (c == '{') ++depth;
        else if (c == '}') --depth;
        // Testing for depth <= 0 rather than == 0 keeps a stray '}' from switching off the
        // splitting for the rest of the text.
        if (c == '_' && depth <= 0) items.emplace_back();
        else items.back() += c;
    }
    return items;
}

// An empty word fails, so the number conversions report it instead of passing it to the parser.
bool OnlyChars(const std::string& word, std::string_view allowed) {
    if (word.empty()) return false;
    for (const char c : word)
        if (allowed.find(c) == std::string_view::npos) return false;
    return true;
}

int ClampToInt(int64_t value) {
    return static_cast<int>(value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : value));
}

} // namespace

// The forms shared by the integer and the double conversion; false when the word is none of them.
template <typename T>
static bool ConvertSharedForms(Quest& quest, const std::string& word, T& out, void (Quest::*convert)(const std::string&, T&)) {
    // An expression loses its outer braces before evaluation: "{a+1}" has 5 characters, so 3 are
    // taken from position 1. Without a closing brace the rest of the word is taken, and a lone "{"
    // gives a length of 0, which substr accepts.
    if (word[0] == '{') {
        const size_t inner = word.size() >= 2 && word.back() == '}' ? word.size() - 2 : word.size() - 1;
        const double value = quest.mTeSk->Evaluate(word.substr(1, inner));
        if constexpr (std::is_same_v<T, int>) out = TruncToInt(value);
        else out = value;
        return true;
    }
    if (word == "x" || word == "y") {
        out = word == "x" ? quest.mMouseX : quest.mMouseY;
        return true;
    }
    const bool isRnd = word.compare(0, 3, "rnd") == 0;
    // Both forms take a list of items after the fourth character. "rnd" picks one by chance, "arr"
    // picks the one numbered by the question text. A word of three letters has no list and gives 0
    // without an error.
    if (isRnd || word.compare(0, 3, "arr") == 0) {
        out = 0;
        if (word.size() < 4) return true;
        // The appended '_' closes the last item and the empty piece behind it is dropped:
        // "rnd_5_7" gives "5_7_", then "5", "7" and "", of which two stay.
        std::vector<std::string> items = SplitItems(word.substr(4) + "_");
        items.pop_back();  // the piece after the appended '_'
        // Each non-empty item is converted before one is chosen, so expressions in items that are
        // not picked are evaluated too, and their errors are shown. Empty items keep the value 0.
        // The conversion is the caller's own, which lets an item use the other forms.
        std::vector<T> values(items.size(), T());
        for (size_t i = 0; i < items.size(); ++i)
            if (!items[i].empty()) (quest.*convert)(items[i], values[i]);
        // A brace left open swallows the appended '_' as well, so "rnd_{a" yields a single piece
        // that pop_back removes. With no values left, the result stays 0 and RandomInt is not
        // asked for a choice out of none.
        if (values.empty()) return true;
        if (isRnd) {
            out = values[static_cast<size_t>(RandomInt(static_cast<int>(values.size())))];
            return true;
        }
        int k = 0;
        StringToInt(quest.mQuestion, k);
        // The question text counts from 1: with "arr_5_7" and the question "2", k - 1 is 1 and the
        // result is 7. A number outside the list is reported and leaves the result at 0.
        if (k >= 1 && static_cast<size_t>(k) <= values.size()) out = values[static_cast<size_t>(k - 1)];
        else quest.ReportError(StrFormat("The question text '%s' names no item of '%s'", quest.mQuestion.c_str(), word.c_str()));
        return true;
    }
    return false;
}

// Tries the shared forms first, then r(a_b) or r(a_b_step), then a plain whole number. A word that
// fits none of them is reported and gives 0, so the caller can go on with a defined value.
void Quest::ArgToInt(const std::string& word, int& out) {
    if (!word.empty() && ConvertSharedForms<int>(*this, word, out, &Quest::ArgToInt)) return;
    if (word.compare(0, 2, "r(") == 0) {
        out = 0;
        // Drops "r(" in front and one character at the end, which the next test requires to be
        // ')'. A bare "r(" gives one empty part and is refused by the count of parts.
        const std::vector<std::string> parts = SplitItems(word.substr(2, word.size() >= 3 ? word.size() - 3 : 0));
        if (word.back() != ')' || parts.size() < 2 || parts.size() > 3) {
            ReportError("Bad format of r() function.");
            return;
        }
        int a = 0, b = 0, step = 1;
        ArgToInt(parts[0], a);
        ArgToInt(parts[1], b);
        if (parts.size() == 3) ArgToInt(parts[2], step);
        // A step of 0 would divide by zero below. Equal ends are allowed and leave one choice, a
        // itself.
        if (b < a || step <= 0) {
            ReportError(StrFormat("Bad range in r() function: '%s'", word.c_str()));
            out = a;
            return;
        }
        // Both ends can be hit when the step divides the range: r(1_10_3) gives 9 / 3 + 1 = 4
        // choices, that is 1, 4, 7 or 10. The 64-bit arithmetic matters for wide ranges: from
        // -2000000000 to 2000000000 the difference does not fit an int, so the number of choices
        // is clamped before the draw.
        const int64_t choices = (static_cast<int64_t>(b) - a) / step + 1;
        out = ClampToInt(a + static_cast<int64_t>(step) * RandomInt(ClampToInt(choices)));
        return;
    }
    // A lone sign (or, for a double, a lone point) is a number that the conversion reads as 0; what it refuses, as
    // "1..2" or "--1", is no number.
    if (OnlyChars(word, "0123456789-") && StringToInt(word, out)) return;
    ReportError(StrFormat("Parameter '%s' should be integer", word.c_str()));
    out = 0;
}

// Follows the same order as ArgToInt, but two parts mean a continuous range and three parts a
// stepped one.
void Quest::ArgToDouble(const std::string& word, double& out) {
    if (!word.empty() && ConvertSharedForms<double>(*this, word, out, &Quest::ArgToDouble)) return;
    if (word.compare(0, 2, "r(") == 0) {
        out = 0;
        const std::vector<std::string> parts = SplitItems(word.substr(2, word.size() >= 3 ? word.size() - 3 : 0));
        if (word.back() != ')' || parts.size() < 2 || parts.size() > 3) {
            ReportError("Bad format of r() function.");
            return;
        }
        double a = 0, b = 0, step = 1;
        ArgToDouble(parts[0], a);
        ArgToDouble(parts[1], b);
        if (parts.size() == 3) ArgToDouble(parts[2], step);
        // Written as negated comparisons so that a NaN from an expression is also refused, as
        // every ordered comparison with NaN is false.
        if (!(b >= a) || (parts.size() == 3 && !(step > 0))) {
            ReportError(StrFormat("Bad range in r() function: '%s'", word.c_str()));
            out = a;
            return;
        }
        if (parts.size() == 2) out = a + RandomFloat(static_cast<float>(b - a));
        else out = a + step * RandomInt(RoundToInt((b - a) / step));
        return;
    }
    // Exponents are not accepted: "1e5" holds a character outside the allowed set and is reported.
    if (OnlyChars(word, "0123456789-.") && StringToDouble(word, out)) return;
    ReportError(StrFormat("Parameter '%s' should be double", word.c_str()));
    out = 0;
}

void Quest::ArgToBool(const std::string& word, bool& out) {
    if (!word.empty() && word[0] == '{') {
        const size_t inner = word.size() >= 2 && word.back() == '}' ? word.size() - 2 : word.size() - 1;
        // Expression results are doubles, so values closer to zero than 0.0001 count as false and
        // rounding remains do not turn a condition true.
        out = std::fabs(mTeSk->Evaluate(word.substr(1, inner))) >= 0.0001;
    } else if (word == "true" || word == "on" || word == "yes") {
        out = true;
    } else if (word == "false" || word == "off" || word == "no") {
        out = false;
    } else {
        // Here out keeps the value the caller gave it, unlike the number conversions, which set 0
        // after an error. A bare "1" or "0" also ends here; only the listed words and braces are
        // accepted.
        ReportError("Parameter should be convertible to bool ('true','on','yes','false','off','no').");
    }
}

void Quest::ArgToText(const std::string& word, std::string& out) {
    // A '$' word goes through FindString, so it reports an unknown name and also changes what
    // "$it" refers to.
    if (!word.empty() && word[0] == '$') out = mStrings[static_cast<size_t>(FindString(word))].mText;
    else out = word;
}

// Replaces each {expression} inside a word by its value as a whole number. Braces do not nest, as
// the first '}' after a '{' ends the expression, and inserted digits are not scanned again. Text
// from a '{' without a '}' onward is copied unchanged.
void Quest::SubstituteBraces(std::string& word) {
    std::string result;
    size_t i = 0;
    while (i < word.size()) {
        const size_t open = word.find('{', i);
        const size_t close = open == std::string::npos ? open : word.find('}', open);
        if (close == std::string::npos) {
            result.append(word, i, std::string::npos);
            break;
        }
        result.append(word, i, open - i);
        const std::string value = StrFormat("%d", TruncToInt(mTeSk->Evaluate(word.substr(open + 1, close - open - 1))));
        // One-digit values get a leading zero: 7 in "pic{...}" gives "pic07", while 12 and -5
        // already have two characters and stay as they are.
        if (value.size() == 1) result += '0';
        result += value;
        i = close + 1;
    }
    word = result;
}

// Turns a name into an index of mObjects and remembers it for a later "it". The object map is
// asked first, then, for names starting with '_', the references.
int Quest::find_obj(const std::string& name) {
    PerfScope scope("Quest::find_obj");
    if (name != "it") {
        mItUsed = true;
        const auto found = mObjectMap.find(name);
        int result = found == mObjectMap.end() ? 0 : found->second;
        // Stored even when the lookup fails, so "it" no longer means the object named before; the
        // reference loop overwrites it when it finds a match.
        mItObject = result;
        if (result == 0 && !name.empty() && name[0] == '_') {
            for (int i = 0; i < mReferenceCount; ++i) {
                if (mReferences[static_cast<size_t>(i)].mName == name) {
                    result = mReferences[static_cast<size_t>(i)].mObject;
                    mItObject = result;
                    break;
                }
            }
        }
        // Index 0 stands for not found, so an object or reference that leads to 0 is reported just
        // like an unknown name.
        if (result <= 0 || result >= kMaxObjects) {
            ReportError("No such object or reference\"" + name + "\"");
            return 0;
        }
        return result;
    }
    // Reports a use of "it" while mItUsed is still set from an earlier lookup, but then goes on
    // and returns the object if the index is in range.
    if (mItUsed) ReportError("The 'it' doesn't mean what you think it does.");
    if (mItObject < 0 || mItObject >= kMaxObjects) {
        ReportError("'it' object is not defined");
        return kNoScanObject;
    }
    mItUsed = true;
    return mItObject;
}

// Answers -1 instead of showing an error, and a named lookup leaves mItObject and mItUsed alone. A
// reference may lead to index 0 here, which find_obj would refuse.
int Quest::FindObjectQuiet(const std::string& name) {
    if (name == "it") {
        if (mItObject < 0 || mItObject >= kMaxObjects) return -1;
        mItUsed = true;
        return mItObject;
    }
    const auto found = mObjectMap.find(name);
    if (found != mObjectMap.end() && found->second > 0) return found->second;
    if (!name.empty() && name[0] == '_') {
        const int slot = FindReference(name, false);
        if (slot >= 0) {
            const int object = mReferences[static_cast<size_t>(slot)].mObject;
            if (object >= 0 && object < kMaxObjects) return object;
        }
    }
    return -1;
}

// After a failed lookup by name this refers to record 0, so the caller gets a record to work on
// and cannot tell from it that the name was wrong.
QuestObject& Quest::FindObjectRecord(const std::string& name) {
    return mObjects[static_cast<size_t>(find_obj(name))];
}

int Quest::FindReference(const std::string& name, bool report) {
    for (int i = 0; i < mReferenceCount; ++i)
        if (mReferences[static_cast<size_t>(i)].mName == name) return i;
    if (!report) return -1;
    ReportError(StrFormat("No such reference \"%s\"", name.c_str()));
    // With report set, the result is used directly as an index by FindObjectByScan, so that case
    // returns kNoReference and not -1.
    return kNoReference;
}

// Returns a position in mObjZBuf, not an index of mObjects; the two must not be mixed. A '_' name
// is first replaced by the name of the object it refers to, and empty slots are skipped.
int Quest::FindObjectByScan(const std::string& name) {
    std::string objectName = name;
    if (!name.empty() && name[0] == '_') {
        const int object = mReferences[static_cast<size_t>(FindReference(name, true))].mObject;
        objectName = object >= 0 && object < kMaxObjects ? mObjects[static_cast<size_t>(object)].mName : std::string();
    }
    for (int i = 0; i < mObjectCount; ++i)
        if (mObjZBuf[static_cast<size_t>(i)] && mObjZBuf[static_cast<size_t>(i)]->mName == objectName) return i;
    ReportError("No such object \"" + name + "\"");
    return kNoScanObject;
}

int Quest::FindSound(const std::string& name) {
    for (int i = 0; i < mSoundCount; ++i)
        if (mSounds[static_cast<size_t>(i)].mName == name) return i;
    ReportError("No such sound \"" + name + "\"");
    return -1;
}

namespace {

// Treats a stored index of 0 or less as absent, so for counters, lists and timers slot 0 is not
// reachable by name.
int FindInMap(const std::map<std::string, int>& map, const std::string& name) {
    const auto found = map.find(name);
    return found == map.end() || found->second <= 0 ? -1 : found->second;
}

} // namespace

int Quest::FindCounterQuiet(const std::string& name) { return FindInMap(mCounterMap, name); }

// Reports an unknown name and returns kNoCounter, where the quiet form returns -1. Callers that
// test for a negative result should use the quiet one.
int Quest::FindCounter(const std::string& name) {
    const int index = FindCounterQuiet(name);
    if (index >= 0) return index;
    ReportError("No such counter \"" + name + "\"");
    return kNoCounter;
}

int Quest::FindListQuiet(const std::string& name) { return FindInMap(mListMap, name); }

int Quest::FindList(const std::string& name) {
    const int index = FindListQuiet(name);
    if (index >= 0) return index;
    ReportError("No such list \"" + name + "\"");
    return kNoList;
}

int Quest::FindTimerQuiet(const std::string& name) { return FindInMap(mTimerMap, name); }

// Unlike the other quiet lookups it accepts index 0 as a real string. "$it" is returned as stored,
// without a range check, and a named lookup does not change it.
int Quest::FindStringQuiet(const std::string& name) {
    if (name == "$it") return mItString;
    const auto found = mStringMap.find(name);
    return found == mStringMap.end() ? -1 : found->second;
}

int Quest::FindString(const std::string& name) {
    if (name == "$it") {
        if (mItString >= 0 && mItString < kMaxStrings) return mItString;
        ReportError("'$it' string is not defined");
        return kNoItString;
    }
    const auto found = mStringMap.find(name);
    if (found != mStringMap.end()) {
        // Each successful lookup by name makes that string the new "$it"; a failed one sets it to
        // 0, the same index it returns.
        mItString = found->second;
        return found->second;
    }
    ReportError("No such string \"" + name + "\"");
    mItString = 0;
    return 0;
}



// Creates a named string or overwrites the one with that name in its own slot, and makes it the
// new "$it".
void Quest::SetString(const std::string& name, const std::string& text) {
    int index = 0;
    const auto found = mStringMap.find(name);
    if (found != mStringMap.end()) {
        index = found->second;
    } else {
        if (mStringCount >= kMaxStrings) return;  // the table is full: no slot for another text
        index = mStringCount++;
        mStringMap[name] = index;
    }
    QuestString& entry = mStrings[static_cast<size_t>(index)];
    // The whole record is reset first, so formatting given to an earlier text of the same name is
    // lost and the current defaults apply.
    entry = QuestString();
    entry.mName = name;
    entry.mText = text;
    entry.mWrapWidth = mHost->LogicalWidth();
    entry.mColor = mDefaultColor;
    entry.mJustify = mDefaultJustify;
    mItString = index;
    // Inserting into a std::map keeps its iterators valid, so found still tells whether the name
    // was new. The warning therefore comes when the last slot is filled, not when an existing
    // string is rewritten in a full table.
    if (found == mStringMap.end() && mStringCount == kMaxStrings) ReportError("Warning: max number of strings reached.");
}

namespace {

std::string LinesJoined(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string ErrorBoxText(const std::string& message, const std::string& place) {
    return message + (place.empty() ? std::string() : "\n\n" + place) + "\n\nContinue?";
}

} // namespace

int Quest::ShowPlacedBox(const std::string& place, const std::string& line, const std::string& text,
                         const std::string& caption, unsigned flags) {
    // The echo is written before the box is shown, so the message is already in the stream while
    // the box waits for an answer.
    mHost->EchoScriptError(LinesJoined(place.empty() ? line : place + ": " + line));
    return mHost->ShowEchoedBox(text, caption, flags);
}

// A non-empty include stack means that a script file is being loaded, so the loading position
// applies and not that of the running statement.
std::string Quest::ErrorPlace() const { return mIncludeStack.empty() ? RunPlace() : LoadPlace(); }

std::string Quest::RunPlace() const {
    return mCurrentFile.empty() ? std::string() : StrFormat("%s, line %s", mCurrentFile.c_str(), mCurrentLine.c_str());
}

std::string Quest::LoadPlace() const {
    return mLoadingLine > 0 ? StrFormat("%s, line %d", mLoadingFile.c_str(), mLoadingLine) : mLoadingFile;
}

// The box of a script error names the place in its text too, as title bars are often cut off or not shown at all;
// the same words go to the standard error stream, on one line. An error outside any script file has no place.
void Quest::ReportError(const std::string& message) { ReportError(message, std::string()); }

void Quest::ReportError(const std::string& message, const std::string& subject) {
    const std::string line = subject.empty() ? message : message + ": " + subject;
    ReportRunError(line, line);
}

// The reason goes to the log and the echo, while the box shows only the message. Without a reason
// it is an ordinary error and nothing is logged here.
void Quest::ReportErrorBecause(const std::string& message, const std::string& reason) {
    if (reason.empty()) return ReportError(message);
    const std::string place = RunPlace();
    const std::string told = message + ": " + reason;
    mHost->LogLine(place.empty() ? told : place + ": " + told);
    ReportRunError(message, told);
}

// Control returns to the caller whichever button is pressed, which is why the conversions and
// lookups still hand back a value after reporting.
void Quest::ReportRunError(const std::string& boxLine, const std::string& echoLine) {
    ++mErrorSerial;
    const std::string caption =
        StrFormat("Error on line %s in %s (t: %.2f)", mCurrentLine.c_str(), mCurrentFile.c_str(), mSceneTime);
    const std::string place = RunPlace();
    // Cancel empties mScript; OK leaves it as it is.
    if (ShowPlacedBox(place, echoLine, ErrorBoxText(boxLine, place), caption, MB_OKCANCEL | MB_ICONERROR) == IDCANCEL)
        mScript.clear();
}

void Quest::ReportLoadError(const std::string& message) { ReportLoadError(message, LoadPlace()); }

void Quest::ReportLoadError(const std::string& message, const std::string& echoPlace) {
    const std::string caption = StrFormat("Error in %s (t: %.2f)", mLoadingFile.c_str(), mSceneTime);
    const std::string text = ErrorBoxText(message, LoadPlace());
    // Cancel during loading asks the host to stop, where a run error only empties the script. The
    // echo may name a different place than the box, which uses the loading position.
    if (ShowPlacedBox(echoPlace, message, text, caption, MB_OKCANCEL | MB_ICONERROR) == IDCANCEL) mHost->RequestStop();
}

// A warning is told once for each place and text, as a looping statement would repeat it every round.
void Quest::ReportWarning(const std::string& message) { ReportWarningAt(WarningPlace(), message); }

void Quest::ReportWarningAt(const std::pair<std::string, int>& place, const std::string& message) {
    if (mTold.First(place, message))
        mHost->ScriptWarning(LinesJoined(place.first.empty() ? message : place.first + ": " + message));
}

void Quest::ReportLoadWarning(const std::string& message) {
    const std::string place = LoadPlace();
    // The line number is already part of the place text, so -1 fills the number half of the key.
    if (mTold.First({place, -1}, message))
        mHost->ScriptWarning(LinesJoined(place.empty() ? message : place + ": " + message));
}

// The statement text becomes part of the message and so of the key: two different statements at
// one place are each told once.
void Quest::WarnOfStatement(const std::string& message) { ReportWarning(message + ": [" + StatementText(*this) + "]"); }

// The index from must be valid in mWords, whose first word is the command named in the warning.
void Quest::WarnIgnoredWords(int from, bool onward) {
    WarnOfStatement(
        StrFormat(onward ? "Warning: '%s' ignores the words from '%s' on" : "Warning: '%s' ignores the word '%s'",
                  mWords[0].c_str(), mWords[static_cast<size_t>(from)].c_str()));
}

bool Quest::ScriptFilePath(const std::string& name, FileRoot root, std::string& path,
                           std::span<const char* const> endings) {
    if (GameFilePath(name, root == FileRoot::Scene ? mSceneFolder : std::string(), path, endings)) return true;
    // The box depends on the phase: a run error can empty the script, a load error can stop the
    // host.
    if (mIncludeStack.empty()) ReportError(OutsideGameFolderMessage(name));
    else ReportLoadError(OutsideGameFolderMessage(name));
    return false;
}

bool Quest::CheckParamCount(int count, int minimum, int maximum) {
    // The command takes up to `maximum` words, whether or not this statement's case reads them all.
    mWordsRead = std::max(mWordsRead, maximum);
    // Both limits are inclusive: with 2 to 4 allowed, 5 words give "expecting from 2 to 4 params.
    // Found 5". The caller must act on false itself, as the error box does not end the command.
    if (count >= minimum && count <= maximum) return true;
    if (minimum == maximum) ReportError(StrFormat("Syntax error: expecting %d params. Found %d", minimum, count));
    else ReportError(StrFormat("Syntax error: expecting from %d to %d params. Found %d", minimum, maximum, count));
    return false;
}

} // namespace Vell
