// Motion: every update each object's animations move toward their targets and its transformed box is recomputed;
// inventory items return to their slots and picked objects fly into the inventory.
#include "engine/graphics/Image.h"
#include "engine/graphics/ParticleSystem.h"
#include "game/scene/GameApp.h"
#include "game/scene/GameConfig.h"
#include "game/script/Quest.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace Vell {

namespace {

// Advances scene objects by a time step and turns each one's local position, size, scale, angle
// and opacity into the four corners and totals of its box. Within one update the tracks are
// stepped first, then UpdateBounds rebuilds the box from local values, UpdateFlight overrides
// parts of it, and ApplyParentTransform carries it through the parent. That order matters because
// each stage overwrites or builds on fields the one before it has written. The gliding of
// inventory items back to their slots is a separate pass, UpdateMotion, which shares only the
// objects' positions and first corner with the rest.
constexpr double kPi = 3.14159265358979323846;

// A turn by degrees; positive angles turn counter-clockwise on screen. A box turns its four corners and often its
// position by one angle, so the angle's cosine and sine are taken once for all of them.
struct Turn {
    explicit Turn(double degrees) : c(std::cos(degrees * kPi / 180.0)), s(std::sin(degrees * kPi / 180.0)) {}
    Turn(double cosine, double sine) : c(cosine), s(sine) {}

    // An object's turn, taken from what the object keeps where its angle is the one kept. The angle is compared bit
    // for bit, so that -0 keeps a sine of its own.
    static Turn Of(const QuestObject& o) {
        // The angle bits, cosine and sine form one cache and must change together. They are
        // written through a const reference, so the fields have to stay mutable.
        const auto bits = std::bit_cast<std::uint64_t>(o.mRotation);
        if (bits != o.mTurnAngleBits) {
            const Turn turn(o.mRotation);
            o.mTurnAngleBits = bits;
            o.mTurnCos = turn.c;
            o.mTurnSin = turn.s;
        }
        return Turn(o.mTurnCos, o.mTurnSin);
    }

    // Turns (px, py) about (cx, cy).
    void Apply(double& px, double& py, double cx, double cy) const {
        const double dx = px - cx;
        const double dy = py - cy;
        // With y growing downward, a turn of 90 degrees (c = 0, s = 1) takes the offset (1, 0) to
        // (0, -1), that is, from right to up.
        px = cx + c * dx + s * dy;
        py = cy - s * dx + c * dy;
    }
    void Apply(QuestPoint& p, double cx, double cy) const { Apply(p.mX, p.mY, cx, cy); }

