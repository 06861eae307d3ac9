/*
 * Checks that descent and line spacing follow from a font's other metrics and survive duplication.
 */
#include "engine/graphics/Font.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
struct PlainFont : Vell::Font {
    Vell::Font* Duplicate() override { return new PlainFont(*this); }
};
} // namespace

TEST(Font, MetricsDeriveFromAscentHeightAndSpacing) {
    PlainFont f;
    f.mAscent = 12;
    f.mHeight = 16;
    f.mLineSpacingOffset = 2;
    // 16 - 12 = 4 below the baseline; 16 + 2 = 18 between lines.
    EXPECT_EQ(f.GetDescent(), 4);
    EXPECT_EQ(f.GetLineSpacing(), 18);
    EXPECT_EQ(f.StringWidth(""), 0);
    std::unique_ptr<Vell::Font> copy(f.Duplicate());
    EXPECT_EQ(copy->GetLineSpacing(), 18);
}
