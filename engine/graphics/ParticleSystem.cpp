/*
 * Runs particle effects: each update spawns batches, ages and moves the particles and bounces them
 * off collision lines, and each draw sends the survivors to the particle API. ParticleSystem
 * passes time, position and emission switches to its emitters, and an emitter reads its system's
 * position back through GetOrigin. Particles are stored relative to that origin, while collision
 * lines hold absolute coordinates that must be placed again whenever the system moves. All
 * spawning draws from one shared random sequence.
 */
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/ParticleRandom.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Vell {

namespace {

// Drawing rounds by adding 0.5 and truncating; values far off any screen (or not numbers at all, from a hostile
// effect file) are pinned so the conversion stays defined.
int RoundToInt(float v) {
    // Only NaN differs from itself.
    if (!(v == v)) return 0;
    // Truncation goes towards zero, so 2.5 gives 3 but -1.7 gives -1.
    float r = std::trunc(v + 0.5f);
    if (r > 1.0e9f) return 1000000000;
    if (r < -1.0e9f) return -1000000000;
    return static_cast<int>(r);
}

// Takes off the half that RoundToInt adds, so 3.9 gives 3, and keeps its handling of NaN and huge
// values.
int TruncToInt(float v) { return RoundToInt(v - 0.5f); }

// Moves value by step but never past target in the step's direction.
void Approach(float& value, float step, float target) {
    // A step of 0.3 from 0.9 towards 1 stops at 1. With a zero step the value stays where it is,
    // whatever the target.
    value += step;
    if (step > 0 && value > target) value = target;
    else if (step < 0 && value < target) value = target;
}

void Normalise(float& x, float& y) {
    float len = std::sqrt(x * x + y * y);
    // A zero vector stays zero; dividing by its length would spread NaN into the particle's
    // position.
    if (len > 0) {
        x /= len;
        y /= len;
    } else {
        x = y = 0;
    }
}

// Zero for parallel vectors; otherwise the sign tells on which side of a the vector b points, and
// dividing by the length of a gives b's distance from the line along a.
float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// A particle closer than this to a line is taken to be lying on it (the position it was put at after a hit,
// give or take the rounding of the intersection).
constexpr float kOnLineDistance = 1.0e-3f;

// Which blend passes each blendType draws.
struct BlendPasses {
    int mCount;
    int mModes[2];
};
// Indexed by mBlendType: normal, additive, or normal followed by additive. The second mode of the
// one-pass entries is not read.
constexpr BlendPasses kBlendPasses[] = {{1, {0, 0}}, {1, {1, 0}}, {2, {0, 1}}};

} // namespace

// The system is not owned and is read at every update and draw, so it must outlive the emitter.
ParticleEmitter::ParticleEmitter(ParticleSystem* system, ParticleSystemAPI* api) : mSystem(system) {
    SetSprite(api, kDefaultSprite);
    SetMask(api, "");
}

void ParticleEmitter::SetSprite(ParticleSystemAPI* api, const std::string& name) {
    mSprite.reset();
    mSpriteName = name;
    if (api) mSprite = api->LoadImage(name);
    // An empty image has no frame size to divide by; it is drawn as if it had not loaded.
    if (mSprite && mSprite->GetWidth() > 0 && mSprite->GetHeight() > 0) {
        // Frames are squares side by side, as high as the sprite: a 128 by 32 strip has 4.
        mNumAnimFrame = mSprite->GetWidth() / mSprite->GetHeight();
    } else {
        mSprite.reset();
        // Type 0 draws plain squares. A later load that succeeds does not bring the former type
        // back, so the type has to be set after the sprite.
        mPartType = 0;
    }
}

// Turns the mask picture into a list of possible spawn points. The old points go first, so a mask
// that fails to load leaves none rather than those of its predecessor.
void ParticleEmitter::SetMask(ParticleSystemAPI* api, const std::string& name) {
    mMaskPoints.clear();
    mRespMaskName = name;
    if (name.empty() || !api) return;
    std::unique_ptr<ParticleSystemAPI::Image> image = api->LoadImage(name);
    if (!image) return;
    int width = image->GetWidth(), height = image->GetHeight();
    if (width <= 0 || height <= 0) return;
    std::vector<uint32_t> pixels = image->GetPixelCopy();
    if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            // Only opaque black is left out; a fully transparent black pixel counts as a point.
            // Offsets are from the middle, so a 4 by 4 mask runs from -2 to 1 on both axes.
            if (pixels[static_cast<size_t>(row) * width + col] != 0xFF000000u)
                mMaskPoints.push_back({col - width / 2, row - height / 2});
        }
    }
}

