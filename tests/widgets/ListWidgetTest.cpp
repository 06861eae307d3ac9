// Lists: chained columns, sorting, hilite and selection by mouse, removal, scrolling.
#include "engine/widgets/ListWidget.h"
#include "engine/widgets/ScrollbarWidget.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace VellTest {
namespace {

using Lines = std::vector<std::string>;

// Turns each callback into one line of text, so a test can compare a whole sequence at once, order
// and arguments included, or just the latest call through back(). The numbers follow the id in
// argument order; a hilite change reads "from>to", where -1 stands for no line.
class RecordingListListener : public ListListener {
public:
    std::vector<std::string> mCalls;
    void OnListClick(int id, int index, int count) override {
        mCalls.push_back("click " + std::to_string(id) + " " + std::to_string(index) + " " + std::to_string(count));
    }
    void OnListClosed(int id) override { mCalls.push_back("closed " + std::to_string(id)); }
    void OnListHilite(int id, int from, int to) override {
        mCalls.push_back("hilite " + std::to_string(id) + " " + std::to_string(from) + ">" + std::to_string(to));
    }
};

// Two lists chained as the columns of one table and placed side by side in the manager. The tests
// act on one column and then check the other, since lines, colours, selection, hilite and scroll
// position have to stay in step.
class ListWidgetTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        mLeft = std::make_unique<ListWidget>(&mFont);
        mRight = std::make_unique<ListWidget>(&mFont);
        // The link is made in both directions because changes start from either end: lines are
        // added through mRight as well as through mLeft.
        mLeft->mNext = mRight.get();
        mRight->mPrev = mLeft.get();
        // Of the height of 108, 8 go to the border and 100 hold five lines of 20, the page size
        // that the pointer and scrolling tests count on.
        mLeft->Resize(0, 0, 100, 108);
        mRight->Resize(100, 0, 100, 108);
        mManager->AddWidget(mLeft.get());
        mManager->AddWidget(mRight.get());
    }
    void TearDown() override {
        // The manager holds plain pointers to lists owned here, so it must let go of them before
        // they are destroyed.
        mManager->RemoveAllWidgets();
        mLeft.reset();
        mRight.reset();
        WidgetFixture::TearDown();
    }

    // Declared before the lists that keep its address, so it is destroyed after them.
    TestFont mFont{6, 8, 20};  // item height 20
    std::unique_ptr<ListWidget> mLeft, mRight;
};

TEST_F(ListWidgetTest, SortedInsertionKeepsTheColumnsInStep) {
    mLeft->AddLine("a", true);
    mLeft->AddLine("c", true);
    // The return value is the index where the line landed: "b" goes between "a" and "c".
    EXPECT_EQ(mLeft->AddLine("b", true), 1);
    EXPECT_EQ(mLeft->mLines, (Lines{"a", "b", "c"}));
    // Each line added on the left puts a "-" at the same index on the right.
    EXPECT_EQ(mRight->mLines, (Lines{"-", "-", "-"}));
    mRight->SetLine(1, "x");
    // As an unsigned byte 0xE9 is 233, above 'x' (120) and '-' (45), hence index 3. Read as a
    // signed char it would be -23 and sort before them.
    EXPECT_EQ(mRight->AddLine("\xE9", true), 3);  // bytes compare unsigned: after every ASCII line
    EXPECT_EQ(mLeft->mLines.back(), "-");
    EXPECT_EQ(mLeft->mLineColors.size(), 4u);
}

