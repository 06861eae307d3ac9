// Rotated, sub-pixel, stretched, matrix and triangle drawing of MemoryImage.
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/MemoryImageTransform.h"
#include "tests/graphics/GraphicsTestHost.h"
#include "tests/graphics/ScalarReference.h"

using namespace Vell;
using Reference::A;
using Reference::B;
using Reference::G;
using Reference::R;

namespace {

// Shared helpers for comparing the output of transforming draws on 32-bit words with alpha in the
// top byte. A test fills a source and one or more destinations, draws through the call under test,
// then compares the words read back with a plain Blt, a pixel rule worked out by hand, or a stored
// checksum. Noise makes repeatable sources whose neighbouring texels differ, so a shifted sample
// shows up; constant fills isolate the blending from the filter. Destinations are sized and filled
// before the draw, because the clip rectangles and expected values are written for those sizes.
class TransformTest : public GraphicsTest {
protected:
    // Steps a linear congruential generator that wraps modulo 2^32, so one seed gives the same
    // words on each run; the golden checksums rely on that. The colour is the upper 24 bits of the
    // state. With alpha, the top byte of the state is used a second time, so a texel's alpha
    // equals its red value.
    static std::vector<uint32_t> Noise(int count, uint32_t seed, bool withAlpha) {
        std::vector<uint32_t> words(static_cast<size_t>(count));
        for (uint32_t& w : words) {
            seed = seed * 1664525u + 1013904223u;
            w = seed >> 8;
            w |= withAlpha ? (seed & 0xFF000000u) : 0xFF000000u;
        }
        return words;
    }
    static void Fill(MemoryImage& img, int w, int h, uint32_t word) {
        // The cast comes before the multiplication so that the word count is computed in size_t
        // rather than int.
        std::vector<uint32_t> words(static_cast<size_t>(w) * h, word);
        // A fatal assertion needs a function returning void and leaves just this helper: the
        // calling test carries on after a failure here.
        ASSERT_TRUE(img.SetPixels(words.data(), w, h, true));
    }
    static void Set(MemoryImage& img, const std::vector<uint32_t>& words, int w) {
        // The height follows from the word count, so the count must be a multiple of a non-zero
        // width: 108 words at width 12 make 9 rows, while a remainder would be dropped.
        ASSERT_TRUE(img.SetPixels(words.data(), w, static_cast<int>(words.size()) / w, true));
    }
    static std::vector<uint32_t> Pixels(MemoryImage& img) {
        const uint32_t* p = img.GetPixels();
        // Returns a copy, so a result already taken stays as it was when the image is drawn into
        // again.
        return std::vector<uint32_t>(p, p + img.GetPixelCount());
    }
    // There is no range check: an x past the width reads from the next row, so callers must keep
    // to the image.
    static uint32_t At(MemoryImage& img, int x, int y) { return img.GetPixels()[y * img.mWidth + x]; }
    // The largest difference of any channel between two pixel sets.
    static int MaxDiff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int worst = 0;
        // Runs over the length of the first set, so the second must be at least as long. Two empty
        // sets differ by 0.
        for (size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
        return worst;
    }
};

// The 12 x 9 source at (3, 4) lies wholly inside the 20 x 20 destination, so no clipping is
// involved here. A channel may be off by one; the next test demands identical words.
TEST_F(TransformTest, BltFOnWholeCoordinatesMatchesBlt) {
    for (bool alpha : {false, true}) {
        MemoryImage src, viaBlt, viaBltF;
        Set(src, Noise(12 * 9, 7, alpha), 12);
        Fill(viaBlt, 20, 20, 0xFF203040);
        Fill(viaBltF, 20, 20, 0xFF203040);
        viaBlt.Blt(&src, 3, 4, Rect(0, 0, 12, 9), Color::White, DRAWMODE_NORMAL);
        viaBltF.BltF(&src, 3.0f, 4.0f, Rect(0, 0, 12, 9), Rect(0, 0, 20, 20), Color::White, DRAWMODE_NORMAL);
        EXPECT_LE(MaxDiff(Pixels(viaBlt), Pixels(viaBltF)), 1) << "alpha " << alpha;
    }
}

// A scene's background drawn on whole pixels covers the screen exactly as the plain copy does, edges included:
// the first and last columns and rows too, and wherever the clip cuts it.
TEST_F(TransformTest, BltFOnWholePixelsIsExactlyThePlainCopyToTheEdges) {
    struct Case {
        float mX, mY;
        Rect mClip;
    };
    // In order: an exact fit, a source cut at the left and top, one cut at the right and bottom, a
    // clip inside the destination, and a clip that reaches past the destination on each side and
    // so must be limited to it.
    const Case cases[] = {{0, 0, Rect(0, 0, 16, 12)}, {-3, -2, Rect(0, 0, 16, 12)}, {5, 4, Rect(0, 0, 16, 12)},
                          {0, 0, Rect(2, 1, 9, 7)},   {-1, 0, Rect(-5, -5, 40, 40)}};
    for (bool alpha : {false, true}) {
        for (const Case& c : cases) {
            MemoryImage src, viaBlt, viaBltF;
            Set(src, Noise(16 * 12, 11, alpha), 16);
            Fill(viaBlt, 16, 12, 0xFF102030);
            Fill(viaBltF, 16, 12, 0xFF102030);
            const Rect placed(int(c.mX), int(c.mY), 16, 12);
            // Plain Blt gets the cut worked out by hand. For the source at (-3, -2) the visible
            // part is (0, 0, 13, 10), which starts at source pixel (3, 2); at (5, 4) it is (5, 4,
            // 11, 8), starting at source pixel (0, 0).
            const Rect shown = placed.Intersection(c.mClip).Intersection(Rect(0, 0, 16, 12));
            viaBlt.Blt(&src, shown.mX, shown.mY,
                       Rect(shown.mX - placed.mX, shown.mY - placed.mY, shown.mWidth, shown.mHeight), Color::White,
                       DRAWMODE_NORMAL);
            // BltF is given the whole source and the uncut clip, so its own clipping has to arrive
            // at the same pixels.
            viaBltF.BltF(&src, c.mX, c.mY, Rect(0, 0, 16, 12), c.mClip, Color::White, DRAWMODE_NORMAL);
            EXPECT_EQ(Pixels(viaBlt), Pixels(viaBltF)) << "alpha " << alpha << " at " << c.mX << "," << c.mY;
        }
    }
}

TEST_F(TransformTest, BltFOnHalfPixelAveragesNeighbours) {
    MemoryImage src, dest;
    Set(src, Noise(8 * 4, 3, false), 8);
    Fill(dest, 20, 10, 0xFF000000);
    dest.BltF(&src, 10.5f, 2.0f, Rect(0, 0, 8, 4), Rect(0, 0, 20, 10), Color::White, DRAWMODE_NORMAL);
    // Seven columns for eight source pixels: an average needs a right-hand neighbour, and column
    // 18 would read position 7.5, past the last one.
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 7; ++i) {
            // Destination column 11 + i reads source position i + 0.5.
            const uint32_t a = At(src, i, y), b = At(src, i + 1, y), d = At(dest, 11 + i, y + 2);
            EXPECT_NEAR(R(d), (R(a) + R(b)) / 2.0, 1.0);
            EXPECT_NEAR(G(d), (G(a) + G(b)) / 2.0, 1.0);
            EXPECT_NEAR(B(d), (B(a) + B(b)) / 2.0, 1.0);
        }
    EXPECT_EQ(At(dest, 10, 2), 0xFF000000u); // the footprint would start left of the source
}

