// Script files: reading (plain or scrambled twin), the preprocessor that turns them into one compiled text with
// line markers and compiled expressions, the label and jump tables, dialogs.info and opening a scene folder.
#include "engine/foundation/Common.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include "game/minigames/MiniGameSet.h"
#include "game/script/Quest.h"
#include "game/script/SceneChecks.h"
#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace Vell {

namespace {

// Calls fn(line) for each line of a text: lines end at a line feed or a zero byte, carriage returns are dropped.
template <typename Fn>
void ForEachLine(const std::string& text, Fn fn) {
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        line.clear();
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\n' || c == '\0') {
                ++i;
                break;
            }
            if (c != '\r') line += c;
        }
        fn(line);
    }
}

// The length of the whole lines within the first `limit` bytes of a text that is longer: half a line would report
// brackets and quotes it does not lack.
size_t WholeLinesWithin(const std::string& text, size_t limit) {
    size_t keep = limit;
    while (keep > 0 && text[keep - 1] != '\n' && text[keep - 1] != '\0') --keep;
    return keep;
}

// One byte past the ceiling: a larger file is read that far and never whole.
size_t ReadLimit(size_t ceiling) { return ceiling < std::numeric_limits<size_t>::max() ? ceiling + 1 : ceiling; }

std::string TwinName(const std::string& file) {
    return file.size() >= 3 ? file.substr(0, file.size() - 3) + "scx" : file;
}

// One spelling per file for the include cycle check: the disk's own when the file is on disk (the resolver matches
// any letter case; '..' steps and links resolved), else the archive's, which ignores case.
std::string FileKey(const std::string& path) {
    const std::string resolved = FileSystem::ResolvePath(path);
    if (FileSystem::Exists(resolved)) return FileSystem::CanonicalPath(resolved);
    std::string key = path;
    for (char& c : key) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

} // namespace

bool Quest::ReadScriptSource(const std::string& file, std::string& text, bool& cut) {
    text.clear();
    cut = false;
    // The ceiling holds for the text read as for the text compiled. A file is read one byte past what is left of
    // it, so that a larger one is never read whole.
    const size_t left = mScriptByteLimit - std::min(mSourceBytes, mScriptByteLimit);
    const size_t limit = ReadLimit(left);
    bool read = false;
    if (mHost->SceneFileExists(file)) {
        read = mHost->ReadSceneFileUpTo(file, text, limit);
    } else {
        const std::string twin = TwinName(file);
        read = mHost->SceneFileExists(twin) && mHost->ReadScrambledSceneFile(twin, text, limit);
    }
    if (!read) return false;
    if (text.size() > left) {
        text.resize(WholeLinesWithin(text, left));
        cut = true;
        mSourceBytes = mScriptByteLimit;
    } else {
        mSourceBytes += text.size();
    }
    return true;
}

void Quest::CutLoad() {
    if (mExpansionCut) return;
    mExpansionCut = true;
    ReportLoadError(StrFormat("The script grows beyond %zu bytes with its includes; the rest is left out",
                              mScriptByteLimit));
}

void Quest::LoadScript(const std::string& file) {
    mLoadingFile = file;
    ++mScriptGeneration;
    mTold.Forget();
    PreprocessScript(file, mScript);
    BuildLabels();
    BuildJumps();
}

void Quest::PreprocessScript(const std::string& file, std::string& output) {
    mExpandedBytes = 0;
    mSourceBytes = 0;
    mIncludeExpansions = 0;
    mExpansionCut = false;
    std::string text;
    bool cut = false;
    if (!ReadScriptSource(file, text, cut)) {
        ShowPlacedBox(file, "cannot be read", file, "Error loading", MB_OK);
        mScript.clear();
        if (&output != &mScript) output.clear();
        return;
    }
    mIncludeStack.assign(1, FileKey(file));
    PreprocessText(file, text, output, cut);
    mIncludeStack.clear();
}

