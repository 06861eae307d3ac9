#pragma once
// Reading the ambient-sound ".ini" files: the private-profile form (sections in brackets, "key=value" lines, ';'
// comments, names matched without regard to case) read straight from the file system, and the range lists their
// values hold ("0.2/0.4, 0.8": items that are a number or a min/max pair).
#include <string>
#include <string_view>
#include <vector>

namespace Vell {

// The value of a key, trimmed and without surrounding quotes, at most 254 characters; empty when the file, section
// or key is missing.
std::string IniReadValue(std::string_view file, std::string_view section, std::string_view key);
// Section names in file order, as spelled in the file (a name that appears twice is listed once).
std::vector<std::string> IniListSections(std::string_view file);
// Key names of a section in file order, as spelled in the file.
std::vector<std::string> IniListKeys(std::string_view file, std::string_view section);
// Splits names separated by NUL characters and ended by two NULs, reading at most 1024 characters of the buffer.
std::vector<std::string> SplitNulList(const char* data, size_t size);

struct RangeItem {
    float mMin = 0;
    float mMax = 0;
};

using RangeList = std::vector<RangeItem>;

// Parses "item, item, ..." where an item is "n" or "min/max". Returns false when some character is not part of a
// number; the list is still filled, each malformed number reading as 0.
bool ParseRangeList(std::string_view text, RangeList& out);
// An empty list gives 0; a longer list picks one item at random first; an item gives min, or min plus a random part
// of max - min.
float PickFromRangeList(const RangeList& list);
// Pan -1 (left) .. 1 (right) to the sound interface's -10000..10000 scale, logarithmic in between; values outside
// -1..1 count as the ends.
int PanToSoundPan(float pan);

} // namespace Vell