// Mixing equal texels gives the same texel whatever the weights, so a deviation here comes from
// the weights not adding up or from the blend. In the second case alpha 128 leaves red at 128 and
// blue at 255 * 127 / 255 = 127.
TEST_F(TransformTest, FilteredRotationOfConstantImageStaysConstant) {
    const struct {
        uint32_t texel, background, expected;
    } cases[] = {
        {0xFFC86432, 0xFF000000, 0xFFC86432},
        {0x80FF0000, 0xFF0000FF, 0xFF80007F}, // half red over blue
    };
    for (const auto& c : cases) {
        MemoryImage src, dest;
        Fill(src, 40, 30, c.texel);
        Fill(dest, 80, 80, c.background);
        // The angle is in radians. The turn is about (20, 15), the middle of the 40 x 30 source,
        // which puts that middle at (40, 40); the half diagonal is 25, so the corners stay inside
        // the 80 x 80 destination.
        dest.BltRotated(&src, 20.0f, 25.0f, Rect(0, 0, 40, 30), Rect(0, 0, 80, 80), Color::White, DRAWMODE_NORMAL,
                        30.0 * std::numbers::pi / 180.0, 20.0f, 15.0f);
        int changed = 0;
        for (uint32_t p : Pixels(dest)) {
            // Untouched pixels are passed over, so the loop alone would accept an empty drawing.
            // The count after it rules that out.
            if (p == c.background)
                continue;
            ++changed;
            EXPECT_LE(MaxDiff({p}, {c.expected}), 1) << std::hex << p;
        }
        EXPECT_GT(changed, 900); // most of the 1200 source pixels' area is drawn
    }
}

