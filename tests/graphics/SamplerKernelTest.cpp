// The filtered sampling, modulation and compositing kernels of rotated blits and textured triangles: every kernel
// path (scalar, SSE2, AVX2) gives exactly the bits of the per-pixel rules, alone and inside whole draws.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/BlitKernels.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SamplerKernels.h"
#include "engine/graphics/TexelBlend.h"
#include "tests/graphics/GraphicsTestHost.h"

using namespace Vell;
using BlitKernels::KernelPath;

namespace {

constexpr KernelPath kPaths[] = {KernelPath::Scalar, KernelPath::Sse2, KernelPath::Avx2};

// Runs check once per kernel path, then restores the best path.
template <typename Check>
void ForEachPath(Check check) {
    const KernelPath best = BlitKernels::BestKernelPath();
    for (KernelPath path : kPaths) {
        if (path > best) {
            ADD_FAILURE() << "this processor lacks kernel path " << int(path) << "; it is not checked here";
            continue;
        }
        ASSERT_EQ(BlitKernels::SetKernelPath(path), path);
        SCOPED_TRACE("kernel path " + std::to_string(int(path)));
        check(path);
    }
    BlitKernels::SetKernelPath(best);
}

// Straight-alpha texels in 5 x 5 blocks of one kind: opaque, clear, or the alphas 0, 1, 254, 255 and any mixed.
std::vector<uint32_t> Texels(int w, int h, std::mt19937& rng) {
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    std::vector<int> kinds((w / 5 + 1) * (h / 5 + 1));
    for (int& k : kinds)
        k = static_cast<int>(rng() % 4);
    const uint32_t edgeAlphas[] = {0, 1, 254, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int kind = kinds[(y / 5) * (w / 5 + 1) + x / 5];
            const uint32_t rgb = rng() % 5 == 0 ? 0xFFFFFF : rng() & 0xFFFFFF;
            const uint32_t a = kind == 0 ? 255 : kind == 1 ? 0 : rng() % 2 ? edgeAlphas[rng() % 4] : rng() % 256;
            p[static_cast<size_t>(y) * w + x] = a << 24 | rgb;
        }
    return p;
}

// The filter as the rasterisers apply it to one pixel: clamp the coordinate, then four texels.
uint32_t FilterAt(const SamplerKernels::TexelGrid& g, int64_t u, int64_t v) {
    u = std::clamp(u, int64_t(g.mLeft) << 16, int64_t(g.mRight) << 16);
    v = std::clamp(v, int64_t(g.mTop) << 16, int64_t(g.mBottom) << 16);
    const int x0 = int(u >> 16), y0 = int(v >> 16);
    const int x1 = x0 + (x0 < g.mRight), y1 = y0 + (y0 < g.mBottom);
    auto t = [&](int x, int y) { return g.mPixels[y * g.mPitch + x]; };
    return TexelBlend::Bilinear(t(x0, y0), t(x1, y0), t(x0, y1), t(x1, y1), uint32_t(u >> 8) & 255,
                                uint32_t(v >> 8) & 255);
}

class SamplerKernelTest : public GraphicsTest {};

} // namespace

