#include <vector>

#include "engine/graphics/MemoryImage.h"
#include "tests/graphics/GraphicsTestHost.h"

using namespace Vell;

namespace {

class RasterTest : public GraphicsTest {
protected:
    static void Set(MemoryImage& img, const std::vector<uint32_t>& words, int width) {
        ASSERT_TRUE(img.SetPixels(words.data(), width, static_cast<int>(words.size()) / width, true));
    }
    static uint32_t At(MemoryImage& img, int x, int y) { return img.GetPixels()[y * img.mWidth + x]; }
    static std::vector<uint32_t> Pixels(MemoryImage& img) {
        const uint32_t* p = img.GetPixels();
        return std::vector<uint32_t>(p, p + img.GetPixelCount());
    }
};

} // namespace

// The over rule's rounding, through translucent fills on one pixel.
TEST_F(RasterTest, FillBlendRoundingTable) {
    struct Case {
        uint32_t dest;
        Color color;
        uint32_t expected;
    } cases[] = {
        {0x00000000, Color(200, 100, 50, 128), 0x80C76331}, // transparent: takes the colour, alpha 128, c*255>>8
        {0xFFFF0000, Color(0, 0, 255, 128), 0xFF7F007F},    // opaque stays opaque
        {0x80FF0000, Color(0, 0, 255, 128), 0xBF5500A9},    // out alpha 191, k = 170
        {0x40204060, Color(0x80, 0xA0, 0xC0, 200), 0xD57999B9},
        {0x01FFFFFF, Color(0, 0, 0, 1), 0x01000000},
        {0x12345678, Color(1, 2, 3, 255), 0xFF010203}, // alpha 255 replaces whatever was there
        {0x12345678, Color(1, 2, 3, 0), 0x12345678},   // weight 0 leaves the pixel
        {0x00000000, Color(300, -5, 0, 999), 0xFFFF0000}, // out-of-range channels are clamped, not spilled
    };
    for (const Case& c : cases) {
        MemoryImage img;
        Set(img, {c.dest}, 1);
        img.FillRect(Rect(0, 0, 1, 1), c.color, DRAWMODE_ADDITIVE); // fills always blend normally
        EXPECT_EQ(At(img, 0, 0), c.expected) << std::hex << c.dest;
    }
}

TEST_F(RasterTest, FillAndClearStayInsideTheImage) {
    MemoryImage img;
    img.Create(4, 3);
    img.FillRect(Rect(-10, -10, 100, 100), Color(1, 2, 3), 0);
    EXPECT_EQ(Pixels(img), std::vector<uint32_t>(12, 0xFF010203));
    EXPECT_EQ(img.GetPixels()[12], MemoryImage::kGuardWord);
    img.ClearRect(Rect(3, 2, 5, 5));
    EXPECT_EQ(At(img, 3, 2), 0u);
    EXPECT_EQ(At(img, 2, 2), 0xFF010203u);
}

TEST_F(RasterTest, AdditiveBlitSaturationTable) {
    struct Case {
        std::vector<uint32_t> src; // the first pixel is drawn
        uint32_t dest;
        Color color;
        uint32_t expected;
    } cases[] = {
        {{0xFF808080}, 0xFF909090, Color::White, 0xFFFFFFFF},
        {{0xFF102030}, 0x40010203, Color::White, 0x40112233}, // destination alpha is kept
        {{0x80FF0000, 0xFF000000}, 0x00000000, Color::White, 0x007F0000}, // has alpha: s * a >> 8
        {{0xFFFFFFFF}, 0xFF010101, Color(255, 128, 0, 255), 0xFFFF8001},
        {{0xFFFFFFFF}, 0xFF000000, Color(255, 255, 255, 128), 0xFF7F7F7F},
        {{0x80FFFFFF, 0xFF000000}, 0xFF000000, Color(255, 255, 255, 128), 0xFF3F3F3F},
        {{0x00FF0000, 0xFF000000}, 0xFF000000, Color::White, 0xFFFF0000}, // clear pixels of a keyed image add too
    };
    for (const Case& c : cases) {
        MemoryImage src, dest;
        Set(src, c.src, static_cast<int>(c.src.size()));
        Set(dest, {c.dest}, 1);
        dest.Blt(&src, 0, 0, Rect(0, 0, 1, 1), c.color, DRAWMODE_ADDITIVE);
        EXPECT_EQ(At(dest, 0, 0), c.expected) << std::hex << c.src[0] << " onto " << c.dest;
    }
}