TEST_F(TransformTest, QuarterTurnMovesPixelsExactly) {
    MemoryImage src, palette, dest, destPal;
    const std::vector<uint32_t> words = Noise(4 * 3, 11, false);
    Set(src, words, 4);
    Set(palette, words, 4);
    // Twelve texels hold at most twelve colours, and the comparison at the end needs the
    // conversion to keep them exactly.
    ASSERT_TRUE(palette.ConvertToPalette());
    for (MemoryImage* d : {&dest, &destPal})
        Fill(*d, 20, 20, 0);
    // A double cannot hold half pi exactly, so its cosine is a tiny non-zero number. The exact
    // comparison below requires that this residue never moves a sample to a neighbouring texel.
    // The 4 x 3 source becomes 3 wide and 4 high: source (3, 0) lands at (10, 7) and source (0, 2)
    // at (12, 10).
    const double angle = std::numbers::pi / 2;
    dest.BltRotated(&src, 10, 10, Rect(0, 0, 4, 3), Rect(0, 0, 20, 20), Color::White, 0, angle, 0, 0);
    destPal.BltRotated(&palette, 10, 10, Rect(0, 0, 4, 3), Rect(0, 0, 20, 20), Color::White, 0, angle, 0, 0);
    // Source (i, j) lands at (10 + j, 10 - i).
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(At(dest, 10 + j, 10 - i), words[j * 4 + i]) << i << "," << j;
    EXPECT_EQ(Pixels(dest), Pixels(destPal));
    EXPECT_TRUE(palette.IsPalettised()); // drawing from it kept it a palette image
}

TEST_F(TransformTest, RotatedBoxOutsideClipLeavesDestinationUnmarked) {
    MemoryImage src, dest;
    Fill(src, 10, 10, 0xFFFFFFFF);
    Fill(dest, 50, 50, 0xFF000000);
    const int before = dest.mBitsChangedCount;
    // The turned box stays within about 7.1 pixels of (105, 105), far from the 50 x 50 clip. The
    // change counter must then stay put, while the source still counts as drawn from.
    dest.BltRotated(&src, 100, 100, Rect(0, 0, 10, 10), Rect(0, 0, 50, 50), Color::White, 0, 0.3, 5, 5);
    EXPECT_EQ(dest.mBitsChangedCount, before);
    EXPECT_TRUE(src.mDrawnFrom);
}

