// Fills, lines and coverage spans drawn straight into the locked surface in its own 16- or 32-bit format. The
// rounding terms differ between the operations and formats on purpose: they reproduce the established output of
// each operation exactly (an opaque white fill is full white in 16 bits but 254 per channel in 32 bits).
#include <algorithm>
#include <cmath>

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/display/SurfaceRaster.h"

namespace Vell {

namespace {

// Locks the image's surface for one operation; draws nothing when that fails.
class ScopedSurfaceLock {
public:
    explicit ScopedSurfaceLock(DDImage& image) : mImage(image) {
        image.GetSurface();
        mLocked = image.mDDInterface && image.Lock();
    }
    ~ScopedSurfaceLock() {
        if (mLocked) mImage.Unlock();
    }
    bool Locked() const { return mLocked; }

private:
    DDImage& mImage;
    bool mLocked = false;
};

int Trunc(double v) { return int(v); }

// The colour as a sum over the channels of fn(8-bit value, mask).
template <class Fn>
uint32_t ConvertColor(const RasterTarget& t, const Color& color, Fn fn) {
    uint32_t c = 0;
    for (int ch = 0; ch < 3; ++ch) c |= fn(ColorChannel(color, ch), t.mask[ch]) & t.mask[ch];
    return c;
}

uint32_t Plain(uint32_t v, uint32_t m) { return uint32_t((uint64_t(v) * m) >> 8); }
uint32_t Plus1(uint32_t v, uint32_t m) { return uint32_t((uint64_t(v + 1) * m) >> 8); }
uint32_t Half(uint32_t v, uint32_t m) { return uint32_t((uint64_t(v) * m + (m >> 1)) >> 8); }

// d' = C + sum over the channels of ((d_M x keep + round(M)) >> 8) AND M.
template <class P>
struct KeepBlend {
    const RasterTarget& t;
    uint32_t c, keep;
    bool maskRound, halfRound;
    P operator()(P d) const {
        uint32_t out = c;
        for (int ch = 0; ch < 3; ++ch) {
            const uint32_t m = t.mask[ch];
            const uint32_t round = maskRound ? m : halfRound ? (m >> 1) : 0;
            out += uint32_t(((uint64_t(d & m) * keep + round) >> 8) & m);
        }
        return P(out);
    }
};

template <class P, class Op>
void ForEachInRect(const RasterTarget& t, const Rect& r, Op op) {
    for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
        P* row = t.Row<P>(y);
        for (int x = r.mX; x < r.mX + r.mWidth; ++x) row[x] = op(row[x]);
    }
}

template <class P>
void FillNormal(const RasterTarget& t, const Rect& r, const Color& color) {
    const uint32_t a = Clamp8(color.mAlpha);
    const bool wide = sizeof(P) == 4;
    if (a == 255) {
        const P c = P(wide ? ConvertColor(t, color, Plain) : ConvertColor(t, color, Plus1));
        ForEachInRect<P>(t, r, [c](P) { return c; });
        return;
    }
    const uint32_t round = wide ? 127 : 128;
    const uint32_t c = ConvertColor(t, color, [&](uint32_t v, uint32_t m) { return Plus1((v * a + round) >> 8, m); });
    ForEachInRect<P>(t, r, KeepBlend<P>{t, c, 256 - a, !wide, false});
}

template <class P>
void FillAdditive(const RasterTarget& t, const Rect& r, const Color& color) {
    uint32_t add[3];
    const uint32_t a = Clamp8(color.mAlpha);
    for (int ch = 0; ch < 3; ++ch) add[ch] = ((a * ColorChannel(color, ch)) / 255) >> (8 - t.bitCount[ch]);
    ForEachInRect<P>(t, r, [&](P d) { return P(t.AddClamped(d, add)); });
}

// Steps a line with an integer error term after a real-valued set-up. It always runs toward the increasing major
// coordinate, covers the truncated start pixel and never leaves the box of its end points.
template <class Plot>
void StepLine(double x1, double y1, double x2, double y2, Plot plot) {
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    double dx = x2 - x1, dy = y2 - y1;
    const bool xMajor = std::fabs(dx) > std::fabs(dy);
    // Written once for the x-major case; the y-major one swaps the roles of the coordinates.
    double a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1, a2 = xMajor ? x2 : y2, b2 = xMajor ? y2 : x2;
    double da = xMajor ? dx : dy, db = xMajor ? dy : dx;
    const double minA = xMajor ? minX : minY, maxA = xMajor ? maxX : maxY;
    const double minB = xMajor ? minY : minX, maxB = xMajor ? maxY : maxX;
    if (da < 0) {
        std::swap(a1, a2);
        std::swap(b1, b2);
        da = -da;
        db = -db;
    }
    int s = 1;
    if (db < 0) {
        s = -1;
        db = -db;
    }
    auto put = [&](int a, int b) { xMajor ? plot(a, b) : plot(b, a); };
    int minor = Trunc(b1);
    put(Trunc(a1), minor);
    int k = Trunc(a1 + 1.0);
    if (!(k <= a2)) return;
    int e = Trunc((b1 - Trunc(b1)) * Trunc(2 * db) + Trunc(2 * db - da));
    const int inc = Trunc(2 * db), dec = Trunc(2 * (db - da));
    for (; k <= a2; ++k) {
        if (e >= 1) {
            minor += s;
            if (k < minA || minor < minB || k > maxA || minor > maxB) return;
            e += dec;
        } else {
            e += inc;
        }
        put(k, minor);
    }
}

// Blend of the anti-aliased line with weight w (0-256) of the colour.
template <class P>
struct AABlend {
    const RasterTarget& t;
    uint32_t c;
    P operator()(P d, uint32_t w) const {
        if constexpr (sizeof(P) == 4) {
            return P(((((c & 0xFF00FF) * w + (d & 0xFF00FF) * (256 - w)) >> 8) & 0xFF00FF) |
                     ((((c & 0xFF00) * w + (d & 0xFF00) * (256 - w)) >> 8) & 0xFF00));
        } else if (t.pairMask) {
            const uint32_t p = t.pairMask;
            const uint32_t c2 = (c | c << 16) & p, d2 = t.Spread(d);
            return P(RasterTarget::Fold(((c2 * (w >> 3)) >> 5) & p) +
                     RasterTarget::Fold(((d2 * ((256 - w) >> 3)) >> 5) & p));
        } else {
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t m = t.mask[ch];
                out += (((c & m) * w + (d & m) * (256 - w)) >> 8) & m;
            }
            return P(out);
        }
    }
};

