#pragma once
// Shared by the image readers: an owning handle on an archive-aware file.
#include "engine/foundation/PakInterface.h"
#include <memory>
#include <string>

namespace Vell::ImageLib {

struct PakFileCloser {
    void operator()(PakFile* file) const { PakClose(file); }
};
using PakFilePtr = std::unique_ptr<PakFile, PakFileCloser>;

inline PakFilePtr OpenImageFile(const std::string& path) { return PakFilePtr(PakOpen(path.c_str(), "rb")); }

} // namespace Vell::ImageLib