TEST_F(TransformTest, RotatedOtherDrawModesAdd) {
    for (int mode : {1, 2}) {
        MemoryImage src, dest;
        Fill(src, 6, 6, 0xFF102030);
        Fill(dest, 10, 10, 0xFF405060);
        dest.BltRotated(&src, 2, 2, Rect(0, 0, 6, 6), Rect(0, 0, 10, 10), Color::White, mode, 0.0, 0, 0);
        // Both modes add channel by channel: 0x10 + 0x40 = 0x50, 0x20 + 0x50 = 0x70 and 0x30 +
        // 0x60 = 0x90. The two opaque alphas stay at 0xFF instead of wrapping.
        EXPECT_EQ(At(dest, 4, 4), 0xFF507090u) << mode;
    }
}

TEST_F(TransformTest, ColourisedRotationTints) {
    MemoryImage src, dest;
    Fill(src, 6, 6, 0xFFFFFFFF);
    Fill(dest, 10, 10, 0xFF000000);
    // White times the colour is pure red at alpha 128, which over opaque black leaves 128, or
    // 0x80, in red.
    dest.BltRotated(&src, 2, 2, Rect(0, 0, 6, 6), Rect(0, 0, 10, 10), Color(255, 0, 0, 128), 0, 0.0, 0, 0);
    EXPECT_LE(MaxDiff({At(dest, 4, 4)}, {0xFF800000u}), 1);
}

// A source rectangle reaching past the image samples only the image, and draws it where it would have been.
TEST_F(TransformTest, SourceFootprintsStayInsideTheImage) {
    MemoryImage src;
    Set(src, Noise(10 * 10, 5, false), 10);
    // The 10 x 10 image sits in the middle of this 20 x 20 rectangle, five pixels in from its left
    // and top. Each call maps the rectangle at its own size to destination (0, 0), so the image
    // must show at (5, 5) with a border of untouched zeros.
    const Rect outside(-5, -5, 20, 20);
    auto expectImageAt = [&](MemoryImage& dest, int ox, int oy, int tolerance, const char* what) {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool inside = x >= ox && y >= oy && x < ox + 10 && y < oy + 10;
                const uint32_t expected = inside ? At(src, x - ox, y - oy) : 0u;
                EXPECT_LE(MaxDiff({At(dest, x, y)}, {expected}), tolerance) << what << " " << x << "," << y;
            }
    };
    MemoryImage rotated, stretched, smooth, matrix;
    for (MemoryImage* d : {&rotated, &stretched, &smooth, &matrix})
        Fill(*d, 30, 30, 0);
    const Rect clip(0, 0, 30, 30);
    rotated.BltRotated(&src, 0, 0, outside, clip, Color::White, 0, 0.0, 0, 0);
    stretched.StretchBlt(&src, Rect(0, 0, 20, 20), outside, clip, Color::White, 0, true);
    smooth.StretchBlt(&src, Rect(0, 0, 20, 20), outside, clip, Color::White, 0, false);
    Matrix3 identity;
    // BltMatrix places the middle of the source rectangle, not its corner, so (10, 10) puts the 20
    // x 20 quad where the other three calls put theirs.
    matrix.BltMatrix(&src, 10.0f, 10.0f, identity, clip, Color::White, 0, outside, false);
    expectImageAt(rotated, 5, 5, 0, "rotated");
    expectImageAt(stretched, 5, 5, 0, "fast");
    expectImageAt(smooth, 5, 5, 0, "smooth");
    expectImageAt(matrix, 5, 5, 0, "matrix");
}

TEST_F(TransformTest, FastStretchRepeatsColumnsAndRows) {
    MemoryImage src, dest;
    const std::vector<uint32_t> words = Noise(10 * 10, 9, false);
    Set(src, words, 10);
    Fill(dest, 20, 20, 0);
    // At exactly twice the size each source pixel fills a 2 x 2 block without mixing: destination
    // columns 0 and 1 show source column 0, and column 19 shows column 9.
    dest.StretchBlt(&src, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), Color::White, 0, true);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(At(dest, x, y), words[(y / 2) * 10 + x / 2]) << x << "," << y;
}