template <class P>
void LineAA(const RasterTarget& t, double x1, double y1, double x2, double y2, const Color& color) {
    const uint32_t a = Clamp8(color.mAlpha);
    const AABlend<P> blend{t, ConvertColor(t, color, Plain)};
    auto plot = [&](int x, int y, int w0) {
        if (!t.Inside(x, y)) return;
        w0 = std::clamp(w0, 0, 255);
        const uint32_t w = a == 255 ? uint32_t(w0) : ((a + 1) * uint32_t(w0)) >> 8;
        P* p = t.Row<P>(y) + x;
        *p = blend(*p, w);
    };
    int ix1 = Trunc(x1), iy1 = Trunc(y1), ix2 = Trunc(x2), iy2 = Trunc(y2);
    if (iy1 > iy2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(ix1, ix2);
        std::swap(iy1, iy2);
    }
    int idx = ix2 - ix1;
    const int idy = iy2 - iy1;
    double rdx = x2 - x1;
    const double rdy = y2 - y1;
    int s = 1;
    if (idx < 0) {
        idx = -idx;
        rdx = -rdx;
        s = -1;
    }
    int acc = Trunc(std::fabs(y1 - iy1) * std::fabs(x1 - ix1) * 65536.0);
    int col = ix1, row = iy1;
    plot(col, row, 255 - (acc >> 8));
    // The slope is needed only when there are inner pixels; with fewer than two steps the division could be by zero.
    if (idx >= idy) {
        if (idx >= 2) {
            const int slope = Trunc(rdy / rdx * 65536.0);
            for (int i = 0; i < idx - 1; ++i) {
                acc += slope;
                if (acc >= 65536) {
                    ++row;
                    acc &= 0xFFFF;
                }
                col += s;
                const int w0 = 255 - (acc >> 8);
                plot(col, row, w0);
                if (row < t.height - 1) plot(col, row + 1, 255 - w0);
            }
        }
    } else if (idy >= 2) {
        const int slope = Trunc(rdx / rdy * 65536.0);
        for (int i = 0; i < idy - 1; ++i) {
            acc += slope;
            if (acc >= 65536) {
                col += s;
                acc &= 0xFFFF;
            }
            ++row;
            const int w0 = 255 - (acc >> 8);
            plot(col, row, w0);
            plot(col + s, row, 255 - w0);
        }
    }
    plot(ix2, iy2, 255 - (acc >> 8));
}

