// The statement engine: passes over the compiled script, the tokenizer and the dispatch by first word, with the
// forms the engine runs itself (line markers, labels, one-shot statements, inline repeats, string assignments).
#include "engine/foundation/Common.h"
#include "engine/foundation/PerfTimer.h"
#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace Vell {

void Quest::Process() {
    PerfScope scope("Quest::Process");
    mReturnStack.clear();
    mJumpTo = -1;
    mJumpsThisPass = 0;
    RunStatements(0, false);
}

void Quest::RunForEachBody(int position) {
    if (position >= 0) RunStatements(static_cast<size_t>(position), true);
}

void Quest::RunStatements(size_t position, bool stopAfterEndfe) {
    const unsigned generation = mScriptGeneration;
    std::string statement;
    size_t i = position;
    while (i < mScript.size()) {
        // The next ']' ends a statement that begins after the last '[' before it.
        const char* data = mScript.data();
        const void* found = std::memchr(data + i, ']', mScript.size() - i);
        if (!found) return;
        const size_t close = static_cast<size_t>(static_cast<const char*>(found) - data);
        for (size_t k = close; k > i; --k) {
            if (data[k - 1] == '[') {
                mStatementStart = static_cast<int>(k);
                break;
            }
        }
        i = close;
        if (mStatementStart >= 0 && static_cast<size_t>(mStatementStart) <= i) {
            statement.assign(mScript, static_cast<size_t>(mStatementStart), i - static_cast<size_t>(mStatementStart));
            mRunnerStart = mStatementStart;
            const bool goOn = ExecuteTold(statement, mStatementStart);
            mRunnerStart = -1;
            // A replaced script ("run") is never scanned at the old offset.
            if (!goOn || mScript.empty() || generation != mScriptGeneration) return;
            if (stopAfterEndfe && statement == "endfe") return;
            if (mJumpTo >= 0) {
                // Only a jump back can run in circles; forward jumps (skipped blocks) are free.
                if (static_cast<size_t>(mJumpTo) < i && !SpendLoopTurn()) {
                    mJumpTo = -1;
                    return;
                }
                i = static_cast<size_t>(mJumpTo) + 1;
                mJumpTo = -1;
                continue;
            }
        }
        ++i;
    }
}

bool Quest::ExecuteTold(const std::string& statement, int start) {
    const int outer = mWarningStatement;
    const std::string* outerText = mToldStatement;
    mWarningStatement = start;
    mToldStatement = &statement;
    const bool goOn = Execute(statement);
    mWarningStatement = outer;
    mToldStatement = outerText;
    return goOn;
}

void Quest::NoteStringWrite(int index) {
    if (!mNotingStringWrites || index <= 0 || index >= mStringCount) return;
    StringWrites& writes = mStringWrites[index];
    StringWrite& last = writes.mLast;
    last.mPlace = RunPlace();
    last.mStatement = mToldStatement ? "[" + *mToldStatement + "]" : std::string();
    // The folder's load runs before the scene's first update.
    last.mUpdate = mUpdateCount;
    last.mBeforePass = mUpdateCount == 0 || mRunningDelayed;
    last.mText = mStrings[static_cast<size_t>(index)].mText;
    if (!last.mText.empty()) writes.mLastFolder = last;
}

bool Quest::ExecuteWords(const std::vector<std::string>& words) {
    if (words.empty() || words.size() > static_cast<size_t>(kMaxWords)) return true;
    const QuestCommandTable& commands = QuestCommands();
    const int row = commands.Find(words[0]);
    if (row < 0) {
        ReportError("No such operator\"" + words[0] + "\"");
        return true;
    }
    mRunnerStart = -1;
    mItUsed = false;
    for (size_t k = 0; k < words.size(); ++k) mWords[k] = words[k];
    mWordCount = static_cast<int>(words.size());
    if (row < kCommandCounters) ++mCommandUsage[static_cast<size_t>(row)];
    return RunCommand(row);
}

