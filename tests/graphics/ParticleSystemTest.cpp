/*
 * Steps particle emitters through fixed time steps and compares the particles, or the drawing
 * calls noted by a recording API, with values worked out by hand. The fixture seeds the random
 * generator and registers images, then tests add emitters with their randomness turned down,
 * adjust fields and step them. Time comes in two units: an emitter's Update takes seconds, the
 * system's Update takes hundredths, so 25 there equals 0.25 here. Steps such as 0.125 and 0.25 are
 * exact in binary, so ages land exactly on their limits. The closing tests check the generator
 * alone and replay a loaded effect.
 */
#include "engine/graphics/ParticleFile.h"
#include "engine/graphics/ParticleRandom.h"
#include "engine/graphics/ParticleSystem.h"
#include "tests/graphics/ParticleTestFiles.h"
#include "tests/graphics/RecordingParticleAPI.h"
#include <gtest/gtest.h>

using namespace Vell;
using VellTest::RecordingParticleAPI;

namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The generator is shared state, so it is seeded before each test; otherwise results would
        // depend on which tests ran earlier.
        SeedParticleRandom(1);
        mAPI.AddImage(ParticleEmitter::kDefaultSprite, 16, 16);
        // At 64 x 16 this strip holds four square frames, which the animation test relies on.
        mAPI.AddImage("strip.png", 64, 16);
    }
    // One emitter that spawns a single long-lived, motionless particle at the system's origin.
    ParticleEmitter& AddQuietEmitter() {
        auto owned = std::make_unique<ParticleEmitter>(&mSystem, &mAPI);
        // The reference is taken before ownership moves to the system. Moving a unique_ptr leaves
        // the emitter at the same address, so tests can go on changing it while the system holds
        // it.
        ParticleEmitter& e = *owned;
        e.mNumGenerateParticle = 1;
        e.mMaxParticles = 1;
        e.mMinLifeTime = e.mMaxLifeTime = 100;
        e.mQuadRespSizeX = e.mQuadRespSizeY = 0;
        // The second speed and angle values are random spreads on top of the first, so at zero a
        // test's chosen speed and direction come out exactly. The sizes below are all equal, which
        // keeps a particle 10 wide for its whole life.
        e.mStartSpeed0 = e.mStartSpeed1 = 0;
        e.mStartAngleMove1 = 0;
        e.mAcceleration0 = e.mAcceleration1 = 0;
        e.mStartSize0 = e.mStartSize1 = e.mEndSize = 10;
        mSystem.AddEmitter(std::move(owned));
        return e;
    }
    // A quiet emitter whose particle starts at (0, 0) moving straight down the screen at speed.
    ParticleEmitter& AddFaller(float speed) {
        ParticleEmitter& e = AddQuietEmitter();
        // Minus a quarter turn points down: angles count y upwards, while screen y grows
        // downwards.
        e.mStartAngleMove0 = -1.5707964f;
        e.mStartSpeed0 = speed;
        return e;
    }

    // Must stay declared before mSystem. Members are destroyed in reverse order, so the emitters,
    // which were given this object's address, go first.
    RecordingParticleAPI mAPI;
    ParticleSystem mSystem;
};

TEST_F(ParticleSystemTest, FirstUpdateSpawnsThenBatchesFollowTheTimer) {
    ParticleEmitter& e = AddQuietEmitter();
    e.mNumGenerateParticle = 3;
    e.mMaxParticles = 100;
    e.mTimeForGenerate = 0.5f;
    // The first update spawns at once, then a batch needs 0.5 more, which is two steps of 0.25.
    // Lives of 100 keep the counts from dropping.
    const size_t expected[] = {3, 3, 6, 6, 9, 9};
    for (size_t count : expected) {
        e.Update(0.25f);
        EXPECT_EQ(e.GetParticles().size(), count);
    }
}

