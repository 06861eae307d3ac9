// play_sound FILE [OUT.wav]: plays a sound file through the sound manager, the way the game plays an effect.
// Without OUT.wav the sound goes to the audio device (SDL_AUDIODRIVER=disk sends it to SDL's output file); with it,
// the same mix is rendered into a WAV file (44100 Hz, 16-bit stereo) without a device. It exits with 1 whenever
// nothing was played or written.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "engine/audio/DSoundManager.h"
#include "engine/audio/FModMusicInterface.h"
#include "engine/audio/SoundFiles.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileSystem.h"
#include "tools/ToolArgs.h"

int main(int argc, char** argv) {
    using namespace Vell;
    if (const int status = ToolArgs::Check(argc, argv, "play_sound FILE [OUT.wav]", argc == 2 || argc == 3);
        status >= 0)
        return status;
    const std::string file = argv[1];
    const bool offline = argc == 3;

    // The manager finds a sound by its name without extension and prefers some kinds to others, so the file is
    // played from a private folder where it is the only sound of its name: t.ogg plays even with t.mp3 beside it.
    std::error_code ec;
    const std::filesystem::path given(file);
    if (!std::filesystem::is_regular_file(given, ec)) {
        std::fprintf(stderr, "play_sound: %s is not a file\n", file.c_str());
        return ToolArgs::kFailed;
    }
    std::filesystem::path folder;
    std::random_device random;
    for (int attempt = 0; attempt < 16 && folder.empty(); ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path(ec) / ("play_sound-" + std::to_string(random()));
        if (!ec && std::filesystem::create_directory(candidate, ec)) folder = candidate;
    }
    if (folder.empty()) {
        std::fprintf(stderr, "play_sound: cannot make a temporary folder\n");
        return ToolArgs::kFailed;
    }
    struct RemoveFolder {
        std::filesystem::path mPath;
        ~RemoveFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    } removeFolder{folder};
    const std::filesystem::path copy = folder / ("sound" + given.extension().string());
    if (!std::filesystem::copy_file(given, copy, ec)) {
        std::fprintf(stderr, "play_sound: cannot read %s\n", file.c_str());
        return ToolArgs::kFailed;
    }
    const std::string name = (folder / "sound").string();

    // The music library decodes MP3 and mixes beside the effects. The game stops with a box when its module is
    // missing; a tool says so and fails instead.
    std::string moduleError;
    if (!TryAcquireFmodInstance(moduleError)) {
        std::fprintf(stderr, "play_sound: %s\n", moduleError.c_str());
        return ToolArgs::kFailed;
    }
    struct ReleaseModule {
        ~ReleaseModule() { ReleaseFmodInstance(); }
    } releaseModule;

    std::unique_ptr<SoundDevice> device = offline ? std::make_unique<SoundDevice>() : CreateSdlSoundDevice();
    if (!device) {
        std::fprintf(stderr, "play_sound: no audio device opens\n");
        return ToolArgs::kFailed;
    }
    SoundDevice* output = device.get();
    DSoundManager manager(std::move(device), WindowHandle(1), true);
    manager.SetCacheFolder(""); // a tool leaves no cache behind
    manager.SetGroupVolume(0, 1.0);
    const int id = manager.LoadSound(name);
    SoundInstance* instance = id < 0 ? nullptr : manager.GetSoundInstance(id);
    if (instance == nullptr || !instance->Play(false, false)) {
        std::fprintf(stderr, "play_sound: cannot load or play %s\n", file.c_str());
        return ToolArgs::kFailed;
    }
    SoundBuffer* source = manager.GetSourceBuffer(id);
    const PcmFormat& format = source->GetFormat();
    const uint64_t frames = source->GetBytes() / format.BlockAlign();
    const uint32_t millis = static_cast<uint32_t>(frames * 1000 / format.mRate) + 1;
    std::printf("%s: %u Hz, %u channel(s), %u bits, %u ms\n", file.c_str(), format.mRate,
                unsigned(format.mChannels), unsigned(format.mBits), millis);

    if (offline) {
        std::vector<int16_t> mix;
        std::vector<int16_t> block(2 * 1024);
        while (instance->IsPlaying()) {
            output->Render(block.data(), 1024);
            mix.insert(mix.end(), block.begin(), block.end());
        }
        if (std::all_of(mix.begin(), mix.end(), [](int16_t v) { return v == 0; })) {
            std::fprintf(stderr, "play_sound: %s played nothing audible\n", file.c_str());
            return ToolArgs::kFailed;
        }
        const PcmFormat stereo{2, output->OutputRate(), 16};
        const auto bytes = static_cast<uint32_t>(mix.size() * 2);
        const auto wave = BuildPlainWave(stereo, reinterpret_cast<const uint8_t*>(mix.data()), bytes);
        if (!FileSystem::WriteFileAtomic(argv[2], wave.data(), wave.size())) {
            std::fprintf(stderr, "play_sound: cannot write %s\n", argv[2]);
            return ToolArgs::kFailed;
        }
        return 0;
    }
    // The device plays in real time; give it the sound's length and a little more.
    for (uint32_t waited = 0; instance->IsPlaying() && waited < millis + 2000; waited += 10) SleepMillis(10);
    return 0;
}