namespace {

// What a command may change of where an object stands and how it moves, compared bit for bit.
std::array<double, 22> MotionOf(const QuestObject& o) {
    return {o.mX,          o.mY,           o.mSlideTargetX,  o.mSlideTargetY,  o.mSlideSpeedX,  o.mSlideSpeedY,
            double(o.mWidth), double(o.mHeight), o.mWidthTarget, o.mHeightTarget, o.mScaleX,    o.mScaleY,
            o.mScaleTargetX, o.mScaleTargetY, o.mRotationTarget, o.mRotationSpeed, double(o.mOscillating),
            o.mOscAmplitude, double(o.mPathActive), double(o.mParent), o.mPivotX, o.mPivotY};
}

} // namespace

bool Quest::RunCommand(int row) {
    const unsigned serial = ++mStatementSerial, errors = mErrorSerial;
    mWordsRead = 1;
    // Only the scene tools note moves: the game's commands pay one test for it.
    const int object = mNotingMoves && mWordCount > 1 ? FindObjectQuiet(mWords[1]) : 0;
    std::optional<std::array<double, 22>> before;
    if (object > 0) before = MotionOf(mObjects[static_cast<size_t>(object)]);
    const bool goOn = QuestCommands().Row(row).mHandler(*this);
    if (before && object < mObjectCount &&
        std::memcmp(MotionOf(mObjects[static_cast<size_t>(object)]).data(), before->data(), sizeof *before) != 0)
        mObjectMoves[object] = {RunPlace(), mToldStatement ? "[" + *mToldStatement + "]" : std::string(), serial};
    // A command that ran statements of its own no longer has its words in the buffer; one that reported an error
    // said what is wrong with them.
    if (serial != mStatementSerial || errors != mErrorSerial) return goOn;
    int extra = mWordsRead;
    while (extra < mWordCount && mWords[static_cast<size_t>(extra)].empty()) ++extra;
    if (extra < mWordCount) WarnIgnoredWords(extra);
    return goOn;
}

int Quest::RepeatCount(const std::string& first) {
    int rounds = 0;
    ArgToInt(first.substr(0, first.size() - 1), rounds);
    if (rounds >= 0) return rounds;
    const std::string message =
        StrFormat("Repeat count %d is below 0 in '%s': the statement runs nothing", rounds, first.c_str());
    if (mTold.First(WarningPlace(), message)) ReportError(message);
    return 0;
}

bool Quest::SpendLoopTurn() {
    if (++mJumpsThisPass <= mJumpBudget) return true;
    if (mJumpsThisPass == mJumpBudget + 1)
        ReportError(StrFormat("More than %d loop turns in one pass: a block end is missing or a loop never ends",
                              mJumpBudget));
    return false;
}

