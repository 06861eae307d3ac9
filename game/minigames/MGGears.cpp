/*
 * Binds a scene's pegs and gears, lets the pointer lift a loose gear and drop it on a peg, and
 * works out which gears turn and how fast. Prepare fills the tables that the other methods index,
 * and Start then makes the gears active. MouseMove records what lies under the pointer, MouseUp
 * acts on that record, and Recompute follows the meshes out from the driving gear after a lift or
 * a drop. StepF turns the gears and carries unplaced ones home. Once no gear has speed 0, mDone
 * shuts out the mouse while the turning goes on.
 */
#include "game/minigames/MGGears.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Transform2D.h"
#include "game/scene/Cover.h"
#include "game/scene/GameApp.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <cmath>

namespace Vell {

namespace {

double DistanceBetween(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// The upper end is excluded: with radii of 50 and 40 and a tolerance of 20, distances from 70 up
// to just under 90 are in the band.
bool InBand(double d, double reach, int tolerance) { return reach - tolerance <= d && d < reach; }

} // namespace

// The offsets and the driving speed are read here, so a change to them shows after the next
// Prepare. The counts are zeroed before the scene is looked up, so without a scene the tables
// count as empty.
void MGGears::Prepare() {
    mPegUnder = mGearUnder = mDragged = -1;
    mDone = false;
    mPegCount = mGearCount = 0;
    Quest* scene = BindScene();
    if (!scene) return;
    BindNumbered(*scene, "MG_GP%d", NumberForms::PlainOnly, kMaxPegs, [&](int object, int) {
        const QuestObject& o = scene->mObjects[size_t(object)];
        Peg& p = mPegs[size_t(mPegCount++)];
        p.mImage = o.mImage;
        const int w = o.mImage ? o.mImage->GetWidth() : 0, h = o.mImage ? o.mImage->GetHeight() : 0;
        p.mX = TruncToInt(mOffsetX + o.mCorners[0].mX + w / 2.0);
        p.mY = TruncToInt(mOffsetY + o.mCorners[0].mY + h / 2.0);
        p.mRadius = w / 2;
    });
    const auto bind = [&](int object, int kind) {
        const QuestObject& o = scene->mObjects[size_t(object)];
        Gear& g = mGears[size_t(mGearCount)];
        // A fresh Gear has no teeth and is inactive, so tooth counts and inner radii must be set
        // after binding, and Reset or Start must follow before the gear is drawn or can be picked
        // up.
        g = Gear{};
        g.mImage = o.mImage;
        g.mObject = object;
        g.mKind = kind;
        g.mRadius = g.mInnerRadius = o.mImage ? o.mImage->GetWidth() / 2 : 0;
        if (kind == Movable) {
            // Home is where StepF brings the gear back to when it is let go away from a peg.
            g.mX = g.mHomeX = TruncToInt(o.mCorners[0].mX);
            g.mY = g.mHomeY = TruncToInt(o.mCorners[0].mY);
        } else {
            // The driving and the driven gear are centred on their object's corner.
            g.mX = g.mHomeX = TruncToInt(o.mCorners[0].mX - g.mRadius + mOffsetX);
            // With a corner at 300, a radius of 40 and an offset of 10, the left edge is 270 and
            // the centre 310.
            g.mY = g.mHomeY = TruncToInt(o.mCorners[0].mY - g.mRadius + mOffsetY);
            g.mPlaced = true;
            g.mSpeed = kind == Driving ? mDrivingSpeed : 0;
        }
        // Gears are painted in binding order until ToTop changes it.
        mOrder[size_t(mGearCount)] = mGearCount;
        ++mGearCount;
    };
    // Two places of the table stay for the driving and the driven gear.
    BindNumbered(*scene, "MG_gear_%d", NumberForms::ZeroBelowTenOnly, kMaxGears - 2,
                 [&](int object, int) { bind(object, Movable); });
    // These two are bound last, so they take the indices after the loose gears.
    bind(scene->find_obj("MG_start"), Driving);
    bind(scene->find_obj("MG_finish"), Driven);
}

// Inactive gears are neither drawn, stepped nor found under the pointer. Positions, speeds and
// mDone stay as they are.
void MGGears::Reset() {
    for (Gear& g : mGears) g.mActive = true;
}

void MGGears::Start() {
    Reset();
    MiniGame::Start();
}

void MGGears::ForgetScene(const Quest* scene) {
    if (scene && scene == Scene()) {
        // With the counts at 0 no loop reaches the image pointers of the discarded scene any more.
        // A scene other than the bound one leaves the tables alone.
        mPegCount = mGearCount = 0;
        mPegUnder = mGearUnder = mDragged = -1;
    }
    MiniGame::ForgetScene(scene);
}

// The test is not symmetric: it sets the inner ring of a against the outer rim of b. With an inner
// radius of 20, an outer one of 50 and a tolerance of 20, centres 50 to just under 70 apart pass.
bool MGGears::InnerTakes(int a, int b) const {
    const Gear &A = mGears[size_t(a)], &B = mGears[size_t(b)];
    return InBand(DistanceBetween(A.CentreX(), A.CentreY(), B.CentreX(), B.CentreY()), B.mRadius + A.mInnerRadius,
                  mTolerance);
}

bool MGGears::AnyMesh(int a, int b) const {
    const Gear &A = mGears[size_t(a)], &B = mGears[size_t(b)];
    const double d = DistanceBetween(A.CentreX(), A.CentreY(), B.CentreX(), B.CentreY());
    return InBand(d, A.mRadius + B.mRadius, mTolerance) || InBand(d, A.mRadius + B.mInnerRadius, mTolerance) ||
           InBand(d, A.mInnerRadius + B.mRadius, mTolerance);
}

// Tooth counts do not decide whether two gears mesh, as AnyMesh accepts both ring distances
// without them. They matter in RatioPass, which picks the count to divide by.
bool MGGears::Mesh(int i, int j) const {
    return (InnerTakes(j, i) && mGears[size_t(j)].mInnerTeeth > 0) ||
           (InnerTakes(i, j) && mGears[size_t(i)].mInnerTeeth > 0) || AnyMesh(i, j);
}

// Values go from a gear that has one to a meshing gear that is still at 0, so a value once given
// is not overwritten and repeated passes come to an end. Writing in place lets a value cross
// several gears in one pass.
bool MGGears::RatioPass(double Gear::*value) {
    bool changed = false;
    // A tooth count of 0 (never set) divides nothing: such a mesh passes no motion.
    const auto give = [&](Gear& to, double numerator, int divisor) {
        if (divisor == 0) return;
        // The minus sign reverses the direction: 20 teeth at speed 5 drive 10 teeth at -10.
        const double v = -(numerator / divisor);
        // A giver with 0 teeth yields 0. Counting that as a change would keep the caller's loop
        // running for ever, since the receiver would still be at 0 on the next pass.
        if (v == 0) return;
        to.*value = v;
        // A gear that has just begun to turn loses its old angle, so that the angle passes can
        // fill it in from its neighbour.
        if (value == &Gear::mSpeed) to.mAngle = 0;
        changed = true;
    };
    for (int i = 0; i < mGearCount; ++i)
        for (int j = 0; j < mGearCount; ++j) {
            Gear &a = mGears[size_t(i)], &b = mGears[size_t(j)];
            if (i == j || !a.mPlaced || !b.mPlaced) continue;
            const double va = a.*value, vb = b.*value;
            // Where both gears already move, or neither does, there is nothing to pass on, even if
            // their speeds do not agree.
            const bool one = (va == 0) != (vb == 0);
            // The ring cases come before AnyMesh, which would accept the same distances but reckon
            // with the outer teeth.
            if (InnerTakes(j, i) && b.mInnerTeeth > 0) {
                if (one && vb == 0) give(b, a.mTeeth * va, b.mInnerTeeth);
                else if (one) give(a, b.mInnerTeeth * vb, a.mTeeth);
            } else if (InnerTakes(i, j) && a.mInnerTeeth > 0) {
                if (one && vb == 0) give(b, a.mInnerTeeth * va, b.mTeeth);
                else if (one) give(a, b.mTeeth * vb, a.mInnerTeeth);
            } else if (AnyMesh(i, j)) {
                if (one && vb == 0) give(b, a.mTeeth * va, b.mTeeth);
                else if (one) give(a, b.mTeeth * vb, a.mTeeth);
            }
        }
    return changed;
}

// First the connection to the driving gear is spread, then speeds are cleared and passed on, and
// last the angles. The order matters: RatioPass fills in zeros, so a gear cut off from the drive
// must lose its old speed before the passes or it would act as a source.
void MGGears::Recompute(bool angles) {
    mPasses = 0;
    for (int i = 0; i < mGearCount; ++i) mGears[size_t(i)].mDriven = mGears[size_t(i)].mKind == Driving;
    for (bool changed = true; changed;) {
        changed = false;
        ++mPasses;
        for (int i = 0; i < mGearCount; ++i)
            for (int j = 0; j < mGearCount; ++j) {
                Gear &a = mGears[size_t(i)], &b = mGears[size_t(j)];
                // A pair counts when exactly one of the two is connected. Each change connects one
                // more gear, which bounds the loop.
                if (i == j || !a.mPlaced || !b.mPlaced || a.mDriven == b.mDriven || !Mesh(i, j)) continue;
                a.mDriven = b.mDriven = changed = true;
            }
    }
    for (int i = 0; i < mGearCount; ++i) {
        Gear& g = mGears[size_t(i)];
        if (!g.mDriven && g.mKind != Driving) g.mSpeed = 0;
    }
    while (RatioPass(&Gear::mSpeed)) ++mPasses;
    ++mPasses;
    // Loose gears off the pegs count too: their speed is 0, so the train is not done until each
    // bound gear turns.
    bool all = mGearCount > 0;
    for (int i = 0; i < mGearCount; ++i)
        if (mGears[size_t(i)].mSpeed == 0) all = false;
    if (all) {
        if (Quest* scene = Scene()) scene->Post("mg_gears_done");
        mDone = true;
    }
    // A lift leaves the angles of the remaining gears alone; a drop lines the newly driven gears
    // up with the turning ones.
    if (!angles) return;
    while (RatioPass(&Gear::mAngle)) ++mPasses;
    ++mPasses;
}

// MouseUp adds this note on a drop and removes it on a lift, so both must build the same text.
std::string MGGears::SetNote(int gear) const {
    const Quest* scene = Scene();
    const int object = mGears[size_t(gear)].mObject;
    return "mg_gears_" + (scene ? scene->mObjects[size_t(object)].mName : std::string()) + "_set";
}

// Later entries are painted over earlier ones. From the order 0 1 2 3, raising gear 1 gives 0 2 3
// 1.
void MGGears::ToTop(int gear) {
    int at = 0;
    while (at < mGearCount && mOrder[size_t(at)] != gear) ++at;
    for (; at + 1 < mGearCount; ++at) mOrder[size_t(at)] = mOrder[size_t(at + 1)];
    if (mGearCount > 0) mOrder[size_t(mGearCount - 1)] = gear;
}

void MGGears::MouseDown(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) {
    if (Quest* scene = Scene()) scene->Post("mg_gears_click");
    // MouseDrag compares the moves counted since this press with its two thresholds.
    if (!mDone) mMoves = 0;
}

void MGGears::MouseMove(int x, int y) {
    if (mDone) return;
    ++mMoves;
    // The dragged gear moves first, so that the search below sees it at its new place.
    if (mDragged >= 0) {
        Gear& g = mGears[size_t(mDragged)];
        g.mX = x - g.mGrabX;
        g.mY = y - g.mGrabY;
    }
    mPegUnder = mGearUnder = -1;
    for (int p = 0; p < mPegCount; ++p)
        if (DistanceBetween(x, y, mPegs[size_t(p)].mX, mPegs[size_t(p)].mY) < mPegs[size_t(p)].mRadius) mPegUnder = p;
    for (int i = 0; i < mGearCount; ++i) {
        const Gear& g = mGears[size_t(i)];
        if (g.mActive && DistanceBetween(x, y, g.CentreX(), g.CentreY()) < g.mRadius) mGearUnder = i;
    }
    SetCursorKind(mPegUnder >= 0 || mGearUnder >= 0 ? 1 : 0);
}

void MGGears::MouseDrag(int x, int y) {
    if (mDone) return;
    // A press that moved a little is a pick-up made during the drag; the release then drops.
    if (mDragged < 0 && mClickThreshold < mMoves && mMoves < mDragThreshold) MouseUp(x, y, 0, 0);
    MouseMove(x, y);
}

// The same call lifts when nothing is held and drops when something is, which serves both
// click-and-click and dragging.
void MGGears::MouseUp(int x, int y, int /*button*/, int /*clickCount*/) {
    if (mDone) return;
    Quest* scene = Scene();
    if (mDragged < 0) {
        if (mGearUnder < 0 || mGears[size_t(mGearUnder)].mKind != Movable) return;
        mDragged = mGearUnder;
        ToTop(mDragged);
        Gear& g = mGears[size_t(mDragged)];
        // The grab offset keeps the gear at the same place under the pointer while MouseMove
        // carries it.
        g.mGrabX = x - g.mX;
        g.mGrabY = y - g.mY;
        // The gear must be off its peg before Recompute runs, or it would still link its
        // neighbours.
        g.mPlaced = false;
        g.mSpeed = g.mAngle = 0;
        if (scene) scene->RemoveNote(SetNote(mDragged));
        Recompute(false);
        return;
    }
    const int dragged = mDragged;
    Gear& g = mGears[size_t(dragged)];
    // Every peg is considered, also those beyond the gear count: a scene may offer more pegs than gears. A peg takes
    // the gear when the gear's middle lies inside the peg's circle; the pegs after it are still tried with the gear's
    // new middle, so of pegs that overlap, the last one free keeps it.
    for (int p = 0; p < mPegCount; ++p) {
        const Peg& peg = mPegs[size_t(p)];
        if (DistanceBetween(g.CentreX(), g.CentreY(), peg.mX, peg.mY) >= peg.mRadius) continue;
        bool blocked = false;
        // A peg is blocked when a placed gear is nearer than the start of the band in which its
        // inner ring meshes. With that ring at 30, the dragged radius 50 and a tolerance of 20,
        // nearer than 60 blocks, while 60 itself meshes.
        for (int k = 0; k < mGearCount; ++k) {
            const Gear& other = mGears[size_t(k)];
            if (other.mPlaced &&
                DistanceBetween(other.CentreX(), other.CentreY(), peg.mX, peg.mY) < other.mInnerRadius + g.mRadius - mTolerance)
                blocked = true;
        }
        if (blocked) continue;
        if (scene) {
            scene->Post("mg_gears_set");
            scene->AddNote(SetNote(dragged));
        }
        g.mPlaced = true;
        g.mX = peg.mX - g.mRadius;
        g.mY = peg.mY - g.mRadius;
        Recompute(true);
    }
    // A gear that no peg took stays unplaced, and StepF moves it home from here on.
    mDragged = -1;
}

void MGGears::StepF(float /*step*/) {
    if (mApp && mApp->mCover) {
        Cover& cover = *mApp->mCover;
        if (cover.mLevel > 0) {
            cover.SetVisible(true);
            cover.mSpeed = static_cast<float>(-256 * mApp->mConfig.mCoverSpeed);
        } else {
            cover.SetVisible(false);
        }
    }
    for (int i = 0; i < mGearCount; ++i) {
        Gear& g = mGears[size_t(i)];
        if (!g.mActive) continue;
        if (g.mKind == Movable && !g.mPlaced && i != mDragged && (g.mX != g.mHomeX || g.mY != g.mHomeY)) {
            const double d = DistanceBetween(g.mX, g.mY, g.mHomeX, g.mHomeY);
            // The snap prevents overshooting. From 30 across and 40 down at a return speed of 20
            // the distance is 50, so the step is 12 and 16; two such steps leave a distance of 10,
            // and the third lands at home.
            if (d < mReturnSpeed) {
                g.mX = g.mHomeX;
                g.mY = g.mHomeY;
            } else {
                g.mX -= static_cast<int>((g.mX - g.mHomeX) * mReturnSpeed / d);
                g.mY -= static_cast<int>((g.mY - g.mHomeY) * mReturnSpeed / d);
            }
            g.mSpeed = 0;
        }
        // The turn is per step whatever the frame step: the tooth ratios stay exact on every frame.
        if (g.mSpeed != 0) {
            g.mAngle += g.mSpeed;
            while (g.mAngle >= 360) g.mAngle -= 360;
            while (g.mAngle < 0) g.mAngle += 360;
        }
    }
}

void MGGears::Paint(Graphics* g) {
    for (int p = 0; p < mPegCount; ++p) {
        const Peg& peg = mPegs[size_t(p)];
        if (peg.mImage) g->DrawImageTransformF(peg.mImage, Transform2D(), float(peg.mX), float(peg.mY));
    }
    for (int k = 0; k < mGearCount; ++k) {
        const Gear& gear = mGears[size_t(mOrder[size_t(k)])];
        if (!gear.mActive || !gear.mImage) continue;
        Transform2D turn;
        // A gear at rest is drawn upright, whatever angle it holds.
        if (gear.mSpeed != 0) turn.RotateDeg(static_cast<float>(gear.mAngle));
        g->DrawImageTransformF(gear.mImage, turn, static_cast<float>(gear.CentreX()),
                               static_cast<float>(gear.CentreY()));
    }
}

} // namespace Vell