TEST_F(ParticleSystemTest, BatchThatWouldPassTheLimitIsRefusedWhole) {
    ParticleEmitter& e = AddQuietEmitter();
    e.mMaxParticles = 10;
    e.mNumGenerateParticle = 8;
    e.Update(0.25f);
    ASSERT_EQ(e.GetParticles().size(), 8u);
    // 8 + 3 = 11 exceeds the limit of 10, and the batch is not trimmed to the two that would fit.
    // The later batch of 2 reaches exactly 10 and is accepted, so the limit itself is allowed.
    e.mNumGenerateParticle = 3;
    // Asks for a batch on the next update without waiting for the timer, so a refusal here can
    // only come from the limit.
    e.mGenerateNow = true;
    e.Update(0.25f);
    EXPECT_EQ(e.GetParticles().size(), 8u);
    e.mNumGenerateParticle = 2;
    e.mGenerateNow = true;
    e.Update(0.25f);
    EXPECT_EQ(e.GetParticles().size(), 10u);
}

TEST_F(ParticleSystemTest, NoBatchWhileNotEmittingAndParticlesRunOut) {
    ParticleEmitter& e = AddQuietEmitter();
    e.mMinLifeTime = e.mMaxLifeTime = 1;
    mSystem.SetEmitting(false);
    EXPECT_FALSE(mSystem.IsEmitting());
    mSystem.Update(25);
    EXPECT_FALSE(mSystem.HasLiveParticles());

    mSystem.SetEmitting(true);
    mSystem.Update(25);
    EXPECT_TRUE(mSystem.HasLiveParticles());
    mSystem.SetEmitting(false);
    // The spawning update already aged the particle to 0.25, so two more bring it to 0.75, still
    // short of its life.
    for (int i = 0; i < 2; ++i) mSystem.Update(25);
    EXPECT_TRUE(mSystem.HasLiveParticles());
    mSystem.Update(25); // age reaches the life of 1.0
    EXPECT_FALSE(mSystem.HasLiveParticles());
}

TEST_F(ParticleSystemTest, SystemOperations) {
    ParticleSystem empty;
    EXPECT_FALSE(empty.IsEmitting());
    EXPECT_FALSE(empty.HasLiveParticles());

    ParticleEmitter& e = AddQuietEmitter();
    e.mTimeForGenerate = 0.5f;
    e.mMaxParticles = 10;
    mSystem.Update(25);
    EXPECT_EQ(e.GetParticles().size(), 1u);
    mSystem.KillAllParticles();
    EXPECT_FALSE(mSystem.HasLiveParticles());
    // A step of 1 is only 0.01, far below the 0.5 interval, so the new particle must come from
    // this request and not from the timer.
    mSystem.EmitNow();
    mSystem.Update(1);
    EXPECT_EQ(e.GetParticles().size(), 1u);
    // Makes one batch due at once. The count then holds at 2 on the following update, which shows
    // that the timer went back to waiting.
    mSystem.ArmGenerateTimers();
    mSystem.Update(1);
    EXPECT_EQ(e.GetParticles().size(), 2u);
    mSystem.Update(1);
    EXPECT_EQ(e.GetParticles().size(), 2u);
    // The reference e must not be used after this, because the system owned the emitter and has
    // now dropped it.
    mSystem.Clear();
    EXPECT_TRUE(mSystem.GetEmitters().empty());
    EXPECT_FALSE(mSystem.IsEmitting());
}

