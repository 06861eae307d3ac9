#pragma once
// Particle effects: a system of emitters that spawn particles in batches, move them with speed, acceleration, wind,
// gravity and rotation, fade them through three key colours, bounce them off (or end them on) collision polylines,
// and draw them through a ParticleSystemAPI as squares or sprite frames.
#include "engine/graphics/ParticleSystemAPI.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vell {

class ParticleSystem;

struct Particle {
    bool mAlive = true;
    float mLife = 0, mAge = 0;
    float mX = 0, mY = 0; // relative to the emitter origin when posType is 0, else absolute
    float mSize = 0, mSizeRate = 0;
    float mFrame = 0;
    float mColor[4] = {};      // r, g, b, a
    float mRate1[4] = {};      // per second, towards color2
    float mRate2[4] = {};      // per second, towards color3
    float mDirX = 0, mDirY = 0; // unit vector of motion
    float mSpeed = 0, mAcceleration = 0;
    float mRotationSpeed = 0, mAngle = 0;
    float mGravitySpeed = 0;
    float mBounceX = 0, mBounceY = 0;
    // Where the particle last came from before it hit a line (absolute). A particle resting on a line is judged
    // against it, so it can leave the line freely but still cannot pass through it.
    bool mHasApproach = false;
    float mApproachX = 0, mApproachY = 0;
};

struct CollisionPoint {
    float mX, mY;       // current position
    float mRelX, mRelY; // relative to the system's position
};
using CollisionLine = std::vector<CollisionPoint>;

struct MaskPoint {
    int mX, mY;
};

class ParticleEmitter {
public:
    static constexpr const char* kDefaultSprite = "data/particles/gfx_spot_01.png";

    // Loads the default sprite through the host and clears the mask, as every emitter starts that way.
    ParticleEmitter(ParticleSystem* system, ParticleSystemAPI* api);

    // Releases the previous sprite and loads the named one; without an image the particles are drawn as squares.
    void SetSprite(ParticleSystemAPI* api, const std::string& name);
    // Every pixel of the mask image that is not opaque black becomes a spawn point around the mask's centre.
    void SetMask(ParticleSystemAPI* api, const std::string& name);

    void Update(float dt);
    // With `within`, particles that cannot reach it are left out.
    void Draw(ParticleSystemAPI* api, const Rect* within = nullptr);
    void KillAllParticles() { mParticles.clear(); }
    // The origin particles are placed against: the emitter's offset from the system when positions are relative.
    void GetOrigin(float& x, float& y) const;

    const std::vector<Particle>& GetParticles() const { return mParticles; }
    std::vector<Particle>& GetParticles() { return mParticles; }

    std::string mName = "Emitter";
    int mMaxParticles = 1000;
    float mTimeForGenerate = 0.01f;
    int mNumGenerateParticle = 3;
    float mGenerateTimer = 0;
    float mMinLifeTime = 2.0f, mMaxLifeTime = 3.0f;
    bool mGenerateNow = true;
    int mPartType = 1; // 0 squares, 1 sprite, 2 animated sprite
    float mPosX = 0, mPosY = 0;
    float mStartSize0 = 8.0f, mStartSize1 = 32.0f, mEndSize = 4.0f;
    int mTypeResp = 0; // 0 rectangle, 1 disc, 2 mask
    float mQuadRespSizeX = 5.0f, mQuadRespSizeY = 5.0f, mSphereRespRad = 100.0f;
    std::string mRespMaskName;
    std::vector<MaskPoint> mMaskPoints;
    std::string mSpriteName = kDefaultSprite;
    int mNumAnimFrame = 0;
    float mAnimSpeed = 8.0f;
    bool mRndStartFrame = false;
    std::unique_ptr<ParticleSystemAPI::Image> mSprite;
    int mBlendType = 2; // 0 normal, 1 additive, 2 both
    float mColor1[4] = {1.0f, 0.5f, 0.2f, 0.0f};
    float mColor2[4] = {0.5f, 0.35f, 0.35f, 1.0f};
    float mColor3[4] = {0.0f, 0.2f, 0.5f, 0.0f};
    float mDtColor = 0.5f, mDtAlpha = 0.3f;
    // 80 and 20 degrees, converted with pi taken as 3.14 as the effect editor does.
    float mStartAngleMove0 = 1.3955556f, mStartAngleMove1 = 0.3488889f;
    float mStartSpeed0 = 10.0f, mStartSpeed1 = 20.0f;
    float mAcceleration0 = 0.2f, mAcceleration1 = 0.3f;
    int mPosType = 1; // 0 relative to the system, 1 absolute
    float mSpeedRotation = 0;
    bool mRotateMoveVector = false;
    float mGravityForce = 0, mWindDirX = 1.0f, mWindDirY = 0, mWindForce = 0;
    std::vector<CollisionLine> mCollisionLines;
    bool mDestroyForCollision = false;
    bool mEmitting = true;

private:
    void Spawn();
    // Returns false when the particle has ended.
    bool UpdateParticle(Particle& p, float dt, float originX, float originY);
    void UpdateColor(Particle& p, float dt);
    void Collide(Particle& p, float dt, float originX, float originY, float x0, float y0);
    void DrawParticles(ParticleSystemAPI* api, float originX, float originY, const Rect* within);
    void DrawParticle(ParticleSystemAPI* api, Particle& p, float originX, float originY);

    ParticleSystem* mSystem;
    std::vector<Particle> mParticles; // live particles in spawn order
};

class ParticleSystem {
public:
    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // elapsed is the scene's update step; the emitters run in seconds of a hundred steps.
    void Update(float elapsed);
    // Last emitter first, so the first emitter of a file ends up on top. With `within`, particles that cannot reach
    // it are left out: they would draw nothing there.
    void Draw(ParticleSystemAPI* api, const Rect* within = nullptr);
    void SetPosition(float x, float y);
    void SetEmitting(bool emitting);
    bool IsEmitting() const;
    void EmitNow();
    void ArmGenerateTimers();
    bool HasLiveParticles() const;
    void KillAllParticles();
    void Clear() { mEmitters.clear(); }

    void AddEmitter(std::unique_ptr<ParticleEmitter> emitter);
    // Moves one emitter's collision polylines to the system's position.
    void PlaceCollisionLines(ParticleEmitter& emitter) const;

    float GetX() const { return mX; }
    float GetY() const { return mY; }
    const std::vector<std::unique_ptr<ParticleEmitter>>& GetEmitters() const { return mEmitters; }

private:
    float mX = 0, mY = 0;
    std::vector<std::unique_ptr<ParticleEmitter>> mEmitters;
};

} // namespace Vell
