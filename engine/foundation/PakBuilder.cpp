/*
 * Lays out an archive in memory: magic and version, one directory entry per file, an end marker,
 * then the file data. No offsets are stored; a reader adds up the sizes, so the data must follow
 * in directory order. The scrambling comes last and covers the whole buffer, header included.
 */
#include "engine/foundation/PakBuilder.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/PakInterface.h"

namespace Vell {

std::vector<uint8_t> BuildPakArchive(const std::vector<PakBuildEntry>& entries, std::string* error) {
    std::vector<uint8_t> out;
    AppendLittleEndian32(out, kPakMagic);
    AppendLittleEndian32(out, kPakVersion);
    for (const PakBuildEntry& entry : entries) {
        // The name length is stored in one byte, and the reader keeps sizes in a signed 32-bit
        // int.
        if (entry.mName.size() > 255 || entry.mData.size() > 0x7FFFFFFF) {
            if (error) *error = "cannot store " + entry.mName;
            return {};
        }
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(entry.mName.size()));
        for (char c : entry.mName) out.push_back(static_cast<uint8_t>(c == '/' ? '\\' : c));
        AppendLittleEndian32(out, static_cast<uint32_t>(entry.mData.size()));
        AppendLittleEndian32(out, static_cast<uint32_t>(entry.mFileTime));
        AppendLittleEndian32(out, static_cast<uint32_t>(entry.mFileTime >> 32));
    }
    out.push_back(kPakEndOfDirectory);
    for (const PakBuildEntry& entry : entries) out.insert(out.end(), entry.mData.begin(), entry.mData.end());
    for (uint8_t& b : out) b ^= kPakScramble;
    return out;
}

} // namespace Vell