    double c, s;
};

// The direction of motion (l, m) as a rotation in degrees: 0 is straight up the screen.
double DirectionToRotation(double l, double m) {
    // Up and to the right, (1, -1), gives -45; down and to the right, (1, 1), gives 180 + 45 =
    // 225. When l is 0 the arctangent is ignored, so even (0, 0) yields 0 and not NaN.
    const double r = std::atan(std::fabs(l) / std::fabs(m));
    const double o = l < 0 ? r : (l > 0 ? -r : 0.0);
    return (m > 0 ? kPi - o : o) * 180.0 / kPi;
}

// Moves value toward target by delta; true when it arrived (and is then exactly on it).
bool MoveToward(double& value, double target, double delta) {
    // The target's side decides the direction, so delta must not be negative. From 9 toward 10 by
    // 3 the value stops at 10. A value already on its target takes the else branch, is put back
    // and reports arrival.
    if (value < target) {
        value += delta;
        if (value >= target) {
            value = target;
            return true;
        }
    } else {
        value -= delta;
        if (value <= target) {
            value = target;
            return true;
        }
    }
    return false;
}

// Meant to be asked after the step is added. The sign of speed tells from which side the target is
// approached, so a speed pointing away from the target counts as arrived at once, and zero speed
// never arrives.
bool Reached(double value, double target, double speed) {
    return (speed > 0 && value >= target) || (speed < 0 && value <= target);
}

// Scales a coordinate about a centre when the factor is not 1.
void ScaleAbout(double& v, double centre, double factor) {
    if (factor != 1.0)
        v = centre + factor * (v - centre);
}

// Entries 0 to 2 are the square, linear and constant coefficients for x (axis 0), entries 3 to 5
// those for y (axis 1).
double Quadratic(const std::array<double, 6>& q, int axis, double s) {
    return q[axis * 3] * s * s + q[axis * 3 + 1] * s + q[axis * 3 + 2];
}

double QuadraticSlope(const std::array<double, 6>& q, int axis, double s) { return 2 * q[axis * 3] * s + q[axis * 3 + 1]; }

// Update 4 of the transformation: the opacity track.
void StepOpacityTrack(QuestObject& o, double step) {
    // The shorter of the two lists limits the track, so a time without a value is ignored.
    const size_t n = std::min(o.mFadeKnotTimes.size(), o.mFadeKnotValues.size());
    if (n == 0)
        return;
    o.mFadeTrackTime += step;
    const double last = o.mFadeKnotTimes[n - 1];
    // A track repeats only when it starts and ends on the same opacity, so that the jump back is
    // not seen. With a last knot at 4, a time of 4.1 becomes 0.1.
    if (last < o.mFadeTrackTime && o.mFadeKnotValues[0] == o.mFadeKnotValues[n - 1] && last > 0)
        o.mFadeTrackTime -= last;
    const double t = o.mFadeTrackTime;
    for (size_t k = 1; k < n; ++k) {
        // Linear blend between neighbouring knots: from opacity 0 at time 0 to 1 at time 2, a time
        // of 0.5 gives (0.5 * 1 + 0 * 1.5) / 2 = 0.25.
        const double ta = o.mFadeKnotTimes[k - 1], tb = o.mFadeKnotTimes[k];
        if (ta < t && t < tb)
            o.mOpacity = ((t - ta) * o.mFadeKnotValues[k] + o.mFadeKnotValues[k - 1] * (tb - t)) / (tb - ta);
    }
    // Reached past the end by a track that did not wrap: it switches itself off and holds the last
    // knot's opacity.
    if (n > 1 && last < t) {
        o.mFadeTrackActive = false;
        o.mOpacity = o.mFadeKnotValues[n - 1];
    }
}

// Update 9: following the path. Near each knot the curve is the knot's parabola; between two knots the two
// parabolas are blended with weights that favour the nearer knot, so the object passes through every knot.
void StepPath(QuestObject& o, double step) {
    const size_t n = o.mPathKnotTimes.size();
    if (n == 0 || o.mPathSegments.size() < n)
        return;
    o.mPathTime += step;
    const double last = o.mPathKnotTimes[n - 1];
    if (last < o.mPathTime) {
        if (o.mPathLoop && last > 0) {
            o.mPathTime -= last;
        } else {
            o.mPathActive = false;
            if (o.mPathOrient)
                o.mRotated = true;
        }
    }
    const float time = static_cast<float>(o.mPathTime);
    for (size_t j = 1; j < n; ++j) {
        const float t0 = static_cast<float>(o.mPathKnotTimes[j - 1]);
        const float t1 = static_cast<float>(o.mPathKnotTimes[j]);
        // The strict test on the same floats used below keeps d above 0 and c below 0, so neither
        // weight divides by zero.
        if (!(t0 < time && time < t1))
            continue;
        // d is the distance past the earlier knot and c the negative distance to the later one, in
        // units of the segment. At d = 0.25, c = -0.75 the weights are 16 and about 1.78, so the
        // earlier knot's parabola counts for 90 percent.
        const float d = (time - t0) / (t1 - t0);
        const float c = (time - t1) / (t1 - t0);
        const double wd = 1.0 / (double(d) * d), wc = 1.0 / (double(c) * c);
        const auto& qj = o.mPathSegments[j];
        const auto& qp = o.mPathSegments[j - 1];
        o.mX = (Quadratic(qj, 0, c) * wc + Quadratic(qp, 0, d) * wd) / (wd + wc);
        o.mY = (Quadratic(qj, 1, c) * wc + Quadratic(qp, 1, d) * wd) / (wd + wc);
        // A relative path places the box's centre, measured from the pivot; half the size comes
        // off because mX and mY are the top left corner.
        if (o.mPathRelative) {
            o.mX += o.mPivotX - o.mWidth / 2.0;
            o.mY += o.mPivotY - o.mHeight / 2.0;
        }
        if (o.mPathOrient) {
            // d and c differ by a constant 1, so both slopes are in the same unit and can be
            // blended with the position's weights.
            const double dx = (QuadraticSlope(qj, 0, c) * wc + QuadraticSlope(qp, 0, d) * wd) / (wd + wc);
            const double dy = (QuadraticSlope(qj, 1, c) * wc + QuadraticSlope(qp, 1, d) * wd) / (wd + wc);
            if (dy != 0)
                o.mRotation = DirectionToRotation(dx, dy);
        }
        break;
    }
}

// The speed is added whole on each call, without the time step. The double carries the fraction
// from one update to the next, which the int size cannot hold. With zero speed the size is left
// alone, even if value differs from it.
void StepSize(int& size, double& value, double target, double& speed) {
    if (speed == 0)
        return;
    value += speed;
    if (Reached(value, target, speed)) {
        value = target;
        speed = 0;
    }
    size = TruncToInt(value);
}

int ImageHeightOf(const QuestObject& o) { return o.mImage ? o.mImage->GetHeight() : o.mHeight; }

} // namespace