// Spans of every tail length over grids from a single texel to the whole odd-sized image, starting inside, on the
// edges and far outside, with steps from zero to far larger than the image, both ways.
TEST_F(SamplerKernelTest, FilteredSpansMatchThePerPixelFilter) {
    constexpr int kW = 37, kH = 23;
    std::mt19937 rng(11);
    const std::vector<uint32_t> pixels = Texels(kW, kH, rng);
    const SamplerKernels::TexelGrid grids[] = {
        {pixels.data(), kW, 0, 0, kW - 1, kH - 1}, {pixels.data(), kW, 3, 2, 30, 20},
        {pixels.data(), kW, 5, 0, 5, kH - 1},      {pixels.data(), kW, 0, 7, kW - 1, 7},
        {pixels.data(), kW, kW - 1, kH - 1, kW - 1, kH - 1}, {pixels.data(), kW, 20, 10, kW - 1, kH - 1}};
    auto coordinate = [&](int lo, int hi) -> int64_t {
        switch (rng() % 5) {
        case 0: return int64_t(lo) << 16;                       // on the first texel
        case 1: return int64_t(hi) << 16;                       // on the last texel
        case 2: return int64_t(int32_t(rng())) << (rng() % 16); // anywhere, mostly far outside
        default: return (int64_t(lo - 2) << 16) + int64_t(rng() % (uint32_t(hi - lo + 4) << 16));
        }
    };
    auto step = [&]() -> int64_t {
        switch (rng() % 6) {
        case 0: return 0;
        case 1: return int64_t(int32_t(rng())) << (rng() % 8); // huge
        default: return int64_t(rng() % 0x30000) - 0x18000;     // up to 1.5 texels either way
        }
    };
    struct Span {
        int grid, n;
        int64_t u, v, du, dv;
    };
    std::vector<Span> spans;
    for (int i = 0; i < 4000; ++i) {
        const int gi = static_cast<int>(rng() % std::size(grids));
        const auto& g = grids[gi];
        spans.push_back({gi, static_cast<int>(rng() % 80), coordinate(g.mLeft, g.mRight),
                         coordinate(g.mTop, g.mBottom), step(), step()});
    }
    ForEachPath([&](KernelPath) {
        std::vector<uint32_t> out(80);
        for (const Span& s : spans) {
            const auto& g = grids[s.grid];
            SamplerKernels::BilinearSpan(out.data(), s.n, s.u, s.v, s.du, s.dv, g);
            for (int k = 0; k < s.n; ++k)
                ASSERT_EQ(out[k], FilterAt(g, s.u + k * s.du, s.v + k * s.dv))
                    << "grid " << s.grid << " step " << k << " of " << s.n << " from " << s.u << "," << s.v << " by "
                    << s.du << "," << s.dv;
        }
    });
}

// Fixed and interpolated factors of 0, 1, 255, 256 and between; ramps that run below 0 and past 256 are clamped
// per pixel (an unclamped negative factor would spill into the other channels).
TEST_F(SamplerKernelTest, ModulationMatchesThePerPixelRule) {
    std::mt19937 rng(5);
    auto factor = [&]() -> uint64_t {
        const uint64_t edges[] = {0, 1, 255, 256};
        return rng() % 2 ? edges[rng() % 4] : rng() % 257;
    };
    ForEachPath([&](KernelPath) {
        for (int i = 0; i < 500; ++i) {
            const int n = static_cast<int>(rng() % 40);
            std::vector<uint32_t> samples(static_cast<size_t>(n));
            for (uint32_t& s : samples)
                s = TexelBlend::Premultiply(rng());
            const uint64_t factors = factor() | factor() << 16 | factor() << 32 | factor() << 48;
            std::vector<uint32_t> fixed = samples;
            SamplerKernels::ModulateSpan(fixed.data(), n, factors);
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(fixed[k], TexelBlend::Modulate(samples[k], factors)) << k;

            auto value = [&] { return int32_t(rng() % (300 << 16)) - (20 << 16); };
            auto slope = [&] { return int32_t(rng() % (40 << 16)) - (20 << 16); };
            SamplerKernels::FactorRamp ramp{value(), value(), value(), value(), slope(), slope(), slope(), slope()};
            const SamplerKernels::FactorRamp start = ramp;
            std::vector<uint32_t> ramped = samples;
            SamplerKernels::ModulateRampSpan(ramped.data(), n, ramp);
            for (int k = 0; k < n; ++k) {
                auto at = [&](int32_t v, int32_t dv) { return std::clamp((v + k * dv) >> 16, 0, 256); };
                const uint64_t f = uint64_t(at(start.mBlue, start.mStepBlue)) |
                                   uint64_t(at(start.mRed, start.mStepRed)) << 16 |
                                   uint64_t(at(start.mGreen, start.mStepGreen)) << 32 |
                                   uint64_t(at(start.mAlpha, start.mStepAlpha)) << 48;
                ASSERT_EQ(ramped[k], TexelBlend::Modulate(samples[k], f)) << k;
            }
            EXPECT_EQ(ramp.mBlue, start.mBlue + n * start.mStepBlue);
            EXPECT_EQ(ramp.mAlpha, start.mAlpha + n * start.mStepAlpha);
        }
    });
}

