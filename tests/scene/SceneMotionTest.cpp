/*
 * Drives scene objects through their timed motion and checks the numbers that come out. Each test
 * makes objects through the fixture, writes their motion fields directly instead of running
 * script, then steps the scene with Update, one unit of time per step. Most then compare
 * positions, opacity, scale or corners with values worked out by hand. Where a test calls
 * UpdateBounds or LayOutInventory itself, it needs the derived state before any update has run.
 */
#include "tests/scene/SceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vell::Test {
namespace {

class SceneMotion : public ::testing::Test, public SceneFixture {
protected:
    // The picture is opaque white, and the default size puts the box centre 50 right of and 25
    // below the object's place; the hand-worked corners and scaled positions below depend on that.
    QuestObject& Box(const std::string& name, double x, double y, int w = 100, int h = 50) {
        return Object(name, Picture(w, h, 0xFFFFFFFF), x, y);
    }
};

// The last step is cut short: 9 + 3 would pass 10, so x lands on 10 and the speed is cleared. An
// axis that starts on its target makes no arrival, so its speed stays at 2.
TEST_F(SceneMotion, SlidesArriveExactlyAndKeepTheirSpeedWhenAlreadyThere) {
    QuestObject& o = Box("o", 0, 0);
    o.mSlideSpeedX = 3;
    o.mSlideTargetX = 10;
    o.mSlideSpeedY = 2;
    o.mSlideTargetY = 0; // already there
    const double expected[] = {3, 6, 9, 10};
    for (double x : expected) {
        Update();
        EXPECT_EQ(o.mX, x);
    }
    EXPECT_EQ(o.mSlideSpeedX, 0);
    EXPECT_EQ(o.mSlideSpeedY, 2);
    EXPECT_EQ(o.mCorners[0].mX, 10);
}

// A track whose last value equals its first loops; otherwise it stops at its last knot. Between
// knots the value is linear: at time 5 of the first case it is 1 + (0.5 - 1) / 4 = 0.875.
TEST_F(SceneMotion, OpacityTracksPlayOnceOrLoopByTheirEnds) {
    struct Case {
        std::vector<double> values;
        std::vector<double> expected; // opacity after updates 1..9; a time on a knot keeps the last value
        bool activeAtEnd;
    } cases[] = {
        {{0.0, 1.0, 0.5}, {0.25, 0.5, 0.75, 0.75, 0.875, 0.75, 0.625, 0.625, 0.5}, false},
        {{0.0, 1.0, 0.0}, {0.25, 0.5, 0.75, 0.75, 0.75, 0.5, 0.25, 0.25, 0.25}, true},
    };
    for (const Case& c : cases) {
        QuestObject& o = Box("track", 0, 0);
        o.mFadeKnotTimes = {0, 4, 8};
        o.mFadeKnotValues = c.values;
        o.mFadeTrackActive = true;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            Update();
            EXPECT_DOUBLE_EQ(o.mOpacity, c.expected[i]) << c.values[2] << " update " << i + 1;
        }
        // In the looping case opacity reads 0.25 on updates 7 to 9, so the values alone would not
        // show whether the track is still running; the flag does.
        EXPECT_EQ(o.mFadeTrackActive, c.activeAtEnd) << c.values[2];
    }
}

// Scale goes 1, 0.5, 0 in two updates, and reaching zero also clears mVisible. Rotation goes 4, 8
// and then 10, because a full third step would overshoot to 12.
TEST_F(SceneMotion, ScaleToZeroHidesAndRotationSnapsOnItsTarget) {
    QuestObject& o = Box("o", 0, 0);
    o.mScaleSpeedX = -0.5;
    o.mScaleTargetX = 0;
    o.mRotationTarget = 10;
    o.mRotationSpeed = 4;
    Update(2);
    EXPECT_EQ(o.mScaleX, 0);
    EXPECT_FALSE(o.mVisible);
    EXPECT_EQ(o.mScaleSpeedX, 0);
    Update();
    EXPECT_EQ(o.mRotation, 10);
    EXPECT_EQ(o.mRotationSpeed, 0);
}

