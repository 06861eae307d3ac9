// The widget base: colour tables, resizing, digit strips.
#include "tests/widgets/WidgetTestSupport.h"

namespace VellTest {
namespace {

// The tests call the base class directly on local widgets that are never added to the manager.
// From the fixture they need only the screen image, to draw on and to read pixels back.
class WidgetTest : public WidgetFixture {};

TEST_F(WidgetTest, ColourTablesGrowWithOpaqueBlack) {
    Widget widget;
    EXPECT_EQ(widget.GetColor(3), Color(0, 0, 0, 255));
    EXPECT_EQ(widget.GetColorOr(3, Color(1, 2, 3, 4)), Color(1, 2, 3, 4));
    widget.SetColor(5, Color(9, 9, 9, 9));
    // Setting index 5 grows the table to six entries, and the gap from 0 to 4 is filled.
    ASSERT_EQ(widget.mColors.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(widget.mColors[i], Color(0, 0, 0, 255)) << i;
    EXPECT_EQ(widget.GetColor(5), Color(9, 9, 9, 9));
    const int rows[][3] = {{1, 2, 3}};
    // The new rows replace the table instead of merging into it, so it shrinks from 6 to 1. A row
    // has no alpha, so 255 is filled in.
    widget.SetColorsRGB(rows, 1);
    ASSERT_EQ(widget.mColors.size(), 1u);
    EXPECT_EQ(widget.mColors[0], Color(1, 2, 3, 255));
    widget.SetColorsRGB(rows, 0);
    EXPECT_TRUE(widget.mColors.empty());
}

TEST_F(WidgetTest, CountsDigits) {
    // A negative number gets no digit for its sign. The last case is the largest int, where
    // counting by a growing power of ten would overflow.
    const std::pair<int, int> cases[] = {{0, 1}, {9, 1}, {10, 2}, {99999, 5}, {-5, 1}, {2147483647, 10}};
    Widget widget;
    for (const auto& [n, digits] : cases) EXPECT_EQ(widget.CountDigits(n), digits) << n;
}

TEST_F(WidgetTest, DigitStripShowsOneCellPerDigit) {
    // Ten 10 x 4 cells; digit d is coloured (d * 20, 0, 0).
    std::vector<uint32_t> bits(100 * 4);
    // Column 45 lies in cell 4 and gets red 4 * 20 + 10 = 90. The extra 10 keeps digit 0 apart
    // from the black background.
    for (int i = 0; i < 400; ++i) bits[i] = 0xFF000000u | static_cast<uint32_t>((i % 100) / 10 * 20 + 10) << 16;
    MemoryImage strip;
    strip.SetPixels(bits.data(), 100, 4, true);
    Widget widget;
    Graphics g(mScreen.get());
    // Cells of 10 with a spacing of 2 start at x = 5, 17 and 29, and the last one ends at 38.
    widget.DrawDigitsFromStrip(&g, 407, 5, 5, &strip, 2);
    // Red levels within blending precision: 4 is 90, 0 is 10, 7 is 150.
    auto red = [this](int x) { return static_cast<int>(Pixel(x, 6) >> 16); };
    EXPECT_NEAR(red(5), 90, 1);
    EXPECT_NEAR(red(14), 90, 1);
    EXPECT_EQ(Pixel(15, 6), 0u);  // spacing
    EXPECT_NEAR(red(17), 10, 1);  // at x + 12
    EXPECT_NEAR(red(29), 150, 1); // at x + 24
    EXPECT_EQ(Pixel(39, 6), 0u);
}

TEST_F(WidgetTest, CentredLinesReportWhatTheyCover) {
    TestFont font;
    Graphics g(mScreen.get());
    g.SetFont(&font);
    Widget widget;
    widget.Resize(0, 0, 100, 20);
    // Four characters are 24 pixels wide, so they start at (100 - 24) / 2 = 38.
    EXPECT_EQ(widget.DrawCentredLine(&g, 15, "abcd"), Rect(38, 7, 24, 10));
    // The shadow lies at (37, 9), and the result spans both: x from 37 to 61, y from 7 to 18.
    EXPECT_EQ(widget.DrawCentredLineShadowed(&g, 15, "abcd", Color(255, 255, 255), Color(0, 0, 255), -1, 2),
              Rect(37, 7, 25, 12));
    EXPECT_EQ(Pixel(38, 10), 0xFFFFFFu);
    // One column left of the text, so only the shadow can have coloured it.
    EXPECT_EQ(Pixel(37, 16), 0x0000FFu);
}

} // namespace
} // namespace VellTest