template <class P>
void SpansWithCoverage(const RasterTarget& t, const Span* spans, int count, const Color& color, const uint8_t* coverage,
                       int coverX, int coverY, int coverPitch) {
    const uint32_t a = Clamp8(color.mAlpha);
    const uint32_t c = ConvertColor(t, color, Plain);
    for (int i = 0; i < count; ++i) {
        const Span& span = spans[i];
        if (span.mY < 0 || span.mY >= t.height) continue;
        const int x0 = std::max(span.mX, 0), x1 = std::min(span.mX + span.mWidth, t.width);
        P* row = t.Row<P>(span.mY);
        const uint8_t* cover = coverage + ptrdiff_t(span.mY - coverY) * coverPitch - coverX;
        for (int x = x0; x < x1; ++x) {
            const uint32_t w = ((uint32_t(cover[x]) + 1) * a) >> 8;
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t m = t.mask[ch];
                out += uint32_t(((uint64_t(c & m) * w + uint64_t(row[x] & m) * (256 - w)) >> 8) & m);
            }
            row[x] = P(out);
        }
    }
}

// Runs fn16 or fn32 on the locked surface.
template <class Fn>
void WithTarget(DDImage& image, Fn fn) {
    ScopedSurfaceLock lock(image);
    if (!lock.Locked()) return;
    RasterTarget t(image.mLockedSurfaceDesc, *image.mDDInterface);
    if (!t.Drawable()) return;
    if (t.bitsPerPixel == 16)
        fn(t, uint16_t());
    else
        fn(t, uint32_t());
}

Rect ClipToTarget(const Rect& r, const RasterTarget& t) { return r.Intersection(Rect(0, 0, t.width, t.height)); }

} // namespace

void DDImage::FillRectNormal(const Rect& rect, const Color& color) {
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) {
        FillNormal<decltype(pixel)>(t, ClipToTarget(rect, t), color);
    });
}

void DDImage::FillRectAdditive(const Rect& rect, const Color& color) {
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) {
        FillAdditive<decltype(pixel)>(t, ClipToTarget(rect, t), color);
    });
}

void DDImage::DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color) {
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) {
        using P = decltype(pixel);
        const uint32_t a = Clamp8(color.mAlpha);
        if (a == 255) {
            const P c = P(ConvertColor(t, color, Half));
            StepLine(x1, y1, x2, y2, [&](int x, int y) {
                if (t.Inside(x, y)) t.Row<P>(y)[x] = c;
            });
            return;
        }
        const uint32_t c = ConvertColor(t, color, [a](uint32_t v, uint32_t m) { return Half((v * a + 128) >> 8, m); });
        const KeepBlend<P> blend{t, c, 256 - a, false, true};
        StepLine(x1, y1, x2, y2, [&](int x, int y) {
            if (t.Inside(x, y)) t.Row<P>(y)[x] = blend(t.Row<P>(y)[x]);
        });
    });
}

void DDImage::DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color) {
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) {
        using P = decltype(pixel);
        uint32_t add[3];
        const uint32_t a = Clamp8(color.mAlpha);
        for (int ch = 0; ch < 3; ++ch) add[ch] = ((a * ColorChannel(color, ch)) / 255) >> (8 - t.bitCount[ch]);
        StepLine(x1, y1, x2, y2, [&](int x, int y) {
            if (t.Inside(x, y)) t.Row<P>(y)[x] = P(t.AddClamped(t.Row<P>(y)[x], add));
        });
    });
}

void DDImage::DrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color) {
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) { LineAA<decltype(pixel)>(t, x1, y1, x2, y2, color); });
}

void DDImage::DrawLineAAAdditive(double, double, double, double, const Color&) {}

void DDImage::FillSpansWithCoverage(const Span* spans, int count, const Color& color, int, const uint8_t* coverage,
                                    int coverX, int coverY, int coverPitch, int) {
    if (count <= 0 || !spans || !coverage) return;
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) {
        SpansWithCoverage<decltype(pixel)>(t, spans, count, color, coverage, coverX, coverY, coverPitch);
    });
    DropIfSurface();
}

} // namespace Vell
