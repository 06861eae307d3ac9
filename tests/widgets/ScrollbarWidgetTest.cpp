// Scroll bars: value range, thumb geometry, paging and arrow auto-repeat in ticks.
#include "engine/widgets/ScrollbarWidget.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace VellTest {
namespace {

// Keeps the reported values in order, repeats included, because the number of reports matters as
// well as the value. It checks the id on arrival, so the tests only need to compare mValues.
class RecordingScrollListener : public ScrollListener {
public:
    std::vector<double> mValues;
    void OnScroll(int id, double value) override {
        EXPECT_EQ(id, 4569);
        mValues.push_back(value);
    }
};

// One bar placed at (100, 100), so a mouse point in these tests is the bar's own coordinate plus
// 100. Mouse calls go through the manager, which also drives the auto-repeat by its frame updates.
class ScrollbarWidgetTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        mBar = std::make_unique<ScrollbarWidget>(&mListener);
        // The two arrow buttons take 20 pixels each from the height of 240, so the track runs from
        // 20 to 220 in the bar's coordinates.
        mBar->ResizeScrollbar(100, 100, 20, 240);  // track 200 pixels
        mManager->AddWidget(mBar.get());
    }
    void TearDown() override {
        mManager->RemoveAllWidgets();
        mBar.reset();
        WidgetFixture::TearDown();
    }
    // One UpdateFrame is one tick, so repeat delays are counted exactly and don't depend on a
    // clock.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) mManager->UpdateFrame();
    }

    // Declared before the bar that reports to it, so it outlives the bar.
    RecordingScrollListener mListener;
    std::unique_ptr<ScrollbarWidget> mBar;
};

TEST_F(ScrollbarWidgetTest, ValueStaysInRangeAndOutOfRangeReportsTwice) {
    EXPECT_TRUE(mBar->mDisabled);
    EXPECT_TRUE(mBar->mUpButton->mDisabled);
    // The button's rectangle is relative to the bar: 240 - 20 = 220.
    EXPECT_EQ(mBar->mDownButton->GetRect(), Rect(0, 220, 20, 20));
    mBar->SetMaxValue(100);
    mBar->SetPageSize(10);
    EXPECT_FALSE(mBar->mDisabled);
    EXPECT_FALSE(mBar->mDownButton->mDisabled);
    // Drops whatever the range calls reported, leaving only the reports of SetValue(500).
    mListener.mValues.clear();
    mBar->SetValue(500);
    // The highest value is 100 - 10 = 90, one page short of the maximum.
    EXPECT_EQ(mListener.mValues, (std::vector<double>{90, 90}));
    EXPECT_TRUE(mBar->AtBottom());
    // Being within 1 of the highest value counts as the bottom: 89 does, 88.9 does not.
    mBar->SetValue(89);
    EXPECT_TRUE(mBar->AtBottom());
    mBar->SetValue(88.9);
    EXPECT_FALSE(mBar->AtBottom());
    mBar->SetValue(-3);
    EXPECT_EQ(mBar->mValue, 0);
    mBar->GoToBottom();
    EXPECT_EQ(mBar->mValue, 90);

    // Turning this on hides the bar at once, although it can scroll here; the next range call
    // decides again and shows it.
    mBar->HideWhenNotScrollable(true);
    EXPECT_FALSE(mBar->mVisible);
    mBar->SetPageSize(10);
    EXPECT_TRUE(mBar->mVisible);
    // One page now covers the whole range, so the highest value is 0 and the old value of 90 has
    // to drop to it.
    mBar->SetMaxValue(10);  // nothing left to scroll
    EXPECT_EQ(mBar->mValue, 0);
    EXPECT_TRUE(mBar->mDisabled);
    EXPECT_FALSE(mBar->mVisible);
    EXPECT_FALSE(mBar->mUpButton->mVisible);
}

