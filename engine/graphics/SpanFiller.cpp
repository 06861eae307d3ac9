/*
 * Scan-converts one fixed-point triangle into a buffer of one of four pixel formats. The drawing
 * options are template arguments of FillTriangle, and the table at the end holds one instance per
 * combination, picked by index. A filler sorts the corners by height, fits a plane to each
 * attribute it needs and walks the rows, evaluating the planes afresh at the start of each span.
 * Spans pass through a small sample buffer in chunks: sample, modulate, then store. Where the
 * filler blends, the buffer holds premultiplied pixels, and the store step relies on that.
 */
#include "engine/graphics/SpanFiller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/graphics/SamplerKernels.h"
#include "engine/graphics/TexelBlend.h"

namespace Vell {

using namespace TexelBlend;

namespace {

// Indexed by the format bits above the five option bits, so the order must agree with the values
// SpanFormatBits returns; 8888 is 0.
constexpr int kFormats[4] = {FORMAT_8888, FORMAT_888, FORMAT_565, FORMAT_555};

// A vertex in floating point, for the once-per-triangle set-up.
struct Corner {
    // Positions are in pixels, but the attributes keep their 16.16 scale, so plane gradients are
    // directly 16.16 steps per pixel.
    double x, y, a, r, g, b, u, v;
};

Corner ToCorner(const SpanVertex& s) {
    constexpr double k = 1.0 / 65536.0;
    return {s.mX * k, s.mY * k, double(s.mA), double(s.mR), double(s.mG), double(s.mB), double(s.mU), double(s.mV)};
}

// The plane of one attribute over the triangle: value at the first corner plus the two gradients.
struct Plane {
    double base, dx, dy;
    // x and y are offsets from the first corner, not buffer coordinates.
    double At(double x, double y) const { return base + dx * x + dy * y; }
};

// Solves the two edge equations for the gradients; the signed area makes either winding work.
// Corners (0,0), (4,0), (0,2) with values 0, 8, 6 have area 8, so dx = (8*2 - 6*0) / 8 = 2 and dy
// = (6*4 - 8*0) / 8 = 3.
Plane MakePlane(const Corner& c0, const Corner& c1, const Corner& c2, double Corner::*field, double invArea) {
    const double e1 = c1.*field - c0.*field, e2 = c2.*field - c0.*field;
    return {c0.*field, (e1 * (c2.y - c0.y) - e2 * (c1.y - c0.y)) * invArea,
            (e2 * (c1.x - c0.x) - e1 * (c2.x - c0.x)) * invArea};
}

double EdgeX(const Corner& top, const Corner& bottom, double y) {
    const double h = bottom.y - top.y;
    // A horizontal edge would divide by zero, so it gives the top corner's x.
    return h > 0 ? top.x + (y - top.y) * (bottom.x - top.x) / h : top.x;
}

// Rounding and ceiling by conversion: the library calls cost more than a whole span of a small triangle. A sliver
// triangle with far texture coordinates has gradients past any integer; coordinates and steps are held within 2^46
// (2^30 texels, beyond which every sample is the edge texel anyway), so a whole span of steps stays far inside 64 bits.
int64_t ToFixed(double v) {
    constexpr double kLimit = double(int64_t(1) << 46);
    // Only a NaN differs from itself; it would pass through the clamp, and converting it to an
    // integer is undefined.
    if (v != v)
        return 0;
    v = std::clamp(v, -kLimit, kLimit);
    // The cast cuts towards zero, so the half is added away from zero: 2.6 becomes 3.1 and then 3,
    // -2.6 becomes -3.1 and then -3.
    return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}
int Ceil(double v) {
    // The cast already rounds negative values up: -2.3 gives -2, the right ceiling, while 2.3
    // gives 2 and needs the extra 1. The value must fit an int.
    const int i = static_cast<int>(v);
    return i < v ? i + 1 : i;
}

// The point sampler of the unfiltered fillers, stepping in 16.16 texels; the coordinate may reach the last texel's
// far side.
struct PointSampler {
    const uint32_t* pixels;
    int64_t pitch;
    int64_t uLo, uHi, vLo, vHi; // clamp range of the coordinate, 16.16

    explicit PointSampler(const SpanTexture& t)
        : pixels(t.mPixels), pitch(t.mPitch), uLo(int64_t(t.mBounds.mX) << 16),
          uHi((int64_t(t.mBounds.mX + t.mBounds.mWidth - 1) << 16) + 0xFFFF), vLo(int64_t(t.mBounds.mY) << 16),
          vHi((int64_t(t.mBounds.mY + t.mBounds.mHeight - 1) << 16) + 0xFFFF) {}

