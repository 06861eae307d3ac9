/*
 * Lets literals marked in the source be changed while the program runs. Each ModValSite enters
 * itself in one registry, grouped by source file and ordered by line and counter; its first Read
 * makes a record from the compiled-in value, and later reads answer from that record.
 * ReparseModValues walks the files that have such records, and ReparseFile scans their text for
 * marks, pairs them with the sites on the same line and stores each literal through StoreLiteral.
 * Pairing goes by compiled line number, so a mark has to stay on its line between build and
 * reparse.
 */
#include "engine/foundation/ModVal.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/PerfTimer.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include <cctype>
#include <climits>
#include <filesystem>
#include <optional>
#include <vector>

#ifndef VELL_SOURCE_DIR
#define VELL_SOURCE_DIR "."
#endif

namespace Vell {

namespace {

namespace fs = std::filesystem;

struct FileEntry {
    bool mHasRegisteredValues = false;
    // The sort order does the pairing: counters grow along a line, so walking the sites of one
    // line in key order meets them in the order their marks stand in the text. The pointers are
    // not owned; a site takes itself out in its destructor.
    std::map<std::pair<int, int>, ModValSite*> mSites;  // (line, counter) -> place
};

struct Registry {
    std::map<std::string, FileEntry> mFiles;  // by path relative to the source tree
    std::string mRoot = VELL_SOURCE_DIR;
    std::optional<fs::file_time_type> mLastChange;
};

// Sites register while static objects are still being made, in no fixed order between source
// files, so the registry is built on first use. Being complete before the first site's constructor
// ends, it is also destroyed after the sites, whose destructors still need it.
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

// The compiler's name of a source file as a path inside the source tree: an absolute name loses the tree's own
// folder, a relative one (made relative to a build folder inside the tree) its leading "./" and "../".
std::string SourceRelativePath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    const std::string root = std::string(VELL_SOURCE_DIR) + "/";
    if (!path.empty() && path.front() == '/') return path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path;
    while (path.compare(0, 2, "./") == 0 || path.compare(0, 3, "../") == 0) path.erase(0, path[1] == '/' ? 2 : 3);
    return path;
}

// The file a stored path names, or nothing when it would lie outside the source tree (an absolute or climbing
// path, or a link that leads out).
std::optional<fs::path> FileInTree(const std::string& stored) {
    if (stored.empty() || stored.front() == '/') return std::nullopt;
    const fs::path relative(stored);
    for (const fs::path& part : relative)
        if (part == "..") return std::nullopt;
    std::error_code error;
    const fs::path root = fs::weakly_canonical(fs::path(GetRegistry().mRoot), error);
    if (error) return std::nullopt;
    const fs::path full = fs::weakly_canonical(root / relative, error);
    if (error) return std::nullopt;
    // Joining an empty name ends the root with a separator, so a neighbour folder whose name
    // merely starts like the root's does not pass as inside.
    const std::string rootText = (root / "").string(), fullText = full.string();
    if (fullText.compare(0, rootText.size(), rootText) != 0) return std::nullopt;
    return full;
}

void ModValBox(const std::string& text, const std::string& caption, unsigned icon) {
    ShowMessageBox(nullptr, text, caption, MB_OK | icon);
}

// ----- literal grammars: each reads from just after '(' and must end at the closing ')'

bool ParseStringLiteral(const std::string& text, std::size_t at, std::string& out) {
    if (at >= text.size() || text[at] != '"') return false;
    std::string value;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] == ' ') ++j;
            // Only spaces may stand between the closing quote and the parenthesis, so adjacent
            // literals such as "a" "b" are refused. The result is assigned after this check, and a
            // refusal leaves out as it was.
            if (j >= text.size() || text[j] != ')') return false;
            out = value;
            return true;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
        case '"': value += '"'; break;
        case '\\': value += '\\'; break;
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        default: return false;
        }
    }
    return false;
}

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool ParseIntegerLiteral(const std::string& text, std::size_t at, int& out) {
    std::size_t i = at;
    // A name must be in the table of named constants; any other word, true or false included, is
    // refused unless the program has added it.
    if (i < text.size() && IsIdentifierStart(text[i])) {
        while (i < text.size() && IsIdentifierChar(text[i])) ++i;
        const auto found = ModValNamedConstants().find(text.substr(at, i - at));
        if (found == ModValNamedConstants().end() || i >= text.size() || text[i] != ')') return false;
        out = found->second;
        return true;
    }
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    long long value = 0;
    std::size_t digits = 0;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        for (i += 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
            if (value > 0xFFFFFFFFLL) return false;
        }
        // Hexadecimal reads as the 32-bit pattern it writes, so 0xFFFFFFFF is -1 as the compiler has it.
        if (value > INT_MAX) value -= 0x100000000LL;
    } else {
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
            value = value * 10 + (text[i] - '0');
            // One more than INT_MAX is let through here because -2147483648 is read as 2147483648
            // and negated at the end; without a minus sign the check after the loop refuses it.
            if (value > static_cast<long long>(INT_MAX) + 1) return false;
        }
        if (!negative && value > INT_MAX) return false;
    }
    // No digits means a lone minus or a bare 0x. The parenthesis must follow at once, so 1.5 stops
    // at the point and goes on to the floating-point grammar, and an expression such as 2+3 is
    // refused by both.
    if (digits == 0 || i >= text.size() || text[i] != ')') return false;
    out = static_cast<int>(negative ? -value : value);
    return true;
}