bool Quest::Execute(const std::string& statement) {
    PerfScope scope("Quest::Execute");
    const int ownStart = mRunnerStart;
    mRunnerStart = -1;
    mItUsed = false;

    // Tokenizer. Runs of ordinary characters are copied whole; only the characters below need a look.
    enum : uint8_t { kPlain, kSeparator, kQuote, kOpen, kClose, kBackquote, kQuestion };
    static const std::array<uint8_t, 256> kClass = [] {
        std::array<uint8_t, 256> table{};
        for (int c = 0; c < 256; ++c)
            if (IsScriptSeparator(static_cast<char>(c))) table[static_cast<size_t>(c)] = kSeparator;
        table['"'] = kQuote;
        table['{'] = kOpen;
        table['}'] = kClose;
        table['`'] = kBackquote;
        table['?'] = kQuestion;
        return table;
    }();
    int count = 1;
    mWords[0].clear();
    std::string* word = &mWords[0];
    bool quoted = false;
    int depth = 0;
    bool between = false;
    bool braces = false;
    const char* text = statement.data();
    const size_t length = statement.size();
    for (size_t i = 0; i < length;) {
        const char c = text[i];
        const uint8_t kind = kClass[static_cast<unsigned char>(c)];
        if (kind == kPlain) {
            size_t end = i + 1;
            while (end < length && kClass[static_cast<unsigned char>(text[end])] == kPlain) ++end;
            word->append(text + i, end - i);
            between = false;
            i = end;
            continue;
        }
        ++i;
        if (kind == kQuote) quoted = !quoted;
        else if (kind == kOpen) ++depth, braces = true;
        else if (kind == kClose) --depth;
        if ((kind == kSeparator || kind == kQuote) && !quoted && depth == 0) {
            if (!between) {
                if (count == kMaxWords) {
                    ReportError(StrFormat("Too many words in one statement (more than %d)", kMaxWords));
                    mWordCount = 0;
                    return true;
                }
                word = &mWords[static_cast<size_t>(count++)];
                word->clear();
                between = true;
            }
            continue;
        }
        if (kind == kQuote) continue;  // an opening quote: neither copied nor a word of its own
        between = false;
        if (kind == kBackquote) {
            *word += '\n';
        } else if (kind == kQuestion && !(count > 1 && mWords[0] == "expect")) {
            *word += mQuestion;
            braces = braces || mQuestion.find('{') != std::string::npos;
        } else {
            *word += c;
        }
    }
    mWordCount = count;

    // Expressions inside words become their integer values; whole expressions stay for their commands.
    const auto substitute = [this](std::string& w) {
        if (w.find('{') != std::string::npos && !(w.front() == '{' && w.back() == '}')) SubstituteBraces(w);
    };
    if (braces) substitute(mWords[0]);
    const std::string& first = mWords[0];
    const size_t digit = !first.empty() && first[0] == '-' ? 1 : 0;  // a count below 0 is still a repeat, refused
    const bool repeatForm =
        first.size() > digit + 1 && first[digit] >= '0' && first[digit] <= '9' && first.back() == 'x';
    if (braces && !repeatForm)
        for (int k = 1; k < count; ++k) substitute(mWords[static_cast<size_t>(k)]);

    // Dispatch.
    if (first == "c_ln") {
        mCurrentLine = Word(1);
        mCurrentFile = Word(2);
        return true;
    }
    const QuestCommandTable& commands = QuestCommands();
    if (first == "once" && count == 1) {
        const int row = commands.Find("once");
        if (row < 0) {
            ReportError("No such operator\"once\"");
            return true;
        }
        ++mCommandUsage[static_cast<size_t>(row)];
        return commands.Row(row).mHandler(*this);
    }
    if (first.empty() || first[0] == '@' || first.compare(0, 5, "endif") == 0) return true;
    if (first == "once") {
        const unsigned generation = mScriptGeneration;
        Execute(statement.size() > 5 ? statement.substr(5) : std::string());
        // Only the statement a runner handed over is spent, and only in the script it came from.
        if (ownStart >= 0 && generation == mScriptGeneration && static_cast<size_t>(ownStart) < mScript.size())
            mScript[static_cast<size_t>(ownStart)] = ' ';
        return true;
    }
    if (repeatForm) {
        if (count == 1) {
            const int row = commands.Find(kRepeatBlockKeyword);
            if (row < 0) {
                ReportError("No such operator\"" + first + "\"");
                return true;
            }
            ++mCommandUsage[static_cast<size_t>(row)];
            return commands.Row(row).mHandler(*this);
        }
        const int rounds = RepeatCount(first);
        // The rest of the statement as written, after the first word and one separator.
        size_t end = 0;
        for (int braces = 0; end < statement.size(); ++end) {
            if (statement[end] == '{') ++braces;
            else if (statement[end] == '}') --braces;
            else if (braces == 0 && IsScriptSeparator(statement[end])) break;
        }
        const std::string rest = end < statement.size() ? statement.substr(end + 1) : std::string();
        const std::string saved = mQuestion;
        const unsigned generation = mScriptGeneration;
        for (int round = 1; round <= rounds && generation == mScriptGeneration; ++round) {
            // Each round is a turn of a loop and draws on the pass's jump budget like the block loops.
            if (!SpendLoopTurn()) break;
            mQuestion = StrFormat("%02d", round);
            // A one-shot statement inside spends the repeat statement itself.
            mRunnerStart = ownStart;
            Execute(rest);
        }
        mQuestion = saved;
        return true;
    }
    const int row = commands.Find(first);
    if (row >= 0) {
        if (row < kCommandCounters) ++mCommandUsage[static_cast<size_t>(row)];
        return RunCommand(row);
    }
    if (first[0] == '$') {
        SetString(first, Word(1));
        if (mNotingStringWrites) NoteStringWrite(FindStringQuiet(first));
        return true;
    }
    ReportError("No such operator\"" + first + "\"");
    return true;
}

} // namespace Vell
