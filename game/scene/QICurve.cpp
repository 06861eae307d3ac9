/*
 * Keeps control points with a value each, and derives from them a polyline that answers questions
 * about length and position. Each change of the points, the closing or the step count ends in
 * Rebuild, which fits a quadratic per knot, blends neighbouring ones into samples and measures the
 * steps between them. The queries and the drawing read those samples and lengths, not the
 * quadratics. Values do not shape the curve, so changing one needs no Rebuild.
 */
#include "game/scene/QICurve.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Color.h"
#include "engine/graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vell {

namespace {

double Distance(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

const Color kPointColor(170, 255, 170);
const Color kLineColor(170, 170, 255);

} // namespace

// Knot i's quadratic passes through v[i-1], v[i] and v[i+1] at s = -1, 0 and 1.
static QICurve::Quadratic ThroughThree(double previous, double here, double next) {
    // Solves a - b + c = previous, c = here and a + b + c = next. For 0, 10, 40 this gives a = 10,
    // b = 20, c = 10, and At(-1) = 0, At(1) = 40.
    return {(next + previous - 2 * here) / 2, (next - previous) / 2, here};
}

void QICurve::FitOpen(const std::vector<float>& values, std::vector<Quadratic>& out) const {
    out.clear();
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) {
        // An end knot lacks a neighbour on one side, so its quadratic is the constant value of the
        // knot; with two points the curve is therefore a straight line.
        if (i == 0 || i + 1 == n)
            out.push_back({0, 0, values[i]});
        else
            out.push_back(ThroughThree(values[i - 1], values[i], values[i + 1]));
    }
}

void QICurve::FitClosed(const std::vector<float>& values, std::vector<Quadratic>& out) const {
    out.clear();
    const size_t n = values.size();
    // With two knots the previous and the next would be the same one. Such a curve stays open and
    // gets no closing segment, even with mClosed set.
    if (n < 3) return FitOpen(values, out);
    for (size_t i = 0; i < n; ++i) out.push_back(ThroughThree(values[(i + n - 1) % n], values[i], values[(i + 1) % n]));
    // The closing segment leads from the last knot back to the first.
    out.push_back(out.front());
}

void QICurve::Fit(const std::vector<float>& values, std::vector<Quadratic>& out) const {
    if (mClosed)
        FitClosed(values, out);
    else
        FitOpen(values, out);
}

float QICurve::ProjectOnSegment(double ax, double ay, double bx, double by, int px, int py) const {
    const float dx = static_cast<float>(bx - ax), dy = static_cast<float>(by - ay);
    const float lengthSquared = dx * dx + dy * dy;
    // Coinciding ends give no direction to project on, and the division below would be by zero.
    if (lengthSquared == 0) return 0;
    return (dy * static_cast<float>(py - ay) + dx * static_cast<float>(px - ax)) / lengthSquared;
}

float QICurve::DistanceToSegment(double ax, double ay, double bx, double by, int px, int py) const {
    const double t = ProjectOnSegment(ax, ay, bx, by, px, py);
    return static_cast<float>(Distance(ax + (bx - ax) * t, ay + (by - ay) * t, px, py));
}

QICurve::PointD QICurve::Blend(size_t j, float d) const {
    // d is measured from knot j - 1 and c, which is negative, from knot j. The weights are the
    // inverse squares: at d = 0.25 they are 16 and about 1.78, so the nearer knot counts nine
    // times as much. At d = 1 the second weight would divide by zero, so callers stay below 1.
    const float c = d - 1;
    if (d == 0) return {mXCoefficients[j - 1].mC, mYCoefficients[j - 1].mC};
    const double wd = 1.0 / (static_cast<double>(d) * d), wc = 1.0 / (static_cast<double>(c) * c);
    return {(mXCoefficients[j - 1].At(d) * wd + mXCoefficients[j].At(c) * wc) / (wd + wc),
            (mYCoefficients[j - 1].At(d) * wd + mYCoefficients[j].At(c) * wc) / (wd + wc)};
}