// With mPosType 0 particles are kept relative to the emitter and follow the system as it moves.
// Otherwise they are in absolute coordinates and the origin is zero.
void ParticleEmitter::GetOrigin(float& x, float& y) const {
    if (mPosType == 0) {
        x = mPosX + mSystem->GetX();
        y = mPosY + mSystem->GetY();
    } else {
        x = y = 0;
    }
}

// Spawning comes before the particle pass, so new particles already take a step of dt in the call
// that made them.
void ParticleEmitter::Update(float dt) {
    float originX, originY;
    GetOrigin(originX, originY);
    mGenerateTimer += dt;
    // The timer also runs while emission is off, and a pending mGenerateNow waits until it is on
    // again.
    if (mEmitting && (mGenerateTimer >= mTimeForGenerate || mGenerateNow)) {
        // Reset to zero rather than reduced by the period, so one long step gives one batch, not
        // several.
        mGenerateTimer = 0;
        mGenerateNow = false;
        // A batch comes whole or not at all.
        int64_t wanted = static_cast<int64_t>(mNumGenerateParticle) + static_cast<int64_t>(mParticles.size());
        // With a maximum of 100, 95 particles alive and batches of 10, nothing is spawned, and the
        // timer has still started over. The sum is 64-bit so that large settings cannot overflow
        // it.
        if (mNumGenerateParticle > 0 && mMaxParticles >= wanted) {
            for (int i = 0; i < mNumGenerateParticle; ++i) Spawn();
        }
    }
    // Dead particles are dropped in the same pass; the survivors keep their order, which is the drawing order.
    size_t kept = 0;
    for (size_t i = 0; i < mParticles.size(); ++i) {
        if (!UpdateParticle(mParticles[i], dt, originX, originY)) continue;
        if (kept != i) mParticles[kept] = mParticles[i];
        ++kept;
    }
    mParticles.resize(kept);
}