// Colour moves by a slope per phase, and the step that lands on the turning age already uses the
// second slope. Red climbs 0.125 / 0.5 = 0.25 a step to 0.75 at age 0.375, then falls 0.25 a step
// from there. Alpha reaches 0.5, then loses 0.125 / 0.75 = 1/6 a step: 1/3, 1/6, 0.
TEST_F(ParticleSystemTest, ColourRunsThroughThreeKeyColoursInTwoPhases) {
    ParticleEmitter& e = AddQuietEmitter();
    e.mMinLifeTime = e.mMaxLifeTime = 1;
    e.mDtColor = 0.5f;
    e.mDtAlpha = 0.25f;
    const float c1[4] = {0, 0, 0, 0}, c2[4] = {1, 0.5f, 0, 1}, c3[4] = {0, 0, 1, 0};
    std::copy(c1, c1 + 4, e.mColor1);
    std::copy(c2, c2 + 4, e.mColor2);
    std::copy(c3, c3 + 4, e.mColor3);
    // Per update of 0.125: red rises to color2 for half the life, then falls to color3 and stops there; alpha
    // turns after a quarter.
    const float red[] = {0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    const float blue[] = {0, 0, 0, 0.25f, 0.5f, 0.75f, 1.0f};
    const float alpha[] = {0.5f, 1.0f / 3, 1.0f / 6, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        e.Update(0.125f);
        ASSERT_EQ(e.GetParticles().size(), 1u);
        const Particle& p = e.GetParticles()[0];
        EXPECT_NEAR(p.mColor[0], red[i], 1e-5) << i;
        EXPECT_NEAR(p.mColor[2], blue[i], 1e-5) << i;
        EXPECT_NEAR(p.mColor[3], alpha[i], 1e-5) << i;
    }
    // The eighth step brings the age to 8 x 0.125 = 1.0, the full life, so the particle is
    // removed.
    e.Update(0.125f);
    EXPECT_TRUE(e.GetParticles().empty());
}

TEST_F(ParticleSystemTest, FallingParticleBouncesOffAFloorAndLeavesUpwards) {
    ParticleEmitter& e = AddFaller(100);
    e.mCollisionLines.push_back({{-50, 10, -50, 10}, {50, 10, 50, 10}});
    e.Update(0.125f); // from 0 to 12.5, through the floor at 10 with 2.5 to spare
    const Particle& p = e.GetParticles()[0];
    EXPECT_FLOAT_EQ(p.mY, 10.0f);
    EXPECT_EQ(p.mSpeed, 0.0f);
    // The overshoot of 2.5, damped to 1.875 and divided by the step, becomes an upward speed of
    // 15. The particle's own speed is now zero, so the bounce alone moves it: to 8.125, then to
    // 6.34375.
    EXPECT_NEAR(p.mBounceY, -0.75f * 2.5f / 0.125f, 1e-4);
    // It goes up by 0.75 of the overshoot, then less each step as the bounce decays by 0.95.
    e.Update(0.125f);
    EXPECT_NEAR(e.GetParticles()[0].mY, 10.0f - 1.875f, 1e-4);
    e.Update(0.125f);
    EXPECT_NEAR(e.GetParticles()[0].mY, 10.0f - 1.875f - 1.875f * 0.95f, 1e-4);
}

TEST_F(ParticleSystemTest, ParticleUnderGravityRestsOnAFloorWithoutSinking) {
    ParticleEmitter& e = AddFaller(50);
    e.mGravityForce = 20;
    e.mCollisionLines.push_back({{-50, 10, -50, 10}, {50, 10, 50, 10}});
    bool hit = false;
    // 400 steps cover 50 seconds, half the particle's life, so index 0 stays valid and refers to
    // the same particle throughout.
    for (int i = 0; i < 400; ++i) {
        e.Update(0.125f);
        const Particle& p = e.GetParticles()[0];
        ASSERT_LE(p.mY, 10.0f + 1e-3f) << "step " << i;
        // Records that the floor was really reached; without it a particle that hovered above the
        // line would pass too.
        hit = hit || p.mY >= 10.0f - 1e-3f;
    }
    EXPECT_TRUE(hit);
}

TEST_F(ParticleSystemTest, ParticleBouncesBackFromAWall) {
    ParticleEmitter& e = AddQuietEmitter();
    e.mStartAngleMove0 = 0; // to the right
    e.mStartSpeed0 = 100;
    e.mCollisionLines.push_back({{10, -50, 10, -50}, {10, 50, 10, 50}});
    e.Update(0.125f);
    EXPECT_FLOAT_EQ(e.GetParticles()[0].mX, 10.0f);
    EXPECT_LT(e.GetParticles()[0].mBounceX, 0.0f);
    for (int i = 0; i < 5; ++i) e.Update(0.125f);
    EXPECT_LT(e.GetParticles()[0].mX, 10.0f);
}

TEST_F(ParticleSystemTest, CollisionEndsTheParticleWhenAskedTo) {
    ParticleEmitter& e = AddFaller(100);
    e.mDestroyForCollision = true;
    e.mCollisionLines.push_back({{-50, 10, -50, 10}, {50, 10, 50, 10}});
    e.Update(0.125f);
    EXPECT_TRUE(e.GetParticles().empty());
}

TEST_F(ParticleSystemTest, CollisionLinesMoveWithTheSystem) {
    // If the floor stayed at 10, a particle starting at 20 would already be below it and would
    // survive. Moved to 30, it is crossed on the second step, from 27.5 to 35.
    ParticleEmitter& e = AddFaller(60);
    e.mDestroyForCollision = true;
    e.mCollisionLines.push_back({{-50, 10, -50, 10}, {50, 10, 50, 10}});
    mSystem.SetPosition(0, 20); // the floor is now at 30; the particle starts at 20 and falls 7.5 a step
    e.Update(0.125f);
    EXPECT_EQ(e.GetParticles().size(), 1u);
    e.Update(0.125f);
    EXPECT_TRUE(e.GetParticles().empty());
}

TEST_F(ParticleSystemTest, DrawsEachBlendTypeInItsPasses) {
    ParticleEmitter& e = AddQuietEmitter();
    e.mColor1[0] = 1;
    mSystem.SetPosition(40, 30);
    mSystem.Update(0); // spawns, does not move
    const std::string color = "color 1.000 0.500 0.200 0.000";
    // The sprite is centred on the particle, so half the size of 10 is taken from (40, 30), giving
    // the corner (35, 25).
    const std::string sprite = std::string("rect ") + ParticleEmitter::kDefaultSprite + " 35 25 10 10 src 0 0 16 16";
    struct Case {
        int blendType;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, {"blend 0", color, sprite, "blend 0"}},
        {1, {"blend 1", color, sprite, "blend 0"}},
        {2, {"blend 0", color, sprite, "blend 1", color, sprite, "blend 0"}},
    };
    for (const Case& c : cases) {
        // The blend type is read when drawing, so one spawned particle serves all three cases.
        // Type 2 draws it once per blend mode, and each sequence ends by restoring blend 0.
        e.mBlendType = c.blendType;
        mAPI.mCalls.clear();
        mSystem.Draw(&mAPI);
        EXPECT_EQ(mAPI.mCalls, c.calls) << "blendType " << c.blendType;
    }
}