void Quest::PreprocessText(const std::string& file, const std::string& text, std::string& output, bool cut) {
    const std::string includingFile = mLoadingFile;
    const int includingLine = mLoadingLine;
    mLoadingFile = file;
    output.assign(1, ' ');
    int lineNumber = 1;
    std::string statements;
    std::string copied;
    ForEachLine(text, [&](const std::string& line) {
        if (mExpansionCut) return;
        mLoadingLine = lineNumber;
        if (line.compare(0, 10, "#include \"") == 0) {
            const size_t close = line.find('"', 10);
            if (close == std::string::npos) {
                ReportLoadError("Syntax error in #include command");
            } else {
                std::string path;
                std::string included;
                bool includedCut = false;
                if (!ScriptFilePath(line.substr(10, close - 10), FileRoot::Scene, path)) {
                    // reported
                } else if (std::find(mIncludeStack.begin(), mIncludeStack.end(), FileKey(path)) != mIncludeStack.end()) {
                    ReportLoadError(StrFormat("Syntax error in #include command: \"%s\" includes itself", path.c_str()));
                } else if (mIncludeStack.size() >= kMaxIncludeDepth) {
                    ReportLoadError(StrFormat("Includes nest more than %d files deep at \"%s\"",
                                              static_cast<int>(kMaxIncludeDepth), path.c_str()));
                } else if (++mIncludeExpansions > kMaxIncludeExpansions) {
                    mExpansionCut = true;
                    ReportLoadError(StrFormat("More than %d files are included; the rest is left out",
                                              static_cast<int>(kMaxIncludeExpansions)));
                } else if (!ReadScriptSource(path, included, includedCut)) {
                    // The text compiled so far stays; only the missing file is left out.
                    ReportLoadError(StrFormat("Included file \"%s\" was not found", path.c_str()));
                } else {
                    mIncludeStack.push_back(FileKey(path));
                    std::string compiled;
                    PreprocessText(path, included, compiled, includedCut);
                    mIncludeStack.pop_back();
                    output += compiled;
                }
            }
            ++lineNumber;
            return;
        }
        statements.clear();
        ExtractStatements(line, lineNumber, statements);
        copied.clear();
        for (size_t i = 0; i < statements.size(); ++i) {
            const char c = statements[i];
            if (c == '}') {
                ReportLoadError(StrFormat("Error in '}{ }' like expression in line %d: '%s' ", lineNumber, statements.c_str()));
                copied += c;
            } else if (c == '{') {
                int depth = 0;
                size_t end = i;
                for (; end < statements.size(); ++end) {
                    if (statements[end] == '{') ++depth;
                    else if (statements[end] == '}' && --depth == 0) break;
                }
                if (end >= statements.size()) {
                    ReportLoadError(StrFormat("Error in '{{ }' like expression in line %d: '%s' ", lineNumber, statements.c_str()));
                    continue;  // the '{' is dropped
                }
                const std::string expression = statements.substr(i + 1, end - i - 1);
                const unsigned compileErrors = mTeSk->mCompileErrors;
                const std::string compiled = mTeSk->Compile(expression);
                // A text that did not compile has had its error; its tokens in written order are no further fault.
                if (mTeSk->mCompileErrors == compileErrors) WarnExpressionFaults(expression, compiled);
                copied += '{';
                copied += compiled;
                copied += '}';
                i = end;
            } else {
                copied += c;
            }
        }
        const size_t before = output.size();
        output += StrFormat("[c_ln %d %s]", lineNumber, file.c_str());
        output += copied;
        ++lineNumber;
        // Includes can repeat one file many times over; the whole expanded text has a ceiling.
        mExpandedBytes += output.size() - before;
        if (mExpandedBytes > mScriptByteLimit) CutLoad();
    });
    if (cut) {
        // Told at the first line left out.
        mLoadingLine = lineNumber;
        CutLoad();
    }
    output += StrFormat("[c_ln %d %s]", lineNumber, file.c_str());
    mLoadingFile = includingFile;
    mLoadingLine = includingLine;
}

