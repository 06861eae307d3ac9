/*
 * Keeps the shared generator, built on first use with seed 1 until reseeded.
 */
#include "engine/graphics/ParticleRandom.h"

namespace Vell {

ParticleRandom& GetParticleRandom() {
    static ParticleRandom sRandom;
    return sRandom;
}

void SeedParticleRandom(uint32_t seed) { GetParticleRandom().Seed(seed); }

} // namespace Vell
