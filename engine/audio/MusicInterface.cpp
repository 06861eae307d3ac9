/*
 * Finds a song file's length by seeking to its end, with no read of its data, and words the
 * refusal when it exceeds the cap.
 */
#include "engine/audio/MusicInterface.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/PakInterface.h"
#include <cstdio>

namespace Vell {

std::string MusicFileSizeRefusal(const std::string& fileName) {
    PakFile* file = PakOpen(fileName.c_str(), "rb");
    if (!file) return {};
    const long length = PakSeek(file, 0, SEEK_END) == 0 ? PakTell(file) : -1;
    PakClose(file);
    // An unknown length passes like a small one, and so does a file of exactly 256 MiB.
    if (length < 0 || static_cast<unsigned long>(length) <= kMaxMusicFileBytes) return {};
    return StrFormat("it is %ld bytes, more than the music libraries take (%zu bytes, 256 MiB)", length,
                     kMaxMusicFileBytes);
}

} // namespace Vell
