#include "engine/foundation/MersenneTwister.h"

namespace Vell {

void MersenneTwister::Seed(uint32_t seed) {
    mState[0] = seed == 0 ? kDefaultSeed : seed;
    for (int i = 1; i < kStateSize; ++i)
        mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<uint32_t>(i);
    mIndex = kStateSize;
}

void MersenneTwister::Regenerate() {
    // The state is a ring; the loop is cut where its indices wrap, so that no step pays for a division or a branch
    // (a refill runs every 624 draws, and games draw in long runs while they lay out a board).
    constexpr int kShift = 397;
    const auto mix = [this](int k, int next, int far) {
        const uint32_t y = (mState[k] & 0x80000000u) | (mState[next] & 0x7FFFFFFFu);
        mState[k] = mState[far] ^ (y >> 1) ^ (0x9908B0DFu & (0u - (y & 1u)));
    };
    int k = 0;
    for (; k < kStateSize - kShift; ++k) mix(k, k + 1, k + kShift);
    for (; k < kStateSize - 1; ++k) mix(k, k + 1, k + kShift - kStateSize);
    mix(kStateSize - 1, 0, kShift - 1);
    mIndex = 0;
}

int MersenneTwister::Next() {
    if (mIndex >= kStateSize) Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return static_cast<int>(y & 0x7FFFFFFFu);
}

int MersenneTwister::NextBelow(int range) {
    // Callers do pass 0 (an empty list, a zero-sized area); that must not divide by zero.
    if (range <= 0) return 0;
    return static_cast<int>(static_cast<uint32_t>(Next()) % static_cast<uint32_t>(range));
}

float MersenneTwister::NextFloat(float range) {
    return static_cast<float>(Next() / 2147483647.0 * range);
}

MersenneTwister& GetRandomGenerator() {
    static MersenneTwister sGenerator;
    return sGenerator;
}

int RandomInt(int range) { return GetRandomGenerator().NextBelow(range); }
float RandomFloat(float range) { return GetRandomGenerator().NextFloat(range); }
void SeedRandom(uint32_t seed) { GetRandomGenerator().Seed(seed); }

} // namespace Vell