bool ParseDoubleLiteral(const std::string& text, std::size_t at, double& out) {
    std::size_t i = at;
    if (i < text.size() && text[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    // The end is taken before the f suffix, so 1.50f hands 1.50 to the conversion. Exponents are
    // not accepted: 1e3 stops at the e.
    const std::size_t end = i;
    if (i < text.size() && text[i] == 'f') ++i;
    if (i >= text.size() || text[i] != ')') return false;
    return StringToDouble(text.substr(at, end - at), out);
}

// A double as the int a marked int place reads: out-of-range values stop at the ends of the range.
int ClampToInt(double value) {
    // Converting an out-of-range double to int is undefined, hence the clamp. The negated test
    // also catches NaN, which is not greater than anything and gives 0; 3e9 gives INT_MAX and 2.9
    // gives 2.
    if (!(value > INT_MIN)) return value != value ? 0 : INT_MIN;
    return value < INT_MAX ? static_cast<int>(value) : INT_MAX;
}

// Stores the literal after '(' at a mark into the place's record; false when no grammar accepts it.
bool StoreLiteral(ModValSite& site, const std::string& line, std::size_t at) {
    std::string text;
    int integer = 0;
    double real = 0;
    if (ParseStringLiteral(line, at, text)) {
        // Register also makes a record for a place whose code has not run yet, so its first Read
        // will return this literal and not the compiled-in value.
        ModValRecord& record = site.Register();
        record.mString = text;
        record.mChanged = true;
        return true;
    }
    if (ParseIntegerLiteral(line, at, integer)) {
        ModValRecord& record = site.Register();
        record.mInt = integer;
        // Both numbers are filled, so a place compiled with 1.5 can be edited to 2 and still read
        // as a double.
        record.mDouble = integer;
        record.mChanged = true;
        return true;
    }
    if (ParseDoubleLiteral(line, at, real)) {
        ModValRecord& record = site.Register();
        record.mDouble = real;
        record.mInt = ClampToInt(real);
        record.mChanged = true;
        return true;
    }
    return false;
}

// Reads one source file and gives each mark of a registered place its literal. Strings, character literals and
// comments are skipped, so a mark-like text inside them is no mark.
bool ReparseFile(const std::string& path, const std::string& source, FileEntry& entry) {
    enum class State { Code, String, LineComment, BlockComment };
    State state = State::Code;
    int startLine = 0;
    std::map<int, std::map<std::pair<int, int>, ModValSite*>::iterator> nextOnLine;
    std::size_t begin = 0;
    int lineNumber = 0;
    while (begin < source.size()) {
        std::size_t end = source.find('\n', begin);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        begin = end + 1;
        ++lineNumber;
        const bool continued = !line.empty() && line.back() == '\\';
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (state == State::String) {
                // The character after a backslash is skipped so that an escaped quote does not end
                // the string. A backslash at the end of the line just ends the loop with the
                // string still open.
                if (c == '\\') ++i;
                else if (c == '"') state = State::Code;
                continue;
            }
            if (state == State::BlockComment) {
                if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
                    state = State::Code;
                    ++i;
                }
                continue;
            }
            if (state == State::LineComment) break;
            if (c == '"') {
                state = State::String;
                startLine = lineNumber;
            } else if (c == '\'') {
                for (++i; i < line.size() && line[i] != '\''; ++i)
                    if (line[i] == '\\') ++i;
            } else if (c == '/' && i + 1 < line.size() && (line[i + 1] == '/' || line[i + 1] == '*')) {
                state = line[i + 1] == '/' ? State::LineComment : State::BlockComment;
                startLine = lineNumber;
                ++i;
            } else if (c == '(' && i > 0) {
                std::size_t m = i - 1;
                if (line[m] >= '1' && line[m] <= '9' && m > 0) --m;
                // A letter before the M makes it the tail of a longer name: SUM( is no mark, while
                // M( and M3( are.
                if (line[m] != 'M' || (m > 0 && std::isalpha(static_cast<unsigned char>(line[m - 1])))) continue;
                auto cursor = nextOnLine.find(lineNumber);
                if (cursor == nextOnLine.end())
                    cursor = nextOnLine.emplace(lineNumber, entry.mSites.lower_bound({lineNumber, INT_MIN})).first;
                // Text that looks like a mark but has no site on this line, for instance in code
                // the preprocessor dropped, is passed over without an error.
                if (cursor->second == entry.mSites.end() || cursor->second->first.first != lineNumber) continue;
                ModValSite* site = cursor->second->second;
                ++cursor->second;
                if (!StoreLiteral(*site, line, i + 1)) {
                    ModValBox(StrFormat("ERROR in %s on line %d.  Parsing Error.", path.c_str(), lineNumber),
                              "MODVAL ERROR", MB_ICONERROR);
                    return false;
                }
            }
        }
        // A string or a line comment goes on over a line that ends with a backslash; an unclosed string ends with
        // its line otherwise, as the compiler would have refused it anyway.
        if ((state == State::String || state == State::LineComment) && !continued) state = State::Code;
    }
    static const char* const kUnterminated[] = {nullptr, "Error parsing quotes", "Error parsing c++ comment",
                                                "Error parsing c comment"};
    // A block comment is open here when the file does not close it; a string or line comment only
    // when the last line ends with a backslash.
    if (state != State::Code) {
        ModValBox(StrFormat("ERROR in %s on line %d: %s", path.c_str(), startLine,
                            kUnterminated[static_cast<int>(state)]),
                  "MODVAL ERROR", MB_ICONERROR);
        return false;
    }
    return true;
}

