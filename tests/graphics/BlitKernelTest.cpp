// The vectorised spans must give exactly the scalar rules for every alpha, at every position in a group of four.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/BlitKernels.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PaletteKernels.h"
#include "tests/graphics/GraphicsTestHost.h"
#include "tests/graphics/ScalarReference.h"

using namespace Vell;

namespace {

constexpr int kW = 259; // not a multiple of four: the scalar tail runs too
constexpr int kH = 24;

class BlitKernelTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        std::mt19937 rng(7);
        mSrc.resize(kW * kH);
        mDest.resize(kW * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Every alpha along a row, in runs of every length class; extreme channels on some rows.
                const uint32_t runs = (x / 9 % 2) * 255;
                const uint32_t a = y < 8 ? static_cast<uint32_t>(x % 256) : (rng() % 3 == 0 ? rng() % 256 : runs);
                const uint32_t rgb = y % 4 == 0 ? 0xFFFFFF : (y % 4 == 1 ? 0x000000 : rng() & 0xFFFFFF);
                mSrc[y * kW + x] = a << 24 | rgb;
                mDest[y * kW + x] = 0xFF000000 | (y % 3 == 0 ? 0xFFFFFF : rng() & 0xFFFFFF);
            }
    }

    // Draws with ours and the reference on an opaque, analysed destination.
    // `width` columns from the left: narrow blits end in every tail length of the wide kernels.
    // With opaqueByHand the destination's flags are set to "opaque" by hand, as the screen's are, whatever its
    // pixels hold.
    // The source is drawn from its column kPad on, in an image kPad columns wider than the destination: the
    // source and destination rows start at different places and have different pitches.
    void Check(const Color& c, int mode, int width = kW, bool opaqueByHand = false) {
        constexpr int kPad = 3;
        // The padding is opaque, so that the source's alpha flags stay those of mSrc.
        Reference::Pixels s{kW + kPad, kH, std::vector<uint32_t>(static_cast<size_t>(kW + kPad) * kH, 0xFF336699)};
        for (int y = 0; y < kH; ++y)
            std::copy_n(&mSrc[static_cast<size_t>(y) * kW], kW, &s.at(kPad, y));
        MemoryImage src, dest;
        ASSERT_TRUE(src.SetPixels(s.p.data(), s.width, kH, true));
        ASSERT_TRUE(dest.SetPixels(mDest.data(), kW, kH, !opaqueByHand));
        if (opaqueByHand)
            dest.SetAlphaFlags(false, false);
        dest.Blt(&src, 0, 0, Rect(kPad, 0, width, kH), c, mode);
        Reference::Pixels ref{kW, kH, mDest};
        if (mode == 0)
            Reference::BltNormal(ref, s, 0, 0, kPad, 0, width, kH, c.mRed, c.mGreen, c.mBlue, c.mAlpha, true);
        else
            Reference::BltAdditive(ref, s, 0, 0, kPad, 0, width, kH, c.mRed, c.mGreen, c.mBlue, c.mAlpha,
                                   src.mHasAlpha);
        const uint32_t* ours = dest.GetPixels();
        for (size_t i = 0; i < ref.p.size(); ++i)
            ASSERT_EQ(ours[i], ref.p[i]) << "pixel " << i % kW << "," << i / kW << " mode " << mode << " width "
                                         << width << " colour " << c.ToInt();
    }

    void CheckFill(int a) {
        MemoryImage dest;
        ASSERT_TRUE(dest.SetPixels(mDest.data(), kW, kH, true));
        const Color c(37, 250, 128, a);
        dest.FillRect(Rect(1, 2, kW - 2, 5), c, 0);
        Reference::Pixels ref{kW, kH, mDest};
        Reference::FillRect(ref, 1, 2, kW - 2, 5, c.mRed, c.mGreen, c.mBlue, c.mAlpha);
        ASSERT_EQ(std::vector<uint32_t>(dest.GetPixels(), dest.GetPixels() + kW * kH), ref.p) << "alpha " << a;
    }

    std::vector<uint32_t> mSrc, mDest;
};

} // namespace

TEST_F(BlitKernelTest, NormalAndAdditiveMatchTheRulesForEveryAlpha) {
    const Color colors[] = {Color::White, Color(255, 255, 255, 160), Color(200, 100, 0, 255), Color(1, 255, 77, 3),
                            Color(0, 0, 0, 0)};
    for (const Color& c : colors)
        for (int mode : {0, 1})
            Check(c, mode);
}

TEST_F(BlitKernelTest, OpaqueSourceAddsWithoutAlphaWeighting) {
    for (uint32_t& p : mSrc)
        p |= 0xFF000000;
    Check(Color::White, 1);
    Check(Color(90, 180, 255, 200), 1);
}

TEST_F(BlitKernelTest, TranslucentFillMatchesTheRuleForEveryAlpha) {
    for (int a = 0; a < 256; ++a)
        CheckFill(a);
}

