#pragma once
// The game's one random generator (MT19937). Demo playback reproduces a run only because every random draw comes from
// this generator, in the same order, from the seed stored in the demo.
#include <cstdint>

namespace Vell {

class MersenneTwister {
public:
    static constexpr uint32_t kDefaultSeed = 4357;

    MersenneTwister() { Seed(kDefaultSeed); }
    explicit MersenneTwister(uint32_t seed) { Seed(seed); }

    // A seed of 0 stands for the default seed.
    void Seed(uint32_t seed);
    // 0 to 2147483647: the reference output with its top bit cleared.
    int Next();
    // 0 to range - 1; a range of 0 or less gives 0.
    int NextBelow(int range);
    // 0 to range, both ends included.
    float NextFloat(float range);

private:
    static constexpr int kStateSize = 624;
    void Regenerate();

    uint32_t mState[kStateSize];
    int mIndex = kStateSize;
};

// The process-wide generator behind the free functions.
MersenneTwister& GetRandomGenerator();
int RandomInt(int range);
float RandomFloat(float range);
void SeedRandom(uint32_t seed);

} // namespace Vell