TEST_F(RasterTest, NormalBlitPathsTable) {
    struct Case {
        uint32_t src, dest;
        Color color;
        uint32_t expected;
    } cases[] = {
        {0xFF123456, 0xFFABCDEF, Color::White, 0xFF123456}, // opaque onto opaque: an exact copy
        {0x00123456, 0xFFABCDEF, Color::White, 0xFFABCDEF},
        {0x80FF0000, 0xFF0000FF, Color::White, 0xFF7F007F}, // opaque destination: two truncated products
        {0x80010101, 0xFF010101, Color::White, 0xFF000000},
        {0x80FF0000, 0x00000000, Color::White, 0x80FE0000}, // any destination: the over rule
        {0xFFFFFFFF, 0xFF000000, Color(255, 0, 0, 128), 0xFF7F0000},
        {0xFF808080, 0x00000000, Color(128, 128, 128, 255), 0xFF3F3F3F},
        {0x01FFFFFF, 0xFF000000, Color(255, 255, 255, 254), 0xFF000000}, // weight 0: skipped
    };
    for (const Case& c : cases) {
        MemoryImage src, dest;
        Set(src, {c.src}, 1);
        Set(dest, {c.dest}, 1);
        dest.Blt(&src, 0, 0, Rect(0, 0, 1, 1), c.color, DRAWMODE_NORMAL);
        EXPECT_EQ(At(dest, 0, 0), c.expected) << std::hex << c.src << " onto " << c.dest;
        EXPECT_TRUE(src.mDrawnFrom);
    }
}

TEST_F(RasterTest, BlitInOtherModesDrawsNothingAndLeavesDestinationUnmarked) {
    MemoryImage src, dest;
    Set(src, {0xFFFFFFFF}, 1);
    Set(dest, {0xFF000000}, 1);
    const int changes = dest.mBitsChangedCount;
    dest.Blt(&src, 0, 0, Rect(0, 0, 1, 1), Color::White, 2);
    EXPECT_EQ(At(dest, 0, 0), 0xFF000000u);
    EXPECT_EQ(dest.mBitsChangedCount, changes);
    EXPECT_TRUE(src.mDrawnFrom);

    Image plain;
    dest.Blt(&plain, 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_TRUE(plain.mDrawnFrom);
    EXPECT_EQ(At(dest, 0, 0), 0xFF000000u);
}

// A cleared area makes the destination transparent there; a later blit must not treat it as opaque.
TEST_F(RasterTest, OpaquePathDoesNotTrustStaleFlags) {
    MemoryImage src, dest;
    Set(src, {0x80FF0000}, 1);
    dest.Create(2, 1);
    dest.FillRect(Rect(0, 0, 2, 1), Color(0, 0, 255), 0);
    dest.AnalyseAlpha();
    ASSERT_FALSE(dest.mHasTrans);
    dest.ClearRect(Rect(0, 0, 1, 1));
    dest.Blt(&src, 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_EQ(At(dest, 0, 0), 0x80FE0000u); // half-transparent, not written as opaque
    // Still stale: the over rule, which rounds (1 * 128 + 1 * 128) >> 8 up where the opaque path gives 0.
    MemoryImage dim;
    Set(dim, {0x80010101}, 1);
    dest.FillRect(Rect(1, 0, 1, 1), Color(1, 1, 1), 0);
    dest.Blt(&dim, 1, 0, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_EQ(At(dest, 1, 0), 0xFF010101u);
}

TEST_F(RasterTest, OpaqueKnowledgeSurvivesDrawingThatKeepsOpacity) {
    MemoryImage src, dest;
    Set(src, {0x80010101}, 1);
    dest.Create(2, 2);
    dest.FillRect(Rect(0, 0, 2, 2), Color(1, 1, 1), 0);
    dest.AnalyseAlpha();
    dest.FillRect(Rect(0, 0, 1, 1), Color(9, 9, 9, 100), 0);
    dest.DrawLine(0, 0, 1.5, 1, Color(1, 1, 1, 50), 0);
    dest.Blt(&src, 0, 0, Rect(0, 0, 1, 1), Color::White, 1);
    EXPECT_TRUE(dest.AlphaFlagsCurrent());
    dest.Blt(&src, 1, 1, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_EQ(At(dest, 1, 1), 0xFF000000u); // the opaque-destination path
}

TEST_F(RasterTest, SourceRectangleIsCheckedOnEverySide) {
    MemoryImage src, dest;
    Set(src, std::vector<uint32_t>(16, 0xFFFFFFFF), 4);
    const Rect bad[] = {Rect(-1, 0, 2, 2), Rect(0, -1, 2, 2), Rect(0, 0, -2, 2), Rect(0, 0, 2, -2),
                        Rect(3, 0, 2, 2), Rect(0, 3, 2, 2), Rect(0x7FFFFFFF, 0, 2, 2), Rect(2, 2, 0x7FFFFFFF, 1)};
    for (const Rect& r : bad) {
        Set(dest, std::vector<uint32_t>(16, 0xFF000000), 4);
        src.mDrawnFrom = false;
        dest.Blt(&src, 1, 1, r, Color::White, 0);
        dest.Blt(&src, 1, 1, r, Color::White, 1);
        EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(16, 0xFF000000)) << r.mX << "," << r.mY;
        EXPECT_TRUE(src.mDrawnFrom);
    }
}

TEST_F(RasterTest, BlitIsClippedToTheDestination) {
    MemoryImage src, dest;
    Set(src, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}, 2);
    Set(dest, std::vector<uint32_t>(4, 0xFF000000), 2);
    dest.Blt(&src, -1, 1, Rect(0, 0, 2, 2), Color::White, 0);
    EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF000002, 0xFF000000}));
    dest.Blt(&src, 1, -1, Rect(0, 0, 2, 2), Color::White, 1);
    EXPECT_EQ(At(dest, 1, 0), 0xFF000003u);
}