TEST_F(TransformTest, StretchColourRules) {
    MemoryImage src, fastRed, smoothRed, smoothWhite;
    Set(src, Noise(8 * 8, 4, true), 8);
    for (MemoryImage* d : {&fastRed, &smoothRed, &smoothWhite})
        Fill(*d, 16, 16, 0xFF808080);
    const Rect dest(0, 0, 13, 11), srcRect(0, 0, 8, 8), clip(0, 0, 16, 16);
    const Color red(255, 0, 0);
    // With a colour other than white the fast stretch draws nothing at all, so the grey fill must
    // survive in all 256 pixels.
    fastRed.StretchBlt(&src, dest, srcRect, clip, red, 0, true);
    smoothRed.StretchBlt(&src, dest, srcRect, clip, red, 0, false);
    smoothWhite.StretchBlt(&src, dest, srcRect, clip, Color::White, 0, false);
    EXPECT_EQ(Pixels(fastRed), std::vector<uint32_t>(256, 0xFF808080)); // the fast path cannot colourise
    EXPECT_EQ(Pixels(smoothRed), Pixels(smoothWhite));                   // the smooth path ignores the colour
}

TEST_F(TransformTest, SmoothStretch) {
    // Shrinking by two averages each 2 x 2 block; enlarging a constant image keeps it constant.
    MemoryImage checker, shrunk, constant, grown;
    std::vector<uint32_t> words(8 * 8);
    // Pixels whose column and row add up to an odd number are white, so each 2 x 2 block holds two
    // white and two black ones. Their mean is 127.5, which is why one step either side of 0x80 is
    // accepted.
    for (int i = 0; i < 64; ++i)
        words[i] = ((i % 8) + (i / 8)) % 2 ? 0xFFFFFFFF : 0xFF000000;
    Set(checker, words, 8);
    // The blue fill differs from any grey, so a pixel left undrawn fails the check.
    Fill(shrunk, 4, 4, 0xFF0000FF);
    shrunk.StretchBlt(&checker, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Color::White, 0, false);
    for (uint32_t p : Pixels(shrunk))
        EXPECT_LE(MaxDiff({p}, {0xFF808080}), 1);
    Fill(constant, 5, 3, 0xFF336699);
    Fill(grown, 40, 40, 0);
    // The ratios 5 : 37 and 3 : 29 give fractional weights nearly everywhere, yet the colour must
    // come out exactly, up to the last column 37 and the last row 30.
    grown.StretchBlt(&constant, Rect(1, 2, 37, 29), Rect(0, 0, 5, 3), Rect(0, 0, 40, 40), Color::White, 0, false);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(At(grown, x, y), x >= 1 && x < 38 && y >= 2 && y < 31 ? 0xFF336699u : 0u) << x << "," << y;
}

TEST_F(TransformTest, SmoothStretchCutByClipMatchesUncut) {
    MemoryImage src, whole, pieces;
    Set(src, Noise(9 * 7, 21, true), 9);
    Fill(whole, 30, 30, 0xFF102030);
    Fill(pieces, 30, 30, 0xFF102030);
    // The clips below tile the 30 x 30 destination without overlap, cutting at column 13 and,
    // right of it, at row 11. The source has alpha, so a pixel drawn twice would blend twice. A
    // destination column is 7 / 25 = 0.28 source columns wide, so the cut at 13 falls 11 * 0.28 =
    // 3.08 columns into the source rectangle; rounding that start would shift the right-hand
    // pieces against the whole.
    const Rect dest(2, 3, 25, 22), srcRect(1, 1, 7, 5);
    whole.StretchBlt(&src, dest, srcRect, Rect(0, 0, 30, 30), Color::White, 0, false);
    pieces.StretchBlt(&src, dest, srcRect, Rect(0, 0, 13, 30), Color::White, 0, false);
    pieces.StretchBlt(&src, dest, srcRect, Rect(13, 0, 17, 11), Color::White, 0, false);
    pieces.StretchBlt(&src, dest, srcRect, Rect(13, 11, 17, 19), Color::White, 0, false);
    EXPECT_EQ(Pixels(whole), Pixels(pieces));
}