// Rebuilds the box from local values alone, resetting the totals and mVisible that
// ApplyParentTransform later changes in place. Corners run top left, top right, bottom right,
// bottom left, and the parent's centre is taken from corners 0 and 2, so the order must hold.
void QuestObject::UpdateBounds() {
    const double w = mWidth, h = mHeight;
    mCorners[0] = {mX, mY};
    mCorners[1] = {mX + w, mY};
    mCorners[2] = {mX + w, mY + h};
    mCorners[3] = {mX, mY + h};
    mBoxRotated = false;
    mTotalRotation = 0;
    mTotalOpacity = mOpacity;
    mTotalScaleX = mScaleX;
    mTotalScaleY = mScaleY;
    mVisible = mOpacity > 0 && mScaleX > 0 && mScaleY > 0;
    mWorldX = mX;
    mWorldY = mY;
    if (mScaleX != 1 || mScaleY != 1) {
        // Scaling keeps the centre fixed: a width of 100 at scale 1.5 pushes the left and right
        // edges out by 25 each.
        const double dx = (w * mScaleX - w) / 2, dy = (h * mScaleY - h) / 2;
        mCorners[0].mX -= dx, mCorners[3].mX -= dx, mCorners[1].mX += dx, mCorners[2].mX += dx;
        mCorners[0].mY -= dy, mCorners[1].mY -= dy, mCorners[2].mY += dy, mCorners[3].mY += dy;
    }
    if (mRotated || mOscillating) {
        // The swing is a lasting change of the rotation, made each time the box is computed.
        if (mOscillating)
            mRotation += std::sin(2 * kPi * mOscPhase) * static_cast<float>(mOscAmplitude) * kPi / 180.0;
        // The pivot is an offset from the box's centre, so a pivot of (0, 0) turns the box about
        // its middle. The corners are already scaled here, but the pivot is not.
        const double cx = mX + w / 2 + mPivotX, cy = mY + h / 2 + mPivotY;
        const Turn turn = Turn::Of(*this);
        for (QuestPoint& corner : mCorners)
            turn.Apply(corner, cx, cy);
        mBoxRotated = true;
        mTotalRotation += mRotation;
    }
}

