/*
 * Keeps typed settings in memory as a map of keys, each holding a map of values, and mirrors them
 * to one text file. After a header line, that file has "[key]" lines, each followed by lines of
 * value name, type and hex data parted by tabs. Open fills the maps through Parse and has to come
 * first, since Write refuses while there is no path. Reads are answered from memory, while Write
 * and Erase change the maps and then rewrite the whole file through Save and Serialise.
 * Lower-cased names index both maps, and the spelling for the file is kept beside them.
 */
#include "engine/platform/SettingsStore.h"
#include "engine/platform/FileSystem.h"
#include <sstream>

namespace Vell {

namespace {

constexpr const char* kHeader = "VELLSETTINGS 1";

// Folds only A to Z, whatever the locale. Other bytes pass unchanged, so names that differ in the
// case of an accented letter stay distinct.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A tab would shift the fields of a value line and a line break would split it when Parse reads
// the file back. An empty name passes, because the application key itself has one.
bool IsStorableName(const std::string& s) {
    for (char c : s)
        if (c == '\t' || c == '\n' || c == '\r') return false;
    return true;
}

// A value line that began with '[' would read back as a key line and make the whole file unreadable.
bool IsStorableValueName(const std::string& s) { return !s.empty() && s.front() != '[' && IsStorableName(s); }

// A value name "sub\name" names the value "name" of the subkey "sub" below the given key.
void SplitValueName(const std::string& subKey, const std::string& name, std::string& key, std::string& value) {
    key = subKey;
    value = name;
    // The last backslash decides: "a\b\c" below key "k" gives key "k\a\b" and value "c". A name
    // that ends in a backslash leaves an empty value name, which Write refuses.
    const size_t slash = name.rfind('\\');
    if (slash == std::string::npos) return;
    key = subKey.empty() ? name.substr(0, slash) : subKey + "\\" + name.substr(0, slash);
    value = name.substr(slash + 1);
}

// Accepts both letter cases, though Serialise writes lower case. The -1 also catches a third tab
// in a value line, since it lands in the hex text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string SettingsStore::PathForKey(const std::string& configFolder, const std::string& applicationKey) {
    std::string path = configFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    // Each backslash becomes a folder level, and trailing slashes go so that one slash precedes
    // the file name: "/cfg" with "A\B\" gives "/cfg/A/B/settings.reg".
    for (char c : applicationKey) path += c == '\\' ? '/' : c;
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path + "/settings.reg";
}

bool SettingsStore::Open(const std::string& path) {
    // Set before anything can fail, because KeepAside moves whatever mPath names.
    mPath = path;
    mKeys.clear();
    mError.clear();
    mKeptInPlace = false;
    std::vector<std::uint8_t> bytes;
    if (!FileSystem::ReadWholeFile(path, bytes)) {
        if (!FileSystem::Exists(path)) return true;  // nothing stored yet
        // Something that is not a file (a folder, a FIFO that would block the start for good, a device) or one that
        // cannot be read: kept aside as a damaged file is, so that the store starts afresh and loses nothing.
        mError = "cannot read " + path;
        KeepAside();
        return false;
    }
    if (!Parse(std::string(bytes.begin(), bytes.end()))) {
        // Parse may already have stored keys from the lines above the bad one.
        mKeys.clear();
        KeepAside();
        return false;
    }
    return true;
}

// The damaged file moves to a name of its own (settings.reg.bad, .bad2, ...) so that the store can start afresh
// without the next write destroying what the user had. When it cannot be moved, the store writes nothing.
void SettingsStore::KeepAside() {
    if (const std::string aside = FileSystem::MoveAside(mPath); !aside.empty())
        mError += "; kept as " + aside;
    else
        mKeptInPlace = true;
}

bool SettingsStore::Parse(const std::string& text) {
    mKeys.clear();
    std::istringstream in(text);
    std::string line;
    // The match is exact, so a file with "\r\n" line ends fails here: getline leaves the '\r' in
    // the line.
    if (!std::getline(in, line) || line != kHeader) {
        mError = "not a settings file";
        return false;
    }
    // Points into mKeys, which is sound because a std::map does not move its entries when others
    // are inserted. Null means no key line has been read yet, so a value line would have no owner.
    Key* current = nullptr;
    int lineNumber = 1;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.size() < 2 || line.back() != ']') {
                mError = "bad key line " + std::to_string(lineNumber);
                return false;
            }
            const std::string name = line.substr(1, line.size() - 2);
            // A key that appears twice is merged into one entry, and the later spelling of its
            // name wins.
            current = &mKeys[Lower(name)];
            current->mName = name;
            continue;
        }
        const size_t tab1 = line.find('\t');
        // With no first tab, tab2 is npos too, so the one test below covers either tab missing. It
        // also rejects an empty type field.
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (current == nullptr || tab2 == std::string::npos || tab2 == tab1 + 1) {
            mError = "bad value line " + std::to_string(lineNumber);
            return false;
        }
        Value value;
        value.mName = line.substr(0, tab1);
        const std::string type = line.substr(tab1 + 1, tab2 - tab1 - 1);
        if (type != "1" && type != "3" && type != "4") {
            mError = "bad value type at line " + std::to_string(lineNumber);
            return false;
        }
        // The type is known to be a single digit here, so its first character is the whole number.
        value.mType = static_cast<std::uint32_t>(type[0] - '0');
        const std::string hex = line.substr(tab2 + 1);
        if (hex.size() % 2 != 0) {
            mError = "bad value data at line " + std::to_string(lineNumber);
            return false;
        }
        // Two digits make a byte: "1f" gives 1 * 16 + 15 = 31. Empty hex text is valid and gives a
        // value with no data.
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) {
                mError = "bad value data at line " + std::to_string(lineNumber);
                return false;
            }
            value.mData.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        // std::move is only a cast, so the name is still intact when the index is worked out. A
        // repeated value name replaces the earlier value.
        current->mValues[Lower(value.mName)] = std::move(value);
    }
    return true;
}

