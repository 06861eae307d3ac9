/*
 * Gives the engine locale-independent text work (case, trimming, searching, entities, number
 * parsing), formatting, path editing and reduced fractions, and hands file operations on to
 * FileSystem. The text functions take views and return new strings, so a result does not depend on
 * the argument's lifetime. The formatting calls all run through VFormatString, and the case-blind
 * search and comparison share LowerByte. The one piece of shared state is the application data
 * folder: it is empty until SetAppDataFolder runs, and no lock guards it, so set it before other
 * threads ask for it.
 */
#include "engine/foundation/Common.h"

#include "engine/platform/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace Vell {
namespace {

bool IsSeparator(int c) { return c == '\\' || c == '/'; }

// Case rules are ASCII only, whatever locale the process runs in: data bytes are Windows-1252 and accented letters
// must not change under another locale's tables.
int LowerByte(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : static_cast<unsigned char>(c); }
char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// The range from tab to carriage return also takes in line feed, vertical tab and form feed. The
// Windows-1252 no-break space (0xA0) does not count as blank.
bool IsSpaceByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Copies the text in one pass and replaces each stretch from '&' to the next ';' by one character;
// an '&' with no ';' after it is copied as it is. Names are matched with their case. "a&lt;b"
// finds the ';' at index 4, takes the name "lt", writes '<' and goes on at 'b'.
template <typename Char>
std::basic_string<Char> DecodeEntities(std::basic_string_view<Char> text) {
    struct Entity { const char* name; char value; };
    static const Entity kEntities[] = {
        {"lt", '<'}, {"amp", '&'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'},
    };
    constexpr size_t npos = std::basic_string_view<Char>::npos;
    std::basic_string<Char> out;
    out.reserve(text.size());
    // The next ';' is searched for only once the previous one is behind: a long run of '&' without any ';' (or
    // with one far away) costs one scan, not one per '&'. Once none is left, none is left for later positions.
    size_t semicolon = 0;
    bool searched = false;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t end = npos;
        if (text[i] == Char('&')) {
            if (!searched || (semicolon != npos && semicolon <= i)) semicolon = text.find(Char(';'), i + 1);
            searched = true;
            end = semicolon;
        }
        if (end == npos) {
            out += text[i];
            continue;
        }
        std::basic_string_view<Char> name = text.substr(i + 1, end - i - 1);
        Char value = Char('&'); // an unknown entity leaves a lone ampersand
        for (const Entity& entity : kEntities) {
            std::string_view known = entity.name;
            // The sizes must be compared first: std::equal is given no end for the known name and
            // would read past it for a longer one.
            if (name.size() == known.size() && std::equal(name.begin(), name.end(), known.begin(),
                                                          [](Char a, char b) { return a == Char(b); })) {
                value = Char(entity.value);
                break;
            }
        }
        out += value;
        // Continues behind the ';', so a decoded character is not decoded again: "&amp;lt;"
        // becomes "&lt;", not '<'.
        i = end;
    }
    return out;
}

std::string gAppDataFolder;

} // namespace

// Formats into a stack buffer first and goes to a second pass only when the text does not fit.
// Formatting uses up a va_list, hence the copies. A formatting error gives an empty string.
std::string VFormatString(const char* format, va_list args) {
    char small[160];
    va_list attempt;
    va_copy(attempt, args);
    int length = std::vsnprintf(small, sizeof small, format, attempt);
    va_end(attempt);
    if (length < 0) return {};
    // The reported length leaves out the terminating zero, so 159 characters still fit in the
    // buffer and 160 need the second pass.
    if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
    // The first attempt told the exact length; each attempt gets its own copy of the arguments.
    std::string text(static_cast<size_t>(length), '\0');
    va_copy(attempt, args);
    // The size includes the terminator, which lands on the string's own closing zero; passing only
    // size() would lose the last character.
    std::vsnprintf(text.data(), text.size() + 1, format, attempt);
    va_end(attempt);
    return text;
}

std::string StrFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VFormatString(format, args);
    va_end(args);
    return text;
}

void DebugPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VFormatString(format, args);
    va_end(args);
    // The finished text goes out through fputs, not as a format, so a '%' that came in with an
    // argument is printed as it is.
    std::fputs(text.c_str(), stderr);
}

std::string StringToUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperByte(c);
    return out;
}

std::string StringToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(LowerByte(c));
    return out;
}

std::wstring StringToWString(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::wstring ToWideString(std::string_view text) { return StringToWString(text); }

std::string WStringToString(std::wstring_view text) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast turns a negative wchar_t, where that type is signed, into a huge number, so it
        // fails this test too.
        if (static_cast<unsigned long>(text[i]) > 0xFF) return {};
        out[i] = static_cast<char>(static_cast<unsigned char>(text[i]));
    }
    return out;
}

