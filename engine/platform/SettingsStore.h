#pragma once
// The registry stand-in: typed values (32-bit integers, strings, binary) under keys and subkeys, kept in one file
// per application and written whole and atomically on every change. Key and value names compare without regard
// to letter case, as the registry's do.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vell {

// Value types, numbered as the registry numbers them.
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

class SettingsStore {
public:
    // The file of an application key such as "Company\Product": <config folder>/Company/Product/settings.reg.
    static std::string PathForKey(const std::string& configFolder, const std::string& applicationKey);

    // Reads the file when it exists; a missing file is an empty store, an unreadable or malformed one is an error
    // (the store then starts empty and keeps the error text). Such a file, or anything other than a regular file in
    // its place (a folder, a FIFO, a device), is never read from and never overwritten: it is moved aside to
    // path + ".bad" (or ".bad2" ... when that is taken); when it cannot be moved, nothing is written.
    bool Open(const std::string& path);
    const std::string& GetPath() const { return mPath; }
    const std::string& GetError() const { return mError; }

    // subKey "" is the application key itself; a name with a backslash names a value of a subkey below it.
    bool Read(const std::string& subKey, const std::string& name, std::uint32_t& type,
              std::vector<std::uint8_t>& data) const;
    // Refused for names the file cannot hold: empty value names, value names beginning with '[', and names with a
    // tab or line break.
    bool Write(const std::string& subKey, const std::string& name, std::uint32_t type,
               const std::vector<std::uint8_t>& data);
    bool Erase(const std::string& subKey, const std::string& name);

    bool ReadInteger(const std::string& subKey, const std::string& name, std::int32_t& value) const;
    bool WriteInteger(const std::string& subKey, const std::string& name, std::int32_t value);
    bool ReadString(const std::string& subKey, const std::string& name, std::string& value) const;
    bool WriteString(const std::string& subKey, const std::string& name, const std::string& value);

    // Parses the file text (exposed for the fuzz-free unit tests of bad input).
    bool Parse(const std::string& text);
    std::string Serialise() const;

private:
    struct Value {
        std::string mName;  // as first written
        std::uint32_t mType = REG_DWORD;
        std::vector<std::uint8_t> mData;
    };
    struct Key {
        std::string mName;
        std::map<std::string, Value> mValues;  // by lower-cased name
    };
    bool Save();
    void KeepAside();

    std::string mPath;
    std::string mError;
    bool mKeptInPlace = false;  // a damaged file that could not be moved aside: never written over
    std::map<std::string, Key> mKeys;  // by lower-cased key name
};

} // namespace Vell
