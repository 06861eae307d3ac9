// Every span filler against a per-channel model: an axis-aligned quad drawn one texel per pixel, so that point and
// linear sampling both read single texels and each filler's colouring, blending and format show on their own.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SoftwareTriangles.h"
#include "engine/graphics/SpanFiller.h"
#include "tests/graphics/GraphicsTestHost.h"
#include "tests/graphics/ScalarReference.h"

using namespace Vell;
using namespace Vell::Reference;

namespace {

constexpr int kSize = 6;   // texture and quad size
constexpr int kOrigin = 3; // where the quad lands in the 12 x 12 destination
constexpr int kDest = 12;

struct Argb {
    int a, r, g, b;
};

Argb Split(uint32_t p) { return {A(p), R(p), G(p), B(p)}; }

// 16-bit formats as 8-bit channels and back, the top bits repeated into the low ones.
uint32_t To8(int format, uint16_t p) {
    auto rep5 = [](int v) { return (v << 3) | (v >> 2); };
    if (format == 0x565)
        return Pack(255, rep5((p >> 11) & 31), ((p >> 5) & 63) << 2 | ((p >> 5) & 63) >> 4, rep5(p & 31));
    return Pack(255, rep5((p >> 10) & 31), rep5((p >> 5) & 31), rep5(p & 31));
}

// Straight-alpha source colour over the destination pixel of the format, in floating point.
uint32_t ModelOver(uint32_t d, Argb s, bool destHasAlpha) {
    const double sa = s.a / 255.0, da = destHasAlpha ? A(d) / 255.0 : 1.0;
    const double oa = sa + da * (1 - sa);
    auto ch = [&](int sc, int dc) {
        return oa <= 0 ? 0 : static_cast<int>((sc * sa + dc * da * (1 - sa)) / oa + 0.5);
    };
    return Pack(static_cast<int>(oa * 255 + 0.5), ch(s.r, R(d)), ch(s.g, G(d)), ch(s.b, B(d)));
}

class SpanFillerTest : public GraphicsTest {};

TEST_F(SpanFillerTest, EveryFillerMatchesTheModel) {
    const int formats[4] = {0x8888, 0x888, 0x565, 0x555};
    std::vector<uint32_t> texels(kSize * kSize);
    uint32_t seed = 12345;
    for (uint32_t& t : texels) {
        seed = seed * 1664525u + 1013904223u;
        t = seed;
    }
    const Color draw(200, 100, 50, 160);
    const uint32_t vertexColour = 0xC080FF40; // the same at every vertex, so interpolation cannot blur the check
    for (int index = 0; index < 128; ++index) {
        const bool linear = index & SPAN_LINEAR, colourised = index & SPAN_COLOURISED,
                   vertexColours = index & SPAN_VERTEX_COLOURS, blend = index & SPAN_BLEND,
                   textured = index & SPAN_TEXTURED;
        const int format = formats[index >> 5];
        ASSERT_NE(PickSpanFiller(index), nullptr) << index;
        if (linear && !textured)
            continue; // the set-up never asks for linear sampling without a texture
        // Without blending the samples must be opaque: an opaque texture and opaque colours.
        MemoryImage tex;
        std::vector<uint32_t> words = texels;
        if (!blend)
            for (uint32_t& w : words)
                w |= 0xFF000000u;
        ASSERT_TRUE(tex.SetPixels(words.data(), kSize, kSize, true));
        if (blend && !linear && textured) {
            ASSERT_TRUE(tex.mHasAlpha);
        }
        const Color colour = !colourised ? Color::White : blend ? draw : Color(draw.mRed, draw.mGreen, draw.mBlue);
        const uint32_t vc = blend ? vertexColour : (vertexColour | 0xFF000000u);
        // The destination: a half-transparent background for 0x8888, opaque otherwise.
        const int bytes = format == 0x8888 || format == 0x888 ? 4 : 2;
        std::vector<uint8_t> dest(kDest * kDest * bytes);
        std::vector<uint32_t> before(kDest * kDest);
        for (int i = 0; i < kDest * kDest; ++i) {
            const uint32_t bg = format == 0x8888 ? 0x80336699u : 0xFF336699u;
            if (bytes == 4) {
                std::memcpy(&dest[i * 4], &bg, 4);
                before[i] = bg;
            } else {
                const uint16_t p = format == 0x565 ? 0x3333 : 0x1999;
                std::memcpy(&dest[i * 2], &p, 2);
                before[i] = To8(format, p);
            }
        }
        const float lo = kOrigin - 0.5f, hi = kOrigin + kSize - 0.5f;
        const uint32_t c = vertexColours ? vc : 0;
        const TexVertex quad[4] = {{lo, lo, 0, 0, c}, {hi, lo, 1, 0, c}, {lo, hi, 0, 1, c}, {hi, hi, 1, 1, c}};
        const TriangleTarget target{dest.data(), kDest * bytes, format, Rect(0, 0, kDest, kDest)};
        DrawTrianglesClipped(target, colour, quad, 4, textured ? &tex : nullptr, Rect(0, 0, kSize, kSize), linear,
                             vertexColours);
        // The model: texel (or white) times the vertex colour or the colourising colour, over the destination.
        const Argb mod = vertexColours ? Split(vc) : Argb{colour.mAlpha, colour.mRed, colour.mGreen, colour.mBlue};
        for (int y = 0; y < kDest; ++y)
            for (int x = 0; x < kDest; ++x) {
                const int i = y * kDest + x;
                const bool inside = x >= kOrigin && y >= kOrigin && x < kOrigin + kSize && y < kOrigin + kSize;
                uint32_t expected = before[i];
                if (inside) {
                    const Argb t = textured ? Split(words[(y - kOrigin) * kSize + x - kOrigin]) : Argb{255, 255, 255, 255};
                    const Argb s{t.a * mod.a / 255, t.r * mod.r / 255, t.g * mod.g / 255, t.b * mod.b / 255};
                    expected = ModelOver(before[i], s, format == 0x8888);
                }
                uint32_t got;
                int tolerance = 3;
                if (bytes == 4) {
                    std::memcpy(&got, &dest[i * 4], 4);
                    if (format == 0x888)
                        expected |= 0xFF000000u;
                } else {
                    uint16_t p;
                    std::memcpy(&p, &dest[i * 2], 2);
                    got = To8(format, p);
                    tolerance = 12; // one step of a 5-bit channel, plus rounding
                }
                for (int shift = 0; shift < 32; shift += 8)
                    ASSERT_LE(std::abs(int((got >> shift) & 255) - int((expected >> shift) & 255)), tolerance)
                        << "filler " << index << " at " << x << "," << y << std::hex << " got " << got
                        << " expected " << expected;
            }
    }
}

TEST_F(SpanFillerTest, PickRejectsIndicesOutsideTheTable) {
    EXPECT_EQ(PickSpanFiller(-1), nullptr);
    EXPECT_EQ(PickSpanFiller(128), nullptr);
    EXPECT_EQ(SpanFormatBits(0x8888), 0);
    EXPECT_EQ(SpanFormatBits(0x555), SPAN_FORMAT_555);
    EXPECT_EQ(SpanFormatBits(0x1234), -1);
}

TEST_F(SpanFillerTest, ClipperKeepsTheInsideAndInterpolates) {
    const TexVertex triangle[3] = {{-10, 0, 0, 0, 0xFF000000}, {10, 0, 1, 0, 0xFFFFFFFF}, {10, 10, 1, 1, 0xFFFFFFFF}};
    TexVertex out[kMaxClippedVertices];
    const int n = ClipTriangleToRect(triangle, ClipEdges{0, 0, 20, 20}, out);
    ASSERT_EQ(n, 4);
    bool foundCut = false;
    for (int i = 0; i < n; ++i) {
        EXPECT_GE(out[i].mX, 0.0f);
        if (out[i].mX == 0 && out[i].mY == 0) {
            foundCut = true;
            EXPECT_FLOAT_EQ(out[i].mU, 0.5f);
            EXPECT_EQ(out[i].mColor, 0xFF7F7F7Fu); // channels interpolated and truncated
        }
    }
    EXPECT_TRUE(foundCut);
    EXPECT_EQ(ClipTriangleToRect(triangle, ClipEdges{30, 30, 40, 40}, out), 0);
}

} // namespace

