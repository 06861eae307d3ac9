/*
 * Checks the numbers an image derives from its cel grid, the frame tables an animation computes,
 * what a copy carries over, and the outline and span helpers that end in FillRect. The tests set
 * public fields directly and compare the results, so no pixel storage is needed. For drawing, a
 * subclass records rectangles in place of painting them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/Image.h"

using namespace Vell;

TEST(Image, CelGrid) {
    Image img;
    img.mWidth = 100;
    img.mHeight = 60;
    img.mNumCols = 3;
    img.mNumRows = 2;
    EXPECT_EQ(img.GetCelWidth(), 33);
    EXPECT_EQ(img.GetCelHeight(), 30);
    // Cel 4 of three columns is column 1, row 1, hence the origin (33, 30). 100 / 3 truncates to
    // 33, which leaves one pixel column outside the grid.
    EXPECT_EQ(img.GetCelRect(4), Rect(33, 30, 33, 30));
}

TEST(Image, CelGridOfZeroRowsOrColumnsDoesNotDivideByZero) {
    Image img;
    img.mWidth = 100;
    img.mHeight = 60;
    img.mNumCols = 0;
    img.mNumRows = 0;
    EXPECT_EQ(img.GetCelWidth(), 100);
    EXPECT_EQ(img.GetCelHeight(), 60);
    // Zero counts act as one column and one row, and the index is not clamped: cel 3 lands in row
    // 3, at y = 3 * 60.
    EXPECT_EQ(img.GetCelRect(3), Rect(0, 180, 100, 60));
    img.mNumCols = -2;
    EXPECT_EQ(img.GetCelWidth(), 100);
}

TEST(ImageAnimation, ComputeTable) {
    struct Case {
        // first and last replace the delay of the first and last frame: 30 + 10 + 10 + 10 gives
        // 60. A given map overrides count, so five entries at delay 2 total 10. In {0, 7} the zero
        // and the absent third entry take the frame delay: 5 + 7 + 5 = 17.
        int kind, frameDelay, count, first, last;
        std::vector<int> mapIn, delaysIn;
        int frames, total;
        std::vector<int> map, delays;
    } cases[] = {
        {ImageAnimation::ANIM_PINGPONG, 1, 4, 0, 0, {}, {}, 6, 6, {0, 1, 2, 3, 2, 1}, {}},
        {ImageAnimation::ANIM_PINGPONG, 1, 1, 0, 0, {}, {}, 1, 1, {}, {}},
        {ImageAnimation::ANIM_LOOP, 2, 3, 0, 0, {4, 3, 2, 1, 0}, {}, 5, 10, {4, 3, 2, 1, 0}, {}},
        {ImageAnimation::ANIM_LOOP, 10, 4, 30, 0, {}, {}, 4, 60, {}, {30, 10, 10, 10}},
        {ImageAnimation::ANIM_ONCE, 0, 0, 0, 5, {}, {}, 1, 5, {}, {5}},
        {ImageAnimation::ANIM_LOOP, 5, 3, 0, 0, {}, {0, 7}, 3, 17, {}, {5, 7, 5}},
    };
    for (const Case& c : cases) {
        ImageAnimation anim;
        anim.mAnimType = c.kind;
        anim.mFrameDelay = c.frameDelay;
        anim.mFrameMap = c.mapIn;
        anim.mPerFrameDelay = c.delaysIn;
        anim.Compute(c.count, c.first, c.last);
        EXPECT_EQ(anim.mNumFrames, c.frames);
        EXPECT_EQ(anim.mTotalAnimTime, c.total);
        EXPECT_EQ(anim.mFrameMap, c.map);
        EXPECT_EQ(anim.mPerFrameDelay, c.delays);
    }
}

// Cel counts and delays come from manifests: a hostile count is capped, a long total saturates.
TEST(ImageAnimation, HostileCountsStayBounded) {
    ImageAnimation pingpong;
    pingpong.mAnimType = ImageAnimation::ANIM_PINGPONG;
    pingpong.Compute(0x7ffffff3, 0, 0);
    // The cel count is cut to 65536 before the there-and-back length 2n - 2 is formed.
    EXPECT_EQ(pingpong.mNumFrames, 2 * 65536 - 2);
    EXPECT_EQ(pingpong.mFrameMap.size(), size_t(2 * 65536 - 2));

    ImageAnimation slow;
    slow.mAnimType = ImageAnimation::ANIM_LOOP;
    slow.mFrameDelay = 0x7fffffff;
    slow.Compute(4, 0, 0x7fffffff);
    EXPECT_EQ(slow.mTotalAnimTime, 0x7fffffff);
}

TEST(Image, CopyTakesGridAndAnimationButNotPath) {
    Image a;
    a.mWidth = 8;
    a.mNumRows = 2;
    a.mFilePath = "images/x";
    a.mDrawnFrom = true;
    a.mAnimation = std::make_unique<ImageAnimation>();
    a.mAnimation->mNumFrames = 7;
    Image b(a);
    EXPECT_EQ(b.mWidth, 8);
    EXPECT_EQ(b.mNumRows, 2);
    EXPECT_TRUE(b.mFilePath.empty());
    EXPECT_FALSE(b.mDrawnFrom);
    ASSERT_NE(b.mAnimation, nullptr);
    EXPECT_NE(b.mAnimation.get(), a.mAnimation.get());
    EXPECT_EQ(b.mAnimation->mNumFrames, 7);
}

namespace {

struct FillRecordingImage : Image {
    std::vector<Rect> fills;
    void FillRect(const Rect& r, const Color&, int) override { fills.push_back(r); }
};

} // namespace

TEST(Image, DrawRectAndSpansGoThroughFillRect) {
    FillRecordingImage img;
    img.DrawRect(Rect(0, 0, 0, 0), Color(), 0);
    // Sides are one shorter than the height, so an empty rectangle sends height -1 to FillRect.
    EXPECT_EQ(img.fills, (std::vector<Rect>{Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Rect(0, 1, 1, -1), Rect(0, 1, 1, -1)}));
    img.fills.clear();
    img.DrawRect(Rect(2, 3, 4, 5), Color(), 0);
    EXPECT_EQ(img.fills, (std::vector<Rect>{Rect(2, 3, 5, 1), Rect(2, 8, 5, 1), Rect(2, 4, 1, 4), Rect(6, 4, 1, 4)}));
    img.fills.clear();
    // A Span is ordered y, x, width: {1, 2, 3} fills Rect(2, 1, 3, 1).
    const Span spans[] = {{1, 2, 3}, {4, 5, 6}};
    img.FillSpans(spans, 2, Color(), 0);
    EXPECT_EQ(img.fills, (std::vector<Rect>{Rect(2, 1, 3, 1), Rect(5, 4, 6, 1)}));
    EXPECT_FALSE(gEmptyImage.FillPolygon(nullptr, 0, nullptr, Color(), 0, 0, 0, 0));
}
