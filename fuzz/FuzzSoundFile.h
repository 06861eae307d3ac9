#pragma once
// Shared by the sound reader fuzz targets: each input goes to a scratch file, which one reader decodes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/audio/SoundFiles.h"
#include "fuzz/FuzzTempFile.h"

namespace FuzzSound {

inline int Run(const uint8_t* data, size_t size,
               bool (*read)(const std::string&, Vell::DecodedSound&, std::string*)) {
    Vell::DecodedSound sound;
    std::string error;
    // An accepted sound is always one a buffer takes.
    if (read(Vell::Fuzz::WriteInput(data, size), sound, &error) &&
        (!sound.mFormat.IsPlayable() || sound.mBytes.size() < Vell::kSoundMinBytes))
        __builtin_trap();
    return 0;
}

} // namespace FuzzSound
