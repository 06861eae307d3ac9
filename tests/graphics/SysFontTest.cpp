#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace Vell;

namespace {

uint32_t Pixel(MemoryImage& image, int x, int y) { return image.GetPixels()[y * image.mWidth + x]; }

} // namespace

TEST(SysFont, MeasuresLikeItsFace) {
    SysFont font("Arial Unicode MS", 12);  // falls back to an installed sans face
    ASSERT_TRUE(font.mFace);
    EXPECT_EQ(font.mLogFont.mPixelHeight, 16);  // 12 points at 96 dots per inch
    EXPECT_GT(font.GetAscent(), 0);
    EXPECT_GT(font.GetHeight(), font.GetAscent());
    EXPECT_EQ(font.GetDescent(), font.GetHeight() - font.GetAscent());
    EXPECT_EQ(font.GetAscentPadding(), 0);
    EXPECT_EQ(font.GetLineSpacingOffset(), 0);
    EXPECT_EQ(font.StringWidth(""), 0);
    EXPECT_GT(font.StringWidth("Hello"), font.StringWidth("Hell"));
    EXPECT_EQ(font.CharWidth('W'), font.StringWidth("W"));
    EXPECT_EQ(font.CharWidthKerned('V', 'A'), font.CharWidth('V'));
}

TEST(SysFont, FullyCoveredPixelsKeepTheColourAndEdgesGetPartialAlpha) {
    SysFont font(28, "DejaVu Sans", false, false, false);
    auto image = font.RenderString("HO", Color(255, 255, 255));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, font.StringWidth("HO"));
    EXPECT_EQ(image->mHeight, font.GetHeight());
    int full = 0, edge = 0, clear = 0;
    for (int y = 0; y < image->mHeight; ++y)
        for (int x = 0; x < image->mWidth; ++x) {
            const uint32_t p = Pixel(*image, x, y);
            const uint32_t alpha = p >> 24;
            if (alpha == 0) {
                EXPECT_EQ(p, 0u);
                ++clear;
            } else {
                EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;  // white stays white at every alpha
                full += alpha == 255;
                edge += alpha < 255;
            }
        }
    EXPECT_GT(full, 20);
    EXPECT_GT(clear, 20);
    EXPECT_GT(edge, 0);

    auto red = font.RenderString("H", Color(200, 10, 20, 0));  // the colour's alpha plays no part
    ASSERT_TRUE(red);
    bool sawFull = false;
    for (int i = 0; i < red->mWidth * red->mHeight; ++i)
        if (red->GetPixels()[i] >> 24 == 255) {
            EXPECT_EQ(red->GetPixels()[i], 0xFFC80A14u);
            sawFull = true;
        }
    EXPECT_TRUE(sawFull);
    EXPECT_FALSE(font.RenderString("", Color::White));
}

TEST(SysFont, ShadowAndSimulatedBold) {
    SysFont plain(20, "DejaVu Sans", false, false, false);
    SysFont shadowed(20, "DejaVu Sans", false, false, false);
    shadowed.mDrawShadow = true;
    auto a = plain.RenderString("l", Color::White);
    auto b = shadowed.RenderString("l", Color::White);
    ASSERT_TRUE(a && b);
    // Right of and below the stem the shadow shows as opaque black where the plain text is clear.
    int shadowPixels = 0;
    for (int i = 0; i < a->mWidth * a->mHeight; ++i)
        shadowPixels += a->GetPixels()[i] == 0 && b->GetPixels()[i] == 0xFF000000u;
    EXPECT_GT(shadowPixels, 0);

    // A duplicate of a shadowed font draws without the shadow, at the same metrics.
    std::unique_ptr<Font> copy(shadowed.Duplicate());
    auto* dup = static_cast<SysFont*>(copy.get());
    EXPECT_FALSE(dup->mDrawShadow);
    EXPECT_EQ(dup->GetAscent(), shadowed.GetAscent());
    EXPECT_EQ(dup->GetHeight(), shadowed.GetHeight());
    auto c = dup->RenderString("l", Color::White);
    ASSERT_TRUE(c);
    EXPECT_TRUE(std::equal(a->GetPixels(), a->GetPixels() + a->mWidth * a->mHeight, c->GetPixels()));

    SysFont bold(20, "DejaVu Sans", false, false, false);
    bold.mSimulateBold = true;
    auto d = bold.RenderString("l", Color::White);
    ASSERT_TRUE(d);
    int plainInk = 0, boldInk = 0;
    for (int i = 0; i < a->mWidth * a->mHeight; ++i) {
        plainInk += int(a->GetPixels()[i] >> 24);
        boldInk += int(d->GetPixels()[i] >> 24);
    }
    EXPECT_GT(boldInk, plainInk);
}

