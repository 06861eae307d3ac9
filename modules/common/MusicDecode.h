#pragma once
// What both music modules do alike: read their input (a path or bytes in memory) and decode whole songs (WAV, Ogg,
// MP3) into 16-bit PCM, or open tracker modules. Every decoder refuses damaged input and caps what it allocates.
#include <cstddef>
#include <cstdint>
#include <vector>

struct openmpt_module;

namespace VellMusic {

// Larger inputs are refused rather than decoded: ten minutes of stereo at 48 kHz.
inline constexpr size_t kMaxDecodedSamples = size_t(48000) * 2 * 600;
inline constexpr size_t kMaxFileBytes = size_t(256) << 20;

struct Pcm {
    std::vector<int16_t> mSamples; // interleaved
    int mChannels = 2;
    uint32_t mRate = 44100;
    size_t Frames() const { return mChannels > 0 ? mSamples.size() / size_t(mChannels) : 0; }
};

// `file` is a path, or with `mem` set the bytes themselves; `length` 0 with a path reads to the end.
bool ReadInput(bool mem, const void* file, uint64_t offset, uint64_t length, std::vector<uint8_t>& out);

bool DecodeWav(const std::vector<uint8_t>& data, Pcm& pcm);
bool DecodeOgg(const std::vector<uint8_t>& data, Pcm& pcm);
bool DecodeMp3(const std::vector<uint8_t>& data, Pcm& pcm);
// Whichever of the three the bytes are (told apart by their contents, not a name).
bool DecodeSong(const std::vector<uint8_t>& data, Pcm& pcm);

// A tracker module over the bytes, or null; the renderer's log stays silent.
openmpt_module* OpenTrackerModule(const std::vector<uint8_t>& data);

} // namespace VellMusic