TEST_F(ParticleSystemTest, DrawsSquaresRotatedSpritesAndEmittersLastFirst) {
    ParticleEmitter& square = AddQuietEmitter();
    square.mPartType = 0;
    square.mBlendType = 0;
    square.mPosType = 0;
    square.mPosX = 5;
    ParticleEmitter& spinning = AddQuietEmitter();
    spinning.mBlendType = 1;
    spinning.mSpeedRotation = 1;
    mSystem.SetPosition(100, 50);
    mSystem.Update(50); // dt 0.5: angle -0.5
    mAPI.mCalls.clear();
    mSystem.Draw(&mAPI);
    ASSERT_EQ(mAPI.mCalls.size(), 8u);
    // The spinning emitter was added last and is drawn first. Each emitter makes four calls,
    // blend, colour, shape and blend, so the shapes sit at indices 2 and 6. The scale 0.625 is
    // size 10 over the 16 pixel sprite.
    EXPECT_EQ(mAPI.mCalls[2], std::string("rotsrc ") + ParticleEmitter::kDefaultSprite +
                                  " 100 50 -0.500 0.625 src 0 0 16 16");
    EXPECT_EQ(mAPI.mCalls[6], "fill 100 45 10 10"); // relative to the origin (105, 50)
}

TEST_F(ParticleSystemTest, AnimationFrameWrapsWhenItPassesTheFrameCount) {
    ParticleEmitter& e = AddQuietEmitter();
    e.SetSprite(&mAPI, "strip.png");
    e.mPartType = 2;
    e.mBlendType = 0;
    ASSERT_EQ(e.mNumAnimFrame, 4);
    mSystem.Update(0);
    // This reference stays usable because only Draw follows; an Update could change the particle
    // list beneath it.
    Particle& p = e.GetParticles()[0];
    struct Case {
        float frame;
        int sourceX;
        float after;
    };
    // The whole part of the frame picks a 16 pixel column: 2.7 gives 2 x 16 = 32. Past the count
    // of 4, drawing resets the stored frame to 0 and does not carry over the 0.2.
    const Case cases[] = {{2.7f, 32, 2.7f}, {3.99f, 48, 3.99f}, {4.2f, 0, 0.0f}};
    for (const Case& c : cases) {
        p.mFrame = c.frame;
        mAPI.mCalls.clear();
        mSystem.Draw(&mAPI);
        ASSERT_EQ(mAPI.mCalls.size(), 4u);
        EXPECT_NE(mAPI.mCalls[2].find("src " + std::to_string(c.sourceX) + " 0 16 16"), std::string::npos)
            << mAPI.mCalls[2];
        EXPECT_FLOAT_EQ(p.mFrame, c.after);
    }
}