// Changes o in place, so it must run once after each UpdateBounds; a second run would apply the
// parent twice. The parent's corners, world position and totals have to be finished already, as
// they are read here. An index out of range or pointing at the object itself means no parent.
void Quest::ApplyParentTransform(QuestObject& o) {
    if (o.mParent < 0 || o.mParent >= mObjectCount || o.mParent == o.mIndex)
        return;
    const QuestObject& p = mObjects[static_cast<size_t>(o.mParent)];
    // The midpoint of opposite corners is the box's centre, whether or not the box is rotated.
    const double pcx = (p.mCorners[0].mX + p.mCorners[2].mX) / 2, pcy = (p.mCorners[0].mY + p.mCorners[2].mY) / 2;
    if (p.mSpecialKind == SO_CAMERA) {
        if (p.mRotated) {
            const Turn turn = Turn::Of(p);
            for (QuestPoint& corner : o.mCorners)
                turn.Apply(corner, p.mX, p.mY);
            // mWorldX and mWorldY are an unrotated top left corner. Moving the centre of the turn
            // back by half the object's size makes the object's centre travel round the camera
            // while the corner stays half a size from it.
            turn.Apply(o.mWorldX, o.mWorldY, p.mX - o.mWidth / 2, p.mY - o.mHeight / 2);
            o.mBoxRotated = true;
            o.mTotalRotation += p.mRotation;
        }
        o.mTotalScaleX *= p.mScaleX;
        o.mTotalScaleY *= p.mScaleY;
        o.mVisible = o.mVisible && o.mTotalScaleX > 0 && o.mTotalScaleY > 0;
        // The camera's position is the scene point shown at the centre of the view.
        const double shiftX = p.mScaleX != 0 ? (p.mX - mWidth / 2) / p.mScaleX : 0;
        const double shiftY = p.mScaleY != 0 ? (p.mY - mHeight / 2) / p.mScaleY : 0;
        auto map = [&](double& x, double& y) {
            x -= shiftX;
            y -= shiftY;
            ScaleAbout(x, pcx, p.mTotalScaleX);
            ScaleAbout(y, pcy, p.mTotalScaleY);
        };
        for (QuestPoint& corner : o.mCorners)
            map(corner.mX, corner.mY);
        map(o.mWorldX, o.mWorldY);
        // A camera's opacity does not reach its children, and mObedient plays no part for them.
        return;
    }
    if (p.mRotated) {
        // This centre is in the parent's own coordinates, where the child's position is still
        // relative to the parent. The turn therefore has to come before map adds the parent's
        // world position.
        const double cx = p.mWidth / 2.0 + p.mPivotX, cy = p.mHeight / 2.0 + p.mPivotY;
        const Turn turn = Turn::Of(p);
        for (QuestPoint& corner : o.mCorners)
            turn.Apply(corner, cx, cy);
        turn.Apply(o.mWorldX, o.mWorldY, cx - o.mWidth / 2, cy - o.mHeight / 2);
        o.mBoxRotated = true;
        o.mTotalRotation += p.mRotation;
    }
    auto map = [&](double& x, double& y) {
        // The shift comes first because pcx and pcy are world coordinates; scaling about them
        // before it would use the wrong origin.
        x += p.mWorldX;
        y += p.mWorldY;
        ScaleAbout(x, pcx, p.mTotalScaleX);
        ScaleAbout(y, pcy, p.mTotalScaleY);
    };
    for (QuestPoint& corner : o.mCorners)
        map(corner.mX, corner.mY);
    map(o.mWorldX, o.mWorldY);
    // An obedient child multiplies its own opacity and scale by the parent's: 0.5 under 0.5 gives
    // 0.25. Otherwise the child's own values are dropped and it takes over the parent's totals and
    // visibility.
    if (o.mObedient) {
        o.mTotalOpacity *= p.mOpacity;
        o.mTotalScaleX *= p.mScaleX;
        o.mTotalScaleY *= p.mScaleY;
        o.mVisible = o.mTotalOpacity > 0 && o.mTotalScaleX > 0 && o.mTotalScaleY > 0;
    } else {
        o.mTotalOpacity = p.mTotalOpacity;
        o.mTotalScaleX = p.mTotalScaleX;
        o.mTotalScaleY = p.mTotalScaleY;
        o.mVisible = p.mVisible;
    }
}

