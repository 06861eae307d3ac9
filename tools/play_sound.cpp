// play_sound FILE [OUT.wav]: plays a sound file through the sound manager, the way the game plays an effect.
// Without OUT.wav the sound goes to the audio device (SDL_AUDIODRIVER=disk sends it to SDL's output file); with it,
// the same mix is rendered into a WAV file (44100 Hz, 16-bit stereo) without a device.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/DSoundManager.h"
#include "engine/audio/SoundFiles.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileSystem.h"

int main(int argc, char** argv) {
    using namespace Vell;
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: play_sound FILE [OUT.wav]\n");
        return 2;
    }
    const std::string file = argv[1];
    const size_t dot = file.rfind('.');
    const size_t slash = file.find_last_of("/\\");
    const std::string name = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? file
                                 : file.substr(0, dot);
    const bool offline = argc == 3;

    std::unique_ptr<SoundDevice> device = offline ? std::make_unique<SoundDevice>() : CreateSdlSoundDevice();
    if (!device) {
        std::fprintf(stderr, "play_sound: no audio device opens\n");
        return 1;
    }
    SoundDevice* output = device.get();
    DSoundManager manager(std::move(device), WindowHandle(1), true);
    manager.SetCacheFolder(""); // a tool leaves no cache behind
    manager.SetGroupVolume(0, 1.0);
    const int id = manager.LoadSound(name);
    SoundInstance* instance = id < 0 ? nullptr : manager.GetSoundInstance(id);
    if (instance == nullptr || !instance->Play(false, false)) {
        std::fprintf(stderr, "play_sound: cannot load or play %s\n", file.c_str());
        return 1;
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
        const PcmFormat stereo{2, output->OutputRate(), 16};
        const auto bytes = static_cast<uint32_t>(mix.size() * 2);
        const auto wave = BuildPlainWave(stereo, reinterpret_cast<const uint8_t*>(mix.data()), bytes);
        if (!FileSystem::WriteFileAtomic(argv[2], wave.data(), wave.size())) {
            std::fprintf(stderr, "play_sound: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    // The device plays in real time; give it the sound's length and a little more.
    for (uint32_t waited = 0; instance->IsPlaying() && waited < millis + 2000; waited += 10) SleepMillis(10);
    return 0;
}