TEST_F(ListWidgetTest, SortOrdersByPaddedKeysAndMovesEveryColumn) {
    // As plain text these would sort "10", "100", "9"; padding the keys to three places gives
    // numeric order. The stored lines keep their own text.
    mLeft->mMaxNumericPlaces = 3;
    for (const char* line : {"10", "9", "100"}) mLeft->AddLine(line, false);
    mRight->SetLine(0, "ten");
    mRight->SetLine(1, "nine");
    mRight->SetLine(2, "hundred");
    // Colours line "9" while it is at index 1. After the sort the colour is expected at index 0 of
    // the right column, so it travels with its row.
    mLeft->SetLineColor(1, Color(1, 2, 3));
    mLeft->Sort(true);
    EXPECT_EQ(mLeft->mLines, (Lines{"9", "10", "100"}));
    EXPECT_EQ(mRight->mLines, (Lines{"nine", "ten", "hundred"}));
    EXPECT_EQ(mRight->mLineColors[0], Color(1, 2, 3));
    mLeft->Sort(false);
    EXPECT_EQ(mLeft->mLines, (Lines{"100", "10", "9"}));
    EXPECT_EQ(mRight->mLines, (Lines{"hundred", "ten", "nine"}));
}

TEST_F(ListWidgetTest, FindAndColourByText) {
    mLeft->AddLine("one", false);
    EXPECT_EQ(mLeft->FindLine("one"), 0);
    EXPECT_EQ(mLeft->FindLine("two"), -1);
    mLeft->SetLineColorByText("two", Color(9, 9, 9));  // nothing happens
    EXPECT_EQ(mLeft->mLineColors[0], Color(0, 0, 0));
    mLeft->SetLineColorByText("one", Color(9, 9, 9));
    // The text is matched in the left column, but the colour goes to the whole row; the right
    // column's own text there is "-".
    EXPECT_EQ(mRight->mLineColors[0], Color(9, 9, 9));
    // An index past the end gives an empty string.
    EXPECT_EQ(mLeft->GetLine(5), "");
    // "one" is 3 characters of 6 pixels plus 16, so 34; one line of 20 plus 8 gives a height of
    // 28.
    EXPECT_EQ(mLeft->GetOptimalWidth(), 3 * 6 + 16);
    EXPECT_EQ(mLeft->GetOptimalHeight(), 20 + 8);
}

TEST_F(ListWidgetTest, PointerHilitesAndClickSelectsInEveryColumn) {
    EXPECT_DOUBLE_EQ(mLeft->mPageSize, 5);  // (108 - 8) / 20
    for (const char* line : {"a", "b", "c"}) mLeft->AddLine(line, false);
    RecordingListListener listener;
    mRight->mListListener = &listener;
    mManager->MouseMoveOrDrag(10, 30);  // line 1
    EXPECT_EQ(mLeft->mHiliteIdx, 1);
    EXPECT_EQ(mRight->mHiliteIdx, 1);
    // The pointer is over the left column and the listener sits on the right one, yet the change
    // arrives there, once for the whole chain.
    EXPECT_EQ(listener.mCalls, (std::vector<std::string>{"hilite 4568 -1>1"}));
    mManager->MouseDown(10, 30, 1);
    mManager->MouseUp(10, 30, 1);
    EXPECT_EQ(mLeft->mSelectIdx, 1);
    EXPECT_EQ(mRight->mSelectIdx, 1);
    mManager->MouseDown(110, 50, 2);  // the column with a listener reports instead of selecting
    mManager->MouseUp(110, 50, 2);
    // Line index 2, then click count 2, which comes from the code 2 given to MouseDown.
    EXPECT_EQ(listener.mCalls.back(), "click 4568 2 2");
    EXPECT_EQ(mLeft->mSelectIdx, 1);

    mManager->MouseMoveOrDrag(10, 90);  // below the last line: no hilite, a click does nothing
    EXPECT_EQ(mLeft->mHiliteIdx, -1);
    mManager->MouseDown(10, 90, 1);
    mManager->MouseUp(10, 90, 1);
    EXPECT_EQ(mLeft->mSelectIdx, 1);
    // Removal is reported while the local listener still exists. TearDown runs after the listener
    // is gone, and by then this column is no longer in the manager.
    mManager->RemoveWidget(mRight.get());
    EXPECT_EQ(listener.mCalls.back(), "closed 4568");
}

