/*
 * Checks a spline class by building small curves from integer points and asking for samples,
 * lengths, positions by distance, nearest points and edits. Make builds nearly every curve, and
 * PassesThrough looks for a point among the samples. Many shapes are straight or right-angled, so
 * the expected numbers can be read off the coordinates. The last test draws a curve into a memory
 * image and reads pixels back.
 */
#include "game/scene/QICurve.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vell;

namespace {

// The closed flag is set before any point is added, so a closed curve also passes through sizes of
// one and two points on its way to its final shape.
QICurve Make(std::initializer_list<std::pair<int, int>> points, bool closed = false) {
    QICurve c;
    c.SetClosed(closed);
    for (auto [x, y] : points) c.AddPoint(x, y);
    return c;
}

// The match is exact, without tolerance: a sample that only comes close to the point doesn't
// count.
bool PassesThrough(const QICurve& c, int x, int y) {
    for (const auto& s : c.GetSamples())
        if (s.mX == x && s.mY == y) return true;
    return false;
}

} // namespace

TEST(QICurve, PassesThroughItsControlPointsOpenAndClosed) {
    QICurve open = Make({{0, 0}, {100, 50}, {200, 0}, {300, 80}});
    EXPECT_EQ(open.GetPointCount(), 4);
    EXPECT_EQ(open.GetSegmentCount(), 3);
    // Neighbouring segments share their joint, so three segments give three full sets of steps
    // plus one sample for the very first point.
    EXPECT_EQ(open.GetSamples().size(), 1u + 3 * QICurve::kDefaultSteps);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(PassesThrough(open, open.GetPoint(i).mX, open.GetPoint(i).mY)) << i;
    EXPECT_NEAR(open.GetSamples().back().mX, 300, 0);
    // The curve bends through the middle point instead of cutting the corner.
    const auto mid = open.GetPointAt(open.SumSegmentLengths(0, 1) / 2);
    // The end index of SumSegmentLengths is exclusive, so (0, 1) is the first segment alone. Its
    // straight chord from (0,0) to (100,50) is at y 25 halfway, and a larger y shows the bulge.
    EXPECT_GT(mid.mY, 25);

    QICurve closed = Make({{0, 0}, {100, 0}, {50, 80}}, true);
    EXPECT_EQ(closed.GetSegmentCount(), 3);
    EXPECT_EQ(closed.GetSegmentLengths().size(), 3u);
    EXPECT_EQ(closed.GetSamples().back().mX, 0);
    EXPECT_EQ(closed.GetSamples().back().mY, 0);
    float sum = 0;
    for (float s : closed.GetSegmentLengths()) sum += s;
    EXPECT_FLOAT_EQ(sum, closed.GetLength());
    // The triangle's sides add up to 100 + 2 * 94.34 = 288.68. A curve through all three corners
    // can't be shorter, and the 1 is slack.
    EXPECT_GT(closed.GetLength(), 100 + 2 * std::hypot(50, 80) - 1);

    // A straight line with even spacing is sampled evenly along the line.
    QICurve line = Make({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    EXPECT_NEAR(line.GetLength(), 30, 1e-4);
    EXPECT_NEAR(line.GetPointAt(15).mX, 15, 1e-4);
}

TEST(QICurve, DegenerateCurves) {
    QICurve none;
    EXPECT_EQ(none.GetSegmentCount(), 0);
    EXPECT_EQ(none.GetPointAt(5).mX, 0);
    EXPECT_EQ(none.GetPoint(3), QICurve::Point{});
    EXPECT_EQ(none.FindPointNear(0, 0), -1);
    EXPECT_EQ(none.FindNearestParameter(0, 0), 0);

    QICurve one = Make({{7, 9}});
    EXPECT_EQ(one.GetSegmentCount(), 0);
    EXPECT_EQ(one.GetLength(), 0);
    // With a single point, a distance before, at or past the start gives that point.
    for (float at : {-1.f, 0.f, 50.f}) {
        EXPECT_EQ(one.GetPointAt(at).mX, 7);
        EXPECT_EQ(one.GetPointAt(at).mY, 9);
    }
    // Closing needs three points; two stay an open line.
    QICurve two = Make({{0, 0}, {10, 0}}, true);
    EXPECT_EQ(two.GetSegmentCount(), 1);
    two.SetSteps(0);
    EXPECT_EQ(two.GetSteps(), 1u);
    // At one step per segment the line has just its two ends as samples. The end sample is
    // reported under the last point's index, 1, although the only segment is 0.
    EXPECT_EQ(two.FindSampleNear(10, 1).mSegment, 1);
}

TEST(QICurve, LengthsAndSumsStayWithinTheSegments) {
    QICurve open = Make({{0, 0}, {100, 0}, {100, 100}});
    const float whole = open.GetLength();
    EXPECT_FLOAT_EQ(open.SumSegmentLengths(0, 2), whole);
    // An open curve has one segment fewer than points: a sum up to the point count is refused, not read past.
    EXPECT_EQ(open.SumSegmentLengths(0, 3), 0);
    EXPECT_EQ(open.SumSegmentLengths(1, 1), 0);
    EXPECT_EQ(open.SumSegmentLengths(-1, 1), 0);

    // Distances outside the curve are clamped to its first and last point.
    EXPECT_EQ(open.GetPointAt(-5).mX, 0);
    EXPECT_EQ(open.GetPointAt(whole + 5).mY, 100);
    const auto quarter = open.GetPointAt(whole / 4);
    EXPECT_GT(quarter.mX, 0);
    EXPECT_LT(quarter.mX, 100);

    // Spreading 1000 over two segments of equal length.
    open.SpreadValuesByLength(2, 1000);
    // Each half of the length earns 1000 / 2 = 500, stored at the point where the segment ends.
    // Point 0 ends no segment and keeps its default.
    EXPECT_EQ(open.GetPointValue(1), 500);
    EXPECT_EQ(open.GetPointValue(2), 500);
    open.SpreadValuesByLength(5, 1000); // more than there are: bounded
    EXPECT_EQ(open.GetPointValue(0), QICurve::kDefaultValue);
}

TEST(QICurve, PointSearch) {
    QICurve c = Make({{0, 0}, {100, 0}, {200, 0}});
    EXPECT_EQ(c.FindPointNear(103, 4), 1);
    EXPECT_EQ(c.FindPointNear(120, 0), -1); // 20 away is not near
    EXPECT_EQ(c.FindPointNear(50, 30), -1);

    const float at = c.FindNearestParameter(150, 3);
    EXPECT_NEAR(at, 150, 0.5);
    // A point too far from the curve also gives 0, the same value as a hit on the start.
    EXPECT_EQ(c.FindNearestParameter(150, 40), 0);
    const auto sample = c.FindSampleNear(101, 2);
    EXPECT_EQ(sample.mSegment, 1);
    EXPECT_EQ(sample.mStep, 0);
    EXPECT_EQ(c.FindSampleNear(210, 0).mSegment, 2);
    EXPECT_EQ(c.FindSampleNear(500, 500).mSegment, -1);

    // The projection is a fraction of the segment and isn't clamped: 15 / 10 = 1.5. The distance
    // is therefore taken to the endless line, 7, not to the end (10,0), which is about 8.6 away.
    EXPECT_FLOAT_EQ(c.ProjectOnSegment(0, 0, 10, 0, 15, 7), 1.5f);
    EXPECT_FLOAT_EQ(c.DistanceToSegment(0, 0, 10, 0, 15, 7), 7.f);
    // A segment without length has no direction to project on and gives 0.
    EXPECT_EQ(c.ProjectOnSegment(3, 3, 3, 3, 9, 9), 0);
}

TEST(QICurve, EditingPoints) {
    QICurve c = Make({{0, 0}, {100, 0}, {200, 0}});
    c.SetPointValue(0, 7);
    c.SetPointValue(2, 9);
    c.SetPointValue(-1, 55);
    // Index -1 holds a value of its own although no point has that index, while 8 reads as 0.
    EXPECT_EQ(c.GetPointValue(-1), 55);
    EXPECT_EQ(c.GetPointValue(8), 0);

    // Inserting puts the new point on the curve halfway along the segment; the others keep their values.
    c.InsertPoint(1);
    ASSERT_EQ(c.GetPointCount(), 4);
    EXPECT_EQ(c.GetPoint(2), (QICurve::Point{150, 0}));
    EXPECT_EQ(c.GetPointValue(0), 7);
    EXPECT_EQ(c.GetPointValue(2), QICurve::kDefaultValue);
    EXPECT_EQ(c.GetPointValue(3), 9);
    c.InsertPoint(3); // the last point starts no segment
    c.InsertPoint(-1);
    EXPECT_EQ(c.GetPointCount(), 4);

    c.Reverse();
    EXPECT_EQ(c.GetPoint(0), (QICurve::Point{200, 0}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.GetPointValue(i), QICurve::kDefaultValue);
    // Point (150,0) moves from index 1 to 0 by the removal, and the default value is expected
    // there whatever was set on it before.
    c.SetPointValue(1, 3);
    c.RemovePoint(0);
    EXPECT_EQ(c.GetPointCount(), 3);
    EXPECT_EQ(c.GetPoint(0), (QICurve::Point{150, 0}));
    EXPECT_EQ(c.GetPointValue(0), QICurve::kDefaultValue);
    c.RemovePoint(9);
    c.SetPoint(9, 1, 1);
    EXPECT_EQ(c.GetPointCount(), 3);
    c.SetPoint(2, 0, 50);
    EXPECT_TRUE(PassesThrough(c, 0, 50));
    c.Clear();
    EXPECT_EQ(c.GetPointCount(), 0);
    EXPECT_EQ(c.GetLength(), 0);
    EXPECT_TRUE(c.GetSamples().empty());

    // Inserting into the closing segment of a closed curve.
    QICurve closed = Make({{0, 0}, {100, 0}, {100, 100}}, true);
    // In a closed curve the last point does start a segment, here from (100,100) back to (0,0), so
    // this index is accepted.
    closed.InsertPoint(2);
    EXPECT_EQ(closed.GetPointCount(), 4);
    EXPECT_EQ(closed.GetSegmentCount(), 4);
}

TEST(QICurve, DebugDrawingMarksPointsAndLines) {
    MemoryImage image;
    image.Create(64, 64);
    Graphics g(&image);
    QICurve c = Make({{10, 10}, {50, 10}, {50, 50}});
    c.DebugDraw(g);
    // Rows are 64 pixels wide, and the mask drops alpha so that only colour is compared.
    auto pixel = [&](int x, int y) { return image.GetPixels()[y * 64 + x] & 0xFFFFFF; };
    EXPECT_EQ(pixel(9, 9), 0xAAFFAAu);   // a control point's square
    EXPECT_NE(pixel(30, 10), 0u);       // a line between points
    EXPECT_EQ(pixel(2, 60), 0u);
}
