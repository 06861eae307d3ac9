#pragma once
// Writes archives in the format the file layer reads; used by the archive tool and by tests.
#include <cstdint>
#include <string>
#include <vector>

namespace Vell {

struct PakBuildEntry {
    std::string mName; // relative path; either separator, stored with backslashes
    std::vector<uint8_t> mData;
    uint64_t mFileTime = 0; // 100-nanosecond units since 1601
};

// The whole archive, scrambled. Entries keep the order given. Names longer than 255 bytes cannot be stored: the
// result is then empty and error says which.
std::vector<uint8_t> BuildPakArchive(const std::vector<PakBuildEntry>& entries, std::string* error = nullptr);

} // namespace Vell
