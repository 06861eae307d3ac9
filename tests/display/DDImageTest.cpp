// Where the one current copy of a display image lives.
#include "engine/display/DDImage.h"

#include "tests/display/DisplayFixture.h"

namespace Vell {
namespace {

using DDImageTest = DisplayTest;

// An alpha such as 0x80 is neither fully clear nor fully opaque, and neither a plain surface pixel
// nor a colour key can express that. GetSurface therefore returns null, and the fill has to change
// the pixels in mBits instead.
TEST_F(DDImageTest, PartialAlphaKeepsTheImageInMemory) {
    ASSERT_EQ(Start(32), RESULT_OK);
    auto image = Solid(4, 4, 0x80FF0000);
    EXPECT_EQ(image->GetSurface(), nullptr);
    image->FillRect(Rect(0, 0, 2, 2), Color(0, 255, 0), 0);
    EXPECT_FALSE(image->HasSurface());
    ASSERT_TRUE(image->mBits);
    EXPECT_EQ(image->mBits[0] & 0xFFFFFF, 0x00FF00u);
}

TEST_F(DDImageTest, SurfaceDrawingDropsTheMemoryCopyAndReadsBack) {
    ASSERT_EQ(Start(16), RESULT_OK);
    auto image = Solid(4, 4, 0xFF000000);
    image->FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), 0);
    EXPECT_TRUE(image->HasSurface());
    EXPECT_FALSE(image->mBits);
    // In 5-6-5, white is 0xFFFF. Widened again, red and blue give 31 << 3 = 0xF8 and green gives
    // 63 << 2 = 0xFC. Index 16 is one past the 4 x 4 pixels, where the guard word must still stand
    // after the read-back.
    const uint32_t* bits = image->GetPixels();
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits[5], 0xFFF8FCF8u) << "alpha 255, each channel's low bits zero";
    EXPECT_EQ(bits[16], MemoryImage::kGuardWord);
    EXPECT_TRUE(image->HasSurface()) << "reading leaves both copies current";

    const uint32_t red[16] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                              0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                              0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    image->SetPixels(red, 4, 4, true);
    EXPECT_FALSE(image->HasSurface()) << "changed pixels release the surface";
    // The fill covers one corner only, but it forces a surface to exist. Pixel (3, 3) lies outside
    // it, so its value can only come from the red array: 31 << 11 = 0xF800.
    image->FillRect(Rect(0, 0, 1, 1), Color(0, 0, 255), 0);
    EXPECT_EQ(SurfacePixel(*image, 3, 3), 0xF800u) << "the new surface is made from the new pixels";
}

TEST_F(DDImageTest, TransparentImagesGetAKeyNoVisiblePixelUses) {
    for (int depth : {16, 32}) {
        ASSERT_EQ(Start(depth), RESULT_OK);
        // The clear pixel converts to black, which a visible pixel also is.
        const uint32_t bits[4] = {0x00000000, 0xFF000000, 0xFF0000FF, 0x00123456};
        auto image = std::make_unique<DDImage>(mDisplay.get());
        image->SetPixels(bits, 4, 1, true);
        ASSERT_TRUE(image->GetSurface()) << depth;
        // Pixels 0 and 3 have alpha 0 and must both hold the key, whatever colour they carried.
        // Pixel 1 is visible black, so the key cannot be 0, and pixel 2 rules out blue as well.
        const uint32_t key = image->mSurface->ColorKey();
        EXPECT_TRUE(image->mSurface->HasColorKey());
        EXPECT_NE(key & 0xFFFFFF, 0u) << depth;
        EXPECT_NE(key & 0xFFFFFF, SurfacePixel(*image, 2, 0) & 0xFFFFFF) << depth;
        EXPECT_EQ(SurfacePixel(*image, 0, 0), key) << depth;
        EXPECT_EQ(SurfacePixel(*image, 3, 0), key) << depth;
        EXPECT_EQ(SurfacePixel(*image, 1, 0) & 0xFFFFFF, 0u) << depth;

        auto canvas = Solid(4, 1, 0xFF00FF00);
        canvas->GetSurface();
        canvas->Blt(image.get(), 0, 0, Rect(0, 0, 4, 1), Color::White, 0);
        const uint32_t green = depth == 32 ? 0x00FF00 : 0x07E0;
        EXPECT_EQ(SurfacePixel(*canvas, 0, 0) & 0xFFFFFF, green) << depth << ": clear pixels stay clear";
        EXPECT_EQ(SurfacePixel(*canvas, 1, 0) & 0xFFFFFF, 0u) << depth;

        // Once only the surface holds the image, the keyed pixels read back clear (hit tests read them so).
        image->DropPixelCopy();
        ASSERT_FALSE(image->mBits) << depth;
        const uint32_t* back = image->GetPixels();
        ASSERT_TRUE(back) << depth;
        EXPECT_EQ(back[0] >> 24, 0u) << depth;
        EXPECT_EQ(back[3] >> 24, 0u) << depth;
        EXPECT_EQ(back[1], 0xFF000000u) << depth << ": the visible pixel the key first collided with stays opaque";
        // Blue 255 keeps five bits at depth 16 and returns as 31 << 3 = 0xF8; at 32 the OR
        // restores the full 0xFF.
        EXPECT_EQ(back[2], 0xFF0000F8u | (depth == 32 ? 0xFFu : 0u)) << depth;
    }
}