std::string ToNarrowString(std::wstring_view text) { return WStringToString(text); }

std::string CopyString(std::string_view text) { return std::string(text); }

std::string TrimString(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpaceByte(text[begin])) ++begin;
    while (end > begin && IsSpaceByte(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// A negative start counts as 0. An empty search text matches at start as long as start lies inside
// the text, and gives -1 at or past its end.
int StrFindNoCase(std::string_view text, std::string_view search, int start) {
    if (start < 0) start = 0;
    // The remaining length is taken by subtraction, which cannot wrap because i < text.size() is
    // tested first.
    for (size_t i = static_cast<size_t>(start); i < text.size() && search.size() <= text.size() - i; ++i) {
        size_t k = 0;
        while (k < search.size() && LowerByte(text[i + k]) == LowerByte(search[k])) ++k;
        if (k == search.size()) return static_cast<int>(i);
    }
    return -1;
}

// Compares lower-cased bytes as unsigned values, so accented letters sort after all ASCII and '_'
// sorts before the letters. When one text begins with the other, the shorter comes first. Only the
// sign of the result has a meaning.
int StringCompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = LowerByte(a[i]) - LowerByte(b[i]);
        if (d != 0) return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool StringLessNoCase(std::string_view a, std::string_view b) { return StringCompareNoCase(a, b) < 0; }

std::string DecodeXmlEntities(std::string_view text) { return DecodeEntities<char>(text); }
std::wstring DecodeXmlEntitiesW(std::wstring_view text) { return DecodeEntities<wchar_t>(text); }

// The result is stored only at the end, so a bad character halfway leaves 0 and not the digits
// read so far. In "0x1F" the 'x' at index 1, after a zero, switches the base to 16; then 1 and 15
// give 31. "1x" fails because the accumulated value is no longer 0.
bool StringToInt(std::string_view text, int& value) {
    value = 0;
    if (text.empty()) return false;
    // Unsigned arithmetic wraps where a signed accumulator would overflow.
    uint32_t accumulated = 0;
    uint32_t base = 10;
    size_t i = 0;
    bool negative = text[0] == '-';
    if (negative) i = 1;
    for (; i < text.size(); ++i) {
        char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else if (i == 1 && (c == 'x' || c == 'X') && accumulated == 0) {
            base = 16;
            continue;
        } else {
            return false;
        }
        accumulated = accumulated * base + digit;
    }
    // Negating modulo 2^32 lets "-2147483648" through: 2^31 negated is 2^31 again, which converts
    // to INT_MIN.
    if (negative) accumulated = 0u - accumulated;
    value = static_cast<int>(accumulated);
    return true;
}

// Accepts digits with an optional leading '-' and one '.', but no exponent and no '+'. The decimal
// sign is '.' in every locale. The fraction is summed in rounded steps, so the last bits may
// differ from what strtod gives.
bool StringToDouble(std::string_view text, double& value) {
    value = 0;
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = text[0] == '-';
    if (negative) i = 1;
    double result = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10 + (text[i] - '0');
    }
    double scale = 0.1;
    // Steps over the '.'. Without one, i already equals the size and the loop does not run.
    for (++i; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result += (text[i] - '0') * scale;
        scale /= 10;
    }
    value = negative ? -result : result;
    return true;
}

void AppendLittleEndian32(std::vector<uint8_t>& out, uint32_t value) {
    // Shifting gives the same byte order on any processor: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::string CommaSeparate(int value) {
    // Negated as unsigned because the magnitude of INT_MIN does not fit an int.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: in 1234567 before
        // the 2 (six left) and the 5 (three left). The test on i keeps 123 from becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string GetPathFileName(std::string_view path, bool withoutExtension) {
    size_t cut = path.find_last_of("\\/");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (withoutExtension) {
        // Looks for the dot in the name only, so dots in folder names do not matter. Only the last
        // extension goes: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty name.
        size_t dot = name.rfind('.');
        if (dot != std::string_view::npos) name = name.substr(0, dot);
    }
    return std::string(name);
}

std::string GetPathFolder(std::string_view path, bool keepSeparator) {
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos) return {};
    // For "/file" without the separator the result is empty, the same as for a path with no folder
    // at all.
    return std::string(path.substr(0, keepSeparator ? cut + 1 : cut));
}

