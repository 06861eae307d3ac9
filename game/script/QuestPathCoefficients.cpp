// Curve records of an object's path: one record per knot, x(t) = ax t^2 + bx t + cx and the same for y, with t
// running from -1 at the previous knot through 0 at this knot to 1 at the next one.
#include "game/scene/QuestObject.h"

namespace Vell {

namespace {

using PathRecord = std::array<double, 6>;

PathRecord HoldRecord(double x, double y) { return {0, 0, x, 0, 0, y}; }

// The parabola through three knots, worked in single precision as the motion code was tuned with.
PathRecord ParabolaRecord(double previousX, double previousY, double x, double y, double nextX, double nextY) {
    const float px = static_cast<float>(previousX), py = static_cast<float>(previousY);
    const float cx = static_cast<float>(x), cy = static_cast<float>(y);
    const float nx = static_cast<float>(nextX), ny = static_cast<float>(nextY);
    return {((nx + px) - 2.0f * cx) / 2.0f, (nx - px) / 2.0f, cx, ((ny + py) - 2.0f * cy) / 2.0f, (ny - py) / 2.0f, cy};
}

} // namespace

void QuestObject::BuildPath() {
    const size_t n = mPathKnotX.size();
    if (n < 2 || mPathKnotY.size() != n) return;
    const std::vector<double>& x = mPathKnotX;
    const std::vector<double>& y = mPathKnotY;
    mPathSegments.clear();
    const bool closed = x[n - 1] == x[0] && y[n - 1] == y[0];
    if (n == 2 || (n == 3 && closed)) {
        for (size_t k = 0; k < n; ++k) mPathSegments.push_back(HoldRecord(x[k], y[k]));
        return;
    }
    if (closed) {
        // The knots before the last form a ring; the last knot, equal to the first, takes the first one's curve.
        const size_t m = n - 1;
        for (size_t k = 0; k < m; ++k) {
            const size_t p = (k + m - 1) % m, q = (k + 1) % m;
            mPathSegments.push_back(ParabolaRecord(x[p], y[p], x[k], y[k], x[q], y[q]));
        }
        mPathSegments.push_back(mPathSegments.front());
        return;
    }
    mPathSegments.push_back(HoldRecord(x[0], y[0]));
    for (size_t k = 1; k + 1 < n; ++k)
        mPathSegments.push_back(ParabolaRecord(x[k - 1], y[k - 1], x[k], y[k], x[k + 1], y[k + 1]));
    mPathSegments.push_back(HoldRecord(x[n - 1], y[n - 1]));
}

void QuestObject::RebuildPathPoints() {
    const size_t n = mPathKnotX.size();
    if (n < 2 || mPathKnotY.size() != n) return;
    mPathSegments.clear();
    for (size_t k = 0; k < n; ++k) mPathSegments.push_back(HoldRecord(mPathKnotX[k], mPathKnotY[k]));
}

} // namespace Vell