// mPoints, mXValues and mYValues must agree before this runs. Afterwards sample 0 is the first
// point, step k of segment s starts at sample s * mSteps + k, and mSampleLengths[i] joins samples
// i and i + 1. The index arithmetic of the searches and of DrawSegment rests on this layout.
void QICurve::Rebuild() {
    Fit(mXValues, mXCoefficients);
    Fit(mYValues, mYCoefficients);
    mSamples.clear();
    mSampleLengths.clear();
    mSegmentLengths.clear();
    mTotalLength = 0;
    if (mPoints.empty()) return;
    mSamples.push_back({static_cast<double>(mPoints[0].mX), static_cast<double>(mPoints[0].mY)});
    const size_t knots = mYCoefficients.size();
    for (size_t j = 1; j < knots; ++j) {
        float segmentLength = 0;
        for (unsigned f = 1; f <= mSteps; ++f) {
            PointD sample;
            // The last step takes the control point itself: the joint is exact, and Blend is not
            // asked for d = 1.
            if (f == mSteps) {
                const Point& end = mPoints[j % mPoints.size()]; // the closing segment ends at the first point
                sample = {static_cast<double>(end.mX), static_cast<double>(end.mY)};
            } else {
                sample = Blend(j, static_cast<float>(f) / static_cast<float>(mSteps));
            }
            const PointD& last = mSamples.back();
            // Measured before the push, which may move the samples and leave the reference last
            // dangling.
            const float step = static_cast<float>(Distance(last.mX, last.mY, sample.mX, sample.mY));
            mSamples.push_back(sample);
            mSampleLengths.push_back(step);
            segmentLength += step;
            mTotalLength += step;
        }
        mSegmentLengths.push_back(segmentLength);
    }
}

void QICurve::AddPoint(int x, int y, int value) {
    mPoints.push_back({x, y});
    mXValues.push_back(static_cast<float>(x));
    mYValues.push_back(static_cast<float>(y));
    mValues.push_back(value);
    Rebuild();
}

void QICurve::SetPoint(int index, int x, int y) {
    if (index < 0 || index >= GetPointCount()) return;
    // The whole-number point and its float copies change together, because Rebuild takes segment
    // ends from the first and the fit from the others.
    mPoints[static_cast<size_t>(index)] = {x, y};
    mXValues[static_cast<size_t>(index)] = static_cast<float>(x);
    mYValues[static_cast<size_t>(index)] = static_cast<float>(y);
    Rebuild();
}

QICurve::Point QICurve::GetPoint(int index) const {
    // An index out of range reads as (0, 0), which a caller cannot tell from a real point there.
    if (index < 0 || index >= GetPointCount()) return {};
    return mPoints[static_cast<size_t>(index)];
}

QICurve::PointD QICurve::GetLastPoint() const {
    if (mPoints.empty()) return {};
    return {static_cast<double>(mPoints.back().mX), static_cast<double>(mPoints.back().mY)};
}

// A closed curve of n points, n at least 3, has n + 1 quadratics and so n segments; an open one
// has n - 1.
int QICurve::GetSegmentCount() const { return std::max(0, static_cast<int>(mYCoefficients.size()) - 1); }

float QICurve::SumSegmentLengths(int from, int to) const {
    if (from < 0 || from >= to || to > static_cast<int>(mSegmentLengths.size())) return 0;
    float sum = 0;
    for (int i = from; i < to; ++i) sum += mSegmentLengths[static_cast<size_t>(i)];
    return sum;
}

void QICurve::SetClosed(bool closed) {
    mClosed = closed;
    Rebuild();
}

void QICurve::SetSteps(unsigned steps) {
    // FindNearestParameter and FindSampleNear divide by the step count, so zero must not get in.
    mSteps = std::max(1u, steps);
    Rebuild();
}

int QICurve::GetPointValue(int index) const {
    if (index == -1) return mDefaultValue;
    if (index < 0 || index >= static_cast<int>(mValues.size())) return 0;
    return mValues[static_cast<size_t>(index)];
}

void QICurve::SetPointValue(int index, int value) {
    if (index == -1)
        mDefaultValue = value;
    else if (index >= 0 && index < static_cast<int>(mValues.size()))
        mValues[static_cast<size_t>(index)] = value;
}

