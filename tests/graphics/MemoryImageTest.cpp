/*
 * Exercises the software image: its pixel storage, the alpha flags found by analysis, the buffers
 * built on demand from the pixels, and the palette and native forms that let the ARGB copy be
 * dropped and rebuilt. Tests typically load a few literal pixels through Set, ask for a flag or
 * buffer and compare it with worked values. Buffers derived from the pixels hold until the pixels
 * change, so public members are inspected to see which forms exist at a given moment. The
 * fixture's mHost tracks the images and supplies the display layout and the 3-D mode.
 */
#include "engine/graphics/MemoryImage.h"

#include <vector>

#include "engine/graphics/NativeDisplay.h"
#include "tests/graphics/GraphicsTestHost.h"

using namespace Vell;

namespace {

class MemoryImageTest : public GraphicsTest {
protected:
    // An image whose pixels are the given words, analysed.
    void Set(MemoryImage& img, const std::vector<uint32_t>& words, int width) {
        // The height is the word count divided by the width, so the list should fill whole rows. A
        // failed ASSERT returns from this helper but does not stop the calling test.
        ASSERT_TRUE(img.SetPixels(words.data(), width, static_cast<int>(words.size()) / width, true));
    }
    // GetPixels rebuilds a dropped ARGB copy and turns a palette image back to ARGB, so reading
    // through this helper changes the image. Checks on mBits or IsPalettised have to come before
    // it. The guard word is not part of the result.
    std::vector<uint32_t> Pixels(MemoryImage& img) {
        const uint32_t* p = img.GetPixels();
        return std::vector<uint32_t>(p, p + img.GetPixelCount());
    }
};

} // namespace

TEST_F(MemoryImageTest, RegistersWithItsHost) {
    {
        // The inner scope destroys both images before the counts are read again. The copy
        // registers on its own account, which makes two.
        MemoryImage a;
        MemoryImage b(a);
        EXPECT_EQ(mHost.GetImageCount(), 2u);
        EXPECT_TRUE(mHost.HasImage(&b));
    }
    EXPECT_EQ(mHost.GetImageCount(), 0u);
    EXPECT_EQ(mHost.mRemove3DCount, 2); // unregistering drops the 3-D data too
}

TEST_F(MemoryImageTest, CreateRefusesSizesOutsideTheCap) {
    MemoryImage img;
    struct Case {
        int w, h;
        bool ok;
    } cases[] = {
        {0, 0, true},
        {800, 600, true},
        {-1, 10, false},
        {10, -1, false},
        {MemoryImage::kMaxDimension + 1, 1, false},
        {MemoryImage::kMaxDimension, MemoryImage::kMaxDimension, false}, // 2^30 pixels: past the pixel cap
        {65536, 65536, false}, // 2^32 pixels would wrap a 32-bit count to 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(img.Create(c.w, c.h), c.ok) << c.w << "x" << c.h;
        if (c.ok) {
            EXPECT_EQ(img.GetWidth(), c.w);
        }
    }
    // One word is enough for a 65536 x 65536 request because the size must be refused before the
    // source is read.
    uint32_t word = 0;
    EXPECT_FALSE(img.SetPixels(&word, 65536, 65536, false));
    EXPECT_FALSE(img.SetPixels(nullptr, 2, 2, false));
}

TEST_F(MemoryImageTest, FreshImageReportsTransparencyAndAlphaUntilAnalysed) {
    MemoryImage img;
    img.Create(4, 4);
    // Until an analysis has run, both flags give the cautious answer, true. The analysis then
    // finds transparency but no partial alpha in the new pixels.
    EXPECT_TRUE(img.mHasTrans);
    EXPECT_TRUE(img.mHasAlpha);
    const uint32_t* p = img.GetPixels();
    // 4 x 4 pixels occupy indexes 0 to 15, so the storage is one word longer than the pixel count
    // and the guard sits at 16.
    EXPECT_EQ(p[16], MemoryImage::kGuardWord);
    img.AnalyseAlpha();
    EXPECT_TRUE(img.mHasTrans);
    EXPECT_FALSE(img.mHasAlpha);
}

TEST_F(MemoryImageTest, AnalyseAlphaTable) {
    struct Case {
        std::vector<uint32_t> px;
        // trans means some pixel has alpha 0, and alpha means some pixel lies strictly between 0
        // and 255. The two are independent, as the last row shows with alphas 0 and 1.
        bool trans, alpha;
    } cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0xFF000000, 0x00FFFFFF}, true, false},
        {{0x80000000, 0xFFFFFFFF}, false, true},
        {{0x00000000, 0x01000000}, true, true},
    };
    for (const Case& c : cases) {
        MemoryImage img;
        Set(img, c.px, 2);
        EXPECT_EQ(img.mHasTrans, c.trans);
        EXPECT_EQ(img.mHasAlpha, c.alpha);
    }
}