// Corners run top left, top right, bottom right, bottom left before rotation. At scale 2 the half
// width grows from 50 to 100 about centre x 60, giving -40 and 160.
TEST_F(SceneMotion, BoxCornersFollowScaleAndRotationAboutTheCentre) {
    struct Case {
        double scaleX, scaleY, rotation;
        QuestPoint corners[4];
    } cases[] = {
        {1, 1, 0, {{10, 20}, {110, 20}, {110, 70}, {10, 70}}},
        {2, 1, 0, {{-40, 20}, {160, 20}, {160, 70}, {-40, 70}}},
        // 90 degrees counter-clockwise on screen about the centre (60, 45).
        {1, 1, 90, {{35, 95}, {35, -5}, {85, -5}, {85, 95}}},
    };
    for (const Case& c : cases) {
        QuestObject& o = Box("o", 10, 20);
        o.mScaleX = c.scaleX;
        o.mScaleY = c.scaleY;
        o.mRotation = c.rotation;
        o.mRotated = c.rotation != 0;
        o.UpdateBounds();
        for (int k = 0; k < 4; ++k) {
            // The tolerance is needed because the sine and cosine of 90 degrees are not exact in
            // floating point.
            EXPECT_NEAR(o.mCorners[k].mX, c.corners[k].mX, 1e-9) << c.rotation << " corner " << k;
            EXPECT_NEAR(o.mCorners[k].mY, c.corners[k].mY, 1e-9) << c.rotation << " corner " << k;
        }
        EXPECT_EQ(o.mBoxRotated, c.rotation != 0);
    }
}

// A child's place is taken relative to the camera and then moved to (400, 300), so a child
// standing exactly where the camera stands lands on that point.
TEST_F(SceneMotion, CameraChildrenAreSeenFromTheCameraPosition) {
    QuestObject& camera = Object("SO_CAMERA", nullptr, 250, 120);
    camera.mSpecialKind = SO_CAMERA;
    QuestObject& child = Box("child", 250, 120);
    child.mParent = camera.mIndex;
    Update();
    EXPECT_EQ(child.mCorners[0].mX, 400);
    EXPECT_EQ(child.mCorners[0].mY, 300);
    EXPECT_EQ(child.mWorldX, 400);
}

// The obedient child's opacity is 0.5 * 0.5 = 0.25, while the independent child's own 0.1 is
// ignored and the parent's 0.5 stands in its place.
TEST_F(SceneMotion, ObedientChildrenMultiplyAndIndependentOnesTakeTheParentsTotals) {
    QuestObject& parent = Box("parent", 100, 100);
    parent.mOpacity = 0.5;
    parent.mScaleX = parent.mScaleY = 0.5;
    QuestObject& obedient = Box("obedient", 10, 20, 20, 20);
    obedient.mParent = parent.mIndex;
    obedient.mObedient = true;
    obedient.mOpacity = 0.5;
    QuestObject& independent = Box("independent", 10, 20, 20, 20);
    independent.mParent = parent.mIndex;
    independent.mOpacity = 0.1;
    Update();
    EXPECT_DOUBLE_EQ(obedient.mTotalOpacity, 0.25);
    EXPECT_DOUBLE_EQ(obedient.mTotalScaleX, 0.5);
    EXPECT_DOUBLE_EQ(independent.mTotalOpacity, 0.5);
    EXPECT_DOUBLE_EQ(independent.mTotalScaleX, 0.5);
    // The child's place is the parent's world position plus its own, scaled about the parent's box centre (150, 125).
    EXPECT_DOUBLE_EQ(obedient.mWorldX, 150 + 0.5 * (110 - 150));
    EXPECT_DOUBLE_EQ(obedient.mWorldY, 125 + 0.5 * (120 - 125));
    obedient.DetachFromParent(&parent);
    EXPECT_EQ(obedient.mParent, -1);
}