// Whole draws: rotated blits (normal, additive, tinted), matrix blits and textured triangles (vertex colours, draw
// colour, filtered and point sampled) from odd-sized sources and source rectangles on the image border, onto opaque
// and translucent destinations with clips that cut the shape. Every path leaves the scalar path's pixels.
TEST_F(SamplerKernelTest, TransformedDrawsGiveTheSameBitsOnEveryPath) {
    constexpr int kSw = 45, kSh = 31, kDw = 83, kDh = 61;
    std::mt19937 rng(3);
    const std::vector<uint32_t> source = Texels(kSw, kSh, rng);
    std::vector<uint32_t> opaqueBg(kDw * kDh), translucentBg(kDw * kDh);
    for (size_t i = 0; i < opaqueBg.size(); ++i) {
        opaqueBg[i] = 0xFF000000u | (rng() & 0xFFFFFF);
        translucentBg[i] = rng();
    }
    const Rect srcRects[] = {Rect(0, 0, kSw, kSh), Rect(kSw - 9, kSh - 7, 9, 7), Rect(3, 4, 20, 1), Rect(-5, 2, 30, 40)};
    const Rect clips[] = {Rect(0, 0, kDw, kDh), Rect(7, 5, 50, 33), Rect(40, -10, 100, 30)};
    const Color colours[] = {Color::White, Color(255, 120, 7, 254), Color(30, 200, 255, 1)};
    struct Draw {
        int kind, srcRect, clip, colour;
        float x, y, angle, scaleX, scaleY, shear;
        bool opaqueDest, linear;
        std::vector<TexVertex> triangles;
    };
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 10001) / 10000.0f; };
    std::vector<Draw> draws;
    for (int i = 0; i < 240; ++i) {
        Draw d{static_cast<int>(rng() % 4), static_cast<int>(rng() % std::size(srcRects)),
               static_cast<int>(rng() % std::size(clips)), static_cast<int>(rng() % std::size(colours)),
               uniform(-15, kDw - 25), uniform(-10, kDh - 15), uniform(-7, 7), uniform(0.3f, 2.5f), uniform(0.3f, 2.5f),
               rng() % 3 == 0 ? uniform(-1, 1) : 0.0f, rng() % 2 == 0, rng() % 4 != 0, {}};
        if (i % 10 == 0)
            d.angle = 0; // unrotated: texel coordinates land exactly on texel edges
        for (int t = 0; t < 6; ++t) {
            const uint32_t colour = rng() % 3 == 0 ? 0 : rng() % 2 ? rng() | 0xFF000000u : rng();
            d.triangles.push_back({uniform(-10, kDw + 10), uniform(-10, kDh + 10), uniform(-0.2f, 1.2f),
                                   uniform(-0.2f, 1.2f), colour});
        }
        draws.push_back(std::move(d));
    }
    auto render = [&](const Draw& d) {
        MemoryImage src, dest;
        EXPECT_TRUE(src.SetPixels(source.data(), kSw, kSh, true));
        EXPECT_TRUE(dest.SetPixels(d.opaqueDest ? opaqueBg.data() : translucentBg.data(), kDw, kDh, true));
        const Color& c = colours[d.colour];
        const Rect& clip = clips[d.clip];
        switch (d.kind) {
        case 0:
        case 1:
            dest.BltRotated(&src, d.x, d.y, srcRects[d.srcRect], clip, c, d.kind == 0 ? DRAWMODE_NORMAL : DRAWMODE_ADDITIVE,
                            d.angle, d.scaleX * 10, d.scaleY * 7);
            break;
        case 2: {
            Matrix3 m;
            m.Scale(d.scaleX, d.scaleY);
            m.Rotate(d.angle);
            m.m[0][1] += d.shear;
            dest.BltMatrix(&src, d.x, d.y, m, clip, c, DRAWMODE_NORMAL, srcRects[d.srcRect], d.linear);
            break;
        }
        default:
            dest.DrawTexturedTriangles(&src, reinterpret_cast<const TexVertex(*)[3]>(d.triangles.data()), 2, clip, c,
                                       DRAWMODE_NORMAL, 0, 0, d.linear);
        }
        const uint32_t* p = dest.GetPixels();
        return std::vector<uint32_t>(p, p + kDw * kDh);
    };
    std::vector<std::vector<uint32_t>> scalar;
    size_t drawn[4] = {};
    ForEachPath([&](KernelPath path) {
        for (size_t i = 0; i < draws.size(); ++i) {
            std::vector<uint32_t> out = render(draws[i]);
            if (path == KernelPath::Scalar) {
                const std::vector<uint32_t>& bg = draws[i].opaqueDest ? opaqueBg : translucentBg;
                for (size_t p = 0; p < out.size(); ++p)
                    drawn[draws[i].kind] += out[p] != bg[p];
                scalar.push_back(std::move(out));
                continue;
            }
            for (size_t p = 0; p < out.size(); ++p)
                ASSERT_EQ(out[p], scalar[i][p]) << "draw " << i << " kind " << draws[i].kind << " pixel " << p % kDw
                                                << "," << p / kDw;
        }
    });
    // Not a comparison of empty images: every kind of draw covered plenty of pixels.
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_GT(drawn[kind], size_t(3000)) << "kind " << kind;
}

