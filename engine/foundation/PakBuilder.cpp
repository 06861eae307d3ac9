#include "engine/foundation/PakBuilder.h"

#include "engine/foundation/PakInterface.h"

namespace Vell {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

std::vector<uint8_t> BuildPakArchive(const std::vector<PakBuildEntry>& entries, std::string* error) {
    std::vector<uint8_t> out;
    PutU32(out, kPakMagic);
    PutU32(out, kPakVersion);
    for (const PakBuildEntry& entry : entries) {
        if (entry.mName.size() > 255 || entry.mData.size() > 0x7FFFFFFF) {
            if (error) *error = "cannot store " + entry.mName;
            return {};
        }
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(entry.mName.size()));
        for (char c : entry.mName) out.push_back(static_cast<uint8_t>(c == '/' ? '\\' : c));
        PutU32(out, static_cast<uint32_t>(entry.mData.size()));
        PutU32(out, static_cast<uint32_t>(entry.mFileTime));
        PutU32(out, static_cast<uint32_t>(entry.mFileTime >> 32));
    }
    out.push_back(kPakEndOfDirectory);
    for (const PakBuildEntry& entry : entries) out.insert(out.end(), entry.mData.begin(), entry.mData.end());
    for (uint8_t& b : out) b ^= kPakScramble;
    return out;
}

} // namespace Vell
