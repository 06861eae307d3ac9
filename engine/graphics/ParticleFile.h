#pragma once
// Reading particle effect files: an XML document whose root holds "ParticleEmitter" elements, each with four
// sections of settings. Files are read through the archive-aware file layer, so effects inside "main.pak" load.
#include "engine/graphics/ParticleSystem.h"
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

namespace Vell {

// Limits past which a file is refused as hostile; real effects stay far below them.
struct ParticleFileLimits {
    static constexpr size_t kMaxFileBytes = 4u << 20;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxEmitters = 32;
    static constexpr int kMaxParticles = 50000;        // maxParticles of one emitter
    static constexpr int kMaxParticlesTotal = 200000;  // maxParticles summed over a file
    static constexpr int kMaxCollisionPoints = 256;    // of one emitter, every polyline together
    static constexpr size_t kMaxNotes = 16;            // sentences on what a file leaves out
};

// What a file that reads still leaves out, one sentence each, naming the file's line: an emitter without its four
// sections, emitters after what ends the reading, collision lines the reader does not look for. The effect plays
// without them; the sentences are for its author.
using ParticleFileNotes = std::vector<std::string>;

// Returns null (and the reason in error) when the file cannot be read or parsed, or breaks a limit.
std::unique_ptr<ParticleSystem> LoadParticleFile(const std::string& path, ParticleSystemAPI* api,
                                                 std::string* error = nullptr, ParticleFileNotes* unread = nullptr);
// The same from a document already in memory.
std::unique_ptr<ParticleSystem> LoadParticleData(const char* data, size_t size, ParticleSystemAPI* api,
                                                 std::string* error = nullptr, ParticleFileNotes* unread = nullptr);

// Null when one of the four sections is missing (the element is skipped), or when a limit is broken, in which
// case error is set.
std::unique_ptr<ParticleEmitter> ReadEmitter(const TiXmlElement* element, ParticleSystemAPI* api,
                                             ParticleSystem* system, std::string* error,
                                             ParticleFileNotes* unread = nullptr);

} // namespace Vell