TEST_F(TransformTest, EmptyRectanglesDrawNothing) {
    MemoryImage src, dest;
    Fill(src, 8, 8, 0xFFFFFFFF);
    Fill(dest, 16, 16, 0xFF000000);
    const Rect clip(0, 0, 16, 16);
    // A zero width or height in either rectangle, and a negative one, must count as empty.
    const struct {
        Rect dest, src;
    } cases[] = {
        {Rect(0, 0, 0, 10), Rect(0, 0, 8, 8)},  {Rect(0, 0, 10, 0), Rect(0, 0, 8, 8)},
        {Rect(0, 0, 10, 10), Rect(0, 0, 0, 8)}, {Rect(0, 0, 10, 10), Rect(0, 0, 8, 0)},
        {Rect(0, 0, -4, 10), Rect(0, 0, 8, 8)}, {Rect(0, 0, 10, 10), Rect(0, 0, 8, -3)},
    };
    for (const auto& c : cases)
        for (bool fast : {false, true}) {
            dest.StretchBlt(&src, c.dest, c.src, clip, Color::White, 0, fast);
            Rect clipped;
            RectD frac;
            // The clipping step itself has to report that nothing is left; its two output
            // rectangles are not looked at afterwards.
            EXPECT_FALSE(ClipStretchRects(c.dest, c.src, clip, clipped, frac));
        }
    EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(256, 0xFF000000));
    dest.BltRotated(&src, 2, 2, Rect(0, 0, 0, 8), clip, Color::White, 0, 0.5, 0, 0);
    dest.BltMatrix(&src, 8, 8, Matrix3(), clip, Color::White, 0, Rect(0, 0, 8, 0), true);
    EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(256, 0xFF000000));
}

TEST_F(TransformTest, ClipStretchRectsMirrorMeasuresFromTheRight) {
    Rect clipped;
    RectD src;
    // One destination column covers half a source column. Mirrored, destination column 0 starts at
    // the source's right edge, 10 + 10 = 20, so 8 columns reach back 4, to 16. Without the
    // mirroring the same clip would select source 10 to 14.
    ASSERT_TRUE(ClipStretchRectsMirror(Rect(0, 0, 20, 10), Rect(10, 0, 10, 5), Rect(0, 0, 8, 10), clipped, src));
    EXPECT_EQ(clipped, Rect(0, 0, 8, 10));
    // The left 8 destination columns show the right 4 source columns.
    EXPECT_DOUBLE_EQ(src.mX, 16.0);
    EXPECT_DOUBLE_EQ(src.mWidth, 4.0);
}

TEST_F(TransformTest, IdentityBltMatrixMatchesBlt) {
    // At one texel per pixel the samples fall on texel centres, so linear filtering must give the
    // same picture as point sampling, with and without alpha.
    for (bool alpha : {false, true})
        for (bool linear : {false, true}) {
            MemoryImage src, viaBlt, viaMatrix;
            Set(src, Noise(10 * 6, 17, alpha), 10);
            Fill(viaBlt, 24, 20, 0xFF405060);
            Fill(viaMatrix, 24, 20, 0xFF405060);
            viaBlt.Blt(&src, 7, 3, Rect(0, 0, 10, 6), Color::White, DRAWMODE_NORMAL);
            // The quad is centred on (x - 0.5, y - 0.5), so its edges fall between pixel centres.
            viaMatrix.BltMatrix(&src, 7 + 5, 3 + 3, Matrix3(), Rect(0, 0, 24, 20), Color::White, 0,
                                Rect(0, 0, 10, 6), linear);
            EXPECT_LE(MaxDiff(Pixels(viaBlt), Pixels(viaMatrix)), 1) << "alpha " << alpha << " linear " << linear;
        }
}

