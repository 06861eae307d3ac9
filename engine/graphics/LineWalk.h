#pragma once
// The pixel walks of lines, shared by the memory image and the surface rasterisers so that both put a line on the
// same pixels. Plot callbacks clip; callers check LineInRange first.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vell {

// Lines further out than this are refused: their end points would not survive the conversion to int, and no
// caller draws them.
constexpr double kMaxLineCoord = 1 << 20;

inline bool LineInRange(double x1, double y1, double x2, double y2) {
    auto ok = [](double v) { return std::isfinite(v) && std::fabs(v) <= kMaxLineCoord; };
    return ok(x1) && ok(y1) && ok(x2) && ok(y2);
}

// The error-term walk shared by the normal and additive lines. It always runs toward increasing major
// coordinate, covers the truncated start pixel and never leaves the bounding box of its end points.
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, bool withFraction, Plot plot) {
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    // Walk in (major, minor) coordinates; swap back when plotting.
    double ma1 = xMajor ? x1 : y1, mi1 = xMajor ? y1 : x1;
    double ma2 = xMajor ? x2 : y2, mi2 = xMajor ? y2 : x2;
    if (ma2 < ma1) {
        std::swap(ma1, ma2);
        std::swap(mi1, mi2);
    }
    const double dMajor = ma2 - ma1;
    double dMinor = mi2 - mi1;
    int step = 1;
    if (dMinor < 0) {
        step = -1;
        dMinor = -dMinor;
    }
    auto plotAt = [&](int major, int minor) {
        if (xMajor)
            plot(major, minor);
        else
            plot(minor, major);
    };
    int minor = static_cast<int>(mi1);
    plotAt(static_cast<int>(ma1), minor);
    int k = static_cast<int>(ma1 + 1.0);
    if (!(k <= ma2))
        return;
    const int inc = static_cast<int>(2 * dMinor);
    const int dec = static_cast<int>(2 * (dMinor - dMajor));
    int e = withFraction ? static_cast<int>((mi1 - std::trunc(mi1)) * inc + static_cast<int>(2 * dMinor - dMajor))
                         : static_cast<int>(2 * dMinor - dMajor);
    for (; k <= ma2; ++k) {
        if (e >= 1) {
            minor += step;
            const double px = xMajor ? k : minor, py = xMajor ? minor : k;
            if (px < minX || py < minY || px > maxX || py > maxY)
                return;
            e += dec;
        } else {
            e += inc;
        }
        plotAt(k, minor);
    }
}

// Wu's line in 16.16 fixed point, top to bottom. plot(x, y, coverage) receives coverages of 0 to 255 and must clip.
// The slope is needed only when there are inner pixels; with fewer than two steps the division could be by zero.
template <typename Plot>
void WalkLineAA(double x1, double y1, double x2, double y2, Plot plot) {
    int ix1 = static_cast<int>(x1), iy1 = static_cast<int>(y1);
    int ix2 = static_cast<int>(x2), iy2 = static_cast<int>(y2);
    if (iy1 > iy2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(ix1, ix2);
        std::swap(iy1, iy2);
    }
    int idx = ix2 - ix1;
    const int idy = iy2 - iy1;
    const double rdx = std::fabs(x2 - x1), rdy = std::fabs(y2 - y1);
    int step = 1;
    if (idx < 0) {
        idx = -idx;
        step = -1;
    }
    uint32_t acc = static_cast<uint32_t>(std::fabs(y1 - iy1) * std::fabs(x1 - ix1) * 65536);
    plot(ix1, iy1, 255 - ((acc >> 8) & 255));
    int col = ix1, row = iy1;
    if (idx >= idy) {
        if (idx >= 2) {
            const uint32_t slope = static_cast<uint32_t>(rdy / rdx * 65536);
            for (int i = 0; i < idx - 1; ++i) {
                acc += slope;
                if (acc >= 65536) {
                    ++row;
                    acc &= 0xFFFF;
                }
                col += step;
                const uint32_t w0 = 255 - (acc >> 8);
                plot(col, row, w0);
                plot(col, row + 1, 255 - w0);
            }
        }
    } else if (idy >= 2) {
        const uint32_t slope = static_cast<uint32_t>(rdx / rdy * 65536);
        for (int i = 0; i < idy - 1; ++i) {
            acc += slope;
            if (acc >= 65536) {
                col += step;
                acc &= 0xFFFF;
            }
            ++row;
            const uint32_t w0 = 255 - (acc >> 8);
            plot(col, row, w0);
            plot(col + step, row, 255 - w0);
        }
    }
    plot(ix2, iy2, 255 - ((acc >> 8) & 255));
}

} // namespace Vell