// The game evaluates such an expression all the same; the author hears of it from the tools, as from tesk.
void Quest::WarnExpressionFaults(const std::string& expression, const std::string& compiled) {
    const TeSk::Faults faults = mTeSk->FindFaults(compiled);
    for (const std::string& token : faults.mStrayTokens)
        ReportLoadWarning("{" + expression + "}: " + TeSk::NoNameMessage(token));
    if (faults.mUnclosed) ReportLoadWarning("{" + expression + "}: " + TeSk::kUnclosedMessage);
    if (faults.mLacksOperand) ReportLoadWarning("{" + expression + "}: " + TeSk::kLacksOperandMessage);
}

void Quest::ExtractStatements(const std::string& line, int lineNumber, std::string& output) {
    bool open = false;
    for (const char c : line) {
        if (c == '[') {
            if (open) ReportLoadError(StrFormat("Error in '[] [' like expression in line %d: '%s'", lineNumber, line.c_str()));
            open = true;
        } else if (c == ']') {
            if (!open) ReportLoadError(StrFormat("Error in '[] ]' like expression in line %d: '%s'", lineNumber, line.c_str()));
            open = false;
        }
    }
    if (open) ReportLoadError(StrFormat("Error in '[] ]' like expression in line %d: '%s'", lineNumber, line.c_str()));
    open = false;
    for (const char c : line) {
        if (open) {
            output += c;
            if (c == ']') open = false;
        } else if (c == '[') {
            output += c;
            open = true;
        }
    }
}

void Quest::BuildLabels() {
    mLabels.clear();
    const std::string& s = mScript;
    const size_t n = s.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (s[i] != '[' || s[i + 1] != '@') continue;
        size_t j = i + 1;
        while (j < n && !IsScriptSeparator(s[j]) && s[j] != ']') ++j;
        const std::string name = s.substr(i + 1, j - i - 1);
        while (j < n && (IsScriptSeparator(s[j]) || s[j] == ']')) ++j;
        mLabels[name] = static_cast<int>(j);
    }
}