// Interpolated vertex colours dip a hair below zero on some pixels next to an edge whose channel is 0 at both ends;
// that must read as 0, not as a factor that spills into the channels above it (such pixels came out nearly white).
// On white texels over black, no channel may then pass its largest vertex value.
TEST_F(SamplerKernelTest, VertexColoursStayWithinTheirVertices) {
    const TexVertex triangles[][3] = {
        {{16.16f, 25.98f, 0.2726f, 0.0858f, 0xFFFFB631}, {177.52f, 84.4f, 0.6233f, 0.7601f, 0xFF00B2BA},
         {67.94f, 187.82f, 0.9515f, 0.3224f, 0xFF00A7B5}},
        {{118.9f, 54.0f, 0.3729f, 0.6342f, 0xFFFF6BE6}, {1.94f, 158.9f, 0.9667f, 0.0975f, 0xFF001E44},
         {148.38f, 62.3f, 0.5981f, 0.2937f, 0xFF00BEA2}},
        {{173.52f, 193.08f, 0.9991f, 0.4881f, 0xFF00EDAD}, {35.14f, 99.78f, 0.3691f, 0.0235f, 0xFFFF02FC},
         {174.32f, 76.3f, 0.3616f, 0.495f, 0xFF00E253}}};
    constexpr int kSize = 200;
    std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu), black(kSize * kSize, 0xFF000000u);
    MemoryImage texture, dest;
    ASSERT_TRUE(texture.SetPixels(white.data(), 64, 64, true));
    ForEachPath([&](KernelPath) {
        for (const auto& triangle : triangles) {
            ASSERT_TRUE(dest.SetPixels(black.data(), kSize, kSize, true));
            dest.DrawTexturedTriangles(&texture, &triangle, 1, Rect(0, 0, kSize, kSize), Color::White,
                                       DRAWMODE_NORMAL, 0, 0, true);
            const uint32_t* p = dest.GetPixels();
            for (int shift : {0, 8, 16}) {
                uint32_t most = 0;
                for (const TexVertex& v : triangle)
                    most = std::max(most, (v.mColor >> shift) & 255);
                for (int k = 0; k < kSize * kSize; ++k)
                    ASSERT_LE((p[k] >> shift) & 255, most) << "pixel " << k % kSize << "," << k / kSize;
            }
        }
    });
}