void Quest::UpdateTransformations(QuestObject& o, double step) {
    // An object can be reached both directly and as a parent, so the update number lets it step
    // once per update. It is stored before the recursion, which also ends a loop of parents.
    if (o.mLastTransformFrame >= mUpdateCount)
        return;
    o.mLastTransformFrame = mUpdateCount;
    if (o.mParent > 0 && o.mParent < mObjectCount)
        UpdateTransformations(mObjects[static_cast<size_t>(o.mParent)], step);
    o.mCorners[0] = {o.mX, o.mY};

    if (o.mFadeTrackActive)
        StepOpacityTrack(o, step);

    if (o.mOpacitySpeed > 0) {
        o.mOpacity += step * o.mOpacitySpeed;
        if (o.mOpacity >= 1) {
            o.mOpacity = 1;
            o.mOpacitySpeed = 0;
        }
    } else if (o.mOpacitySpeed < 0) {
        o.mOpacity += step * o.mOpacitySpeed;
        if (o.mOpacity <= 0) {
            o.mOpacity = 0;
            o.mVisible = false;
            o.mOpacitySpeed = 0;
        }
    }

    // A slide toward a target the object already stands on keeps its speed.
    if (o.mSlideSpeedX != 0 && o.mX != o.mSlideTargetX && MoveToward(o.mX, o.mSlideTargetX, step * std::fabs(o.mSlideSpeedX)))
        o.mSlideSpeedX = 0;
    // Only the size of the speed counts; the target gives the direction. From 100 toward 40 at
    // speed 50 and step 0.5, the object moves to 75.
    if (o.mSlideSpeedY != 0 && o.mY != o.mSlideTargetY && MoveToward(o.mY, o.mSlideTargetY, step * std::fabs(o.mSlideSpeedY)))
        o.mSlideSpeedY = 0;

    // This runs after the slide, so an axis that has just arrived has speed 0 and no longer bends
    // the direction. For equal positive speeds toward a target below and to the right, the
    // rotation becomes 225.
    if (o.mFaceMovement && (o.mSlideSpeedX != 0 || o.mSlideSpeedY != 0)) {
        const double l = o.mSlideTargetX < o.mX ? -o.mSlideSpeedX : o.mSlideSpeedX;
        const double m = o.mSlideTargetY < o.mY ? -o.mSlideSpeedY : o.mSlideSpeedY;
        o.mRotated = true;
        o.mRotation = DirectionToRotation(l, m);
    }

    if (o.mScrolling) {
        o.mScrollOffsetX += step * o.mScrollSpeedX;
        o.mScrollOffsetY += step * o.mScrollSpeedY;
        // At most one wrap width is taken off or added per update: with a width of 256, 250 + 10
        // becomes 4. A width of 0 lets the offset grow without wrapping.
        if (o.mScrollWrapWidth > 0) {
            if (o.mScrollOffsetX >= o.mScrollWrapWidth) o.mScrollOffsetX -= o.mScrollWrapWidth;
            else if (o.mScrollOffsetX < 0) o.mScrollOffsetX += o.mScrollWrapWidth;
        }
        if (o.mScrollWrapHeight > 0) {
            if (o.mScrollOffsetY >= o.mScrollWrapHeight) o.mScrollOffsetY -= o.mScrollWrapHeight;
            else if (o.mScrollOffsetY < 0) o.mScrollOffsetY += o.mScrollWrapHeight;
        }
    }

    // An active path runs after the slide and overwrites the position the slide has reached.
    if (o.mPathActive)
        StepPath(o, step);

    // Angles are not reduced by 360. With a positive speed, going from 350 to a target of 10 snaps
    // to 10 at once; turning on through the top needs a target of 370.
    if (o.mRotation != o.mRotationTarget && o.mRotationSpeed != 0) {
        o.mRotation += step * o.mRotationSpeed;
        if (Reached(o.mRotation, o.mRotationTarget, o.mRotationSpeed)) {
            o.mRotation = o.mRotationTarget;
            o.mRotationSpeed = 0;
        }
    }

    auto stepScale = [step](double& scale, double target, double& speed) {
        if (speed == 0)
            return;
        scale += step * speed;
        if (Reached(scale, target, speed)) {
            scale = target;
            speed = 0;
        }
    };
    stepScale(o.mScaleX, o.mScaleTargetX, o.mScaleSpeedX);
    stepScale(o.mScaleY, o.mScaleTargetY, o.mScaleSpeedY);
    if (o.mScaleX == 0 || o.mScaleY == 0)
        o.mVisible = false;

    if (o.mStretching && (o.mStretchX != o.mStretchTargetX || o.mStretchY != o.mStretchTargetY)) {
        o.mStretchX += step * o.mStretchSpeedX;
        o.mStretchY += step * o.mStretchSpeedY;
        // Whichever axis arrives first ends the stretch for both, so they always finish in the
        // same update.
        if (Reached(o.mStretchX, o.mStretchTargetX, o.mStretchSpeedX) ||
            Reached(o.mStretchY, o.mStretchTargetY, o.mStretchSpeedY)) {
            o.mStretchX = o.mStretchTargetX;
            o.mStretchY = o.mStretchTargetY;
        }
    }

    StepSize(o.mWidth, o.mWidthValue, o.mWidthTarget, o.mWidthSpeed);
    StepSize(o.mHeight, o.mHeightValue, o.mHeightTarget, o.mHeightSpeed);

    if (o.mOscillating) {
        // A phase of 1 is one full swing, since UpdateBounds takes the sine of 2 pi times it. It
        // must be advanced before that call.
        o.mOscPhase += step * o.mOscFrequency;
        while (o.mOscPhase > 1)
            o.mOscPhase -= 1;
    }

    // Sets mVisible afresh from opacity and scale, so overrides of visibility belong after this
    // call, as in UpdateFlight.
    o.UpdateBounds();

    if (o.mAnimated && o.mFrameSpeed != 0) {
        // The sign of the speed is dropped, so frames only advance. At least one row is assumed,
        // and with 4 rows a looping 3.8 + 0.5 continues at 0.3.
        o.mFrame += std::fabs(step * o.mFrameSpeed);
        const int rows = o.mImage ? std::max(o.mImage->mNumRows, 1) : 1;
        if (o.mFrame >= rows) {
            if (o.mFrameLoop) {
                o.mFrame -= rows;
            } else {
                o.mFrame = rows - 1;
                o.mFrameSpeed = 0;
            }
        }
    }

    UpdateFlight(o, step);
    ApplyParentTransform(o);
}

