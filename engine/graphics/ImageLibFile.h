#pragma once
// Shared by the image readers: an owning handle on an archive-aware file.
#include "engine/foundation/PakInterface.h"
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Vell::ImageLib {

struct PakFileCloser {
    void operator()(PakFile* file) const { PakClose(file); }
};
using PakFilePtr = std::unique_ptr<PakFile, PakFileCloser>;

inline PakFilePtr OpenImageFile(const std::string& path) { return PakFilePtr(PakOpen(path.c_str(), "rb")); }

// Bytes from the current position to the end of the file (0 when that cannot be told): what a header's declared
// size is checked against before anything is allocated for it.
inline uint64_t RemainingBytes(PakFile* file) {
    const long here = PakTell(file);
    if (here < 0 || PakSeek(file, 0, SEEK_END) != 0) return 0;
    const long end = PakTell(file);
    if (PakSeek(file, here, SEEK_SET) != 0 || end < here) return 0;
    return uint64_t(end - here);
}

} // namespace Vell::ImageLib
