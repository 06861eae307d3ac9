#pragma once
// Sound files decoded whole into PCM, and the WAV cache that keeps decoded copies of compressed sounds.
//
// Every reader goes through the archive-aware file layer, so sounds may lie in the archive or on disk, and every
// reader checks the sizes a file gives against the file itself: a damaged or hostile file is refused with a reason,
// never read past its end, and never makes the reader allocate more than the file (or, for compressed formats,
// kMaxDecodedSoundBytes of decoded sound) can fill.
#include "engine/platform/SoundDevice.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vell {

// The most PCM a compressed sound may decode to (about six minutes of 44.1 kHz 16-bit stereo).
inline constexpr uint32_t kMaxDecodedSoundBytes = 64u << 20;
// The byte every cache file's sample data is scrambled with; a reader takes the key from the file.
inline constexpr uint8_t kSoundCacheKey = 0xF7;

struct DecodedSound {
    PcmFormat mFormat;
    std::vector<uint8_t> mBytes;
};

// RIFF WAVE, PCM only; also reads cache files, whose "dep " chunk must still match its source's last-write time.
bool ReadWaveFile(const std::string& path, DecodedSound& out, std::string* error = nullptr);
// Sun audio: 8-bit mu-law (decoded to 16-bit) and 8-bit linear (made unsigned).
bool ReadAuFile(const std::string& path, DecodedSound& out, std::string* error = nullptr);
bool ReadOggFile(const std::string& path, DecodedSound& out, std::string* error = nullptr);
bool ReadMp3File(const std::string& path, DecodedSound& out, std::string* error = nullptr);
// By the extension of the path (".wav", ".ogg", ".mp3", ".au", any letter case); false for any other.
bool ReadSoundFile(const std::string& path, DecodedSound& out, std::string* error = nullptr);
// A sound's name carries no extension: the sound manager reads the first of these files that decodes, in this order
// (".mp3" only where it decodes MP3).
inline constexpr const char* kSoundFileEndings[] = {".wav", ".mp3", ".ogg", ".au"};

// The 16-bit sample of one 8-bit mu-law byte.
int16_t MuLawToLinear(uint8_t byte);

// The cache file of a sound name (a path without extension) under the cache folder, or "" when the name has no
// cache file: an absolute name, one of two characters or fewer, one with a drive letter, or one whose folders would
// lead out of the cache folder.
std::string SoundCachePath(std::string_view cacheFolder, std::string_view name);
// The last-write time of a plain file as the cache records it (100 ns units since 1601); 0 when it is not on disk.
uint64_t SoundSourceTime(const std::string& path);
// The bytes of a cache file for the sound decoded from sourcePath.
std::vector<uint8_t> BuildCachedWave(const PcmFormat& format, const uint8_t* data, uint32_t bytes,
                                     const std::string& sourcePath);
// Writes the cache file atomically (a crash leaves the old file or the new one, never a torn one).
bool WriteCachedWave(const std::string& cachePath, const PcmFormat& format, const uint8_t* data, uint32_t bytes,
                     const std::string& sourcePath);
// A plain WAV file of the PCM (what tools write).
std::vector<uint8_t> BuildPlainWave(const PcmFormat& format, const uint8_t* data, uint32_t bytes);

} // namespace Vell