TEST_F(TransformTest, MatrixClipsToTheClipRectangle) {
    MemoryImage src, dest;
    Fill(src, 10, 10, 0xFFFFFFFF);
    Fill(dest, 20, 20, 0xFF000000);
    Matrix3 m;
    m.Scale(3, 3);
    m.Rotate(0.4f);
    // The quad is 30 x 30, so its edges are 15 from the centre at (10, 10) at any angle. The
    // farthest corner of the clip is about 7.8 away, so the clip is covered completely and alone
    // decides which pixels turn white.
    dest.BltMatrix(&src, 10, 10, m, Rect(4, 5, 8, 6), Color::White, 0, Rect(0, 0, 10, 10), true);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(At(dest, x, y), Rect(4, 5, 8, 6).Contains(x, y) ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
}

// Two triangles sharing an edge cover a square exactly once: a translucent fill shows no seam and no double blend.
TEST_F(TransformTest, TrianglesShareEdgesWithoutGapsOrOverlap) {
    MemoryImage tex, dest;
    Fill(tex, 4, 4, 0x80FFFFFF);
    Fill(dest, 16, 16, 0xFF000000);
    const TexVertex tl{1.5f, 2.5f, 0, 0, 0}, tr{11.5f, 2.5f, 1, 0, 0}, bl{1.5f, 12.5f, 0, 1, 0}, br{11.5f, 12.5f, 1, 1, 0};
    // The shared diagonal from tl to br runs at 45 degrees straight through pixel centres such as
    // (2, 3) and (3, 4). Those ties must go to exactly one of the two triangles.
    const TexVertex triangles[2][3] = {{tl, tr, br}, {tl, br, bl}};
    dest.DrawTexturedTriangles(&tex, triangles, 2, Rect(0, 0, 16, 16), Color::White, 0, 0.5f, 0.5f, false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x < 12 && y >= 3 && y < 13;
            // One blend of half-transparent white over black gives 0x7F. A pixel covered twice
            // would reach about 0xBF, and a gap would stay black.
            EXPECT_EQ(At(dest, x, y), inside ? 0xFF7F7F7Fu : 0xFF000000u) << x << "," << y;
        }
}

TEST_F(TransformTest, VertexColoursInterpolateAndZeroTakesTheDrawColour) {
    MemoryImage tex, dest;
    Fill(tex, 2, 2, 0xFFFFFFFF);
    Fill(dest, 40, 4, 0xFF000000);
    // A horizontal band from red to blue; the right vertices have no colour and take the draw colour (blue).
    const TexVertex a{-0.5f, -0.5f, 0, 0, 0xFFFF0000}, b{39.5f, -0.5f, 1, 0, 0}, c{-0.5f, 3.5f, 0, 1, 0xFFFF0000},
                    d{39.5f, 3.5f, 1, 1, 0};
    const TexVertex triangles[2][3] = {{a, b, d}, {a, d, c}};
    dest.DrawTexturedTriangles(&tex, triangles, 2, Rect(0, 0, 40, 4), Color(0, 0, 255), 0, 0, 0, false);
    // The colour runs over 40 pixels from -0.5 to 39.5, so pixel centres never quite reach the
    // ends: column 0 has about 252 red and 3 blue. Column 20 lies just past the middle, with about
    // 124 red and 131 blue, hence the tolerance of 8.
    const uint32_t left = At(dest, 0, 1), mid = At(dest, 20, 1), right = At(dest, 39, 1);
    EXPECT_GT(R(left), 245);
    EXPECT_LT(B(left), 10);
    EXPECT_NEAR(R(mid), 127, 8);
    EXPECT_NEAR(B(mid), 127, 8);
    EXPECT_GT(B(right), 245);
    EXPECT_EQ(A(mid), 255);
}

TEST_F(TransformTest, TrianglesWithNonFiniteCoordinatesAreSkipped) {
    MemoryImage tex, dest;
    Fill(tex, 2, 2, 0xFFFFFFFF);
    Fill(dest, 8, 8, 0xFF000000);
    const float nan = std::nanf("");
    // The second triangle's 1e30 is finite, so it must still be drawn, although such a coordinate
    // is far beyond integer range. It covers the corner where x + y is below 8, which includes (1,
    // 1) but not (7, 7).
    const TexVertex triangles[2][3] = {{{nan, 0, 0, 0, 0}, {8, 0, 1, 0, 0}, {0, 8, 0, 1, 0}},
                                       {{0, 0, 1e30f, 0, 0}, {8, 0, -1e30f, 0, 0}, {0, 8, 0, 1, 0}}};
    dest.DrawTexturedTriangles(&tex, triangles, 2, Rect(0, 0, 8, 8), Color::White, 0, 0, 0, true);
    EXPECT_EQ(At(dest, 7, 7), 0xFF000000u);   // the first was skipped; the second is left of the diagonal
    EXPECT_EQ(At(dest, 1, 1), 0xFFFFFFFFu);   // wild texture coordinates clamp to the texture
}

TEST_F(TransformTest, TexturedTrianglesZDrawNothingButMarkTheDestination) {
    MemoryImage tex, dest;
    Fill(tex, 2, 2, 0xFFFFFFFF);
    Fill(dest, 8, 8, 0xFF000000);
    // Callers can see this call by its marks alone: the source is flagged as drawn from and the
    // destination's counter rises by exactly one, while the pixels stay the same.
    const int before = dest.mBitsChangedCount;
    const TexVertexZ triangles[1][3] = {{{0, 0, 0, 0, 0, 0}, {8, 0, 0, 1, 0, 0}, {0, 8, 0, 0, 1, 0}}};
    dest.DrawTexturedTrianglesZ(&tex, triangles, 1, Rect(0, 0, 8, 8), Color::White, 0, 0, 0, false);
    EXPECT_TRUE(tex.mDrawnFrom);
    EXPECT_EQ(dest.mBitsChangedCount, before + 1);
    EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(64, 0xFF000000));
}