// A destination whose flags were set to "opaque" by hand while some of its pixels are clear: the opaque-destination
// path blends partial and copies opaque source pixels to alpha 255, and leaves the pixels under clear ones as they
// were, clear included.
TEST_F(BlitKernelTest, DestinationOpaqueByHandKeepsItsClearPixelsUnderClearSource) {
    using BlitKernels::KernelPath;
    const KernelPath best = BlitKernels::BestKernelPath();
    for (size_t i = 0; i < mDest.size(); i += 3)
        mDest[i] &= 0x00FFFFFF;
    for (KernelPath path : {KernelPath::Scalar, KernelPath::Sse2, KernelPath::Avx2, KernelPath::Avx512}) {
        if (BlitKernels::SetKernelPath(path) != path)
            continue; // EveryKernelPathMatchesTheRules reports a missing path
        SCOPED_TRACE("kernel path " + std::to_string(int(path)));
        for (int width : {7, 8, 33, kW})
            Check(Color::White, 0, width, true);
    }
    BlitKernels::SetKernelPath(best);
}

// The scalar, SSE2, AVX2 and AVX-512 kernels each give the reference's bits: every alpha including 0, 1, 254 and
// 255, spans of every tail length, plain, faded, tinted and additive, alpha-weighted or not, and translucent fills.
// AVX-512 is checked where the processor has it; the others are expected everywhere.
TEST_F(BlitKernelTest, EveryKernelPathMatchesTheRules) {
    using BlitKernels::KernelPath;
    const KernelPath best = BlitKernels::BestKernelPath();
    const Color colors[] = {Color::White, Color(255, 255, 255, 160), Color(1, 255, 77, 3)};
    const std::vector<uint32_t> translucent = mSrc;
    for (KernelPath path : {KernelPath::Scalar, KernelPath::Sse2, KernelPath::Avx2, KernelPath::Avx512}) {
        if (path > best) {
            if (path <= KernelPath::Avx2)
                ADD_FAILURE() << "this processor lacks kernel path " << int(path) << "; it is not checked here";
            continue;
        }
        ASSERT_EQ(BlitKernels::SetKernelPath(path), path);
        SCOPED_TRACE("kernel path " + std::to_string(int(path)));
        for (bool opaqueSource : {false, true}) {
            mSrc = translucent;
            if (opaqueSource)
                for (uint32_t& p : mSrc)
                    p |= 0xFF000000;
            for (const Color& c : colors)
                for (int mode : {0, 1})
                    for (int width : {1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 47, kW})
                        Check(c, mode, width);
        }
        for (int a : {1, 128, 254})
            CheckFill(a);
    }
    BlitKernels::SetKernelPath(best);
}