// Texture coordinates far past the texture (as a die model's damaged coordinates give) sample the edge texel they
// lie beyond, and steps too large for an integer are held to it instead of wrapping to the other edge.
TEST_F(SpanFillerTest, FarTextureCoordinatesSampleTheNearEdge) {
    const uint32_t texels[2] = {0xFF000000u, 0xFFFFFFFFu}; // left black, right white
    SpanTexture tex;
    tex.mPixels = texels;
    tex.mWidth = tex.mPitch = 2;
    tex.mHeight = 1;
    tex.mBounds = Rect(0, 0, 2, 1);
    struct Case {
        int64_t u0, u1, u2;
        uint32_t expected;
    };
    constexpr int64_t kFar = INT64_MAX;
    const Case cases[] = {{kFar, kFar, kFar, 0xFFFFFFFFu},
                          {-kFar, -kFar, -kFar, 0xFF000000u},
                          {kFar / 2, kFar, kFar, 0xFFFFFFFFu}};
    for (int index : {int(SPAN_TEXTURED), SPAN_TEXTURED | SPAN_LINEAR | SPAN_BLEND}) {
        for (const Case& c : cases) {
            std::vector<uint32_t> dest(8 * 8, 0x12345678u);
            const SpanTarget target{reinterpret_cast<uint8_t*>(dest.data()), 8 * 4, Rect(0, 0, 8, 8)};
            SpanVertex a, b, d;
            a.mX = 0, a.mY = 0, a.mU = c.u0;
            b.mX = 8 << 16, b.mY = 0, b.mU = c.u1;
            d.mX = 0, d.mY = 8 << 16, d.mU = c.u2;
            PickSpanFiller(index)(a, b, d, target, tex, Color::White);
            int drawn = 0;
            for (uint32_t p : dest)
                if (p != 0x12345678u) {
                    ++drawn;
                    EXPECT_EQ(p, c.expected) << "filler " << index << " u " << c.u0;
                }
            EXPECT_GT(drawn, 20);
        }
    }
}