// Small golden images of the filtered paths, computed once and checked in: they catch any change to the filter's
// rounding that the property tests above would let through.
TEST_F(TransformTest, GoldenChecksums) {
    MemoryImage src;
    Set(src, Noise(16 * 12, 99, true), 16);
    // Each drawing starts from a fresh destination with the same fill, so the three checksums do
    // not depend on each other or on their order.
    auto run = [&](auto draw) {
        MemoryImage dest;
        Fill(dest, 32, 32, 0xFF204060);
        draw(dest);
        const std::vector<uint32_t> p = Pixels(dest);
        return Reference::Checksum(p.data(), p.size());
    };
    const Rect clip(0, 0, 32, 32), whole(0, 0, 16, 12);
    const uint64_t rotated = run([&](MemoryImage& d) {
        // The fractional position and the angle of about 30 degrees keep the filter weights
        // uneven, so that rounding has an effect on the result.
        d.BltRotated(&src, 6.25f, 9.5f, whole, clip, Color::White, 0, 0.5236, 8.0f, 6.0f);
    });
    const uint64_t smooth = run([&](MemoryImage& d) {
        d.StretchBlt(&src, Rect(1, 2, 29, 21), whole, clip, Color::White, 0, false);
    });
    const uint64_t matrix = run([&](MemoryImage& d) {
        Matrix3 m;
        // Both scale factors are equal, so swapping the two steps would describe the same
        // transform, but it could round differently and change the checksum.
        m.Rotate(0.5236f);
        m.Scale(1.25f, 1.25f);
        d.BltMatrix(&src, 16, 16, m, clip, Color::White, 0, whole, true);
    });
    // A checksum tells that some pixel changed, not which or by how much. The constants are
    // decimal, while the message added on a failure prints the new value in hexadecimal.
    EXPECT_EQ(rotated, 8663458415462985711ull) << std::hex << rotated;
    EXPECT_EQ(smooth, 16784245203899402598ull) << std::hex << smooth;
    EXPECT_EQ(matrix, 164505576020915767ull) << std::hex << matrix;
}

} // namespace
