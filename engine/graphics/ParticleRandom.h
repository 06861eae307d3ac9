#pragma once
// The particle system's own random numbers: a 15-bit generator (0..32767) kept apart from the engine's MT19937, so
// that effects repeat exactly from a seed (demo playback seeds it) and the spawn formulas get the range they assume.
#include <cstdint>

namespace Vell {

class ParticleRandom {
public:
    static constexpr int kMax = 32767;

    explicit ParticleRandom(uint32_t seed = 1) : mState(seed) {}
    void Seed(uint32_t seed) { mState = seed; }

    // Linear congruential step; the upper bits are the better ones, so the result is taken from bits 16..30.
    int Next() {
        mState = mState * 1103515245u + 12345u;
        return static_cast<int>((mState >> 16) & kMax);
    }
    // A fresh draw as a fraction 0..1, both ends included.
    float Unit() { return static_cast<float>(Next()) / static_cast<float>(kMax); }

private:
    uint32_t mState;
};

// The one generator every particle system draws from, as effects share one sequence.
ParticleRandom& GetParticleRandom();
void SeedParticleRandom(uint32_t seed);

} // namespace Vell