// Effects repeat from a seed only while the number and order of the random draws here stay the
// same, so adding, removing or reordering one changes the particles that follow.
void ParticleEmitter::Spawn() {
    ParticleRandom& rnd = GetParticleRandom();
    Particle p;
    p.mLife = mMinLifeTime + rnd.Unit() * (mMaxLifeTime - mMinLifeTime);
    switch (mTypeResp) {
    case 0:
        // Next() - 16383 runs from -16383 to 16384, so the factor is about -0.5 to 0.5 and the
        // size is the full width of the box, centred on the emitter.
        p.mX = static_cast<float>(rnd.Next() - 16383) / 32767.0f * mQuadRespSizeX;
        p.mY = static_cast<float>(rnd.Next() - 16383) / 32767.0f * mQuadRespSizeY;
        break;
    case 1: {
        float t = rnd.Unit() * 3.14f * 2;
        // The radius is drawn evenly, not the area, so particles crowd the centre: about half fall
        // within half the radius, a quarter of the disc.
        float radius = rnd.Unit() * mSphereRespRad;
        p.mX = std::cos(t) * radius;
        p.mY = std::sin(t) * radius;
        break;
    }
    case 2:
        if (!mMaskPoints.empty()) {
            int count = static_cast<int>(mMaskPoints.size());
            int index = TruncToInt(rnd.Unit() * static_cast<float>(count));
            // Unit() can return exactly 1, which with 10 points would give index 10; it is pulled
            // back to 9.
            index = index < 0 ? 0 : (index >= count ? count - 1 : index);
            p.mX = static_cast<float>(mMaskPoints[index].mX);
            p.mY = static_cast<float>(mMaskPoints[index].mY);
        }
        break;
    default:
        break;
    }
    // The position is added once, at birth, as GetOrigin gives zero for this type; later moves of
    // the system leave the particle where it is.
    if (mPosType == 1) {
        p.mX += mSystem->GetX() + mPosX;
        p.mY += mSystem->GetY() + mPosY;
    }
    p.mSize = mStartSize0 + rnd.Unit() * (mStartSize1 - mStartSize0);
    // Chosen to arrive at mEndSize as life ends: from 10 to 30 over a life of 4 is 5 per unit of
    // time.
    p.mSizeRate = (mEndSize - p.mSize) / p.mLife;
    p.mFrame = mRndStartFrame ? rnd.Unit() * static_cast<float>(mNumAnimFrame) : 0.0f;

    // Channels 0 to 2 are the colour, 3 is alpha, each group with its own share of life for the
    // first phase. With a life of 4 and a share of 0.25, the first change takes 1 unit and the
    // second 3. A share of 0 or 1 divides by zero in one rate, but UpdateColor then does not use
    // that phase.
    for (int c = 0; c < 4; ++c) {
        float phase = c < 3 ? mDtColor : mDtAlpha;
        p.mColor[c] = mColor1[c];
        p.mRate1[c] = (mColor2[c] - mColor1[c]) / (p.mLife * phase);
        p.mRate2[c] = (mColor3[c] - mColor2[c]) / (p.mLife * (1 - phase));
    }

    // Angles count upwards on the screen, hence the negated sine.
    float t = mStartAngleMove0 + rnd.Unit() * mStartAngleMove1;
    p.mDirX = std::cos(t);
    p.mDirY = -std::sin(t);
    Normalise(p.mDirX, p.mDirY);
    // Angle, speed and acceleration take a base and a spread added to it, unlike life and start
    // size, whose second value is the other end of the range.
    p.mSpeed = mStartSpeed0 + rnd.Unit() * mStartSpeed1;
    p.mAcceleration = mAcceleration0 + rnd.Unit() * mAcceleration1;
    p.mRotationSpeed = mSpeedRotation;
    mParticles.push_back(p);
}

// Expects the age already advanced. Approach stops each channel at its phase's target, so a long
// step cannot carry a colour past it.
void ParticleEmitter::UpdateColor(Particle& p, float dt) {
    bool colorPhase1 = mDtColor * p.mLife > p.mAge;
    bool alphaPhase1 = mDtAlpha * p.mLife > p.mAge;
    for (int c = 0; c < 4; ++c) {
        bool phase1 = c < 3 ? colorPhase1 : alphaPhase1;
        if (phase1) Approach(p.mColor[c], dt * p.mRate1[c], mColor2[c]);
        else Approach(p.mColor[c], dt * p.mRate2[c], mColor3[c]);
    }
}