fs::file_time_type ProgramWriteTime() {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time("/proc/self/exe", error);
    return error ? fs::file_time_type::min() : time;
}

} // namespace

// ----- places

ModValSite::ModValSite(const char* file, int line, int counter)
    : mPath(SourceRelativePath(file ? file : "")), mLine(line), mCounter(counter) {
    GetRegistry().mFiles[mPath].mSites[{mLine, mCounter}] = this;
}

ModValSite::~ModValSite() {
    Registry& registry = GetRegistry();
    const auto file = registry.mFiles.find(mPath);
    if (file == registry.mFiles.end()) return;
    file->second.mSites.erase({mLine, mCounter});
    if (file->second.mSites.empty()) registry.mFiles.erase(file);
}

ModValRecord& ModValSite::Register() {
    if (!mRecord) {
        mRecord = std::make_unique<ModValRecord>();
        // Set only when the record is made, so whoever clears this flag must drop the records as
        // well, as ResetModValues does; a kept record would never set it again.
        GetRegistry().mFiles[mPath].mHasRegisteredValues = true;
    }
    return *mRecord;
}

int ModValSite::Read(int value) {
    if (!mRecord) {
        Register();
        mRecord->mInt = value;
        mRecord->mDouble = value;
    }
    return mRecord->mInt;
}

double ModValSite::Read(double value) {
    if (!mRecord) {
        Register();
        mRecord->mDouble = value;
        mRecord->mInt = ClampToInt(value);
    }
    return mRecord->mDouble;
}

const char* ModValSite::Read(const char* value) {
    if (!mRecord) {
        Register();
        mRecord->mString = value ? value : "";
    }
    // The pointer goes into the record: it is good until a reparse stores new text here or Forget
    // drops the record, so callers should read again and not keep it.
    return mRecord->mString.c_str();
}

// ----- reparse

void SetModValSourceRoot(const std::string& folder) { GetRegistry().mRoot = folder; }

std::map<std::string, int>& ModValNamedConstants() {
    static std::map<std::string, int> constants;
    return constants;
}

void ResetModValues() {
    Registry& registry = GetRegistry();
    registry.mLastChange.reset();
    for (auto& [path, entry] : registry.mFiles) {
        entry.mHasRegisteredValues = false;
        for (auto& [key, site] : entry.mSites) site->Forget();
    }
}

bool ReparseModValues() {
    PerfScope scope("Vell::ReparseModValues()");
    Registry& registry = GetRegistry();
    if (!registry.mLastChange) registry.mLastChange = ProgramWriteTime();
    bool changed = false;
    std::vector<std::string> parsed;
    for (auto& [path, entry] : registry.mFiles) {
        if (!entry.mHasRegisteredValues) continue;
        const std::optional<fs::path> file = FileInTree(path);
        std::vector<std::uint8_t> bytes;
        std::error_code error;
        // The time is taken before the read, so an edit saved in between carries a later time and
        // counts at the next reparse.
        const fs::file_time_type written =
            file ? fs::last_write_time(*file, error) : fs::file_time_type::min();
        if (!file || error || !FileSystem::ReadWholeFile(file->string(), bytes)) {
            ModValBox("ERROR: Unable to open " + path + " for reparsing.", "MODVAL ERROR!", MB_ICONERROR);
            return false;
        }
        // The time decides only the result and the warning; the file is parsed either way.
        if (written > *registry.mLastChange) {
            registry.mLastChange = written;
            changed = true;
        }
        parsed.push_back(path);
        if (!ReparseFile(path, std::string(bytes.begin(), bytes.end()), entry)) return false;
    }
    if (changed) return true;
    std::string list;
    for (const std::string& path : parsed) list += (list.empty() ? "" : "\r\n  ") + path;
    ModValBox("WARNING: No file changes detected.  Files parsed: \r\n  " + (list.empty() ? std::string("none") : list),
              "MODVAL WARNING!", MB_ICONWARNING);
    return false;
}

} // namespace Vell