TEST_F(ListWidgetTest, RemovingLinesKeepsTheSelectionOnItsLine) {
    for (const char* line : {"a", "b", "c", "d"}) mLeft->AddLine(line, false);
    mLeft->SetSelected(2);
    // Removing a line above the selection moves the index from 2 to 1, so it still names "c".
    mLeft->RemoveLine(0);
    EXPECT_EQ(mLeft->mSelectIdx, 1);
    EXPECT_EQ(mRight->mSelectIdx, 1);
    EXPECT_EQ(mLeft->GetLine(mLeft->mSelectIdx), "c");
    // Removing the selected line itself clears the selection instead of passing it on to "d".
    mLeft->RemoveLine(1);
    EXPECT_EQ(mLeft->mSelectIdx, -1);
    // Indices outside the list, on either side, are ignored.
    mLeft->RemoveLine(-1);
    mLeft->RemoveLine(7);
    EXPECT_EQ(mLeft->mLines, (Lines{"b", "d"}));
    EXPECT_EQ(mRight->mLines.size(), 2u);
}

TEST_F(ListWidgetTest, ScrollBarFollowsTheLinesAndScrollsTheChain) {
    ScrollbarWidget bar(mLeft.get());
    bar.ResizeScrollbar(200, 0, 16, 108);
    mLeft->mScrollbar = &bar;
    mManager->AddWidget(&bar);
    mLeft->Resize(0, 0, 100, 108);
    for (int i = 0; i < 20; ++i) mLeft->AddLine("line" + std::to_string(i), false);
    EXPECT_EQ(bar.mMaxValue, 20);
    mManager->SetFocus(mLeft.get());
    mManager->MouseWheel(-1);
    EXPECT_EQ(mLeft->mPosition, 5);
    EXPECT_EQ(mRight->mPosition, 5);
    mManager->MouseMoveOrDrag(10, 30);
    EXPECT_EQ(mLeft->mHiliteIdx, 6);
    mLeft->SetSelected(6);
    // Selection and hilite both stand at 6 here and have to be reset, or they would index into an
    // empty list.
    mLeft->RemoveAll();
    EXPECT_EQ(mLeft->mSelectIdx, -1);
    EXPECT_EQ(mRight->mHiliteIdx, -1);
    EXPECT_EQ(bar.mMaxValue, 0);
    EXPECT_EQ(bar.mValue, 0);
    // The bar is a local and dies before TearDown runs, so the manager must drop its pointer here.
    mManager->RemoveWidget(&bar);
}

TEST_F(ListWidgetTest, DrawsLinesWithSelectionAndHilite) {
    for (const char* line : {"aa", "bb", "cc"}) mLeft->AddLine(line, false);
    // Selection and hilite are put on different lines so that each can be seen by itself.
    mLeft->SetSelected(1);
    mManager->MouseMoveOrDrag(10, 50);  // hilite line 2
    mManager->DrawScreen();
    EXPECT_EQ(Pixel(50, 10), 0xFFFFFFu);  // background
    EXPECT_EQ(Pixel(4, 8), 0x000000u);    // line 0 text, colour 2
    // Two characters are only 12 pixels wide, so x = 50 is clear of the text and shows the bar
    // itself.
    EXPECT_EQ(Pixel(50, 30), 0x000080u);  // selection bar of line 1
    EXPECT_EQ(Pixel(4, 40), 0x000080u);
    EXPECT_EQ(Pixel(4, 28), 0xFFFFFFu);   // line 1 text in the selected colour
    EXPECT_EQ(Pixel(4, 48), 0x00C000u);   // line 2 text in the hilite colour
    EXPECT_EQ(Pixel(4, 56), 0xFFFFFFu);
    EXPECT_EQ(Pixel(0, 50), 0xFFFFFFu);   // outline
}

} // namespace
} // namespace VellTest
