// The WAV reader (also the cache's) on arbitrary bytes.
#include "fuzz/FuzzSoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzSound::Run(data, size, Vell::ReadWaveFile);
}