    uint32_t At(int64_t u, int64_t v) const {
        // With bounds at 0 of width 8, uHi is 524287; a coordinate of exactly 8.0 (524288) is
        // pulled back to it and reads texel 7.
        u = std::clamp(u, uLo, uHi);
        v = std::clamp(v, vLo, vHi);
        return pixels[(v >> 16) * pitch + (u >> 16)];
    }
};

// The grid's edges are inclusive, hence the subtraction of 1: a start of 0 and a width of 8 end at
// texel 7.
SamplerKernels::TexelGrid GridOf(const SpanTexture& t) {
    return {t.mPixels, t.mPitch, t.mBounds.mX, t.mBounds.mY, t.mBounds.mX + t.mBounds.mWidth - 1,
            t.mBounds.mY + t.mBounds.mHeight - 1};
}

// Corners may come in any order and winding. A pixel is drawn when its centre is on or past the
// left and top edges and before the right and bottom ones, so two triangles with a common edge do
// not both draw a pixel on it, which would show when blending.
template <int Index>
void FillTriangle(const SpanVertex& va, const SpanVertex& vb, const SpanVertex& vc, const SpanTarget& target,
                  const SpanTexture& texture, const Color& color) {
    constexpr bool kLinear = (Index & SPAN_LINEAR) != 0;
    constexpr bool kColourised = (Index & SPAN_COLOURISED) != 0;
    constexpr bool kVertexColours = (Index & SPAN_VERTEX_COLOURS) != 0;
    constexpr bool kBlend = (Index & SPAN_BLEND) != 0;
    constexpr bool kTextured = (Index & SPAN_TEXTURED) != 0;
    constexpr int kFormat = kFormats[Index >> 5];
    constexpr int kBytes = kFormat == FORMAT_8888 || kFormat == FORMAT_888 ? 4 : 2;

    Corner c[3] = {ToCorner(va), ToCorner(vb), ToCorner(vc)};
    // Sorted by y, the edge from c[0] to c[2] spans all rows and c[1] is where the other side
    // bends. Planes and offsets below start at c[0], so the sort must come first.
    std::sort(c, c + 3, [](const Corner& p, const Corner& q) { return p.y < q.y; });
    const double area = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y);
    // Written as a negated comparison so that a NaN area is rejected along with a degenerate
    // triangle, before the division.
    if (!(std::fabs(area) > 1e-9))
        return;
    const double invArea = 1.0 / area;

    const int rowBegin = std::max(Ceil(c[0].y), target.mClip.mY);
    const int rowEnd = std::min(Ceil(c[2].y), target.mClip.mY + target.mClip.mHeight);
    const int clipLeft = target.mClip.mX, clipRight = target.mClip.mX + target.mClip.mWidth;
    if (rowBegin >= rowEnd)
        return;

    [[maybe_unused]] Plane pu{}, pv{}, pa{}, pr{}, pg{}, pb{};
    [[maybe_unused]] int64_t du = 0, dv = 0;
    [[maybe_unused]] int32_t da = 0, dr = 0, dg = 0, db = 0;
    if constexpr (kTextured) {
        pu = MakePlane(c[0], c[1], c[2], &Corner::u, invArea);
        pv = MakePlane(c[0], c[1], c[2], &Corner::v, invArea);
        du = ToFixed(pu.dx);
        dv = ToFixed(pv.dx);
    }
    if constexpr (kVertexColours) {
        // Interpolate modulation factors (0..256, colour channels premultiplied by alpha) instead of colours.
        for (Corner& k : c) {
            auto factor = [](double v) {
                const int i = std::clamp(static_cast<int>(v * (1.0 / 65536) + 0.5), 0, 255);
                // Stretches 0..255 to 0..256, so that a full channel multiplies by exactly 1 after
                // the shift by 8: 255 gives 256, 128 gives 129 and 127 stays 127.
                return double(i + (i >> 7));
            };
            const double fa = factor(k.a);
            // The product of two factors carries an extra 256, divided out while scaling to 16.16:
            // a full channel (256) with alpha factor 129 gives 256 * 129 * 256 = 129 * 65536.
            k.r = factor(k.r) * fa * (65536.0 / 256);
            k.g = factor(k.g) * fa * (65536.0 / 256);
            k.b = factor(k.b) * fa * (65536.0 / 256);
            k.a = fa * 65536.0;
        }
        pa = MakePlane(c[0], c[1], c[2], &Corner::a, invArea);
        pr = MakePlane(c[0], c[1], c[2], &Corner::r, invArea);
        pg = MakePlane(c[0], c[1], c[2], &Corner::g, invArea);
        pb = MakePlane(c[0], c[1], c[2], &Corner::b, invArea);
        da = static_cast<int32_t>(ToFixed(pa.dx));
        dr = static_cast<int32_t>(ToFixed(pr.dx));
        dg = static_cast<int32_t>(ToFixed(pg.dx));
        db = static_cast<int32_t>(ToFixed(pb.dx));
    }
    // Vertex colours take the place of the draw colour (the set-up gave colourless vertices the draw colour).
    [[maybe_unused]] const uint64_t drawFactors = kColourised && !kVertexColours
                                                      ? Modulation::FromColor(color).mLanes
                                                      : Modulation::FromArgb(255, 255, 255, 255).mLanes;
    // Untextured spans get the draw colour here once, which is why the chunk loop runs
    // ModulateSpan for textured ones alone.
    [[maybe_unused]] const uint32_t flat = Modulate(0xFFFFFFFFu, drawFactors);
    [[maybe_unused]] const PointSampler sampler = kTextured && !kLinear ? PointSampler(texture) : PointSampler({});
    [[maybe_unused]] const SamplerKernels::TexelGrid grid = kTextured && kLinear ? GridOf(texture)
                                                                                  : SamplerKernels::TexelGrid{};
    // Linear sampling centres the filter on the coordinate: the texel whose centre is at u lies at u - 0.5.
    constexpr int64_t kHalf = kLinear ? 32768 : 0;