TEST_F(ParticleSystemTest, SpawnPlacesParticlesInsideTheirArea) {
    ParticleEmitter& disc = AddQuietEmitter();
    disc.mTypeResp = 1;
    disc.mSphereRespRad = 20;
    ParticleEmitter& mask = AddQuietEmitter();
    mask.mTypeResp = 2;
    mask.mMaskPoints = {{3, -2}, {-7, 4}};
    for (ParticleEmitter* e : {&disc, &mask}) {
        e->mMaxParticles = 200;
        e->mNumGenerateParticle = 200;
    }
    mSystem.Update(0);
    for (const Particle& p : disc.GetParticles()) EXPECT_LE(p.mX * p.mX + p.mY * p.mY, 400.01f);
    int seen[2] = {};
    for (const Particle& p : mask.GetParticles()) {
        // Exact comparison works because the system sits at the origin, a zero step moves nothing,
        // and small whole numbers are exact in floating point.
        bool first = p.mX == 3 && p.mY == -2, second = p.mX == -7 && p.mY == 4;
        ASSERT_TRUE(first || second);
        ++seen[first ? 0 : 1];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST(ParticleRandomTest, FifteenBitRangeAndRepeatableSequences) {
    ParticleRandom a(7), b(7), c(8);
    bool differs = false;
    int high = 0;
    for (int i = 0; i < 10000; ++i) {
        int v = a.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, ParticleRandom::kMax);
        high = std::max(high, v);
        EXPECT_EQ(v, b.Next());
        // Once a difference is found, the short circuit stops advancing c. That is harmless here
        // since one mismatch is enough, whereas b must be drawn on every pass to keep step with a.
        differs = differs || v != c.Next();
    }
    EXPECT_TRUE(differs);
    // Shows that the top of the range is reached; a generator that stopped at 16383 would pass the
    // bounds checks but fail here.
    EXPECT_GT(high, 32000);
}

// Runs an effect from a seed and returns everything it drew.
std::vector<std::string> RunEffect(uint32_t seed) {
    RecordingParticleAPI api;
    api.AddImage("spark.png", 16, 16);
    VellTest::EmitterSpec fire, smoke;
    fire.mSections["VisualParams"]["blendType"] = "2";
    fire.mSections["MovingAandDynamic"]["speedRotation"] = "2";
    smoke.mSections["VisualParams"]["typeResp"] = "1";
    smoke.mSections["VisualParams"]["partType"] = "0";
    smoke.mCollisionSize = "1";
    smoke.mCollisionBody = "<l size=\"2\"><p x=\"-40\" y=\"-10\"/><p x=\"40\" y=\"-12\"/></l>";
    std::string xml = VellTest::EffectXml({fire, smoke});
    // Seeding comes before loading, so any numbers drawn while loading repeat as well.
    SeedParticleRandom(seed);
    auto system = LoadParticleData(xml.data(), xml.size(), &api);
    system->SetPosition(400, 300);
    // 60 steps of 0.1 make 6 seconds, twice the longest life of 3, so the run covers expiry and
    // respawning as well as the first batches.
    for (int i = 0; i < 60; ++i) {
        system->Update(10);
        system->Draw(&api);
    }
    return api.mCalls;
}

TEST(ParticleDeterminismTest, IdenticalSeedsGiveIdenticalRuns) {
    std::vector<std::string> first = RunEffect(42);
    // Guards against two empty recordings comparing equal.
    EXPECT_GT(first.size(), 1000u);
    EXPECT_EQ(first, RunEffect(42));
    EXPECT_NE(first, RunEffect(43));
}

} // namespace