std::string SettingsStore::Serialise() const {
    static const char* kDigits = "0123456789abcdef";
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [lowerKey, key] : mKeys) {
        // A key whose last value was erased stays in memory but leaves no trace in the file.
        if (key.mValues.empty()) continue;
        out += "[" + key.mName + "]\n";
        for (const auto& [lowerName, value] : key.mValues) {
            out += value.mName + "\t" + std::to_string(value.mType) + "\t";
            for (std::uint8_t b : value.mData) {
                out += kDigits[b >> 4];
                out += kDigits[b & 15];
            }
            out += "\n";
        }
    }
    return out;
}

bool SettingsStore::Save() {
    if (mKeptInPlace) return false;
    const std::string text = Serialise();
    const size_t slash = mPath.rfind('/');
    // The test slash > 0 skips a file directly under the root, which has no folder to make.
    if (slash != std::string::npos && slash > 0) FileSystem::MakeFolderPath(mPath.substr(0, slash), 0700);
    if (FileSystem::WriteFileAtomic(mPath, text.data(), text.size())) return true;
    mError = "cannot write " + mPath;
    return false;
}

bool SettingsStore::Read(const std::string& subKey, const std::string& name, std::uint32_t& type,
                         std::vector<std::uint8_t>& data) const {
    std::string keyName, valueName;
    SplitValueName(subKey, name, keyName, valueName);
    const auto key = mKeys.find(Lower(keyName));
    if (key == mKeys.end()) return false;
    const auto value = key->second.mValues.find(Lower(valueName));
    if (value == key->second.mValues.end()) return false;
    type = value->second.mType;
    data = value->second.mData;
    return true;
}

bool SettingsStore::Write(const std::string& subKey, const std::string& name, std::uint32_t type,
                          const std::vector<std::uint8_t>& data) {
    std::string keyName, valueName;
    SplitValueName(subKey, name, keyName, valueName);
    // All checks come before the maps are touched, so a refused write leaves no empty key behind.
    if (mPath.empty() || !IsStorableName(keyName) || !IsStorableValueName(valueName) ||
        (type != REG_SZ && type != REG_BINARY && type != REG_DWORD))
        return false;
    Key& key = mKeys[Lower(keyName)];
    // An entry that exists keeps its first spelling, even when a later write uses other letter
    // case.
    if (key.mName.empty()) key.mName = keyName;
    Value& value = key.mValues[Lower(valueName)];
    if (value.mName.empty()) value.mName = valueName;
    value.mType = type;
    value.mData = data;
    // The maps already hold the new value at this point, so false from here means it can be read
    // back but did not reach the file.
    return Save();
}

bool SettingsStore::Erase(const std::string& subKey, const std::string& name) {
    std::string keyName, valueName;
    SplitValueName(subKey, name, keyName, valueName);
    const auto key = mKeys.find(Lower(keyName));
    // Nothing is saved when there was nothing to erase.
    if (key == mKeys.end() || key->second.mValues.erase(Lower(valueName)) == 0) return false;
    return Save();
}

bool SettingsStore::ReadInteger(const std::string& subKey, const std::string& name, std::int32_t& value) const {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (!Read(subKey, name, type, data) || type != REG_DWORD || data.size() != 4) return false;
    // Lowest byte first, matching WriteInteger: -2 is stored as fe ff ff ff. The top byte is
    // widened to unsigned before its shift, because as an int it could run into the sign bit.
    value = static_cast<std::int32_t>(data[0] | (data[1] << 8) | (data[2] << 16) |
                                      (static_cast<std::uint32_t>(data[3]) << 24));
    return true;
}

bool SettingsStore::WriteInteger(const std::string& subKey, const std::string& name, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return Write(subKey, name, REG_DWORD,
                 {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                  static_cast<std::uint8_t>(v >> 24)});
}

bool SettingsStore::ReadString(const std::string& subKey, const std::string& name, std::string& value) const {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (!Read(subKey, name, type, data) || type != REG_SZ) return false;
    // Stored with its terminating zero, as the registry keeps strings.
    while (!data.empty() && data.back() == 0) data.pop_back();
    value.assign(data.begin(), data.end());
    return true;
}

bool SettingsStore::WriteString(const std::string& subKey, const std::string& name, const std::string& value) {
    std::vector<std::uint8_t> data(value.begin(), value.end());
    // ReadString strips every trailing zero, so zeros at the end of the value itself do not come
    // back.
    data.push_back(0);
    return Write(subKey, name, REG_SZ, data);
}

} // namespace Vell