TEST_F(ScrollbarWidgetTest, ThumbGeometry) {
    EXPECT_EQ(mBar->GetThumbSize(), 8);  // a new bar: both 0
    EXPECT_EQ(mBar->GetThumbPosition(), 20);
    mBar->SetMaxValue(1000);
    mBar->SetPageSize(10);
    EXPECT_EQ(mBar->GetTrackSize(), 200);
    EXPECT_EQ(mBar->GetThumbSize(), 8);  // 2 raised to 8
    mBar->SetMaxValue(100);
    mBar->SetPageSize(25);
    // A page of 25 out of 100 takes a quarter of the 200 pixel track.
    EXPECT_EQ(mBar->GetThumbSize(), 50);
    mBar->SetValue(75);
    // 75 is the highest value: 20 for the arrow plus the full room of 150. The thumb then ends at
    // 220, where the down arrow starts.
    EXPECT_EQ(mBar->GetThumbPosition(), 170);
    // 95 - 20 = 75 pixels of 150 is one half, and half of the highest value 75 is 37.5.
    mBar->SetThumbPosition(95);  // half-way along the room of 150
    EXPECT_DOUBLE_EQ(mBar->mValue, 37.5);
    // -1 is before the thumb, 0 on it, 1 after it. The thumb covers 95 to 144, so 145 is already
    // past it.
    EXPECT_EQ(mBar->ThumbHitTest(0, 94), -1);
    EXPECT_EQ(mBar->ThumbHitTest(0, 95), 0);
    EXPECT_EQ(mBar->ThumbHitTest(0, 145), 1);
    mBar->SetPageSize(100);
    EXPECT_EQ(mBar->GetThumbPosition(), 20);  // nothing to scroll: no division by zero
}

TEST_F(ScrollbarWidgetTest, HeldArrowRepeatsAfter25TicksThenEveryTick) {
    mBar->SetMaxValue(1000);
    mBar->SetPageSize(10);
    mManager->MouseMoveOrDrag(105, 335);  // on the down arrow
    mManager->MouseDown(105, 335, 1);
    // The press itself scrolls by one, before any tick.
    EXPECT_EQ(mBar->mValue, 1);
    Ticks(24);
    EXPECT_EQ(mBar->mValue, 1);
    // The 25th tick gives the first repeat; from then on each tick adds one, so three more lead
    // from 2 to 5.
    Ticks(1);
    EXPECT_EQ(mBar->mValue, 2);
    Ticks(3);
    EXPECT_EQ(mBar->mValue, 5);
    mManager->MouseUp(105, 335, 1);
    Ticks(5);
    EXPECT_EQ(mBar->mValue, 5);
}

TEST_F(ScrollbarWidgetTest, HeldTrackPagesUntilTheThumbReachesThePointer) {
    mBar->SetMaxValue(100);
    mBar->SetPageSize(10);  // thumb 20 pixels, room 180 for 90 values: 2 pixels a value
    mManager->MouseMoveOrDrag(105, 300);  // track after the thumb, at track pixel 180
    mManager->MouseDown(105, 300, 1);
    // The press pages at once, by the page size.
    EXPECT_EQ(mBar->mValue, 10);
    EXPECT_EQ(mBar->mUpdateMode, 2);
    Ticks(24);
    EXPECT_EQ(mBar->mValue, 10);
    Ticks(1);
    EXPECT_EQ(mBar->mValue, 20);
    // After the first repeat, paging goes on at one page per 5 ticks, slower than a held arrow.
    Ticks(5);
    EXPECT_EQ(mBar->mValue, 30);
    // The pointer is at bar pixel 200. At value 80 the thumb covers 180 to 199 and just misses it;
    // at 90 it covers 200 to 219, and paging ends.
    Ticks(100);
    // The thumb covers the pointer (thumb at 20 + 2 x value); paging stopped there.
    EXPECT_EQ(mBar->ThumbHitTest(5, 200), 0);
    EXPECT_EQ(mBar->mUpdateMode, 0);
    const double stopped = mBar->mValue;
    // The button is still down, but with the update mode back at 0 further ticks change nothing.
    Ticks(30);
    EXPECT_EQ(mBar->mValue, stopped);
    mManager->MouseUp(105, 300, 1);
}

TEST_F(ScrollbarWidgetTest, DraggingTheThumbFollowsThePointer) {
    mBar->SetMaxValue(100);
    mBar->SetPageSize(10);
    mManager->MouseDown(105, 125, 1);  // on the thumb (20..40)
    EXPECT_TRUE(mBar->mPressedOnThumb);
    // At 2 pixels a value, 90 pixels make 45. The thumb keeps the 5 pixels between its top and the
    // point where it was grabbed; moving its top to the pointer would give 47.5.
    mManager->MouseMoveOrDrag(105, 215);  // 90 pixels down: 45 values
    EXPECT_DOUBLE_EQ(mBar->mValue, 45);
    mManager->MouseUp(105, 215, 1);
    EXPECT_FALSE(mBar->mPressedOnThumb);
}

} // namespace
} // namespace VellTest
