// Mixing many voices through our mixer beside SDL's own mixing routine, and decoding an Ogg sound beside reading its
// WAV cache file. Each mixing iteration renders one second of 44.1 kHz stereo output, so its CPU time is the share of
// one core that mixing takes: 10 ms is 1% (the goal for 100 voices is below 2%, 20 ms).
#include "engine/audio/SoundFiles.h"
#include "engine/platform/SoundDevice.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace {

using namespace Vell;

constexpr uint32_t kOutputRate = 44100;
constexpr int kBlock = 1024;

// Voices of every format at several rates and volumes, all playing and looping: the worst case for the mixer.
struct VoiceSet {
    explicit VoiceSet(int count) {
        std::mt19937 rng(4357);
        for (int i = 0; i < count; ++i) {
            const PcmFormat format{uint16_t(1 + i % 2), (i % 3 == 0) ? 22050u : 44100u, uint16_t(i % 4 == 3 ? 8 : 16)};
            std::vector<uint8_t> bytes(size_t(format.BlockAlign()) * format.mRate / 2);
            for (auto& b : bytes) b = uint8_t(rng());
            data.push_back(std::move(bytes));
            MixVoice voice;
            voice.mData = data.back().data();
            voice.mFrames = uint32_t(data.back().size() / format.BlockAlign());
            voice.mChannels = format.mChannels;
            voice.mBits = format.mBits;
            voice.mFrequency = format.mRate + uint32_t(i * 37);
            voice.mGainLeft = AttenuationToGain(-300 * (i % 5));
            voice.mGainRight = AttenuationToGain(-200 * (i % 3));
            voice.mPlaying = true;
            voice.mLooping = true;
            voices.push_back(voice);
        }
    }
    std::vector<std::vector<uint8_t>> data;
    std::vector<MixVoice> voices;
};

void BM_MixVoices(benchmark::State& state) {
    VoiceSet set(int(state.range(0)));
    std::vector<float> mix(2 * kBlock);
    std::vector<int16_t> out(2 * kBlock);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kOutputRate; done += kBlock) {
            std::fill(mix.begin(), mix.end(), 0.0f);
            MixVoices(set.voices.data(), set.voices.size(), mix.data(), kBlock, kOutputRate);
            ConvertToS16(mix.data(), out.data(), mix.size(), 1.0f);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixVoices)->Arg(32)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// SDL's mixing routine on the same number of 16-bit stereo streams at the output rate (no resampling or pan, so it
// does less work than ours).
void BM_SdlMixAudioFormat(benchmark::State& state) {
    const int count = int(state.range(0));
    std::mt19937 rng(4357);
    std::vector<std::vector<int16_t>> sources(count, std::vector<int16_t>(2 * kBlock));
    for (auto& source : sources)
        for (auto& s : source) s = int16_t(rng());
    std::vector<int16_t> out(2 * kBlock);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kOutputRate; done += kBlock) {
            std::memset(out.data(), 0, out.size() * 2);
            for (auto& source : sources)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(source.data()),
                                   AUDIO_S16SYS, Uint32(out.size() * 2), SDL_MIX_MAXVOLUME / 2);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SdlMixAudioFormat)->Arg(32)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The fixture Ogg tone, and its cache file written once.
struct OggAndCache {
    OggAndCache() {
        ogg = std::string(VELL_BENCH_DATA_DIR) + "/audio/tone.ogg";
        cache = (std::filesystem::temp_directory_path() / ("vell_bench_audio_" + std::to_string(std::random_device()()) + ".wav"))
                    .string();
        DecodedSound sound;
        ok = ReadOggFile(ogg, sound) &&
             WriteCachedWave(cache, sound.mFormat, sound.mBytes.data(), uint32_t(sound.mBytes.size()), ogg);
    }
    ~OggAndCache() { std::filesystem::remove(cache); }
    std::string ogg, cache;
    bool ok = false;
};

void BM_DecodeOgg(benchmark::State& state) {
    OggAndCache files;
    DecodedSound sound;
    for (auto _ : state) {
        if (!ReadOggFile(files.ogg, sound)) state.SkipWithError("the Ogg fixture does not decode");
        benchmark::DoNotOptimize(sound.mBytes.data());
    }
}
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMicrosecond);

void BM_ReadCacheFile(benchmark::State& state) {
    OggAndCache files;
    if (!files.ok) state.SkipWithError("no cache file");
    DecodedSound sound;
    for (auto _ : state) {
        if (!ReadWaveFile(files.cache, sound)) state.SkipWithError("the cache file does not read");
        benchmark::DoNotOptimize(sound.mBytes.data());
    }
}
BENCHMARK(BM_ReadCacheFile)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