namespace {

// The block kinds that pair an opening word with a closing word, in the order their leftovers are reported.
enum BlockKind { kWhile, kFor, kRepeat, kIf, kExpect, kForEach, kRepeatBlock, kSkip, kOnce, kBlockKinds };

struct BlockMessages {
    const char* mNeedOpening;
    const char* mNeedClosing;
};

constexpr BlockMessages kBlockMessages[kBlockKinds] = {
    {"'while ... endw' mismatch. Need more 'while's", "'while ... endw' mismatch. Need more 'endw's"},
    {"'for ... endf' mismatch. Need more 'for's", "'for ... endf' mismatch. Need more 'endf's"},
    {"'repeat ... until' mismatch. Need more 'repeat's", "'repeat ... until' mismatch. Need more 'until's"},
    {"'if ... endif' mismatch. Need more 'if's", "'if ... endif' mismatch. Need more 'endif's"},
    {"'expect ... ende' mismatch. Need more 'expects's", "'expect ... ende' mismatch. Need more 'ende's"},
    {"'for_each ... endfe' mismatch. Need more 'for_eaches's", "'for_each ... endfe' mismatch. Need more 'endfe's"},
    {"'?x ... endx' mismatch. Need more '?x's", "'?x ... endx' mismatch. Need more 'endx's"},
    {"'skip ... ends' mismatch. Need more 'skip's", "'skip ... ends' mismatch. Need more 'ends's"},
    {"'once ... endo' mismatch. Need more 'once's", "'once ... endo' mismatch. Need more 'endo's"},
};

constexpr const char* kSubWithoutReturn = "'sub ... return' mismatch. Need more 'return's";

// The source line and file of a position in the compiled text: those of the last line marker before it.
void PlaceOfCompiled(const std::string& compiled, size_t position, std::string& line, std::string& file) {
    static const std::string kMarker = "[c_ln ";
    const size_t marker = compiled.rfind(kMarker, position);
    if (marker == std::string::npos) return;
    const size_t lineStart = marker + kMarker.size();
    const size_t blank = compiled.find(' ', lineStart);
    const size_t close = compiled.find(']', lineStart);
    if (blank == std::string::npos || close == std::string::npos || blank > close) return;
    line = compiled.substr(lineStart, blank - lineStart);
    file = compiled.substr(blank + 1, close - blank - 1);
}

// The words of the compiled statement whose brackets stand at open and close, as written (no expression or string
// put in).
std::vector<std::string> StatementWords(const std::string& s, size_t open, size_t close) {
    std::vector<std::string> words;
    for (size_t i = open + 1; i < close;) {
        while (i < close && IsScriptSeparator(s[i])) ++i;
        const size_t start = i;
        while (i < close && !IsScriptSeparator(s[i])) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

bool IsRepeatBlockWord(const std::string& s, size_t start, size_t end) {
    if (end - start < 2 || s[end - 1] != 'x' || end >= s.size() || s[end] != ']') return false;
    const char before = s[end - 2];
    return before == '}' || (before >= '0' && before <= '9');
}

} // namespace

void Quest::BuildJumps() {
    mJumps.clear();
    const std::string s = mScript;  // reports may empty mScript; the walk goes on over this copy
    const size_t n = s.size();
    std::vector<int> open[kBlockKinds];
    int openSub = -1;
    bool subReturned = false;
    // Each mismatch is blamed on the word that shows it: an opening word left open, or a closing word with none.
    std::vector<std::pair<std::string, int>> reports;
    int w = 0;
    const auto pop = [&](BlockKind kind) {
        if (open[kind].empty()) {
            reports.emplace_back(kBlockMessages[kind].mNeedOpening, w);
            return 0;
        }
        const int position = open[kind].back();
        open[kind].pop_back();
        return position;
    };
    const auto isWordEnd = [&](size_t i) { return i >= n || IsScriptSeparator(s[i]) || s[i] == '[' || s[i] == ']'; };
    size_t i = 0;
    while (i < n) {
        if (isWordEnd(i)) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (!isWordEnd(i)) ++i;
        w = static_cast<int>(start);
        const int after = static_cast<int>(i);
        if (IsRepeatBlockWord(s, start, i)) {
            const int bracket = static_cast<int>(s.rfind('[', start));
            if (!open[kRepeatBlock].empty()) reports.emplace_back("No nested '?x's allowed", w);
            else open[kRepeatBlock].push_back(bracket);
            continue;
        }
        if (start == 0 || s[start - 1] != '[') continue;
        const std::string_view word(s.data() + start, i - start);
        const bool alone = i < n && s[i] == ']';
        if (word == "while") open[kWhile].push_back(w);
        else if (word == "for") open[kFor].push_back(w);
        else if (word == "repeat") open[kRepeat].push_back(w);
        else if (word == "if") open[kIf].push_back(w);
        else if (word == "expect") open[kExpect].push_back(w);
        else if (word == "for_each") open[kForEach].push_back(w);
        else if (word == "skip" && alone) open[kSkip].push_back(w);
        else if (word == "once" && alone) open[kOnce].push_back(w);
        else if (word == "sub" && alone) {
            // A subroutine without a "return" ends every pass that reaches it: said once, here.
            if (openSub >= 0 && !subReturned) reports.emplace_back(kSubWithoutReturn, openSub);
            openSub = w;
            subReturned = false;
        }
        else if (word == "endw") {
            const int opening = pop(kWhile);
            mJumps[w] = opening;
            mJumps[opening] = after;
        } else if (word == "endf") {
            const int opening = pop(kFor);
            mJumps[w] = opening;
            mJumps[opening] = after;
        } else if (word == "until") {
            mJumps[w] = pop(kRepeat);
        } else if (word == "endif") {
            mJumps[pop(kIf)] = after;
        } else if (word == "ende") {
            mJumps[pop(kExpect)] = after;
        } else if (word == "endfe") {
            mJumps[pop(kForEach)] = after;
        } else if (word == "endx") {
            const int bracket = pop(kRepeatBlock);
            mJumps[bracket] = after;
            mJumps[w] = bracket;
        } else if (word == "ends") {
            mJumps[pop(kSkip)] = after;
        } else if (word == "endo") {
            const int opening = pop(kOnce);
            mJumps[w] = opening + 4;
            mJumps[opening] = w - 2;
        } else if (word == "return" && openSub >= 0) {
            mJumps[openSub] = after;
            subReturned = true;
        }
    }
    for (int kind = 0; kind < kBlockKinds; ++kind)
        if (!open[kind].empty()) reports.emplace_back(kBlockMessages[kind].mNeedClosing, open[kind].back());
    if (openSub >= 0 && !subReturned) reports.emplace_back(kSubWithoutReturn, openSub);
    const std::string runningLine = mCurrentLine, runningFile = mCurrentFile;
    for (const auto& [report, position] : reports) {
        if (mScript.empty()) break;  // a cancelled box ended the script
        PlaceOfCompiled(s, static_cast<size_t>(position), mCurrentLine, mCurrentFile);
        ReportError(report);
    }
    mCurrentLine = runningLine;
    mCurrentFile = runningFile;
}

void Quest::WarnRivalSceneChanges() {
    const std::string s = mScript;
    std::vector<std::string> conditions;  // the [if] statements around the one read, outermost first
    struct Change {
        std::string mFolder, mLine, mFile;
    };
    std::map<std::string, Change> changes;  // by the conditions they run under
    const std::string runningLine = mCurrentLine, runningFile = mCurrentFile;
    const int runningStatement = mWarningStatement;
    for (size_t open = s.find('['); open != std::string::npos;) {
        const size_t close = s.find(']', open);
        if (close == std::string::npos) break;
        const std::vector<std::string> words = StatementWords(s, open, close);
        const size_t statement = open;
        open = s.find('[', close);
        if (words.empty()) continue;
        if (words[0] == "if") {
            conditions.push_back(s.substr(statement, close + 1 - statement));
        } else if (words[0] == "endif") {
            if (!conditions.empty()) conditions.pop_back();
        } else if (words[0] == "switch_to" && words.size() > 1 && !conditions.empty()) {
            // What the script makes of a word only while it runs (a string, an expression, the question text) is
            // no folder to compare.
            std::string key, folder = words[1];
            for (const std::string& condition : conditions) key += (key.empty() ? "" : " ") + condition;
            if (key.find_first_of("?{$") != std::string::npos || folder.find_first_of("?{$") != std::string::npos)
                continue;
            if (folder.back() != '/' && folder.back() != '\\') folder += '/';
            Change here{folder, "", ""};
            PlaceOfCompiled(s, statement, here.mLine, here.mFile);
            const auto [first, added] = changes.emplace(key, here);
            if (added || first->second.mFolder == folder) continue;
            mCurrentLine = here.mLine;
            mCurrentFile = here.mFile;
            mWarningStatement = static_cast<int>(statement) + 1;  // where the runner has it begin
            ReportWarning(StrFormat("Warning: %s leads to %s at %s, line %s, and to %s here: the game goes on in the last",
                                    key.c_str(), first->second.mFolder.c_str(), first->second.mFile.c_str(),
                                    first->second.mLine.c_str(), folder.c_str()));
        }
    }
    mCurrentLine = runningLine;
    mCurrentFile = runningFile;
    mWarningStatement = runningStatement;
}

namespace {

// A scene folder as the scene commands take it, ending with a separator.
std::string AsFolder(std::string name) {
    if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
    return name;
}

} // namespace

void StringScenesCheck::Begin(const Quest& scene) {
    mScene = &scene;
    mWays.clear();
    const std::string& s = scene.mScript;
    for (size_t open = s.find('['); open != std::string::npos;) {
        const size_t close = s.find(']', open);
        if (close == std::string::npos) break;
        const std::vector<std::string> words = StatementWords(s, open, close);
        if (words.size() > 1 && words[0] == "switch_to" && words[1][0] == '$' &&
            std::none_of(mWays.begin(), mWays.end(), [&](const Way& way) { return way.mName == words[1]; })) {
            std::string line, file;
            PlaceOfCompiled(s, open, line, file);
            mWays.push_back({words[1], file + ", line " + line, "", 0});
        }
        open = s.find('[', close);
    }
}

void StringScenesCheck::Judge(Quest& scene) {
    if (&scene != mScene) return;
    const int now = scene.mUpdateCount;
    // Told once a run for its statement, string and folder, however often and for how long the state comes again.
    const auto warn = [&](const std::string& place, const std::string& told, const std::string& message) {
        if (mTold.insert(place + "\n" + told).second)
            scene.mHost->ScriptWarning(place.empty() ? message : place + ": " + message);
    };
    for (Way& way : mWays) {
        const int index = scene.FindStringQuiet(way.mName);
        const auto noted = scene.mStringWrites.find(index);
        if (index <= 0 || noted == scene.mStringWrites.end()) {
            way.mSince = 0;
            continue;
        }
        const Quest::StringWrite& last = noted->second.mLast;
        const Quest::StringWrite& kept = noted->second.mLastFolder;
        const std::string& text = scene.mStrings[static_cast<size_t>(index)].mText;
        const char* name = way.mName.c_str();
        bool fault = false;
        const MiniGame* stopped = nullptr;
        if (!text.empty()) {
            auto [known, added] = mScenes.emplace(AsFolder(text), false);
            if (added)
                known->second = scene.mHost->SceneFileExists(known->first + "game.scr") ||
                                scene.mHost->SceneFileExists(known->first + "game.scx");
            fault = !known->second;
        } else if (!kept.mText.empty() && last.mText.empty() && last.mUpdate <= 1 && scene.mMiniGames) {
            // The game menu's include empties the string in game.scr's first pass: a folder written before that is
            // gone until a later statement writes it again. Empty while no game runs that the options screen would
            // stop, the way back is not needed; emptied later on (the stage won), it is the menu's "no way back" by
            // choice.
            stopped = scene.mMiniGames->RunningStoppedByChange();
            fault = stopped != nullptr;
        }
        if (!fault || way.mSince == 0 || text != way.mText) {
            way.mText = text;
            way.mSince = fault ? now : 0;
        }
        if (!fault || now - way.mSince + 1 < kFleetingUpdates) continue;
        if (!text.empty()) {
            const std::string folder = AsFolder(text);
            warn(last.mPlace, way.mName + " " + folder,
                 StrFormat("Warning: %s names %s, which holds no scene (no game.scr), at the end of updates %d to %d, "
                           "and [switch_to %s] at %s goes there",
                           name, folder.c_str(), way.mSince, now, name, way.mChange.c_str()));
            continue;
        }
        const char* written = kept.mUpdate == 0 ? "written as the scene opens"
                              : kept.mBeforePass ? "written here by a delayed statement"
                                                 : "written here";
        warn(kept.mPlace, way.mName + " emptied",
             StrFormat("Warning: %s %s is emptied after it by %s at %s, and is still empty at the end of updates %d to "
                       "%d while '%s' has its game running: on the way back from Options [switch_to %s] at %s does not "
                       "go to %s, and the game stays stopped: write it again in a statement that runs after that one",
                       name, written, last.mStatement.c_str(), last.mPlace.c_str(), way.mSince, now,
                       stopped->Info().mStartWord, name, way.mChange.c_str(), AsFolder(kept.mText).c_str()));
    }
}

void Quest::LoadDialogsInfo(const std::string& file) {
    mDialogs.clear();
    std::string text;
    if (!mHost->SceneFileExists(file)) return;
    // Told as a script's load errors are, at the file (line 0 names none) or at a line of it.
    const auto tell = [&](int line, const std::string& message) {
        const std::string loading = mLoadingFile;
        mLoadingFile = file;
        mLoadingLine = line;
        ReportLoadError(message);
        mLoadingFile = loading;
        mLoadingLine = 0;
    };
    // Its name is the scene's own, so only a link can lead it out of the game's folder.
    if (!GameFolderHolds(std::span(&file, 1), mSceneFolder)) {
        tell(0, OutsideGameFolderMessage(file));
        return;
    }
    if (!mHost->ReadSceneFileUpTo(file, text, ReadLimit(mScriptByteLimit))) return;
    if (text.size() > mScriptByteLimit) {
        text.resize(WholeLinesWithin(text, mScriptByteLimit));
        const auto lines = std::count_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\0'; });
        tell(static_cast<int>(lines) + 1, StrFormat("The file grows beyond %zu bytes; the rest is left out", mScriptByteLimit));
    }
    std::string name;
    std::string section;
    const auto store = [&] {
        if (!section.empty()) mDialogs[name] = section;
    };
    ForEachLine(text, [&](const std::string& line) {
        const size_t header = line.find("[dialog ");
        if (header != std::string::npos) {
            const size_t close = line.find(']', header + 8);
            if (close != std::string::npos) {
                store();
                name = line.substr(header + 8, close - header - 8);
                section.clear();
                return;
            }
        }
        if (line.empty()) return;
        section += line;
        section += "\n\r";
    });
    store();
}

void Quest::CheckDuplicateNames() {
    std::set<std::string> seen;
    std::set<std::string> duplicates;
    const auto see = [&](const std::string& name) {
        if (!seen.insert(name).second) duplicates.insert(name);
    };
    for (int i = 0; i < mObjectCount; ++i) see(mObjects[static_cast<size_t>(i)].mName);
    for (int i = 1; i < mCounterCount; ++i) see(mCounters[static_cast<size_t>(i)].mName);
    for (int i = 1; i < mListCount; ++i) see(mLists[static_cast<size_t>(i)].mName);
    if (duplicates.empty()) return;
    // Each name is blamed on the place that made it last, a later making being the mistake.
    std::string text;
    for (const std::string& name : duplicates) {
        text += name + "\n";
        const auto made = mNamePlaces.find(name);
        const std::string line = "Duplicate names found: " + name;
        mHost->EchoScriptError(made == mNamePlaces.end() || made->second.empty() ? line : made->second + ": " + line);
    }
    mHost->ShowEchoedBox(text, "Duplicate names found:", MB_OK);
}

void Quest::NoteNameMade(const std::string& name) {
    if (mNotingNames) mNamePlaces[name] = RunPlace();
}

void Quest::CopyNotesFrom(const Quest* parent) {
    if (parent) mNotes = parent->mNotes;
    else mNotes.clear();
}

bool Quest::LoadScene(Quest* parent, const std::string& folder) {
    mBackground = 0;
    mSceneFolder = folder;
    mSceneName = folder;
    // The scene-side tables back to their null entries.
    mObjectCount = 1;
    mObjectMap.clear();
    mObjectMap[mObjects[0].mName] = 0;
    mStringCount = 1;
    mStringMap.clear();
    mInventoryCount = 0;
    mHintTarget = -1;
    mParentQuest = parent;
    CopyNotesFrom(parent);
    mCounterCount = 1;
    mCounterMap.clear();
    mListCount = 1;
    mListMap.clear();
    mTimerCount = 1;
    mTimerMap.clear();
    LoadDialogsInfo(folder + "dialogs.info");
    mCursorLetter = 'l';
    mNotingNames = true;
    mNamePlaces.clear();
    const std::string local = mHost->LocalScriptName();
    if (!local.empty() && (mHost->SceneFileExists(local + ".scr") || mHost->SceneFileExists(local + ".scx"))) {
        LoadScript(local + ".scr");
        Process();
    }
    LoadScript(folder + "init.scr");
    Process();
    if (mHost->SceneFileExists(folder + "local.scr") || mHost->SceneFileExists(folder + "local.scx")) {
        LoadScript(folder + "local.scr");
        Process();
    }
    CheckDuplicateNames();
    mNotingNames = false;
    mNamePlaces.clear();
    const bool haveGame = mHost->SceneFileExists(folder + "game.scr") || mHost->SceneFileExists(folder + "game.scx");
    LoadScript(folder + "game.scr");
    mLoaded = true;
    return haveGame;
}

} // namespace Vell