// mFlightTime counts down from the configured total to 0. The flight first fades, then goes to a
// middle point, then on to its end; an object with no time left is not in flight.
void Quest::UpdateFlight(QuestObject& o, double step) {
    if (o.mFlightTime <= 0)
        return;
    const GameConfig& config = Config();
    const double all = config.mFlightTime, fade = config.mFlightFadeTime, toPoint = config.mFlightToMiddleTime;
    const double t0 = o.mFlightTime;
    double& t = o.mFlightTime;
    t -= step;
    if (t <= 0) {
        if (o.mParticles)
            o.mParticles->SetEmitting(false);
        t = 0;
        o.mScaleX = o.mScaleY = 1;
        Post(o.mName + "_picked");
        mCarriedMessages.push_back(o.mName + "_picked");
        if (mApp && mApp->mFlightCount > 0 && mApp->mFlights[0].mName == o.mName) {
            // Taken before the records shift: if o is slot 0, it afterwards holds the next record
            // or an empty one, and the rest of this method must not touch that.
            const bool removedSelf = &o == &mApp->mFlights[0];
            // Each record hands its particles on with itself; the one that landed frees its own, and the vacated
            // last slot keeps none.
            for (int k = 1; k < mApp->mFlightCount; ++k)
                mApp->mFlights[static_cast<size_t>(k - 1)] = std::move(mApp->mFlights[static_cast<size_t>(k)]);
            --mApp->mFlightCount;
            mApp->mFlights[static_cast<size_t>(mApp->mFlightCount)] = QuestObject();
            if (removedSelf)
                return;
        }
    }
    if (fade > 0 && all - fade <= t) {
        o.mVisible = true;
        // The inventory's object fades in while the one outside it fades out. With a total of 2, a
        // fade of 0.5 and 1.75 left, e is 0.5. The total opacity is set as well because
        // UpdateBounds has already copied the old value, and the ordinary fade is stopped so that
        // it cannot interfere.
        const double e = (all - t) / fade;
        o.mOpacity = o.mTotalOpacity = o.mInInventory ? e : 1 - e;
        o.mOpacitySpeed = 0;
        return;
    }
    const double e = all - fade - toPoint;
    // l falls from 1 at the end of the fade to 0 at the middle point and -1 on landing. With a
    // total of 2, a fade of 0.25 and 0.75 to the middle, e is 1; 1.375 left gives 0.5, and 0.5
    // left gives -0.5.
    const double l = t < e ? (e > 0 ? t / e - 1 : -1) : (toPoint > 0 ? (t - e) / toPoint : 0);
    if (o.mInInventory) {
        if (o.mParticles && !o.mParticles->IsEmitting() && t > e)
            o.mParticles->SetEmitting(true);
        const double s = std::sin(l * kPi / 2);
        // The sine slows the motion near both ends. The parabola starts at the sum of its
        // coefficients (s = 1), passes the constant term in the middle (s = 0) and ends at s = -1.
        // Corner 0 follows because the box was computed earlier.
        o.mX = o.mCorners[0].mX = o.mFlightCoef[0] * s * s + o.mFlightCoef[1] * s + o.mFlightCoef[2];
        o.mY = o.mCorners[0].mY = o.mFlightCoef[3] * s * s + o.mFlightCoef[4] * s + o.mFlightCoef[5];
    }
    // True in the first update after the fade, when the last fading step may have stopped short;
    // it settles the opacity at exactly 1 or 0.
    if (t0 > all - fade) {
        o.mVisible = o.mInInventory;
        o.mOpacity = o.mTotalOpacity = o.mInInventory ? 1 : 0;
        o.mOpacitySpeed = 0;
    }
    const double mid = config.mFlightMidScale;
    // The scale goes from the start scale at l = 1 to mid at 0 and to 1 at -1; with mid 1.5, l =
    // -0.5 gives 1.25.
    o.mScaleX = o.mScaleY = l < 0 ? mid * (l + 1) - l : (1 - l) * mid + l * o.mFlightStartScale;
}