// Leaves mValues alone: the caller brings it to the new number of points itself.
void QICurve::ReplacePoints(const std::vector<Point>& points) {
    mPoints = points;
    mXValues.clear();
    mYValues.clear();
    for (const Point& p : points) {
        mXValues.push_back(static_cast<float>(p.mX));
        mYValues.push_back(static_cast<float>(p.mY));
    }
    Rebuild();
}

void QICurve::InsertPoint(int segment) {
    if (segment < 0 || segment >= GetSegmentCount()) return;
    // Halfway along the segment, on the curve itself, so that inserting does not bend the path.
    const PointD middle =
        GetPointAt(SumSegmentLengths(0, segment) + mSegmentLengths[static_cast<size_t>(segment)] / 2);
    // Segment s runs from point s to point s + 1, so the new point takes index s + 1. On the
    // closing segment that is the end of the list.
    const size_t at = static_cast<size_t>(segment) + 1;
    std::vector<Point> points = mPoints;
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at),
                  Point{static_cast<int>(middle.mX), static_cast<int>(middle.mY)});
    mValues.insert(mValues.begin() + static_cast<std::ptrdiff_t>(std::min(at, mValues.size())), kDefaultValue);
    ReplacePoints(points);
}

void QICurve::RemovePoint(int index) {
    if (index < 0 || index >= GetPointCount()) return;
    std::vector<Point> points = mPoints;
    points.erase(points.begin() + index);
    mValues.assign(points.size(), kDefaultValue);
    ReplacePoints(points);
}

void QICurve::Clear() {
    mValues.clear();
    ReplacePoints({});
}

// The default value and the closed flag stay as they are.
void QICurve::Reverse() {
    std::vector<Point> points(mPoints.rbegin(), mPoints.rend());
    mValues.assign(points.size(), kDefaultValue);
    ReplacePoints(points);
}

QICurve::PointD QICurve::GetPointAt(float length) const {
    if (mPoints.size() < 2 || mSamples.size() < 2) return GetLastPoint();
    if (length < 0) return {static_cast<double>(mPoints[0].mX), static_cast<double>(mPoints[0].mY)};
    // Past the end: where the curve ends (the first point again on a closed curve).
    if (length > mTotalLength) return mSamples.back();
    // Walks the steps, taking off each length until the rest falls within one. With steps of 3 and
    // 5, a length of 4 leaves 1 after the first and lands at t = 0.2 of the second.
    float remainder = length;
    for (size_t i = 0; i < mSampleLengths.size(); ++i) {
        // The strict comparison also passes over steps of length 0, so the division below has a
        // divisor above zero.
        if (remainder - mSampleLengths[i] < 0) {
            const PointD& a = mSamples[i];
            const PointD& b = mSamples[i + 1];
            const double t = remainder / mSampleLengths[i];
            return {a.mX + (b.mX - a.mX) * t, a.mY + (b.mY - a.mY) * t};
        }
        remainder -= mSampleLengths[i];
    }
    // Reached when length equals the total, or when rounding in the subtractions leaves a small
    // rest.
    return mSamples.back();
}