TEST(SysFont, DrawsThroughTheGraphicsWithTheBaselineAtY) {
    StandaloneImageHost host;
    ImageHost::SetCurrent(&host);
    {
        SysFont font(28, "DejaVu Sans", false, false, false);
        ASSERT_TRUE(font.mFace);
        const Color ink(10, 200, 30);
        auto reference = font.RenderString("H", ink);
        ASSERT_TRUE(reference);
        MemoryImage dest;
        ASSERT_TRUE(dest.Create(100, 60));
        Graphics g(&dest);
        // Transparent: the over rule then takes an opaque source pixel as it is.
        g.SetFont(&font);
        g.SetColor(ink);
        g.Translate(3, 1);
        g.DrawString("H", 5, 40);
        // Every fully covered pixel of the rendered text lands at (x, y - ascent) plus the translation, opaque.
        int probed = 0;
        for (int y = 0; y < reference->mHeight; ++y)
            for (int x = 0; x < reference->mWidth; ++x) {
                if (Pixel(*reference, x, y) >> 24 != 255) continue;  // fully covered
                ++probed;
                // The blit weighs a source with alpha by (c * 255) >> 8, which may take one off a channel.
                const uint32_t p = Pixel(dest, 8 + x, 41 - font.GetAscent() + y);
                EXPECT_EQ(p >> 24, 255u) << x << "," << y;
                EXPECT_NEAR(int(p >> 16 & 255), 10, 1);
                EXPECT_NEAR(int(p >> 8 & 255), 200, 1);
                EXPECT_NEAR(int(p & 255), 30, 1);
            }
        EXPECT_GT(probed, 20);
        // Nothing lands above the text's top line.
        for (int x = 0; x < 100; ++x) EXPECT_EQ(Pixel(dest, x, 41 - font.GetAscent() - 1), 0u);

        // A Graphics drawing into no image draws nothing, and does not fail.
        Graphics scratch;
        scratch.SetFont(&font);
        scratch.DrawString("H", 0, 20);
    }
    ImageHost::SetCurrent(nullptr);
}

// A text drawn again in the same colour and style is the same image; anything that changes the pixels is another,
// and the oldest texts make way once the cache is full.
TEST(SysFont, TextImagesAreKeptByTextColourAndStyle) {
    SysFont font(14, "DejaVu Sans", false, false, false);
    const std::shared_ptr<MemoryImage> first = font.TextImage("Find the key", Color(255, 255, 255));
    ASSERT_TRUE(first);
    EXPECT_EQ(font.TextImage("Find the key", Color(255, 255, 255, 40)), first) << "the alpha is not in the image";
    EXPECT_NE(font.TextImage("Find the key", Color(255, 0, 0)), first);
    EXPECT_NE(font.TextImage("Find the keys", Color(255, 255, 255)), first);
    font.mDrawShadow = true;
    const std::shared_ptr<MemoryImage> shadowed = font.TextImage("Find the key", Color(255, 255, 255));
    EXPECT_NE(shadowed, first);
    const auto rendered = font.RenderString("Find the key", Color(255, 255, 255));
    ASSERT_EQ(shadowed->mWidth * shadowed->mHeight, rendered->mWidth * rendered->mHeight);
    EXPECT_TRUE(std::equal(rendered->GetPixels(), rendered->GetPixels() + rendered->mWidth * rendered->mHeight,
                           shadowed->GetPixels()));
    font.mDrawShadow = false;
    EXPECT_EQ(font.TextImage("Find the key", Color(255, 255, 255)), first);
    for (size_t i = 0; i < SysFont::kCachedTexts; ++i) font.TextImage("line " + std::to_string(i), Color(0, 0, 0));
    EXPECT_NE(font.TextImage("Find the key", Color(255, 255, 255)), first);
    EXPECT_EQ(font.TextImage("", Color(0, 0, 0)), nullptr);
}