    // Each span goes in chunks: samples first, then modulation, then one compositing pass, each a span kernel.
    constexpr int kChunk = 64;
    uint32_t samples[kChunk];
    for (int py = rowBegin; py < rowEnd; ++py) {
        const double y = py;
        const double xLong = EdgeX(c[0], c[2], y);
        const double xShort = y < c[1].y ? EdgeX(c[0], c[1], y) : EdgeX(c[1], c[2], y);
        // Which edge is on the left varies, so the smaller x begins the span. From 1.5 to 4.0 the
        // pixels are 2 and 3: the end is exclusive.
        const int px0 = std::max(Ceil(std::min(xLong, xShort)), clipLeft);
        const int px1 = std::min(Ceil(std::max(xLong, xShort)), clipRight);
        if (px0 >= px1)
            continue;
        // Starting from the plane at the clipped px0 needs no stepping over hidden pixels and
        // carries no rounding from row to row.
        const double dx = px0 - c[0].x, dy = y - c[0].y;
        [[maybe_unused]] int64_t u = 0, v = 0;
        [[maybe_unused]] SamplerKernels::FactorRamp ramp{};
        if constexpr (kTextured) {
            u = ToFixed(pu.At(dx, dy)) - kHalf;
            v = ToFixed(pv.At(dx, dy)) - kHalf;
        }
        if constexpr (kVertexColours) {
            // The values follow the field order of FactorRamp: blue, green, red, alpha, then the
            // steps in the same order.
            ramp = {static_cast<int32_t>(ToFixed(pb.At(dx, dy))), static_cast<int32_t>(ToFixed(pg.At(dx, dy))),
                    static_cast<int32_t>(ToFixed(pr.At(dx, dy))), static_cast<int32_t>(ToFixed(pa.At(dx, dy))),
                    db, dg, dr, da};
        }
        uint8_t* d = target.mPixels + static_cast<int64_t>(py) * target.mPitch + static_cast<int64_t>(px0) * kBytes;
        for (int px = px0; px < px1; px += kChunk) {
            const int n = std::min(kChunk, px1 - px);
            if constexpr (kTextured && kLinear) {
                SamplerKernels::BilinearSpan(samples, n, u, v, du, dv, grid);
                // The sampler takes its coordinates by value, so they are moved on here for the
                // next chunk; the ramp is advanced by its own kernel.
                u += n * du;
                v += n * dv;
            } else if constexpr (kTextured) {
                for (int k = 0; k < n; ++k, u += du, v += dv)
                    samples[k] = kBlend ? Premultiply(sampler.At(u, v)) : sampler.At(u, v);
            } else {
                std::fill_n(samples, n, flat);
            }
            if constexpr (kVertexColours)
                SamplerKernels::ModulateRampSpan(samples, n, ramp);
            else if constexpr (kColourised && kTextured)
                SamplerKernels::ModulateSpan(samples, n, drawFactors);
            // This format's alpha is not blended, so a whole-span kernel serves it; the other
            // cases store pixel by pixel.
            if constexpr (kBlend && kFormat == FORMAT_888) {
                SamplerKernels::OverOpaqueSpan(reinterpret_cast<uint32_t*>(d), samples, n);
            } else {
                for (int k = 0; k < n; ++k)
                    Store<kFormat, kBlend>(d + k * kBytes, samples[k]);
            }
            d += n * kBytes;
        }
    }
}

template <size_t... I>
constexpr std::array<SpanFiller, sizeof...(I)> MakeFillerTable(std::index_sequence<I...>) {
    return {&FillTriangle<static_cast<int>(I)>...};
}

constexpr std::array<SpanFiller, 128> kFillers = MakeFillerTable(std::make_index_sequence<128>());

} // namespace

int SpanFormatBits(int formatCode) {
    switch (formatCode) {
    case FORMAT_8888: return 0;
    case FORMAT_888: return SPAN_FORMAT_888;
    case FORMAT_565: return SPAN_FORMAT_565;
    case FORMAT_555: return SPAN_FORMAT_555;
    // Negative, so that a caller can tell an unknown format from 8888, whose bits are 0.
    default: return -1;
    }
}

SpanFiller PickSpanFiller(int index) {
    if (index < 0 || index >= static_cast<int>(kFillers.size()))
        return nullptr;
    return kFillers[static_cast<size_t>(index)];
}

} // namespace Vell