// Index of the nearest entry closer than the near distance, from first on; -1 when none is.
template <typename Points, typename Coordinates>
static int NearestIndex(const Points& points, size_t first, int x, int y, Coordinates coordinates) {
    int best = -1;
    // Starting at the limit makes it exclusive: a point exactly 20 away is not found. Among equal
    // distances the lowest index wins.
    double bestDistance = QICurve::kNearDistance;
    for (size_t i = first; i < points.size(); ++i) {
        const auto [px, py] = coordinates(points[i]);
        const double d = Distance(px, py, x, y);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

static std::pair<double, double> SampleCoordinates(const QICurve::PointD& p) { return {p.mX, p.mY}; }

float QICurve::FindNearestParameter(int x, int y) const {
    // The search starts at sample 1 because the result is measured along the step that leads to
    // the sample found.
    const int found = NearestIndex(mSamples, 1, x, y, SampleCoordinates);
    if (found < 1) return 0;
    const size_t f = static_cast<size_t>(found);
    // Sample f ends step f - 1. With 24 steps, samples 1 to 24 belong to segment 0 and sample 27
    // to segment 1; the loop then adds steps 24 and 25, and the projection covers step 26.
    const size_t segment = (f - 1) / mSteps;
    float length = SumSegmentLengths(0, static_cast<int>(segment));
    for (size_t k = segment * mSteps; k + 1 < f; ++k) length += mSampleLengths[k];
    const PointD& a = mSamples[f - 1];
    const PointD& b = mSamples[f];
    // The projection is not clamped, so the result can pass the sample found, and at the ends fall
    // below 0 or exceed the total length; GetPointAt accepts both.
    return length + ProjectOnSegment(a.mX, a.mY, b.mX, b.mY, x, y) * mSampleLengths[f - 1];
}

int QICurve::FindPointNear(int x, int y) const {
    return NearestIndex(mPoints, 0, x, y, [](const Point& p) {
        return std::pair<double, double>(p.mX, p.mY);
    });
}

QICurve::SampleRef QICurve::FindSampleNear(int x, int y) const {
    const int found = NearestIndex(mSamples, 0, x, y, SampleCoordinates);
    if (found < 0) return {};
    // A sample shared by two segments counts as step 0 of the later one, so the curve's last
    // sample gives a segment equal to the segment count.
    return {found / static_cast<int>(mSteps), found % static_cast<int>(mSteps)};
}

void QICurve::SpreadValuesByLength(int count, int total) {
    // Point 0 has no segment before it and keeps its value. An empty curve makes count negative,
    // which the check below catches.
    count = std::min({count, GetSegmentCount(), static_cast<int>(mValues.size()) - 1});
    const float whole = SumSegmentLengths(0, count);
    if (count < 1 || whole <= 0) return;
    // Lengths 30 and 10 with a total of 200 give k = 5 and the values 150 and 50. Each value is
    // rounded by itself, so the sum can miss the total: three equal lengths share 100 as 33 each.
    const double k = total / static_cast<double>(whole);
    for (int i = 1; i <= count; ++i)
        mValues[static_cast<size_t>(i)] = static_cast<int>(std::lround(SumSegmentLengths(i - 1, i) * k));
}

void QICurve::DebugDraw(Graphics& g) const {
    g.SetColor(kPointColor);
    for (int i = 0; i < GetPointCount(); ++i) DrawPoint(g, i, 4, false);
    g.SetColor(kLineColor);
    if (mSamples.size() >= 2)
        for (int i = 0; i < GetSegmentCount(); ++i) DrawSegment(g, i);
    // The straight lines between the control points, without one from the last back to the first.
    for (size_t i = 1; i < mPoints.size(); ++i)
        g.DrawLineAA(mPoints[i - 1].mX, mPoints[i - 1].mY, mPoints[i].mX, mPoints[i].mY);
}

void QICurve::DrawPoint(Graphics& g, int index, int size, bool withLabel) const {
    if (index < 0 || index >= GetPointCount()) return;
    const Point& p = mPoints[static_cast<size_t>(index)];
    g.FillRect(p.mX - size / 2, p.mY - size / 2, size, size);
    if (!withLabel) return;
    std::string label = StrFormat("%d,%d,%d", p.mX, p.mY, GetPointValue(index));
    // The closing segment's value belongs to no point of its own, so the first point's label shows
    // it in brackets.
    if (index == 0 && mClosed) label += StrFormat("[%d]", mDefaultValue);
    g.DrawString(label, p.mX, p.mY);
}

void QICurve::DrawSegment(Graphics& g, int segment) const {
    // A negative segment must stop here, before the conversion to size_t turns it into a huge
    // index.
    if (segment < 0) return;
    for (unsigned k = 0; k < mSteps; ++k) {
        const size_t a = static_cast<size_t>(segment) * mSteps + k;
        // Ends the drawing for a segment past the last one, and for a curve without samples.
        if (a + 1 >= mSamples.size()) return;
        g.DrawLineAA(static_cast<int>(mSamples[a].mX), static_cast<int>(mSamples[a].mY),
                     static_cast<int>(mSamples[a + 1].mX), static_cast<int>(mSamples[a + 1].mY));
    }
}

} // namespace Vell