bool ParticleEmitter::UpdateParticle(Particle& p, float dt, float originX, float originY) {
    // The start of the step has to be taken before anything moves, as Collide tests the path from
    // here to the final position.
    float x0 = p.mX + originX, y0 = p.mY + originY;
    p.mAge += dt;
    // Checked before the rest, so an expired particle neither moves nor collides any more.
    if (p.mAge >= p.mLife) {
        p.mAlive = false;
        return false;
    }
    UpdateColor(p, dt);
    p.mFrame += dt * mAnimSpeed;
    Approach(p.mSize, dt * p.mSizeRate, mEndSize);

    // Position uses the speeds from before this step; gravity and acceleration are added
    // afterwards and show from the next update on. Y grows downwards, so positive gravity pulls
    // down the screen.
    p.mX += dt * p.mSpeed * p.mDirX;
    p.mY += dt * p.mSpeed * p.mDirY;
    p.mX += dt * mWindForce * mWindDirX;
    p.mY += dt * mWindForce * mWindDirY;
    p.mY += dt * p.mGravitySpeed;
    p.mGravitySpeed += mGravityForce * dt * 10;
    p.mSpeed += dt * 100 * p.mAcceleration;

    float step = dt * p.mRotationSpeed;
    p.mAngle -= step;
    if (mRotateMoveVector) {
        // Turns the direction of travel by the same step as the sprite. Normalising keeps rounding
        // from slowly changing its length, which would act as a change of speed.
        float c = std::cos(step), s = std::sin(step);
        float dx = p.mDirX, dy = p.mDirY;
        p.mDirX = dx * c - dy * s;
        p.mDirY = dx * s + dy * c;
        Normalise(p.mDirX, p.mDirY);
    }
    if (!mDestroyForCollision) {
        // The push left by the last hit in Collide. It loses 5% per call, not per unit of time, so
        // it halves in about 14 updates whatever their length.
        p.mX += dt * p.mBounceX;
        p.mY += dt * p.mBounceY;
        p.mBounceX *= 0.95f;
        p.mBounceY *= 0.95f;
    }
    Collide(p, dt, originX, originY, x0, y0);
    return p.mAlive;
}

// Solves start + t * motion = a + u * segment for each segment. A move from (0, 0) to (0, 10)
// against a line from (-5, 4) to (5, 4) gives t = 0.4 and u = 0.5, a hit at (0, 4). A hit moves
// the particle onto the line and replaces its motion with a bounce, or ends its life.
void ParticleEmitter::Collide(Particle& p, float dt, float originX, float originY, float x0, float y0) {
    const float x1 = p.mX + originX, y1 = p.mY + originY;
    const float rx = x1 - x0, ry = y1 - y0;
    for (const CollisionLine& line : mCollisionLines) {
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            const float ax = line[k].mX, ay = line[k].mY;
            const float sx = line[k + 1].mX - ax, sy = line[k + 1].mY - ay;
            const float segLength = std::sqrt(sx * sx + sy * sy);
            const float denom = Cross(rx, ry, sx, sy);
            if (segLength == 0 || denom == 0) continue; // parallel or degenerate: no single crossing point
            const float qx = ax - x0, qy = ay - y0;
            float t = Cross(qx, qy, sx, sy) / denom;
            const float u = Cross(qx, qy, rx, ry) / denom;
            // Negated so that a NaN from broken coordinates counts as a miss.
            if (!(u >= 0 && u <= 1)) continue;

            // Signed distance of the start from the segment's line; the sign is compared below to
            // tell the two sides apart.
            const float side0 = Cross(sx, sy, x0 - ax, y0 - ay) / segLength;
            bool hit;
            if (std::fabs(side0) <= kOnLineDistance && p.mHasApproach) {
                // Starting on the line (it was put there by an earlier hit): leaving towards the side it came
                // from is free; only crossing to the far side is a hit, so it rests on the line but never sinks.
                const float sideA = Cross(sx, sy, p.mApproachX - ax, p.mApproachY - ay);
                const float side1 = Cross(sx, sy, x1 - ax, y1 - ay) / segLength;
                hit = std::fabs(side1) > kOnLineDistance && (sideA > 0) != (side1 > 0);
                // Rounding may have left the start slightly beyond the line, with the crossing
                // behind it; the hit is then taken at the start itself.
                if (t < 0) t = 0;
            } else {
                hit = t >= 0 && t <= 1;
                if (hit) {
                    // Born on the line, it has come from no side yet: the side behind its motion stands in.
                    const bool onLine = std::fabs(side0) <= kOnLineDistance;
                    // Remembered for later steps that begin on the line. A resting particle's hits
                    // do not come through here, so the side it first came from is kept.
                    p.mHasApproach = true;
                    p.mApproachX = onLine ? x0 - rx : x0;
                    p.mApproachY = onLine ? y0 - ry : y0;
                }
            }
            if (!hit) continue;

            const float hx = x0 + t * rx, hy = y0 + t * ry;
            // The hit is in absolute coordinates, while particles are stored relative to the
            // origin.
            p.mX = hx - originX;
            p.mY = hy - originY;
            if (mDestroyForCollision) {
                p.mAlive = false;
                return;
            }
            float lineX = -sx, lineY = -sy; // from Pk+1 to Pk
            Normalise(lineX, lineY);
            float dx = x1 - hx, dy = y1 - hy;
            const float overshoot = std::sqrt(dx * dx + dy * dy);
            Normalise(dx, dy);
            const float dot = dx * lineX + dy * lineY;
            // Mirrors the motion about the line, keeping the part along it and reversing the part
            // across. On a horizontal line, (0.6, 0.8) becomes (0.6, -0.8). The line's direction
            // appears twice, so its sign does not matter.
            float bx = 2 * dot * lineX - dx, by = 2 * dot * lineY - dy;
            Normalise(bx, by);
            // Three quarters of the speed that would cover the path left beyond the line: an
            // overshoot of 2 with dt 0.1 gives 15. A zero dt would divide by zero, so it gives no
            // push.
            const float strength = dt > 0 ? std::fabs(0.75f * overshoot / dt) : 0.0f;
            p.mBounceX = bx * strength;
            p.mBounceY = by * strength;
            // The bounce alone carries the particle on, until acceleration and gravity build up
            // again from zero.
            p.mSpeed = 0;
            p.mGravitySpeed = 0;
        }
    }
}