TEST_F(MemoryImageTest, FixedFlagsSurviveDrawing) {
    MemoryImage img;
    Set(img, {0xFF000000, 0xFF000000}, 2);
    // Flags set by hand are pinned: neither a change to the pixels nor an explicit analysis may
    // replace them.
    img.SetAlphaFlags(false, false);
    img.ClearRect(Rect(0, 0, 1, 1));
    img.AnalyseAlpha();
    EXPECT_FALSE(img.mHasTrans);
    EXPECT_FALSE(img.mHasAlpha);
}

TEST_F(MemoryImageTest, RunLengthsTable) {
    struct Case {
        std::vector<uint32_t> px;
        int width;
        // Each byte counts the pixels left in its run, itself included, so a drawing loop can
        // start at any column. Pixels group by opaque, transparent or partial alpha, not by
        // colour: the first row has two opaque, one transparent and two partial pixels, giving 2
        // 1, 1, 2 1.
        std::vector<uint8_t> runs;
    } cases[] = {
        {{0xFF000000, 0xFF111111, 0x00000000, 0x80000000, 0x80FFFFFF}, 5, {2, 1, 1, 2, 1}},
        {{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}, 2, {2, 1, 2, 1}}, // runs never cross rows
        {{0xFF000000, 0x00000000, 0x10000000}, 1, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        MemoryImage img;
        Set(img, c.px, c.width);
        const uint8_t* runs = img.GetAlphaRunLengths();
        EXPECT_EQ(std::vector<uint8_t>(runs, runs + c.runs.size()), c.runs);
    }
}

TEST_F(MemoryImageTest, LongRunsAreCappedAt255) {
    MemoryImage img;
    std::vector<uint32_t> px(300, 0xFF123456);
    Set(img, px, 300);
    const uint8_t* runs = img.GetAlphaRunLengths();
    // A count must fit a byte. Entry 45 has exactly 300 - 45 = 255 pixels left, so it and those
    // before it read 255; from entry 46, with 254 left, the true count shows.
    for (int i = 0; i < 46; ++i)
        ASSERT_EQ(runs[i], 255) << i;
    for (int i = 46; i < 300; ++i)
        ASSERT_EQ(runs[i], 300 - i) << i;
}

TEST_F(MemoryImageTest, AdditiveRunsClassifyByNativeColour) {
    MemoryImage img;
    // Black, and near-black colours that premultiply to zero, form the skipped class.
    Set(img, {0xFF000000, 0x00FFFFFF, 0x01010000, 0x80000000, 0xFF0000FF, 0xFF010000}, 6);
    // With the scaling shown in NativeDataTable, 0x01010000 gives (1 * 2) >> 8 = 0 and is skipped,
    // while 0xFF010000 gives (1 * 256) >> 8 = 1 and is drawn. That makes four skipped pixels
    // followed by two drawn ones.
    const uint8_t* runs = img.GetAdditiveRunLengths(nullptr);
    EXPECT_EQ(std::vector<uint8_t>(runs, runs + 6), (std::vector<uint8_t>{4, 3, 2, 1, 2, 1}));
}

TEST_F(MemoryImageTest, DerivedBuffersAreDroppedOnChange) {
    MemoryImage img;
    Set(img, {0xFF000000, 0x00000000}, 2);
    img.GetAlphaRunLengths();
    img.GetPremultipliedNativeData(nullptr);
    // The count is taken after both buffers have been built, so the step of one belongs to
    // FillRect alone.
    const int count = img.mBitsChangedCount;
    img.FillRect(Rect(0, 0, 1, 1), Color(1, 2, 3), 0);
    EXPECT_EQ(img.mBitsChangedCount, count + 1);
    EXPECT_EQ(img.mRLAlphaData, nullptr);
    EXPECT_EQ(img.mNativeAlphaData, nullptr);
}

// The sprite path marks the change without its virtual call: a destination that was itself a sprite must still
// drop the sources built from its old pixels, count the change and stay known opaque.
TEST_F(MemoryImageTest, ASpriteOnAnImageDropsWhatWasDerivedFromIt) {
    MemoryImage screen, sprite, copy;
    Set(screen, std::vector<uint32_t>(16, 0xFF102030), 4);
    Set(sprite, std::vector<uint32_t>(4, 0xFFC0FFEE), 2);
    Set(copy, std::vector<uint32_t>(16, 0xFF000000), 4);
    sprite.GetOpaqueBlendSource();
    // Building the blend source here gives screen a stale buffer to drop. Without it the later
    // null check would prove nothing.
    ASSERT_NE(screen.GetOpaqueBlendSource(), nullptr);
    screen.GetAlphaRunLengths();
    const int count = screen.mBitsChangedCount;
    screen.Blt(&sprite, 3, -1, Rect(0, 0, 2, 2), Color::White, 0); // hangs over two edges
    EXPECT_EQ(screen.mBitsChangedCount, count + 1);
    EXPECT_EQ(screen.mOpaqueBlendSource, nullptr);
    EXPECT_EQ(screen.mRLAlphaData, nullptr);
    EXPECT_TRUE(screen.AlphaFlagsCurrent());
    EXPECT_FALSE(screen.mHasAlpha || screen.mHasTrans);
    copy.Blt(&screen, 0, 0, Rect(0, 0, 4, 4), Color::White, 0);
    const uint32_t* p = copy.GetPixels();
    // At (3, -1) only the sprite's bottom left pixel lands on the 4 x 4 screen, at column 3 of row
    // 0. The neighbours at index 2 and, one row down, at index 7 must keep the old colour.
    EXPECT_EQ(p[3] & 0xFFFFFF, 0xC0FFEEu) << "the copy shows the sprite, not the old blend source";
    EXPECT_EQ(p[2] & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(p[7] & 0xFFFFFF, 0x102030u);
}

TEST_F(MemoryImageTest, NativeDataTable) {
    struct Case {
        NativeDisplay display;
        // The native word keeps alpha in its top byte. In 565, grey 0x80 becomes 16 << 11 | 32 <<
        // 5 | 16 = 0x8410.
        uint32_t argb, native;
    } cases[] = {
        {NativeDisplay::Make888(), 0xFFFF8040, 0xFFFF8040},
        {NativeDisplay::Make888(), 0x80FF8040, 0x80804020}, // (c * 129) >> 8
        {NativeDisplay::Make888(), 0x00FFFFFF, 0x00000000},
        {NativeDisplay::Make565(), 0xFFFFFFFF, 0xFF00FFFF},
        {NativeDisplay::Make565(), 0xFF808080, 0xFF008410},
        {NativeDisplay::Make555(), 0xFFFFFFFF, 0xFF007FFF},
    };
    for (const Case& c : cases) {
        MemoryImage img;
        Set(img, {c.argb}, 1);
        EXPECT_EQ(img.GetPremultipliedNativeData(&c.display)[0], c.native) << std::hex << c.argb;
    }
}

TEST_F(MemoryImageTest, NativeDisplayDerivesBitsShiftsAndTables) {
    const NativeDisplay d = NativeDisplay::Make565();
    EXPECT_EQ(d.mRedShift, 11);
    EXPECT_EQ(d.mGreenShift, 5);
    EXPECT_EQ(d.mBlueShift, 0);
    EXPECT_EQ(d.mRedBits, 5);
    EXPECT_EQ(d.mGreenBits, 6);
    EXPECT_EQ(d.mRedTable[255], 0xF800);
    // 0x7800 is 15 << 11, as 128 * 31 / 255 truncates to 15.
    EXPECT_EQ(d.mRedTable[128], 0x7800);
    // The clamp tables cover the sum of two channel values: 31 + 31 = 62 needs 63 entries, and 63
    // + 63 = 126 needs 127. Sums past the channel maximum read as that maximum, as green 100 does
    // with 63.
    EXPECT_EQ(d.mRedClamp.size(), 63u);
    EXPECT_EQ(d.mGreenClamp.size(), 127u);
    EXPECT_EQ(d.mGreenClamp[100], 63);
    const NativeDisplay e = NativeDisplay::Make888();
    EXPECT_EQ(e.mRedShift, 16);
    EXPECT_EQ(e.mBlueBits, 8);
}

TEST_F(MemoryImageTest, DroppedPixelCopyComesBackFromTheNativeCopy) {
    MemoryImage img;
    // These pixels are opaque or wholly zero, so premultiplying loses nothing and exact equality
    // can be asked of the rebuilt copy.
    const std::vector<uint32_t> px = {0xFF102030, 0x00000000, 0xFFFFFFFF, 0xFF000000};
    Set(img, px, 2);
    img.DropPixelCopy();
    EXPECT_EQ(img.mBits, nullptr);
    EXPECT_TRUE(img.mPurgeBits);
    EXPECT_EQ(Pixels(img), px);
    img.Reinitialise(); // purgeable: the ARGB copy goes again
    EXPECT_EQ(img.mBits, nullptr);
}

TEST_F(MemoryImageTest, DropPixelCopyKeepsPixelsWhileTheDisplayLayoutIsUnknown) {
    // A default display has no colour layout to build a native copy in, so dropping the ARGB words
    // would lose the image.
    mHost.mDisplay = NativeDisplay();
    MemoryImage img;
    Set(img, {0xFF102030}, 1);
    img.DropPixelCopy();
    EXPECT_NE(img.mBits, nullptr);
    EXPECT_EQ(Pixels(img)[0], 0xFF102030u);
}

TEST_F(MemoryImageTest, DropPixelCopyIn3DModeKeepsPixelsWithout3DData) {
    mHost.mIs3D = true;
    MemoryImage img;
    Set(img, {0xFF102030}, 1);
    // In 3-D mode the pixels could be dropped if the 3-D data held them. None exists here, so the
    // ARGB copy has to stay.
    img.DropPixelCopy();
    EXPECT_NE(img.mBits, nullptr);
}

TEST_F(MemoryImageTest, PaletteConversionAt256And257Colours) {
    // A palette index is one byte, so 256 colours still fit and 257 must be refused with the
    // pixels left as they were.
    for (int colours : {1, 255, 256, 257}) {
        MemoryImage img;
        std::vector<uint32_t> px;
        for (int i = 0; i < 600; ++i)
            px.push_back(0xFF000000u | static_cast<uint32_t>((i % colours) * 0x010203));
        Set(img, px, 30);
        const bool ok = img.ConvertToPalette();
        EXPECT_EQ(ok, colours <= 256) << colours;
        EXPECT_EQ(img.mWantPal, ok);
        EXPECT_EQ(img.IsPalettised(), ok);
        EXPECT_EQ(img.mBits == nullptr, ok);
        if (ok) {
            // Table entries are numbered in order of first appearance. With 256 colours the last
            // pixel has index 599 - 512 = 87.
            EXPECT_EQ(img.mColorIndices[599], static_cast<uint8_t>(599 % colours));
            // Marking the bits changed forces a real scan in place of the flags already known.
            img.mBitsChanged = true;
            img.AnalyseAlpha(); // the unused table entries must not invent transparency
            EXPECT_FALSE(img.mHasTrans);
        }
        EXPECT_EQ(Pixels(img), px) << colours;
    }
}

TEST_F(MemoryImageTest, PaletteImageBecomesArgbAndReturnsOnReinitialise) {
    MemoryImage img;
    Set(img, {0xFF0000FF, 0x00000000, 0xFF0000FF, 0x80FF0000}, 2);
    ASSERT_TRUE(img.ConvertToPalette());
    EXPECT_TRUE(img.ConvertToPalette()); // already palettised
    const std::vector<uint32_t> px = Pixels(img);
    EXPECT_FALSE(img.IsPalettised());
    EXPECT_EQ(px[3], 0x80FF0000u);
    // Reading the pixels gave up the palette form, but the earlier conversion is remembered and
    // Reinitialise goes back to it.
    img.Reinitialise();
    EXPECT_TRUE(img.IsPalettised());
    EXPECT_EQ(img.mBits, nullptr);
}

TEST_F(MemoryImageTest, CopyIsDeepWithSameFlagsAndNo3DData) {
    MemoryImage a;
    Set(a, {0xFF0000FF, 0x80000000}, 2);
    a.mFilePath = "images/a";
    a.mD3DFlags = 0x08;
    a.GetAlphaRunLengths();
    MemoryImage b(a);
    EXPECT_EQ(b.mBitsChangedCount, a.mBitsChangedCount);
    EXPECT_EQ(b.mHasAlpha, true);
    EXPECT_EQ(b.mD3DFlags, 0x08u);
    EXPECT_EQ(b.mD3DData, nullptr);
    EXPECT_TRUE(b.mFilePath.empty());
    EXPECT_NE(b.mBits.get(), a.mBits.get());
    EXPECT_EQ(b.mBits[2], MemoryImage::kGuardWord);
    ASSERT_NE(b.mRLAlphaData, nullptr);
    EXPECT_EQ(b.mRLAlphaData[0], 1);

    a.DropPixelCopy(); // only the native copy is left in the source
    MemoryImage c(a);
    // Copying from an image that holds only its native form must not rebuild the source's ARGB
    // words as a side effect.
    EXPECT_EQ(a.mBits, nullptr);
    EXPECT_EQ(Pixels(c)[0], 0xFF0000FFu);
}

TEST_F(MemoryImageTest, ClearAndSetPixelsOnOwnArray) {
    MemoryImage img;
    Set(img, {0xFFFFFFFF, 0xFFFFFFFF}, 2);
    // The source may be the image's own array, so SetPixels must not release the old storage
    // before it has read from it.
    EXPECT_TRUE(img.SetPixels(img.mBits.get(), 2, 1, false));
    img.Clear();
    EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{0, 0}));
}
