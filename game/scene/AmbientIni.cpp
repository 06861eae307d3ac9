/*
 * Reads ini files into sections and entries, and turns the text of a value into numbers. Nothing
 * is cached: each lookup or listing parses the whole file again through ReadIni, so a changed file
 * is seen at the next call. Range lists are a separate step on plain text: ParseRangeList fills a
 * list once, and PickFromRangeList can then draw from it repeatedly. Unreadable files, unknown
 * names and malformed numbers end in empty or zero results, not in exceptions of their own.
 */
#include "game/scene/AmbientIni.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/platform/FileSystem.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

// Applied when a value is handed out, after trimming and unquoting, so the quotes don't count
// towards it.
constexpr size_t kMaxValueLength = 254;
constexpr size_t kMaxNulListLength = 1024;

struct IniEntry {
    std::string mKey;
    std::string mValue;
};

struct IniSection {
    std::string mName;
    // In file order, with no two keys equal when case is ignored.
    std::vector<IniEntry> mEntries;
};

// The carriage return counts as blank, so files with CR LF line ends leave no stray character on
// names and values.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The whole file in sections; a file that cannot be read has none. Keys before the first section are dropped, as
// the profile functions cannot name them.
std::vector<IniSection> ReadIni(std::string_view file) {
    std::vector<IniSection> sections;
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadWholeFile(file, bytes))
        return sections;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Points into the sections vector, which may move its elements when it grows; it is therefore
    // set anew right after each push_back.
    IniSection* current = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // On a last line without a newline, end is npos and substr takes all that remains; the
        // next statement then empties the text and ends the loop.
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // For "[abc]" the bracket is at 4, so 3 characters from position 1 are the name.
            // Without a closing bracket the rest of the line is the name.
            std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            auto found = std::find_if(sections.begin(), sections.end(), [&](const IniSection& s) {
                return StringCompareNoCase(s.mName, name) == 0;
            });
            if (found == sections.end()) {
                sections.push_back(IniSection{std::string(name), {}});
                current = &sections.back();
            } else {
                // A section that appears again continues the first one, so its new keys are added
                // there.
                current = &*found;
            }
            continue;
        }
        // Only the first '=' divides the line: "a=b=c" is key "a" with value "b=c".
        size_t eq = line.find('=');
        if (current == nullptr || eq == std::string_view::npos)
            continue;
        std::string_view key = Trim(line.substr(0, eq));
        std::string_view value = Trim(line.substr(eq + 1));
        // One matching pair of quotes is removed, and blanks inside it survive because no trim
        // follows. The size test keeps a lone quote character from counting as a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        auto found = std::find_if(current->mEntries.begin(), current->mEntries.end(), [&](const IniEntry& e) {
            return StringCompareNoCase(e.mKey, key) == 0;
        });
        // The first of several equal keys wins; later ones are ignored.
        if (found == current->mEntries.end())
            current->mEntries.push_back(IniEntry{std::string(key), std::string(value)});
    }
    return sections;
}

// The pointer refers into the caller's vector, which is why callers hold the result of ReadIni in
// a local while using it.
const IniSection* FindSection(const std::vector<IniSection>& sections, std::string_view name) {
    for (const IniSection& section : sections)
        if (StringCompareNoCase(section.mName, name) == 0)
            return &section;
    return nullptr;
}

// A number as the loader reads it: optional '-', digits, optional fraction. Anything else is malformed and reads 0.
bool ParseNumber(std::string_view text, float& value) {
    text = Trim(text);
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    // Digits on both sides of the point are counted together, so ".5" and "5." pass while "-" and
    // "." do not.
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++digits;
    double parsed = 0;
    // Stopping short of the end means a foreign character: "1e3", "+1" and "2x" are all refused
    // before any conversion.
    if (digits == 0 || i != text.size() || !StringToDouble(std::string(text), parsed)) {
        value = 0;
        return false;
    }
    value = static_cast<float>(parsed);
    return true;
}