TEST_F(SceneMotion, InventoryLayoutUsesVisibleItemsAndReturnsGoOneAfterAnother) {
    Quest& q = *mQuest;
    QuestObject& hidden = Box("hidden", 0, 0, 40, 40);
    QuestObject& left = Box("left", 150, 538, 40, 40);
    QuestObject& right = Box("right", 250, 538, 40, 40);
    hidden.mOpacity = 0;
    // The layout below runs before any update, so the bounds are refreshed by hand after the
    // opacity change.
    hidden.UpdateBounds();
    for (QuestObject* item : {&hidden, &left, &right}) {
        item->mInInventory = true;
        q.mInventory[static_cast<size_t>(q.mInventoryCount++)] = item;
    }
    q.LayOutInventory();
    EXPECT_EQ(left.mHomeX, 100); // the hidden item takes no slot
    EXPECT_EQ(left.mHomeY, 540);
    EXPECT_EQ(right.mHomeX, 160);

    // RET_ANIM 10, RET_DIFF 4: the right item is held while the left one of its row has been under way less than
    // 4 updates.
    int leftStart = -1, rightStart = -1;
    // The loop records the first update in which each item has left its starting x; -1 means it
    // has not moved yet. Thirty updates leave time for both the delay and the two flights home.
    for (int update = 1; update <= 30; ++update) {
        Update();
        if (left.mX != 150 && leftStart < 0)
            leftStart = update;
        if (right.mX != 250 && rightStart < 0)
            rightStart = update;
    }
    EXPECT_EQ(leftStart, 2);
    EXPECT_GE(rightStart, leftStart + 4);
    EXPECT_EQ(left.mX, 100);
    EXPECT_EQ(left.mY, 540);
    EXPECT_EQ(right.mX, 160);
    EXPECT_EQ(right.mY, 540);
}

// The flight time counts down from 100: 20 updates of fading, then the flight itself, ending at 0
// on the slot.
TEST_F(SceneMotion, FlightsStartFadeFlyAndEndOnTheSlot) {
    QuestObject& o = Box("key", 0, 0, 20, 20);
    o.mInInventory = true;
    // x(s) = a s^2 + b s + c: start 300 at s = 1, middle 200 at s = 0, slot 100 at s = -1.
    const double coef[6] = {0, 100, 200, 0, -50, 300};
    // The first three coefficients are a, b, c for x and the last three for y, so at s = -1 y is
    // 50 + 300 = 350.
    std::copy(coef, coef + 6, o.mFlightCoef);
    o.mFlightTime = 100;
    o.mFlightStartScale = 1;
    Update(10); // fade phase: A - F = 80 <= t
    EXPECT_DOUBLE_EQ(o.mOpacity, 0.5);
    Update(10); // t = 80: still the fade phase (A - F <= t)
    Update();   // t = 79: flying, l = (79 - 30) / 50
    // Here l falls from 1 at t = 80 to 0 at t = 30, taking s from the start of the curve to its
    // middle, while the scale formula goes from the starting 1 up to 2.
    const double l = 49.0 / 50, s = std::sin(l * 3.14159265358979323846 / 2);
    EXPECT_NEAR(o.mX, 100 * s + 200, 1e-9);
    EXPECT_NEAR(o.mScaleX, (1 - l) * 2 + l * 1, 1e-9);
    EXPECT_DOUBLE_EQ(o.mOpacity, 1);
    // 21 updates have run, so 79 more bring the time from 79 to 0.
    Update(79);
    EXPECT_EQ(o.mFlightTime, 0);
    EXPECT_DOUBLE_EQ(o.mX, 100);
    EXPECT_DOUBLE_EQ(o.mY, 350);
    EXPECT_EQ(o.mScaleX, 1);
    EXPECT_TRUE(Posted("key_picked")); // posted after the pass, kept for the next one
}

// Three updates at 1.5 cels make 4.5. With four cels a loop wraps that to 0.5, while a single run
// stops on cel 3, the last index, and clears its speed.
TEST_F(SceneMotion, CelAnimationLoopsOrHoldsTheLastCel) {
    MemoryImage* strip = Picture(10, 40, 0xFFFFFFFF);
    strip->mNumRows = 4;
    for (bool loop : {true, false}) {
        QuestObject& o = Object("anim", strip, 0, 0);
        o.mAnimated = true;
        o.mFrameSpeed = 1.5;
        o.mFrameLoop = loop;
        Update(3);
        EXPECT_DOUBLE_EQ(o.mFrame, loop ? 0.5 : 3.0) << loop;
        EXPECT_EQ(o.mFrameSpeed, loop ? 1.5 : 0.0) << loop;
    }
}

} // namespace
} // namespace Vell::Test