TEST_F(DDImageTest, A16BitImageUsingEveryValueStaysInMemory) {
    ASSERT_EQ(Start(16), RESULT_OK);
    // The first 256 rows hold 65536 opaque pixels, one for each 16-bit value, and the extra row
    // stays clear. The image thus needs a key while no value is left for one.
    std::vector<uint32_t> bits(256 * 257, 0);
    // Spreads the 5-6-5 fields of v over eight-bit channels so that converting back yields v
    // again: 0xFFFF becomes 0xFFF8FCF8.
    for (uint32_t v = 0; v < 65536; ++v)
        bits[v] = 0xFF000000 | ((v >> 11) << 19) | (((v >> 5) & 63) << 10) | ((v & 31) << 3);
    auto image = std::make_unique<DDImage>(mDisplay.get());
    image->SetPixels(bits.data(), 256, 257, true);
    ASSERT_TRUE(image->mHasTrans);
    EXPECT_FALSE(image->GenerateSurface());
    EXPECT_EQ(image->GetSurface(), nullptr);
    // Without a surface the memory copy is the only one, so this request must leave it in place.
    // Index 256 * 256 + 5 below is in the clear last row.
    image->DropPixelCopy();
    EXPECT_FALSE(image->HasSurface());
    ASSERT_TRUE(image->GetPixels());
    EXPECT_EQ(image->GetPixels()[256 * 256 + 5], 0u) << "clear pixels stay clear";
}

TEST_F(DDImageTest, LocksNest) {
    ASSERT_EQ(Start(32), RESULT_OK);
    auto image = Solid(2, 2, 0xFF000000);
    ASSERT_TRUE(image->Lock());
    ASSERT_TRUE(image->Lock());
    // The surface stays locked until the outermost Unlock; one more call than there were locks
    // returns false.
    image->Unlock();
    EXPECT_TRUE(image->mSurface->IsLocked());
    image->Unlock();
    EXPECT_FALSE(image->mSurface->IsLocked());
    EXPECT_FALSE(image->Unlock());

    // A lock that fails on a lost surface must not be counted, or later Unlock calls would no
    // longer balance.
    mDisplay->GetDevice()->LoseSurfaces();
    EXPECT_FALSE(image->Lock());
    image->FillRect(Rect(0, 0, 2, 2), Color(255, 0, 0), 0); // nothing drawn, nothing crashes
    EXPECT_EQ(image->mLockCount, 0);
}

TEST_F(DDImageTest, LineShortcutsAndEmptySlots) {
    ASSERT_EQ(Start(32), RESULT_OK);
    auto image = Solid(8, 8, 0xFF000000);
    // A level line includes both end points, so exactly x = 1 to 6 light up on row 3. The missing
    // mBits afterwards shows that the surface was drawn on.
    image->DrawLineAA(1.0, 3.0, 6.0, 3.0, Color(255, 255, 255), 0);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(SurfacePixel(*image, x, 3) != 0, x >= 1 && x <= 6) << x;
    EXPECT_FALSE(image->mBits);

    auto additive = Solid(8, 8, 0xFF000000);
    additive->GetSurface();
    // With draw mode 1 a sloped line leaves the whole image black.
    additive->DrawLineAA(1.0, 1.0, 6.0, 4.0, Color(255, 255, 255), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(SurfacePixel(*additive, x, y), 0u);

    auto triangles = Solid(8, 8, 0xFF000000);
    triangles->GetSurface();
    ASSERT_TRUE(triangles->mBits);
    // Even with no triangles to draw, the call drops the target's memory copy and marks the source
    // as drawn from.
    triangles->DrawTexturedTrianglesZ(image.get(), nullptr, 0, Rect(0, 0, 8, 8), Color::White, 0, 0, 0, false);
    EXPECT_FALSE(triangles->mBits);
    EXPECT_TRUE(image->mDrawnFrom);
}

TEST_F(DDImageTest, SubPixelBlitsDrawThroughTheRotatedBlit) {
    ASSERT_EQ(Start(32), RESULT_OK);
    auto canvas = Solid(16, 16, 0xFF000000);
    auto source = Solid(4, 4, 0xFFFFFFFF);
    // The 4 x 4 picture spans 2.5 to 6.5 on both axes: (4, 4) is well inside, while (2, 2) sits at
    // its corner and must stay black.
    canvas->BltF(source.get(), 2.5f, 2.5f, Rect(0, 0, 4, 4), Rect(0, 0, 16, 16), Color::White, 0);
    EXPECT_FALSE(canvas->mBits);
    EXPECT_NE(SurfacePixel(*canvas, 4, 4), 0u);
    EXPECT_EQ(SurfacePixel(*canvas, 2, 2), 0u) << "the half-pixel rim is not drawn";
}

TEST_F(DDImageTest, DroppingThePixelCopyKeepsTheSurface) {
    ASSERT_EQ(Start(32), RESULT_OK);
    auto image = Solid(4, 4, 0xFF336699);
    ASSERT_TRUE(image->GetSurface());
    image->DropPixelCopy();
    EXPECT_TRUE(image->HasSurface());
    EXPECT_FALSE(image->mBits);
    EXPECT_EQ(image->GetPixels()[0], 0xFF336699u);

    // Adopted surfaces (the screen image) are left alone.
    DDImage* screen = mDisplay->GetScreenImage();
    screen->FreeAllBuffers();
    screen->DropPixelCopy();
    EXPECT_TRUE(screen->HasSurface());

    // Changing the memory kind releases the present surface, and the next GetSurface makes one
    // with the new flag. The GetPixels call above has already brought the pixels back into memory.
    image->SetVideoMemory(true);
    EXPECT_FALSE(image->HasSurface());
    ASSERT_TRUE(image->GetSurface());
    EXPECT_TRUE(image->mSurface->Caps() & kSurfaceVideoMemory);
}

} // namespace
} // namespace Vell
