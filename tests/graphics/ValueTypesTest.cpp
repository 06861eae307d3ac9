/*
 * Pins the arithmetic of the colour, rectangle and transform value types with small worked
 * numbers. Colours and rectangles are compared whole against expected values. Transforms are
 * checked from two sides: the fields that show whether a transform is still in its simple form,
 * and the point that its matrix produces. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/Color.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/Transform2D.h"

using namespace Vell;

// Only a zero top byte is replaced: 0x01102030 keeps alpha 1, while 0x00000000 becomes opaque
// black.
TEST(Color, FromPackedTreatsZeroTopByteAsOpaque) {
    struct Case {
        uint32_t packed;
        Color expected;
    } cases[] = {
        {0x00FF0000, Color(255, 0, 0, 255)},
        {0x80FF0000, Color(255, 0, 0, 128)},
        {0x01102030, Color(0x10, 0x20, 0x30, 1)},
        {0xFF000000, Color(0, 0, 0, 255)},
        {0x00000000, Color(0, 0, 0, 255)},
        {0x00123456, Color(0x12, 0x34, 0x56, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Color::FromPacked(static_cast<int>(c.packed)), c.expected) << std::hex << c.packed;
}

TEST(Color, PackingAndComparisons) {
    EXPECT_EQ(Color(1, 2, 3, 4).ToInt(), 0x04010203u);
    EXPECT_EQ(Color().ToInt(), 0xFF000000u);
    EXPECT_TRUE(Color(255, 255, 255).IsWhite());
    EXPECT_FALSE(Color(255, 255, 255, 254).IsWhite());
    EXPECT_TRUE(Color(1, 2, 3).NotEqual(Color(1, 2, 4)));
    EXPECT_EQ(Color::CopyOpaque(Color(9, 8, 7, 6)), Color(9, 8, 7, 255));
}

// With x, y, width, height, spans 0..10 and 5..15 overlap in 5..10, hence Rect(5, 5, 5, 5).
TEST(Rect, IntersectionTable) {
    struct Case {
        Rect a, b, expected;
    } cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5)},
        {Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), Rect(10, 0, 0, 5)}, // touching edge: width 0 kept
        {Rect(0, 0, 10, 10), Rect(20, 20, 5, 5), Rect(0, 0, 0, 0)}, // apart
        {Rect(-5, -5, 10, 10), Rect(0, 0, 800, 600), Rect(0, 0, 5, 5)},
        {Rect(2, 3, 4, 5), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rect::Intersection(c.a, c.b), c.expected);
        // Swapping the operands must not change the result, even for touching or separate
        // rectangles.
        EXPECT_EQ(Rect::Intersection(c.b, c.a), c.expected);
    }
    // Fractions survive: x spans 0.5..2.5 and 1..3 share 1..2.5, so the width is 1.5.
    EXPECT_EQ(RectD(0.5, 0, 2, 2).Intersection(RectD(1, 1, 2, 2)), RectD(1, 1, 1.5, 1));
}

namespace {

Vector2 Apply(Transform2D& t, float x, float y) { return t.GetMatrix().TransformPoint({x, y}); }

// The tolerance absorbs float rounding, as the cosine of a float near pi/2 is not exactly zero.
void ExpectPoint(const Vector2& p, float x, float y) {
    EXPECT_NEAR(p.mX, x, 1e-4);
    EXPECT_NEAR(p.mY, y, 1e-4);
}

} // namespace

TEST(Matrix3, StepsApplyInCallOrder) {
    Matrix3 m;
    // (1, 1) moves to (6, 1), then scales to (12, 3); the opposite order would give (7, 3).
    m.Translate(5, 0);
    m.Scale(2, 3);
    ExpectPoint(m.TransformPoint({1, 1}), 12, 3);
    Matrix3 r;
    r.Rotate(static_cast<float>(M_PI / 2));
    // A positive angle turns +x towards the top of the screen (negative y).
    ExpectPoint(r.TransformPoint({1, 0}), 0, -1);
    const Vector3 v = r.TransformVector3({1, 0, 1});
    EXPECT_NEAR(v.mZ, 1, 1e-6);
}

TEST(Transform2D, StaysSimpleOnlyWhereItCan) {
    Transform2D t;
    t.Translate(5, 0);
    t.Scale(2, 2);
    EXPECT_TRUE(t.mComplex); // a pre-translation cannot be scaled in simple form
    ExpectPoint(Apply(t, 1, 1), 12, 2);

    Transform2D u;
    u.Scale(2, 2);
    u.Translate(5, 0);
    EXPECT_FALSE(u.mComplex);
    EXPECT_EQ(u.mTransX2, 5);
    ExpectPoint(Apply(u, 1, 1), 7, 2);

    // A translation made before a rotation stays simple and is held in mTransX1, whereas one made
    // after a scale goes to mTransX2.
    Transform2D v;
    v.Translate(5, 0);
    v.RotateRad(0.5f);
    EXPECT_FALSE(v.mComplex);
    EXPECT_EQ(v.mTransX1, 5);

    Transform2D mirror;
    mirror.Scale(-1, 1);
    EXPECT_FALSE(mirror.mComplex);
    EXPECT_EQ(mirror.mScaleX, -1);
    // The second mirroring cancels the first, yet the transform turns complex; the point must
    // still come back unchanged.
    mirror.Scale(-1, 1);
    EXPECT_TRUE(mirror.mComplex);
    ExpectPoint(Apply(mirror, 3, 4), 3, 4);

    Transform2D rs;
    rs.RotateRad(1);
    rs.Scale(2, 2);
    EXPECT_TRUE(rs.mComplex);
    Transform2D sr;
    sr.Scale(2, 2);
    sr.RotateRad(1);
    EXPECT_TRUE(sr.mComplex);
}

TEST(Transform2D, ResetGivesIdentityWhateverTheMatrixHeld) {
    Transform2D t;
    t.RotateDeg(30);
    t.Translate(4, 4);
    // Called for its effect alone, so the matrix has been asked for in its rotated state before
    // Reset.
    t.GetMatrix();
    t.Reset();
    const Matrix3& m = t.GetMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
}
