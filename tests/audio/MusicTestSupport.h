#pragma once
// Songs the music tests make themselves, and measures of what the sound device put out.
#include "AudioTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace Vell::AudioTest {

inline constexpr double kPi = 3.14159265358979323846;

// A mono 16-bit WAV of a sine at `hertz` with peak `amplitude` (0..1).
inline std::vector<uint8_t> SineWave(double hertz, double amplitude, uint32_t rate, uint32_t frames) {
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = int16_t(std::lround(32767.0 * amplitude * std::sin(2 * kPi * hertz * i / rate)));
        pcm.push_back(uint8_t(s));
        pcm.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return Bytes().Fmt(1, 1, rate, 16).Data(pcm).Wave();
}

// A four-channel tracker module: one looping square-wave sample, `orders` orders each playing pattern 0, whose
// first row strikes a note on the first channel.
inline std::vector<uint8_t> TinyModule(int orders = 2) {
    std::vector<uint8_t> mod(20, 0);
    const char* title = "vell test";
    std::copy(title, title + 9, mod.begin());
    const uint16_t sampleWords = 16;
    for (int s = 0; s < 31; ++s) {
        std::vector<uint8_t> header(30, 0);
        if (s == 0) {
            header[22] = uint8_t(sampleWords >> 8);
            header[23] = uint8_t(sampleWords);
            header[25] = 64; // volume
            header[28] = uint8_t(sampleWords >> 8);
            header[29] = uint8_t(sampleWords); // loops over the whole sample
        } else {
            header[29] = 1; // an empty sample has a loop length of one word
        }
        mod.insert(mod.end(), header.begin(), header.end());
    }
    mod.push_back(uint8_t(orders));
    mod.push_back(127);
    for (int i = 0; i < 128; ++i) mod.push_back(0);
    mod.insert(mod.end(), {'M', '.', 'K', '.'});
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    const uint16_t period = 214; // C-3
    pattern[0] = uint8_t(period >> 8);
    pattern[1] = uint8_t(period);
    pattern[2] = 0x10; // sample 1
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < sampleWords * 2; ++i) mod.push_back(i < sampleWords ? 0x60 : 0xA0);
    return mod;
}

struct Level {
    double mRms = 0;
    int mCrossings = 0; // upward zero crossings of the left channel
};


// The level and pitch of the left channel of interleaved stereo 16-bit output.
inline Level MeasureLeft(const int16_t* out, size_t frames) {
    Level level;
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) {
        sum += double(out[2 * i]) * out[2 * i];
        if (i > 0 && out[2 * (i - 1)] < 0 && out[2 * i] >= 0) ++level.mCrossings;
    }
    level.mRms = frames ? std::sqrt(sum / double(frames)) / 32768.0 : 0.0;
    return level;
}

// SDL's disk driver writes what the device plays into a file of raw stereo 16-bit frames.
class DiskDriverOutput {
public:
    explicit DiskDriverOutput(const ScratchFolder& folder) : mFolder(folder), mRaw(folder.Path("out.raw")) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", mRaw.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1); // write far faster than real time
    }
    uintmax_t Bytes() const {
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(mRaw, ec);
        return ec ? 0 : size;
    }
    // Waits (bounded) until the file holds `frames` more output frames than it had when called.
    void WaitFor(uintmax_t frames) const {
        const uintmax_t from = Bytes();
        for (int i = 0; i < 2000 && Bytes() < from + frames * 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The output from its first sound on (empty when there was none); call once the device is closed.
    std::vector<int16_t> FromFirstSound() const {
        const std::vector<uint8_t> bytes = mFolder.Read("out.raw");
        std::vector<int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        size_t start = 0;
        while (start < out.size() && out[start] == 0) ++start;
        start &= ~size_t(1);
        return std::vector<int16_t>(out.begin() + std::ptrdiff_t(start), out.end());
    }

private:
    const ScratchFolder& mFolder;
    std::string mRaw;
};

// True when every frame plays the same on both sides.
inline bool Centred(const std::vector<int16_t>& out, size_t frames) {
    for (size_t i = 0; i < frames && 2 * i + 1 < out.size(); ++i)
        if (out[2 * i] != out[2 * i + 1]) return false;
    return true;
}

} // namespace Vell::AudioTest
