// sounddump FILE OUT.wav: decodes FILE (".wav", ".ogg", ".mp3" or ".au") with the sound readers, without the cache,
// and writes exactly the PCM a sound buffer would hold (same rate, channels and sample size) as a plain WAV file.
#include <cstdio>
#include <string>

#include "engine/audio/SoundFiles.h"
#include "engine/platform/FileSystem.h"
#include "tools/ToolArgs.h"

int main(int argc, char** argv) {
    using namespace Vell;
    if (const int status = ToolArgs::Check(argc, argv, "sounddump FILE OUT.wav", argc == 3); status >= 0) return status;
    DecodedSound sound;
    std::string error;
    if (!ReadSoundFile(argv[1], sound, &error)) {
        std::fprintf(stderr, "sounddump: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const auto bytes = static_cast<uint32_t>(sound.mBytes.size());
    const std::vector<uint8_t> wave = BuildPlainWave(sound.mFormat, sound.mBytes.data(), bytes);
    if (!FileSystem::WriteFileAtomic(argv[2], wave.data(), wave.size())) {
        std::fprintf(stderr, "sounddump: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %u Hz, %u channel(s), %u bits, %u bytes\n", argv[2], sound.mFormat.mRate,
                unsigned(sound.mFormat.mChannels), unsigned(sound.mFormat.mBits), bytes);
    return 0;
}