TEST_F(RasterTest, PaletteSourceDrawsLikeItsArgbForm) {
    const std::vector<uint32_t> px = {0xFF102030, 0x00000000, 0x80FFFFFF, 0xFF102030, 0x40FF0000, 0xFFFFFFFF};
    for (const Color& color : {Color::White, Color(200, 100, 50, 180)})
        for (int mode : {0, 1}) {
            MemoryImage argb, pal, d1, d2;
            Set(argb, px, 3);
            Set(pal, px, 3);
            ASSERT_TRUE(pal.ConvertToPalette());
            Set(d1, std::vector<uint32_t>(6, 0xFF405060), 3);
            Set(d2, std::vector<uint32_t>(6, 0xFF405060), 3);
            d1.Blt(&argb, 0, 0, Rect(0, 0, 3, 2), color, mode);
            d2.Blt(&pal, 0, 0, Rect(0, 0, 3, 2), color, mode);
            EXPECT_EQ(Pixels(d1), Pixels(d2));
            EXPECT_TRUE(pal.IsPalettised()); // drawing from it does not expand it
        }
}

TEST_F(RasterTest, LinesTable) {
    MemoryImage img;
    img.Create(32, 32);
    img.FillRect(Rect(0, 0, 32, 32), Color(0, 0, 0), 0);
    img.DrawLine(10.0, 10.0, 20.0, 14.0, Color(255, 255, 255), 0);
    int count = 0;
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            if (At(img, x, y) != 0xFF000000) {
                ++count;
                EXPECT_EQ(At(img, x, y), 0xFFFEFEFEu); // full intensity is stored as 254
            }
    EXPECT_EQ(count, 11);
    EXPECT_NE(At(img, 10, 10), 0xFF000000u);
    EXPECT_NE(At(img, 20, 14), 0xFF000000u);
    for (int x = 10; x <= 20; ++x) {
        int inColumn = 0;
        for (int y = 0; y < 32; ++y)
            inColumn += At(img, x, y) != 0xFF000000;
        EXPECT_EQ(inColumn, 1) << x;
    }
}

TEST_F(RasterTest, LineModesTable) {
    struct Case {
        double x1, y1, x2, y2;
        Color color;
        int mode;
        uint32_t expectedStart; // the pixel at (x1, y1) on a (100, 0, 0) background
    } cases[] = {
        {0, 0, 5, 0, Color(100, 0, 0), 1, 0xFF640000},     // horizontal: a fill, blended normally
        {0, 0, 0, 5, Color(100, 0, 0), 1, 0xFF640000},     // vertical likewise
        {0, 0, 5, 3, Color(100, 0, 0), 1, 0xFFC80000},     // sloped additive adds
        {0, 0, 5, 3, Color(200, 0, 0, 128), 1, 0xFFC80000}, // 128 * 200 / 255 = 100 added
        {0, 0, 5, 3, Color(200, 0, 0, 128), 0, 0xFF960000}, // 50 kept + 100 drawn
        {0, 0, 5, 3, Color(100, 0, 0), 2, 0xFF640000},     // other modes draw nothing
    };
    for (const Case& c : cases) {
        MemoryImage img;
        img.Create(8, 8);
        img.FillRect(Rect(0, 0, 8, 8), Color(100, 0, 0), 0);
        img.DrawLine(c.x1, c.y1, c.x2, c.y2, c.color, c.mode);
        EXPECT_EQ(At(img, 0, 0), c.expectedStart) << c.x2 << "," << c.y2 << " mode " << c.mode;
    }
}