void ParticleEmitter::Draw(ParticleSystemAPI* api, const Rect* within) {
    float originX, originY;
    GetOrigin(originX, originY);
    // Blend type 2 draws the whole set twice, normal first. A type outside the table draws
    // nothing.
    if (mBlendType >= 0 && mBlendType < static_cast<int>(std::size(kBlendPasses))) {
        const BlendPasses& passes = kBlendPasses[mBlendType];
        for (int i = 0; i < passes.mCount; ++i) {
            api->SetBlendMode(passes.mModes[i]);
            DrawParticles(api, originX, originY, within);
        }
    }
    // Leaves normal blending for whatever is drawn next.
    api->SetBlendMode(0);
}

void ParticleEmitter::DrawParticles(ParticleSystemAPI* api, float originX, float originY, const Rect* within) {
    // A particle is drawn about its centre: a square of its size, or its sprite turned and scaled to that size. Its
    // reach, a filter's pixels and rounding included, stays below the larger of the two sides plus a few pixels.
    const int spriteSide = mPartType != 0 && mSprite ? mSprite->GetHeight() : 0;
    for (Particle& p : mParticles) {
        if (within) {
            // Sizes may be negative, hence the absolute value.
            const int reach = std::max(std::abs(RoundToInt(p.mSize)), spriteSide) + 6;
            const int px = RoundToInt(originX + p.mX), py = RoundToInt(originY + p.mY);
            // A skipped particle also misses the frame reset in DrawParticle, so its frame counter
            // runs on until it is next drawn.
            if (Rect(px - reach, py - reach, 2 * reach + 1, 2 * reach + 1).Intersection(*within).IsEmpty()) continue;
        }
        DrawParticle(api, p, originX, originY);
    }
}

