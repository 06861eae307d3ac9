// The surface rasterisers, as tables over the three display formats.
#include <random>

#include "engine/graphics/MemoryImage.h"
#include "tests/display/DisplayFixture.h"

namespace Vell {
namespace {

// Each test draws on a canvas of one known raw value and compares raw surface values afterwards,
// so a stray pixel shows up as clearly as a missing one. Expected numbers differ by format because
// each rounds to its own channel widths.
class SurfaceRasterTest : public DisplayTest {
protected:
  // An opaque surface image filled with one raw value.
  std::unique_ptr<DDImage> Canvas(int w, int h, uint32_t raw) {
    auto image = Solid(w, h, 0xFF000000);
    EXPECT_TRUE(image->GetSurface());
    // Written straight into the surface, and the memory copies are dropped, so the draw under test
    // starts from the surface's contents alone.
    FillSurface(*image, raw);
    return image;
  }
  // Compares the whole raw value, so in the 32-bit format a change in the unused top byte counts
  // too.
  static int CountNot(DDImage& image, uint32_t raw) {
    int n = 0;
    for (int y = 0; y < image.mHeight; ++y)
      for (int x = 0; x < image.mWidth; ++x) n += SurfacePixel(image, x, y) != raw;
    return n;
  }
};

// One expected raw value for each display format. Depth alone cannot tell 565 from 555, as both
// are 16-bit, so the green mask decides: 0x7E0 is the six-bit green of 565.
struct PerFormat {
  uint32_t v888, v565, v555;
  uint32_t For(const DisplayFormatCase& c) const {
    return c.depth == 32 ? v888 : c.format.greenMask == 0x7E0 ? v565 : v555;
  }
};

TEST_F(SurfaceRasterTest, FillsInEveryFormat) {
  struct Case { const char* what; PerFormat start; Color color; int mode; PerFormat expected; };
  // Half white adds 128 a channel, which is 16 of 31 and 32 of 63, hence 0x8410 in 565 and 0x4210
  // in 555. Sums stop at the channel's maximum instead of carrying into the next one: 0xF0 + 0x80
  // gives 0xFF, 20 + 16 gives 31 and green 40 + 32 gives 63.
  const Case cases[] = {
      {"opaque white", {0, 0, 0}, Color(255, 255, 255), 0, {0xFEFEFE, 0xFFFF, 0x7FFF}},
      {"alpha 0 keeps", {0x123456, 0x1234, 0x1234}, Color(255, 0, 0, 0), 0, {0x123456, 0x1234, 0x1234}},
      {"additive half white", {0, 0, 0}, Color(255, 255, 255, 128), 1, {0x808080, 0x8410, 0x4210}},
      {"additive saturates", {0xF0F0F0, (20 << 11) | (40 << 5) | 20, (20 << 10) | (20 << 5) | 20},
       Color(255, 255, 255, 128), 1, {0xFFFFFF, 0xFFFF, 0x7FFF}},
      {"other modes draw nothing", {0x010203, 0x0123, 0x0123}, Color(255, 255, 255), 2, {0x010203, 0x0123, 0x0123}},
  };
  for (const DisplayFormatCase& f : kDisplayFormats) {
    ASSERT_EQ(Start(f), RESULT_OK);
    for (const Case& c : cases) {
      auto image = Canvas(8, 8, c.start.For(f));
      image->FillRect(Rect(2, 2, 4, 4), c.color, c.mode);
      EXPECT_EQ(SurfacePixel(*image, 3, 3), c.expected.For(f)) << f.name << " " << c.what;
      // One pixel up and left of the rectangle's corner at (2, 2), so the fill must not have
      // reached it.
      EXPECT_EQ(SurfacePixel(*image, 1, 1), c.start.For(f)) << f.name << " " << c.what;
      EXPECT_FALSE(image->mBits) << "the surface alone holds the image after a surface draw";
    }
  }
}

TEST_F(SurfaceRasterTest, LinesStepOnePixelPerMajorStep) {
  const PerFormat white{0xFEFEFE, 0xF7DE, 0x7BDE};  // lines round with half masks: 30 of 31, 62 of 63
  for (const DisplayFormatCase& f : kDisplayFormats) {
    ASSERT_EQ(Start(f), RESULT_OK);
    auto image = Canvas(32, 32, 0);
    image->DrawLine(10.0, 10.0, 20.0, 14.0, Color::White, 0);
    // The run of 10 in x exceeds the 4 in y, so x is the major axis, and with both ends included
    // the line has 20 - 10 + 1 = 11 pixels.
    EXPECT_EQ(CountNot(*image, 0), 11) << f.name;
    EXPECT_EQ(SurfacePixel(*image, 10, 10), white.For(f)) << f.name;
    EXPECT_EQ(SurfacePixel(*image, 20, 14), white.For(f)) << f.name;
    // Exactly one pixel in each column means that the line has neither gaps nor doubled steps
    // where y changes.
    for (int x = 10; x <= 20; ++x) {
      int inColumn = 0;
      for (int y = 0; y < 32; ++y) inColumn += SurfacePixel(*image, x, y) != 0;
      EXPECT_EQ(inColumn, 1) << f.name << " column " << x;
    }

    auto fraction = Canvas(32, 32, 0);
    // An end at 20.5 must not be rounded up into column 21.
    fraction->DrawLine(10.0, 10.0, 20.5, 14.0, Color::White, 0);
    EXPECT_EQ(SurfacePixel(*fraction, 21, 14), 0u);
    EXPECT_NE(SurfacePixel(*fraction, 10, 10), 0u);

    auto diagonal = Canvas(32, 32, 0);
    // Equal runs in x and y, drawn additively: the line visits (2, 2) to (7, 7) and touches no
    // pixel beside the diagonal.
    diagonal->DrawLine(2.0, 2.0, 7.0, 7.0, Color::White, 1);
    EXPECT_EQ(CountNot(*diagonal, 0), 6) << f.name;
    for (int i = 2; i <= 7; ++i) EXPECT_NE(SurfacePixel(*diagonal, i, i), 0u) << f.name;
  }
}

TEST_F(SurfaceRasterTest, AntiAliasedLinesWithFewSteps) {
  struct Case { const char* what; double x1, y1, x2, y2; int changed; };
  // A changed count of 0 does not mean that nothing is drawn. It marks the long line, whose exact
  // count is left open; it only has to touch at least the 11 columns from 2 to 12.
  const Case cases[] = {
      {"both ends in one pixel", 5.2, 5.3, 5.7, 5.9, 1},
      {"no run in x: the slope is never divided by zero", 5.25, 5.1, 5.25, 5.9, 1},
      {"one step", 5.0, 5.0, 6.0, 5.5, 2},
      {"longer x-major line", 2.0, 2.0, 12.0, 6.0, 0},
  };
  for (const DisplayFormatCase& f : kDisplayFormats) {
    ASSERT_EQ(Start(f), RESULT_OK);
    for (const Case& c : cases) {
      auto image = Canvas(16, 16, 0);
      image->DrawLineAANormal(c.x1, c.y1, c.x2, c.y2, Color::White);
      if (c.changed)
        EXPECT_EQ(CountNot(*image, 0), c.changed) << f.name << " " << c.what;
      else
        EXPECT_GE(CountNot(*image, 0), 11) << f.name << " " << c.what;
    }
  }
}

// Far-out or non-finite ends would not survive the conversion to int and would walk for billions of steps.
TEST_F(SurfaceRasterTest, LinesBeyondReachDrawNothing) {
  const double nan = std::nan("");
  // Each line has one end that is not finite or does not fit an int, such as -3e9 below
  // -2147483648. The other end of three of them lies on the canvas, so the line has to be dropped
  // whole, not clipped to its visible part.
  const double ends[][4] = {{0, 0, 1e12, 7}, {nan, 1, 5, 5}, {1, 1, 5, INFINITY}, {-3e9, 2, 4, 4}};
  for (const DisplayFormatCase& f : kDisplayFormats) {
    ASSERT_EQ(Start(f), RESULT_OK);
    for (const auto& e : ends) {
      // One canvas takes both modes and both kinds of line, so a single count at the end catches a
      // pixel from any of the four draws.
      auto image = Canvas(16, 16, 0);
      for (int mode = 0; mode < 2; ++mode) {
        image->DrawLine(e[0], e[1], e[2], e[3], Color::White, mode);
        image->DrawLineAA(e[0], e[1], e[2], e[3], Color::White, mode);
      }
      EXPECT_EQ(CountNot(*image, 0), 0) << f.name;
    }
  }
}

TEST_F(SurfaceRasterTest, CoverageSpansKeepToTheirRows) {
  for (const DisplayFormatCase& f : kDisplayFormats) {
    ASSERT_EQ(Start(f), RESULT_OK);
    auto image = Canvas(8, 4, 0);
    // A span reads as row, first column, width: three pixels from (2, 1) and all eight of row 2,
    // together the 11 counted below.
    const Span spans[] = {{1, 2, 3}, {2, 0, 8}};
    // Full coverage throughout, in rows of 16 that are wider than the 8-pixel canvas, so whatever
    // stays blank was left out by the spans and not by the mask.
    std::vector<uint8_t> coverage(16 * 4, 255);
    image->FillSpansWithCoverage(spans, 2, Color(255, 255, 255), 0, coverage.data(), 0, 0, 16, 0);
    EXPECT_EQ(CountNot(*image, 0), 11) << f.name;
    EXPECT_NE(SurfacePixel(*image, 2, 1), 0u);
    EXPECT_EQ(SurfacePixel(*image, 1, 1), 0u);
    EXPECT_NE(SurfacePixel(*image, 7, 2), 0u);
    EXPECT_EQ(SurfacePixel(*image, 0, 3), 0u);
  }
}

TEST_F(SurfaceRasterTest, BlitEdgeCases) {
  for (const DisplayFormatCase& f : kDisplayFormats) {
    ASSERT_EQ(Start(f), RESULT_OK);
    // Level 64 in each format: 8 of 31 for the five-bit channels and 16 of 63 for green in 565.
    const uint32_t grey = f.depth == 32 ? 0x404040 : f.format.greenMask == 0x7E0 ? 0x4208 : 0x2108;

    // The run of clear pixels is longer than a byte can count and has to be stepped over to its
    // end, also under a translucent colour.
    auto clear = Solid(300, 1, 0x00FFFFFF);
    auto canvas = Canvas(300, 2, grey);
    canvas->Blt(clear.get(), 0, 0, Rect(0, 0, 300, 1), Color(255, 255, 255, 128), 0);
    EXPECT_EQ(CountNot(*canvas, grey), 0) << f.name << ": clear runs are skipped";

    auto black = Solid(4, 4, 0xFF000000);
    // Reuses the canvas, still grey after the clear blit. The source is four rows high and the
    // canvas two, so the lower half is clipped as well.
    canvas->Blt(black.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, 1);
    EXPECT_EQ(CountNot(*canvas, grey), 0) << f.name << ": adding black changes nothing";

    auto half = Solid(1, 1, 0x80FF0000);
    auto white = Canvas(2, 2, f.depth == 32 ? 0xFFFFFF : f.format.greenMask == 0x7E0 ? 0xFFFF : 0x7FFF);
    white->Blt(half.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    // Red stays full, since source and background both have it at maximum, while green and blue
    // fall to about half: 0x7F in 888, 31 of 63 and 15 of 31 in 565, 15 of 31 for both in 555.
    const PerFormat halfRed{0xFF7F7F, 0xFBEF, 0x7DEF};
    if (f.depth == 32)
      EXPECT_EQ(SurfacePixel(*white, 0, 0) & 0xFFFFFF, halfRed.v888) << f.name;
    else
      EXPECT_EQ(SurfacePixel(*white, 0, 0), halfRed.For(f)) << f.name;

    auto pale = Solid(1, 1, 0xFF808080);
    auto dark = Canvas(1, 1, 0);
    dark->Blt(pale.get(), 0, 0, Rect(0, 0, 1, 1), Color(255, 0, 0, 255), 0);
    // The colour multiplies the picture, so green and blue vanish and red 128 lands just under
    // half, at 0x7F or 15 of 31.
    const PerFormat redOnly{0x7F0000, 15u << 11, 15u << 10};
    EXPECT_EQ(SurfacePixel(*dark, 0, 0) & 0xFFFFFF, redOnly.For(f)) << f.name;

    auto mirrored = Canvas(3, 1, 0);
    auto ramp = Solid(3, 1, 0xFF000000);
    const uint32_t rampBits[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    ramp->SetPixels(rampBits, 3, 1, true);
    mirrored->BltMirror(ramp.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, 0);
    // The ramp runs red, green, blue, so its mirror starts with blue. A channel at full level with
    // the others at zero equals that channel's mask, which serves as the expected value in each
    // format.
    EXPECT_EQ(SurfacePixel(*mirrored, 0, 0) & 0xFFFFFF, f.format.blueMask) << f.name;
    EXPECT_EQ(SurfacePixel(*mirrored, 2, 0) & 0xFFFFFF, f.format.redMask) << f.name;
  }
}

TEST_F(SurfaceRasterTest, OpaqueSurfaceSourcesUseTheSurfaceBlit) {
  ASSERT_EQ(Start(32), RESULT_OK);
  DDImage* screen = mDisplay->GetScreenImage();
  auto source = Solid(4, 4, 0xFF112233);
  ASSERT_TRUE(source->GetSurface());
  ASSERT_TRUE(screen->Lock());
  // The armed failure tells the two paths apart: had software drawn the picture, the pixel checked
  // below would be set in spite of it.
  SurfaceMachine::Get().FailStep(SurfaceStep::Blt, DDERR_GENERIC);  // a surface blit that fails draws nothing
  screen->Blt(source.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, 0);
  // A DirectDraw surface cannot be blitted while locked, so the draw has to release the caller's
  // lock and take it again, also when the blit fails.
  EXPECT_EQ(screen->mLockCount, 1);
  EXPECT_TRUE(mDisplay->GetDrawSurface()->IsLocked());
  EXPECT_EQ(SurfacePixel(*screen, 1, 1), 0u);
  // The failure was used up by the first call, so the same blit now goes through.
  screen->Blt(source.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, 0);
  screen->Unlock();
  EXPECT_EQ(SurfacePixel(*screen, 1, 1), 0x112233u);

  // A source in video memory is not read by a system-memory destination's surface blit: software draws it.
  auto video = Solid(4, 4, 0xFF445566);
  // Set before GetSurface, so that the surface is asked for in video memory.
  video->SetVideoMemory(true);
  ASSERT_TRUE(video->GetSurface());
  SurfaceMachine::Get().FailStep(SurfaceStep::Blt, DDERR_GENERIC);
  screen->Blt(video.get(), 8, 8, Rect(0, 0, 4, 4), Color::White, 0);
  EXPECT_EQ(SurfacePixel(*screen, 9, 9) & 0xFFFFFF, 0x445566u);
  // The software path never reached the armed failure, so it is still pending and would hit the
  // next surface blit.
  SurfaceMachine::Get().ClearFailures();
}

// An opaque picture lands as it is whether it holds its pixels or a palette: from inside the picture, at an offset,
// over the right edge, with rows that are not a whole number of eight pixels.
TEST_F(SurfaceRasterTest, OpaquePicturesLandAsTheyAreWithOrWithoutPalette) {
  std::mt19937 random(5);
  constexpr int kW = 29, kH = 6;
  std::vector<uint32_t> pixels(kW * kH);
  // At most 40 colours, few enough for a palette of 256. The largest factor, 39, gives 195, 117
  // and 39, so no channel carries into its neighbour.
  for (uint32_t& p : pixels) p = 0xFF000000 | (random() % 40) * 0x050301;
  for (const DisplayFormatCase& f : kDisplayFormats) {
    ASSERT_EQ(Start(f), RESULT_OK);
    MemoryImage plain(&mHost), palette(&mHost);
    plain.SetPixels(pixels.data(), kW, kH, true);
    palette.SetPixels(pixels.data(), kW, kH, true);
    ASSERT_TRUE(palette.ConvertToPalette());
    auto fromPlain = Canvas(40, 8, 0), fromPalette = Canvas(40, 8, 0);
    for (DDImage* canvas : {fromPlain.get(), fromPalette.get()}) {
      MemoryImage* source = canvas == fromPlain.get() ? &plain : &palette;
      // Lands on columns 3 to 30 and rows 1 to 6, so canvas (x, y) shows picture (x - 2, y - 1);
      // canvas (29, 6) is picture (27, 5), for example.
      canvas->Blt(source, 3, 1, Rect(1, 0, kW - 1, kH), Color::White, 0);
      // Starts on column 30, overwriting the last column of the first blit, and is cut at the
      // right edge: only 10 of its 29 columns fit. Canvas (39, 2) is therefore picture (9, 1).
      canvas->Blt(source, 30, 2, Rect(0, 1, kW, 5), Color::White, 0);
    }
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(SurfacePixel(*fromPalette, x, y), SurfacePixel(*fromPlain, x, y)) << f.name << " " << x << "," << y;
    if (f.depth == 32) {
      EXPECT_EQ(SurfacePixel(*fromPlain, 3, 1) & 0xFFFFFF, pixels[1] & 0xFFFFFF);
      EXPECT_EQ(SurfacePixel(*fromPlain, 29, 6) & 0xFFFFFF, pixels[5 * kW + 27] & 0xFFFFFF);
      EXPECT_EQ(SurfacePixel(*fromPlain, 39, 2) & 0xFFFFFF, pixels[kW + 9] & 0xFFFFFF);
      EXPECT_EQ(SurfacePixel(*fromPlain, 2, 1), 0u);
    }
  }
}

TEST_F(SurfaceRasterTest, AlphaBlitsMatchMemoryImage) {
  ASSERT_EQ(Start(32), RESULT_OK);
  std::mt19937 random(7);
  std::vector<uint32_t> source(64 * 16), dest(64 * 16);
  for (uint32_t& p : source) p = random();
  // The background is opaque because the display's surface has no alpha to keep.
  for (uint32_t& p : dest) p = random() | 0xFF000000;
  MemoryImage src(&mHost), reference(&mHost);
  src.SetPixels(source.data(), 64, 16, true);
  reference.SetPixels(dest.data(), 64, 16, true);
  auto surface = Solid(64, 16, 0xFF000000);
  surface->SetPixels(dest.data(), 64, 16, true);
  ASSERT_TRUE(surface->GetSurface());
  // The second colour blends over the result of the first in both images, so the rounding
  // differences of two passes can add up before the comparison.
  for (const Color& color : {Color::White, Color(200, 100, 50, 180)}) {
    reference.Blt(&src, 0, 0, Rect(0, 0, 64, 16), color, 0);
    surface->Blt(&src, 0, 0, Rect(0, 0, 64, 16), color, 0);
  }
  const uint32_t* expected = reference.GetPixels();
  const uint32_t* actual = surface->GetPixels();
  int worst = 0;
  // Alpha is left out of the comparison; only blue, green and red are measured.
  for (int i = 0; i < 64 * 16; ++i)
    for (int shift : {0, 8, 16})
      worst = std::max(worst, std::abs(int((expected[i] >> shift) & 255) - int((actual[i] >> shift) & 255)));
  EXPECT_LE(worst, 3) << "surface and memory blends differ only by rounding";
}

TEST_F(SurfaceRasterTest, RotatedAtAngleZeroLeavesTheRim) {
  for (const DisplayFormatCase& f : kDisplayFormats) {
    ASSERT_EQ(Start(f), RESULT_OK);
    auto canvas = Canvas(16, 16, 0);
    auto source = Solid(6, 5, 0xFFFFFFFF);
    canvas->BltRotated(source.get(), 4.0f, 3.0f, Rect(0, 0, 6, 5), Rect(0, 0, 16, 16), Color::White, 0, 0.0, 0, 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // The 6 x 5 picture is placed at (4, 3), so its columns 1 to 4 land on 5 to 8 and its rows
        // 0 to 3 on 3 to 6. The outer columns and the bottom row stay undrawn, even without any
        // rotation.
        const bool drawn = x >= 5 && x <= 8 && y >= 3 && y <= 6;  // columns 1..W-2, rows 0..H-2
        EXPECT_EQ(SurfacePixel(*canvas, x, y) != 0, drawn) << f.name << " " << x << "," << y;
      }
    // Starts blue at just the level tested below, 0x7F of 0xFF or 15 of 31, so an untouched pixel
    // fails and any added blue passes. Mode 2 does draw here, unlike in FillRect.
    auto additive = Canvas(16, 16, f.format.blueMask & (f.format.blueMask >> 1));
    auto blue = Solid(6, 6, 0xFF000080);
    additive->BltRotated(blue.get(), 2.0f, 2.0f, Rect(0, 0, 6, 6), Rect(0, 0, 16, 16), Color::White, 2, 0.0, 0, 0);
    EXPECT_GT(SurfacePixel(*additive, 4, 4) & f.format.blueMask, f.format.blueMask >> 1) << f.name;
  }
}

TEST_F(SurfaceRasterTest, Stretches) {
  ASSERT_EQ(Start(16), RESULT_OK);
  auto source = Solid(2, 1, 0xFF000000);
  const uint32_t bits[2] = {0xFFFF0000, 0xFF0000FF};
  source->SetPixels(bits, 2, 1, true);
  ASSERT_TRUE(source->GetSurface());

  // Opaque display images are stretched by the surface blit; a failing one draws nothing.
  auto canvas = Canvas(8, 2, 0);
  SurfaceMachine::Get().FailStep(SurfaceStep::Blt, DDERR_GENERIC);
  canvas->StretchBlt(source.get(), Rect(0, 0, 8, 2), Rect(0, 0, 2, 1), Rect(0, 0, 8, 2), Color::White, 0, true);
  EXPECT_EQ(SurfacePixel(*canvas, 0, 0), 0u);
  canvas->StretchBlt(source.get(), Rect(0, 0, 8, 2), Rect(0, 0, 2, 1), Rect(0, 0, 8, 2), Color::White, 0, true);
  // Two source pixels over eight columns give four columns each, so column 3 is the last red one
  // and column 4 the first blue one.
  EXPECT_EQ(SurfacePixel(*canvas, 3, 1), 0xF800u);
  EXPECT_EQ(SurfacePixel(*canvas, 4, 0), 0x001Fu);

  // A translucent colour takes the software path.
  auto tinted = Canvas(8, 2, 0);
  // With surface blits set to fail, a drawn pixel can only come from software.
  SurfaceMachine::Get().FailStep(SurfaceStep::Blt, DDERR_GENERIC);
  tinted->StretchBlt(source.get(), Rect(0, 0, 8, 2), Rect(0, 0, 2, 1), Rect(0, 0, 8, 2),
                     Color(255, 255, 255, 128), 0, true);
  EXPECT_NE(SurfacePixel(*tinted, 0, 0), 0u);
  SurfaceMachine::Get().ClearFailures();

  // Mirrored stretches sample the nearest pixel even when a smooth stretch is asked for.
  auto mirrored = Canvas(8, 1, 0);
  mirrored->StretchBltMirror(source.get(), Rect(0, 0, 8, 1), Rect(0, 0, 2, 1), Rect(0, 0, 8, 1), Color::White, 0,
                             false);
  // The sides are swapped and each column holds a pure source colour; smoothing would have mixed
  // red and blue around the middle.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(SurfacePixel(*mirrored, x, 0), x < 4 ? 0x001Fu : 0xF800u) << x;
}

}  // namespace
}  // namespace Vell
