// Path curve records against values worked out by hand.
#include "game/scene/QuestObject.h"
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace VellTest {
namespace {

using Vell::QuestObject;
using Record = std::array<double, 6>;

// Knot times are the indices 0, 1, 2 and so on, so neighbouring knots are one unit apart.
QuestObject WithKnots(const std::vector<std::pair<double, double>>& knots) {
    QuestObject o;
    for (size_t k = 0; k < knots.size(); ++k) {
        o.mPathKnotTimes.push_back(static_cast<double>(k));
        o.mPathKnotX.push_back(knots[k].first);
        o.mPathKnotY.push_back(knots[k].second);
    }
    return o;
}

// A smooth record is the parabola that meets the previous knot at -1, its own at 0 and the next at
// 1: c is the knot, b half the difference of its neighbours, a their mean less the knot. For y
// values 0, 0, 10 this gives a = 5, b = 5, c = 0. In a ring the first knot takes the one before
// the last as its previous neighbour.
TEST(PathCoefficients, SmoothRecordsThroughEachInnerKnot) {
    struct Case {
        const char* mName;
        std::vector<std::pair<double, double>> mKnots;
        std::vector<Record> mRecords;  // ax, bx, cx, ay, by, cy
    };
    const Case cases[] = {
        {"open: ends hold, the inner knot gets its parabola",
         {{0, 0}, {10, 0}, {20, 10}},
         {{0, 0, 0, 0, 0, 0}, {0, 10, 10, 5, 5, 0}, {0, 0, 20, 0, 0, 10}}},
        {"two knots hold both",
         {{1, 2}, {3, 4}},
         {{0, 0, 1, 0, 0, 2}, {0, 0, 3, 0, 0, 4}}},
        {"closed path of three knots (A, B, A) holds each",
         {{5, 5}, {9, 1}, {5, 5}},
         {{0, 0, 5, 0, 0, 5}, {0, 0, 9, 0, 0, 1}, {0, 0, 5, 0, 0, 5}}},
        {"closed square: a ring, the last record repeats the first",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         {{5, 5, 0, 5, -5, 0},
          {-5, 5, 10, 5, 5, 0},
          {-5, -5, 10, -5, 5, 10},
          {5, -5, 0, -5, -5, 10},
          {5, 5, 0, 5, -5, 0}}},
    };
    for (const Case& c : cases) {
        QuestObject o = WithKnots(c.mKnots);
        o.BuildPath();
        // Stops the test on a wrong count, since the loop below indexes the records by the
        // expected size.
        ASSERT_EQ(o.mPathSegments.size(), c.mRecords.size()) << c.mName;
        for (size_t k = 0; k < c.mRecords.size(); ++k)
            for (size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(o.mPathSegments[k][i], c.mRecords[k][i]) << c.mName << " record " << k << " field " << i;
    }
}

TEST(PathCoefficients, InnerRecordsAreWorkedInSinglePrecisionAndEndsAreNot) {
    QuestObject o = WithKnots({{0.1, 0}, {0.2, 0}, {0.4, 0}});
    o.BuildPath();
    ASSERT_EQ(o.mPathSegments.size(), 3u);
    EXPECT_EQ(o.mPathSegments[0][2], 0.1) << "end records keep the coordinate as given";
    // Widening 0.2f does not give back 0.2, so an exact comparison tells the two precisions apart.
    EXPECT_EQ(o.mPathSegments[1][2], static_cast<double>(0.2f));
    EXPECT_EQ(o.mPathSegments[1][1], static_cast<double>((0.4f - 0.1f) / 2.0f));
}

// Sharp records have a and b at zero throughout, even on this closed path.
TEST(PathCoefficients, SharpRecordsHoldEveryKnot) {
    QuestObject o = WithKnots({{0, 0}, {10, 0}, {20, 10}, {0, 0}});
    o.RebuildPathPoints();
    const std::vector<Record> expected = {{0, 0, 0, 0, 0, 0}, {0, 0, 10, 0, 0, 0}, {0, 0, 20, 0, 0, 10}, {0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(o.mPathSegments, expected);
}

TEST(PathCoefficients, FewerThanTwoKnotsLeaveTheRecordsAlone) {
    QuestObject o = WithKnots({{3, 4}});
    o.mPathSegments = {Record{1, 2, 3, 4, 5, 6}};
    o.BuildPath();
    o.RebuildPathPoints();
    ASSERT_EQ(o.mPathSegments.size(), 1u);
    // The old 6 must survive both calls; a rebuilt record would hold the knot's y, 4.
    EXPECT_EQ(o.mPathSegments[0][5], 6);
}

} // namespace
} // namespace VellTest