// Sets homes only; UpdateObjectMotion brings the items there. Hidden items use up no slot, so the
// visible ones close ranks.
void Quest::LayOutInventory() {
    int k = 0;
    for (int i = 0; i < mInventoryCount; ++i) {
        QuestObject* item = mInventory[static_cast<size_t>(i)];
        if (!item || !item->mVisible)
            continue;
        // Items beyond the last slot keep the home they had.
        if (k < kInvSlots) {
            item->mHomeX = mInvSlots[static_cast<size_t>(k)].mX;
            // The slot's y is the centre line of the item: a slot at 560 and a height of 40 give a
            // home of 540.
            item->mHomeY = mInvSlots[static_cast<size_t>(k)].mY - item->mHeight / 2;
        }
        ++k;
    }
}

void Quest::UpdateObjectMotion(QuestObject& o) {
    if ((!o.mVisible && o.mOpacity <= 0) || o.mFlightTime != 0 || !o.mInInventory ||
        (o.mX == o.mHomeX && o.mY == o.mHomeY))
        return;
    const double retAnim = Config().mReturnTime, retDiff = Config().mReturnGap;
    // Items of one row return one after another, from the left: an item waits for every item to its left in its
    // row that has not yet been under way for the gap.
    auto waits = [&]() {
        // Items count as being in the same row when their image centres match, since items of
        // different heights have different top edges.
        const int centre = TruncToInt(o.mY) + ImageHeightOf(o) / 2;
        for (int i = 0; i < mInventoryCount; ++i) {
            const QuestObject* c = mInventory[static_cast<size_t>(i)];
            if (!c || c == &o || !(c->mVisible || c->mOpacity > 0) || c->mFlightTime != 0 || c->mX == c->mHomeX ||
                !(c->mHomeX < o.mHomeX) || TruncToInt(c->mY) + ImageHeightOf(*c) / 2 != centre)
                continue;
            // With a return time of 1 and a gap of 0.2, a left neighbour with 0.9 remaining still
            // blocks, and one with 0.7 does not. Zero means it has not set off.
            if (c->mReturnTime == 0 || c->mReturnTime > retAnim - retDiff)
                return true;
        }
        return false;
    };
    if (o.mReturnTime > 0) {
        if (waits()) {
            // Cancels the glide where the item stands; a later call starts a new one from that
            // place with the full time.
            o.mReturnTime = 0;
            return;
        }
        // w eases from 0 at the full time through 0.5 at half time to 1 at zero, slow at both
        // ends.
        const double w = (1 + std::cos(kPi * o.mReturnTime / retAnim)) / 2;
        o.mX = o.mCorners[0].mX = o.mReturnStartX * (1 - w) + o.mReturnTargetX * w;
        o.mY = o.mCorners[0].mY = o.mReturnStartY * (1 - w) + o.mReturnTargetY * w;
        return;
    }
    const bool alongBar = o.mY == o.mHomeY;
    if (alongBar && waits())
        return;
    o.mReturnStartX = o.mX;
    o.mReturnStartY = o.mY;
    o.mReturnTargetX = o.mHomeX;
    o.mReturnTargetY = o.mHomeY;
    o.mReturnTime = retAnim;
    // An item already at its home height is put home at once, with no glide; the others keep the
    // full timer set above.
    if (alongBar) {
        o.mX = o.mCorners[0].mX = o.mHomeX;
        o.mY = o.mCorners[0].mY = o.mHomeY;
        o.mReturnTime = 0;
    }
}

void Quest::UpdateMotion(double step) {
    for (int i = 0; i < mObjectCount; ++i) {
        QuestObject& o = mObjects[static_cast<size_t>(i)];
        if (o.mReturnTime > 0) {
            // The timer runs before UpdateObjectMotion so that the position uses the new time. On
            // expiry the item is set exactly on its target; if its home has changed meanwhile, the
            // call below starts another return.
            o.mReturnTime -= step;
            if (o.mReturnTime <= 0) {
                o.mReturnTime = 0;
                o.mX = o.mCorners[0].mX = o.mReturnTargetX;
                o.mY = o.mCorners[0].mY = o.mReturnTargetY;
            }
        }
        // The dragged object is left out here, though its return timer above still runs.
        if (i != mDraggedObject)
            UpdateObjectMotion(o);
    }
}

} // namespace Vell