std::string RemoveTrailingSlash(std::string_view path) {
    if (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    return std::string(path);
}

std::string AddTrailingSlash(std::string_view path) {
    // An empty path stays empty; a separator added to it would turn "no folder" into the root.
    if (path.empty() || IsSeparator(path.back())) return std::string(path);
    return std::string(path) + '\\';
}

std::string GetCurrentFolder() { return FileSystem::GetCurrentFolder(); }

// Joins a relative path to a base folder without asking the file system. A path with a drive is
// returned unchanged; otherwise one backslash in either argument makes all separators backslashes.
// "../img/a.png" on "/game/data" starts with the folder "/game/data/", climbs to "/game/", takes
// "img/" and then appends "a.png".
std::string ResolveRelativePath(std::string_view relative, std::string_view base) {
    if (relative.size() >= 2 && relative[1] == ':') return std::string(relative);
    const bool backslash = relative.find('\\') != std::string_view::npos || base.find('\\') != std::string_view::npos;
    const char separator = backslash ? '\\' : '/';

    std::string drive;
    if (base.size() >= 2 && base[1] == ':' && std::isalpha(static_cast<unsigned char>(base[0]))) {
        drive = std::string(base.substr(0, 2));
        base.remove_prefix(2);
    }
    std::string folder(base);
    // The loop relies on the folder ending in a separator: the ".." case cuts off its last
    // character without looking at it.
    if (!folder.empty() && !IsSeparator(folder.back())) folder += separator;

    // Only the leading components are resolved; the rest is kept as written.
    while (!folder.empty()) {
        size_t cut = relative.find_first_of("\\/");
        std::string_view component = relative.substr(0, cut);
        std::string_view rest = cut == std::string_view::npos ? std::string_view() : relative.substr(cut + 1);
        if (component == "..") {
            std::string_view parent(folder.data(), folder.size() - 1); // without its trailing separator
            size_t previous = parent.find_last_of("\\/");
            std::string_view last = previous == std::string_view::npos ? parent : parent.substr(previous + 1);
            // A base that already ends in ".." has no known parent, so climbing adds another "..":
            // "../" becomes "../../".
            if (last == "..") {
                folder += "..";
                folder += separator;
            } else if (!parent.empty()) { // the root cannot be climbed
                // Climbing out of a one-part relative base empties the folder. That ends the loop,
                // and any ".." still left in the relative path is kept.
                folder.resize(previous == std::string_view::npos ? 0 : previous + 1);
            }
        } else if (component == ".") {
        } else if (component.empty() && cut != std::string_view::npos) {
            // A leading separator means the path starts at the root: the base folder is dropped
            // but its drive stays, so "\x" on "C:\a" gives "C:\x".
            folder = std::string(1, separator);
            relative = rest;
            break;
        } else {
            folder += component;
            if (cut != std::string_view::npos) folder += separator;
            // The component is already in the folder; leaving it in relative as well would put it
            // into the result twice.
            relative = rest;
            break;
        }
        relative = rest;
        if (cut == std::string_view::npos) break;
    }

    std::string result = drive + folder + std::string(relative);
    for (char& c : result) {
        if (IsSeparator(c)) c = separator;
    }
    return result;
}

std::string MakeAbsolutePath(std::string_view path) { return ResolveRelativePath(path, GetCurrentFolder()); }

void MakeFolderPath(std::string_view path, unsigned mode) { FileSystem::MakeFolderPath(path, mode); }

bool DeleteFolderTree(std::string_view folder) {
    // Refuses an empty path and one-character paths such as "/" and "." before anything is
    // deleted.
    if (folder.size() < 2) return false;
    return FileSystem::DeleteFolderTree(folder);
}

long long GetFileLastWriteTime(std::string_view file) { return FileSystem::GetModifiedTime(file); }

std::string GetAppDataFolder() { return gAppDataFolder; }

void SetAppDataFolder(std::string_view folder) {
    gAppDataFolder = folder;
    // The stored folder is either empty or ends in a separator, so a file name can be appended
    // directly.
    if (!gAppDataFolder.empty() && !IsSeparator(gAppDataFolder.back())) gAppDataFolder += '/';
}

bool IsWindows9x() { return false; }
bool IsVistaOrLater() { return true; }
bool IsSpecialOsVersion() { return false; }

float FloatSqrt(float value) { return std::sqrt(value); }

// Divides both numbers by the divisor that Euclid's algorithm finds. That divisor can be negative,
// so signs may move: for -6/4 it is -2 and the result is 3/-2. Don't count on a positive
// denominator. 0/5 becomes 0/1 and 5/0 becomes 1/0.
void Fraction::Set(int numerator, int denominator) {
    // Wide arithmetic: INT_MIN % -1 and INT_MIN / -1 overflow an int.
    int64_t a = numerator, b = denominator;
    while (b != 0) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    if (a == 0) a = 1; // 0/0 has no divisor; keep it as given
    // A negative divisor would turn INT_MIN into 2^31: the same fraction then keeps the signs as given.
    if (a < 0 && (numerator / a > INT_MAX || denominator / a > INT_MAX)) a = -a;
    mNumerator = static_cast<int>(numerator / a);
    mDenominator = static_cast<int>(denominator / a);
}

} // namespace Vell
