#pragma once
// A smooth curve through control points. Each coordinate is a quadratic per knot through the knot and its two
// neighbours; between two knots the two quadratics are blended with weights that favour the nearer knot, and the
// result is sampled into a polyline of a fixed number of steps per segment. The path editor and the sign game use it;
// object paths follow the same scheme.
#include <string>
#include <vector>

namespace Vell {

class Graphics;

class QICurve {
public:
    // a s^2 + b s + c; s = -1, 0, 1 at the previous knot, this knot and the next.
    struct Quadratic {
        double mA = 0;
        double mB = 0;
        double mC = 0;
        double At(double s) const { return (mA * s + mB) * s + mC; }
    };
    struct Point {
        int mX = 0;
        int mY = 0;
        bool operator==(const Point&) const = default;
    };
    struct PointD {
        double mX = 0;
        double mY = 0;
    };
    // A sample as segment and step within it; mSegment is -1 for none.
    struct SampleRef {
        int mSegment = -1;
        int mStep = 0;
    };

    static constexpr int kDefaultValue = 100;
    static constexpr unsigned kDefaultSteps = 24;
    // How near a point must come to a control point or a sample to find it.
    static constexpr double kNearDistance = 20;

    QICurve() = default;
    QICurve(const QICurve&) = default;
    QICurve& operator=(const QICurve&) = default;

    virtual void FitOpen(const std::vector<float>& values, std::vector<Quadratic>& out) const;
    virtual void FitClosed(const std::vector<float>& values, std::vector<Quadratic>& out) const;
    // Parameter of the projection of p on the line through a and b (0 at a, 1 at b); 0 when a and b coincide.
    virtual float ProjectOnSegment(double ax, double ay, double bx, double by, int px, int py) const;
    // Distance from p to its projection on that line (the parameter is not clamped).
    virtual float DistanceToSegment(double ax, double ay, double bx, double by, int px, int py) const;
    virtual ~QICurve() = default;
    virtual void DebugDraw(Graphics& g) const;
    virtual void DrawPoint(Graphics& g, int index, int size, bool withLabel) const;
    virtual void DrawSegment(Graphics& g, int segment) const;
    virtual void AddPoint(int x, int y, int value = kDefaultValue);
    virtual void Rebuild();
    virtual PointD GetLastPoint() const;
    virtual PointD GetPointAt(float length) const;
    virtual PointD GetOrigin() const { return {}; }
    virtual int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    virtual int GetSegmentCount() const;
    virtual float GetLength() const { return mTotalLength; }
    // Sum of the lengths of segments from..to-1; 0 unless 0 <= from < to <= the segment count.
    virtual float SumSegmentLengths(int from, int to) const;
    virtual void SetClosed(bool closed);
    virtual bool IsClosed() const { return mClosed; }
    virtual unsigned GetSteps() const { return mSteps; }
    // At least one step per segment.
    virtual void SetSteps(unsigned steps);
    // Adds a control point on the curve halfway along segment i (0 <= i < the segment count), with the default
    // value; the other points keep their values.
    virtual void InsertPoint(int segment);
    // Removes a point; every remaining point's value becomes the default.
    virtual void RemovePoint(int index);
    virtual void Clear();
    // The points in reverse order, each with the default value.
    virtual void Reverse();
    // Arc length of the curve point nearest to (x, y); 0 when no sample lies near.
    virtual float FindNearestParameter(int x, int y) const;
    virtual int FindPointNear(int x, int y) const;
    virtual SampleRef FindSampleNear(int x, int y) const;
    virtual Point GetPoint(int index) const;
    virtual void SetPoint(int index, int x, int y);

    // Index -1 is the default value (for a closed curve, the closing segment's); other indices out of range read 0
    // and are not written.
    int GetPointValue(int index) const;
    void SetPointValue(int index, int value);
    // Shares total over the values of points 1..count in proportion to the lengths of the segments before them.
    void SpreadValuesByLength(int count, int total);

    const std::vector<PointD>& GetSamples() const { return mSamples; }
    const std::vector<float>& GetSegmentLengths() const { return mSegmentLengths; }

private:
    void Fit(const std::vector<float>& values, std::vector<Quadratic>& out) const;
    void ReplacePoints(const std::vector<Point>& points);
    // The curve at parameter d (0..1) of the segment from knot j - 1 to knot j.
    PointD Blend(size_t j, float d) const;

    std::vector<Quadratic> mXCoefficients;
    std::vector<Quadratic> mYCoefficients;
    std::vector<float> mXValues;
    std::vector<float> mYValues;
    std::vector<Point> mPoints;
    std::vector<PointD> mSamples;
    std::vector<int> mValues;
    int mDefaultValue = kDefaultValue;
    std::vector<float> mSampleLengths;
    std::vector<float> mSegmentLengths;
    float mTotalLength = 0;
    unsigned mSteps = kDefaultSteps;
    bool mClosed = false;
};

} // namespace Vell