float PickFromItem(const RangeItem& item) {
    // A fixed number returns here without drawing from the random generator.
    if (item.mMin == item.mMax)
        return item.mMin;
    return item.mMin + RandomFloat(item.mMax - item.mMin);
}

} // namespace

// An empty result does not tell a missing key from one with an empty value.
std::string IniReadValue(std::string_view file, std::string_view section, std::string_view key) {
    std::vector<IniSection> sections = ReadIni(file);
    const IniSection* found = FindSection(sections, section);
    if (found == nullptr)
        return std::string();
    for (const IniEntry& entry : found->mEntries)
        if (StringCompareNoCase(entry.mKey, key) == 0)
            return entry.mValue.substr(0, kMaxValueLength);
    return std::string();
}

std::vector<std::string> IniListSections(std::string_view file) {
    std::vector<std::string> names;
    for (IniSection& section : ReadIni(file))
        names.push_back(std::move(section.mName));
    return names;
}

std::vector<std::string> IniListKeys(std::string_view file, std::string_view section) {
    std::vector<std::string> names;
    std::vector<IniSection> sections = ReadIni(file);
    if (const IniSection* found = FindSection(sections, section))
        for (const IniEntry& entry : found->mEntries)
            names.push_back(entry.mKey);
    return names;
}

// "ab", NUL, "cd", NUL, NUL gives two names: the NUL at 2 ends the first, the one at 5 the second,
// and at 6 i equals start, which stops the loop. A name that has no NUL within the limit is left
// out.
std::vector<std::string> SplitNulList(const char* data, size_t size) {
    std::vector<std::string> names;
    size = std::min(size, kMaxNulListLength);
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\0')
            continue;
        if (i == start)
            break; // the second NUL of the pair that ends the list
        names.emplace_back(data + start, i - start);
        start = i + 1;
    }
    return names;
}

bool ParseRangeList(std::string_view text, RangeList& out) {
    out.clear();
    bool clean = true;
    if (Trim(text).empty())
        return true;
    while (true) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        size_t slash = item.find('/');
        RangeItem range;
        if (slash == std::string_view::npos) {
            // The &= does not short-circuit, so each number is parsed and stored even after an
            // earlier one failed.
            clean &= ParseNumber(item, range.mMin);
            range.mMax = range.mMin;
        } else {
            clean &= ParseNumber(item.substr(0, slash), range.mMin);
            clean &= ParseNumber(item.substr(slash + 1), range.mMax);
        }
        out.push_back(range);
        if (comma == std::string_view::npos)
            break;
        // After a trailing comma the remaining text is empty but still makes an item: "1," gives 1
        // and 0, and returns false.
        text.remove_prefix(comma + 1);
    }
    return clean;
}

float PickFromRangeList(const RangeList& list) {
    if (list.empty())
        return 0;
    if (list.size() == 1)
        return PickFromItem(list[0]);
    // The draw is among items, not over their combined width, so a wide range gets no larger share
    // of the draws than a single number.
    return PickFromItem(list[static_cast<size_t>(RandomInt(static_cast<int>(list.size())))]);
}

int PanToSoundPan(float pan) {
    if (pan == 0)
        return 0;
    // The ends are settled before the formula, which would divide by zero at a pan of exactly 1 or
    // -1.
    if (pan >= 1)
        return 10000;
    if (pan <= -1)
        return -10000;
    // A pan of 0.5 gives 10 * ln 2, about 6.93, and so 693; 0.9 gives 2303. Very close to 1 the
    // logarithm passes 100, and the clamp holds the result at 10000.
    double level = std::clamp(10.0 * std::log(1.0 / (1.0 - std::fabs(pan))), 0.0, 100.0);
    int magnitude = static_cast<int>(std::lround(level * 100.0));
    return pan < 0 ? -magnitude : magnitude;
}

} // namespace Vell