// One sprite drawn again and again onto the opaque screen, as a game draws its art: from the second blit on, the
// sprite path draws from the blend source and keep factors kept with the image. They must follow the sprite's
// pixels when those change, serve rectangles hanging over every edge at every row width class, and leave coloured
// and additive blits of the same sprite to their own rules.
TEST_F(BlitKernelTest, RepeatedSpritesFollowPixelChangesEdgesAndModes) {
    using BlitKernels::KernelPath;
    constexpr int kScreenW = 41, kScreenH = 23, kSpriteW = 36, kSpriteH = 20;
    const KernelPath best = BlitKernels::BestKernelPath();
    std::mt19937 rng(56);
    std::vector<uint32_t> art(kSpriteW * kSpriteH), screen(kScreenW * kScreenH);
    for (int y = 0; y < kSpriteH; ++y)
        for (int x = 0; x < kSpriteW; ++x) {
            // Clear margins, a partial rim, an opaque core, and every alpha along the middle rows.
            const int edge = std::min({x, y, kSpriteW - 1 - x, kSpriteH - 1 - y});
            const uint32_t a = y == 9 ? (x * 7) & 255 : edge == 0 ? 0 : edge == 1 ? 1 + rng() % 254 : 255;
            art[y * kSpriteW + x] = a << 24 | (rng() & 0xFFFFFF);
        }
    for (uint32_t& p : screen)
        p = 0xFF000000 | (rng() & 0xFFFFFF);
    struct Draw {
        int x, y;
        Rect from;
        Color color;
        int mode;
    };
    const Color tint(200, 100, 50, 160);
    const Draw draws[] = {
        {5, 3, Rect(0, 0, 16, 16), Color::White, 0},    // a whole row is one step
        {-7, -5, Rect(0, 0, 16, 16), Color::White, 0},  // over the top-left corner
        {30, 12, Rect(2, 1, 16, 15), Color::White, 0},  // over the bottom-right corner
        {-3, 9, Rect(1, 2, 5, 9), Color::White, 0},     // narrow, over the left edge
        {38, -2, Rect(4, 0, 17, 20), Color::White, 0},  // a group and a tail, over the top-right corner
        {2, 4, Rect(0, 0, 36, 20), Color::White, 0},    // two groups and a tail
        {9, 19, Rect(3, 3, 33, 17), Color::White, 0},   // over the bottom edge
        {6, 2, Rect(0, 0, 16, 16), tint, 0},            // the same sprite, coloured
        {4, 8, Rect(0, 0, 16, 16), Color(90, 180, 255), 0}, // tinted at full alpha
        {6, 2, Rect(0, 0, 16, 16), Color::White, 1},    // and added
        {11, 7, Rect(1, 1, 20, 12), tint, 1},
        {12, 6, Rect(0, 0, 1, 20), Color::White, 0},    // one pixel wide
    };
    for (KernelPath path : {KernelPath::Scalar, KernelPath::Sse2, KernelPath::Avx2, KernelPath::Avx512}) {
        if (BlitKernels::SetKernelPath(path) != path)
            continue; // EveryKernelPathMatchesTheRules reports a missing path
        SCOPED_TRACE("kernel path " + std::to_string(int(path)));
        MemoryImage sprite, dest;
        ASSERT_TRUE(sprite.SetPixels(art.data(), kSpriteW, kSpriteH, true));
        ASSERT_TRUE(dest.SetPixels(screen.data(), kScreenW, kScreenH, true));
        Reference::Pixels spriteRef{kSpriteW, kSpriteH, art}, ref{kScreenW, kScreenH, screen};
        for (int round = 0; round < 3; ++round) {
            for (const Draw& d : draws) {
                dest.Blt(&sprite, d.x, d.y, d.from, d.color, d.mode);
                const int left = std::max(d.x, 0), top = std::max(d.y, 0);
                const int right = std::min(d.x + d.from.mWidth, kScreenW);
                const int bottom = std::min(d.y + d.from.mHeight, kScreenH);
                const int sx = d.from.mX + left - d.x, sy = d.from.mY + top - d.y;
                const Color& c = d.color;
                if (d.mode == 0)
                    Reference::BltNormal(ref, spriteRef, left, top, sx, sy, right - left, bottom - top, c.mRed,
                                         c.mGreen, c.mBlue, c.mAlpha, true);
                else
                    Reference::BltAdditive(ref, spriteRef, left, top, sx, sy, right - left, bottom - top, c.mRed,
                                           c.mGreen, c.mBlue, c.mAlpha, true);
                ASSERT_TRUE(std::equal(ref.p.begin(), ref.p.end(), dest.GetPixels()))
                    << "round " << round << ", draw at " << d.x << "," << d.y << " width " << d.from.mWidth;
            }
            // The sprite's pixels change after its blend data was built: written in place, then cleared by drawing.
            uint32_t* px = sprite.GetPixels();
            for (int i = 0; i < kSpriteW * kSpriteH; i += 3)
                spriteRef.p[i] = px[i] = (px[i] >> 24 == 0 ? 0x80u << 24 : px[i] & 0xFF000000) | (rng() & 0xFFFFFF);
            sprite.MarkPixelsChanged();
            if (round == 1) {
                sprite.ClearRect(Rect(3, 2, 9, 6));
                for (int y = 2; y < 8; ++y)
                    std::fill_n(&spriteRef.at(3, y), 9, 0u);
            }
        }
    }
    BlitKernels::SetKernelPath(best);
}

// Palette rows give every kernel path the same words: each width's tail, colour-keyed or not, nothing written past a
// row's end or under a clear palette entry.
TEST(PaletteRowsTest, EveryKernelPathWritesThePalettesWords) {
    using BlitKernels::KernelPath;
    const KernelPath best = BlitKernels::BestKernelPath();
    std::mt19937 rng(11);
    std::vector<uint32_t> palette(256);
    for (uint32_t& p : palette) p = rng() % 4 == 0 ? rng() & 0x00FFFFFF : rng() | 0xFF000000;
    constexpr int kRowW = 48, kRows = 5, kPitch = kRowW + 3;
    std::vector<uint8_t> indices(kPitch * kRows);
    for (uint8_t& i : indices) i = static_cast<uint8_t>(rng());
    std::vector<uint32_t> before(kPitch * kRows);
    for (uint32_t& p : before) p = rng();
    for (KernelPath path : {KernelPath::Scalar, KernelPath::Sse2, KernelPath::Avx2, KernelPath::Avx512}) {
        if (BlitKernels::SetKernelPath(path) != path) continue; // EveryKernelPathMatchesTheRules reports it
        for (bool skipClear : {false, true})
            for (int width : {1, 7, 8, 9, 15, 16, 17, 31, 33, kRowW}) {
                SCOPED_TRACE("path " + std::to_string(int(path)) + " width " + std::to_string(width) +
                             (skipClear ? " keyed" : ""));
                std::vector<uint32_t> dest = before;
                BlitKernels::PaletteRows(dest.data() + 1, kPitch, indices.data() + 2, kPitch, palette.data(), width,
                                         kRows, skipClear);
                for (int y = 0; y < kRows; ++y)
                    for (int x = 0; x < kPitch; ++x) {
                        const size_t at = size_t(y * kPitch + x);
                        uint32_t expected = before[at];
                        if (x >= 1 && x < width + 1) {
                            const uint32_t word = palette[indices[size_t(y * kPitch + x + 1)]];
                            if (!skipClear || (word >> 24) != 0) expected = word;
                        }
                        ASSERT_EQ(dest[at], expected) << x << "," << y;
                    }
            }
    }
    BlitKernels::SetKernelPath(best);
}