TEST_F(RasterTest, LinesOutsideTheImageAreClippedPerPixel) {
    MemoryImage img;
    img.Create(4, 4);
    img.DrawLine(-100.5, -50.0, 200.0, 60.0, Color(255, 0, 0), 0);
    img.DrawLine(-3, 7, 9, -2, Color(0, 255, 0), 1);
    img.DrawLineAA(-30, -1, 90, 3.5, Color(0, 0, 255), 0);
    img.DrawLineAA(2, -100, 3, 100, Color(0, 0, 255), 0);
    img.DrawLine(1e300, 0, -1e300, 5, Color(0, 0, 255), 0);
    EXPECT_EQ(img.GetPixels()[16], MemoryImage::kGuardWord);
}

TEST_F(RasterTest, AntiAliasedLineTable) {
    MemoryImage img;
    img.Create(16, 16);
    img.FillRect(Rect(0, 0, 16, 16), Color(0, 0, 0), 0);
    const int changes = img.mBitsChangedCount;
    img.DrawLineAA(1, 1, 9, 5, Color(255, 255, 255), 1); // mode 1: nothing, but marked changed
    EXPECT_EQ(Pixels(img), std::vector<uint32_t>(256, 0xFF000000));
    EXPECT_EQ(img.mBitsChangedCount, changes + 1);

    // x-major, slope 0.5 in 16.16: the pixel on the line and the one below share the coverage.
    img.DrawLineAA(1, 1, 9, 5, Color(255, 255, 255), 0);
    EXPECT_EQ(At(img, 1, 1), 0xFFFEFEFEu); // coverage 255: (255 * 255 + 0) >> 8
    EXPECT_EQ(At(img, 2, 1), 0xFF7E7E7Eu); // acc 0x8000: coverage 127
    EXPECT_EQ(At(img, 2, 2), 0xFF7F7F7Fu); // the neighbour gets 128 -> (255 * 128) >> 8
    EXPECT_EQ(At(img, 3, 2), 0xFFFEFEFEu); // acc wrapped to 0: full coverage
    EXPECT_EQ(At(img, 3, 3), 0xFF000000u); // neighbour with coverage 0 is left alone

    MemoryImage one;
    one.Create(4, 4);
    one.FillRect(Rect(0, 0, 4, 4), Color(0, 0, 0), 0);
    one.DrawLineAA(1.2, 1.5, 1.7, 1.9, Color(255, 255, 255), 0); // both ends in one pixel: drawn twice
    EXPECT_EQ(At(one, 1, 1), 0xFFFCFCFCu); // coverage 230 twice: 229, then 252
}

TEST_F(RasterTest, SpanWithCoverageTable) {
    MemoryImage img;
    img.Create(6, 3);
    img.FillRect(Rect(0, 0, 6, 3), Color(0, 0, 0), 0);
    // Coverage map of 8 x 3 whose origin is at (-1, 0) in the image.
    std::vector<uint8_t> cover(24, 255);
    cover[1 * 8 + 2] = 0;   // pixel (1, 1)
    cover[1 * 8 + 3] = 127; // pixel (2, 1)
    const Span spans[] = {{1, 1, 4}, {2, -2, 100}, {7, 0, 3}};
    img.FillSpansWithCoverage(spans, 3, Color(255, 255, 255), 0, cover.data(), -1, 0, 8, 0);
    EXPECT_EQ(At(img, 0, 1), 0xFF000000u);
    EXPECT_EQ(At(img, 1, 1), 0xFF000000u); // coverage 0 leaves the first pixel
    EXPECT_EQ(At(img, 2, 1), 0xFF7E7E7Eu); // weight (255 * 128) >> 8 = 127
    EXPECT_EQ(At(img, 3, 1), 0xFFFEFEFEu);
    EXPECT_EQ(At(img, 4, 1), 0xFFFEFEFEu);
    EXPECT_EQ(At(img, 5, 1), 0xFF000000u);
    EXPECT_EQ(At(img, 5, 2), 0xFFFEFEFEu); // the wide span is kept inside the image
    EXPECT_EQ(At(img, 0, 0), 0xFF000000u);
}
