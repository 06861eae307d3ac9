/*
 * Checks the random generator both as separate objects and as the shared one behind SeedRandom,
 * RandomInt and RandomFloat. The shared state carries over between tests, so those that use it
 * seed it first.
 */
#include "engine/foundation/MersenneTwister.h"

#include <gtest/gtest.h>

using namespace Vell;

TEST(MersenneTwister, MatchesTheReferenceWithTheTopBitCleared) {
    SeedRandom(5489);
    MersenneTwister& generator = GetRandomGenerator();
    // The reference gives 3499211612 first; without the top bit, 3499211612 - 2147483648 =
    // 1351727964. The second output is below 2147483648 and stays as it is.
    EXPECT_EQ(generator.Next(), 1351727964);
    EXPECT_EQ(generator.Next(), 581869302);
    // The 10000th output of the reference generator for 5489 is 4123659995.
    MersenneTwister reference(5489);
    int last = 0;
    for (int i = 0; i < 10000; ++i) last = reference.Next();
    EXPECT_EQ(last, static_cast<int>(4123659995u & 0x7FFFFFFFu));
}

TEST(MersenneTwister, ZeroSeedIsTheDefault) {
    MersenneTwister zero(0), fallback(4357), fresh;
    for (int i = 0; i < 1000; ++i) {
        int expected = fallback.Next();
        EXPECT_EQ(zero.Next(), expected);
        EXPECT_EQ(fresh.Next(), expected);
    }
}

TEST(MersenneTwister, RangesIncludingEmptyOnes) {
    SeedRandom(1);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(RandomInt(1), 0);
        EXPECT_EQ(RandomInt(0), 0); // no division by zero
        EXPECT_EQ(RandomInt(-5), 0);
        int value = RandomInt(6);
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 6);
        float f = RandomFloat(1.0f);
        EXPECT_GE(f, 0.0f);
        // The upper bound itself is accepted here, unlike with RandomInt.
        EXPECT_LE(f, 1.0f);
    }
}

TEST(MersenneTwister, SameSeedSameSequence) {
    SeedRandom(777);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(RandomInt(1000));
    SeedRandom(777);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(RandomInt(1000), first[static_cast<size_t>(i)]);
}