void ParticleEmitter::DrawParticle(ParticleSystemAPI* api, Particle& p, float originX, float originY) {
    api->SetColor(p.mColor[0], p.mColor[1], p.mColor[2], p.mColor[3]);
    const int px = RoundToInt(originX + p.mX), py = RoundToInt(originY + p.mY);
    const int s = RoundToInt(p.mSize);
    if (mPartType == 0 || !mSprite) {
        // Half the size is an integer division: size 5 at 100 covers pixels 98 to 102.
        api->FillRect(px - s / 2, py - s / 2, s, s);
        return;
    }
    const int h = mSprite->GetHeight();
    int frame = 0;
    // Type 2 animates; other sprite types stay on frame 0.
    if (mPartType == 2) {
        frame = TruncToInt(p.mFrame);
        // Running past either end starts again at frame 0. The reset is written to the particle,
        // so drawing changes its state and the next update counts on from there.
        if (frame >= mNumAnimFrame || frame < 0) {
            p.mFrame = 0;
            frame = 0;
        }
    }
    const Rect src(frame * h, 0, h, h);
    if (p.mAngle == 0) {
        api->DrawImageRect(mSprite.get(), Rect(px - s / 2, py - s / 2, s, s), src);
    } else {
        // Scale is relative to the frame's height, so size 16 from a 32-pixel frame is 0.5. This
        // call takes the centre, not the corner as above.
        api->DrawImageRotScaledSrc(mSprite.get(), px, py, p.mAngle, static_cast<float>(s) / static_cast<float>(h), src);
    }
}

void ParticleSystem::Update(float elapsed) {
    // Emitter settings count time in units of 100 of elapsed, so an elapsed of 10 is a step of
    // 0.1.
    const float dt = elapsed * 0.01f;
    for (auto& emitter : mEmitters) emitter->Update(dt);
}

void ParticleSystem::Draw(ParticleSystemAPI* api, const Rect* within) {
    if (!api) return;
    // Drawn from last to first, so the first emitter ends up on top.
    for (auto it = mEmitters.rbegin(); it != mEmitters.rend(); ++it) (*it)->Draw(api, within);
}

void ParticleSystem::SetPosition(float x, float y) {
    mX = x;
    mY = y;
    // Collision lines hold absolute points and would stay behind without this.
    for (auto& emitter : mEmitters) PlaceCollisionLines(*emitter);
}

void ParticleSystem::PlaceCollisionLines(ParticleEmitter& emitter) const {
    for (CollisionLine& line : emitter.mCollisionLines) {
        for (CollisionPoint& point : line) {
            // Worked out afresh from the relative point each time, so repeated moves add up no
            // rounding error.
            point.mX = mX + point.mRelX;
            point.mY = mY + point.mRelY;
        }
    }
}

void ParticleSystem::SetEmitting(bool emitting) {
    for (auto& emitter : mEmitters) emitter->mEmitting = emitting;
}

// The first emitter answers for all, as SetEmitting gives them the same value; a system without
// emitters is not emitting.
bool ParticleSystem::IsEmitting() const { return !mEmitters.empty() && mEmitters.front()->mEmitting; }

// The batch comes at the next update, provided the emitter is emitting and has room for it.
void ParticleSystem::EmitNow() {
    for (auto& emitter : mEmitters) {
        emitter->mGenerateTimer = 0;
        emitter->mGenerateNow = true;
    }
}

// A full timer makes the next update due for a batch without setting the flag that EmitNow uses.
void ParticleSystem::ArmGenerateTimers() {
    for (auto& emitter : mEmitters) emitter->mGenerateTimer = emitter->mTimeForGenerate;
}

bool ParticleSystem::HasLiveParticles() const {
    for (const auto& emitter : mEmitters) {
        if (!emitter->GetParticles().empty()) return true;
    }
    return false;
}

void ParticleSystem::KillAllParticles() {
    for (auto& emitter : mEmitters) emitter->KillAllParticles();
}

// Takes ownership. Collision lines are not placed here; PlaceCollisionLines does that.
void ParticleSystem::AddEmitter(std::unique_ptr<ParticleEmitter> emitter) { mEmitters.push_back(std::move(emitter)); }

} // namespace Vell
