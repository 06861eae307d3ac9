/*
 * Keeps a value between 0 and the maximum less one page, and turns arrow presses, track clicks and
 * thumb drags into changes of it. User input ends in SetValue, which clamps and then tells the
 * scroll listener; ClampValue also enables or disables the bar and its arrows as the range
 * changes. Thumb size and place are worked out from value, maximum and page on demand, so they
 * need no updating. Held input repeats by counting calls: Update for the track, OnButtonHeld for
 * the arrows.
 */
#include "engine/widgets/ScrollbarWidget.h"
#include "engine/graphics/Graphics.h"
#include <algorithm>

namespace Vell {

namespace {

const Color kTrack(232, 232, 232);
const Color kTrackPaging(48, 48, 48);
const Color kScrollbarFace(212, 212, 212);
const Color kShade(132, 132, 132);

int Round(double value) { return static_cast<int>(value + 0.5); }

} // namespace

ScrollbarWidget::ScrollbarWidget(ScrollListener* listener)
    : mUpButton(new ScrollbuttonWidget(0, this)), mDownButton(new ScrollbuttonWidget(1, this)),
      mScrollListener(listener) {
    mUpButton->SetDisabled(true);
    mDownButton->SetDisabled(true);
    mDisabled = true;
    AddWidget(mUpButton);
    AddWidget(mDownButton);
}

// The bar owns both buttons, and the container's own destructor does not delete children, so they
// must be deleted here.
ScrollbarWidget::~ScrollbarWidget() { RemoveAllWidgets(true, false); }

void ScrollbarWidget::DrawBevel(Graphics* g, int x, int y, int width, int height) {
    g->SetColor(kScrollbarFace);
    g->FillRect(x, y, width, height);
    g->SetColor(Color(255, 255, 255));
    g->FillRect(x + 1, y + 1, width - 2, 1);
    g->FillRect(x + 1, y + 1, 1, height - 2);
    g->SetColor(Color(0, 0, 0));
    g->FillRect(x, y + height - 1, width, 1);
    g->FillRect(x + width - 1, y, 1, height);
    g->SetColor(kShade);
    g->FillRect(x + 1, y + height - 2, width - 2, 1);
    g->FillRect(x + width - 2, y + 1, 1, height - 2);
}

// Hiding takes effect at once; ClampValue shows the bar again when the maximum exceeds the page.
// Passing false leaves the present visibility as it is.
void ScrollbarWidget::HideWhenNotScrollable(bool hide) {
    mInvisIfNoScroll = hide;
    if (!hide) return;
    SetVisible(false);
    mUpButton->SetVisible(false);
    mDownButton->SetVisible(false);
}

void ScrollbarWidget::SetMaxValue(double value) {
    mMaxValue = value;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetPageSize(double value) {
    mPageSize = value;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetValue(double value) {
    mValue = value;
    // ClampValue reports a value it had to change, and the next line reports it again, so a
    // listener must accept the same value twice.
    ClampValue();
    if (mScrollListener) mScrollListener->OnScroll(mId, mValue);
    MarkDirty();
}

void ScrollbarWidget::SetHorizontal(bool horizontal) {
    mHorizontal = horizontal;
    mUpButton->mHorizontal = horizontal;
    mDownButton->mHorizontal = horizontal;
}

void ScrollbarWidget::ResizeScrollbar(int x, int y, int width, int height) {
    Resize(x, y, width, height);
    if (mHorizontal) {
        mUpButton->Resize(0, 0, height, height);
        mDownButton->Resize(width - height, 0, height, height);
    } else {
        // Square buttons as wide as the bar, placed in its own coordinates: a bar 16 wide and 200
        // high has them at y 0 and 184, leaving a track of 168.
        mUpButton->Resize(0, 0, width, width);
        mDownButton->Resize(0, height - width, width, width);
    }
}

bool ScrollbarWidget::AtBottom() const { return mMaxValue - mPageSize - mValue <= 1; }

void ScrollbarWidget::GoToBottom() {
    mValue = mMaxValue - mPageSize;
    ClampValue();
    SetValue(mValue);
}

int ScrollbarWidget::GetTrackSize() const { return (mHorizontal ? mWidth : mHeight) - 2 * mUpButton->mWidth; }

int ScrollbarWidget::GetThumbSize() const {
    if (mMaxValue < mPageSize) return 0;
    // A new bar (both 0) has no ratio to show: the smallest thumb.
    if (mMaxValue <= 0) return 8;
    // The page's share of the track: 168 pixels, page 10 and maximum 40 give a thumb of 42.
    return std::max(8, Round(GetTrackSize() * mPageSize / mMaxValue));
}

int ScrollbarWidget::GetThumbPosition() const {
    const double range = mMaxValue - mPageSize;
    // Nothing to scroll: the thumb rests at the start of the track.
    if (mMaxValue < mPageSize || range <= 0) return mUpButton->mWidth;
    // Track 168, thumb 42, range 30 and value 15 give 126 * 15 / 30 + 16 = 79.
    return Round((GetTrackSize() - GetThumbSize()) * mValue / range) + mUpButton->mWidth;
}

void ScrollbarWidget::ClampValue() {
    const double old = mValue;
    // The upper limit comes first: when the page exceeds the maximum it is negative, and the next
    // check then settles on 0.
    if (mValue > mMaxValue - mPageSize) mValue = mMaxValue - mPageSize;
    if (mValue < 0) mValue = 0;
    const bool canScroll = mMaxValue > mPageSize;
    SetDisabled(!canScroll);
    mUpButton->SetDisabled(!canScroll);
    mDownButton->SetDisabled(!canScroll);
    if (mInvisIfNoScroll) {
        SetVisible(canScroll);
        mUpButton->SetVisible(canScroll);
        mDownButton->SetVisible(canScroll);
    }
    if (mValue != old && mScrollListener) mScrollListener->OnScroll(mId, mValue);
}

void ScrollbarWidget::SetThumbPosition(int position) {
    // A thumb that fills the track cannot move, so the value stays.
    const int room = GetTrackSize() - GetThumbSize();
    if (room <= 0) return;
    // The inverse of GetThumbPosition: position 79 gives 30 * (79 - 16) / 126 = 15. SetValue
    // clamps positions dragged beyond the track.
    SetValue((mMaxValue - mPageSize) * (position - mUpButton->mWidth) / room);
}

int ScrollbarWidget::ThumbHitTest(int x, int y) const {
    const int at = mHorizontal ? x : y;
    const int position = GetThumbPosition();
    if (at < position) return -1;
    if (at >= position + GetThumbSize()) return 1;
    return 0;
}

int ScrollbarWidget::QuietUpdates() const {
    // Paging repeats while held and ends with a redraw.
    return mUpdateMode != 0 ? 0 : kQuietForever;
}

void ScrollbarWidget::Update() {
    Widget::Update();
    // Paging goes on only while the pointer is on the side that was pressed. Once the thumb
    // reaches it the mode is cleared, and paging again takes a new press.
    const int side = ThumbHitTest(mLastMouseX, mLastMouseY);
    if ((mUpdateMode == 1 && side == -1) || (mUpdateMode == 2 && side == 1)) {
        if (++mUpdateAcc >= kRepeatDelay) {
            Scroll(mUpdateMode == 1 ? -mPageSize : mPageSize);
            mUpdateAcc = kPageRepeatReset;
        }
    } else if (mUpdateMode != 0) {
        mUpdateMode = 0;
        MarkDirty();
    }
}

void ScrollbarWidget::Draw(Graphics* g) {
    const int position = GetThumbPosition();
    const int size = GetThumbSize();
    const int length = mHorizontal ? mWidth : mHeight;
    // Along the bar's axis: (start, length) to a rectangle.
    auto fill = [&](int start, int extent) {
        if (mHorizontal) g->FillRect(start, 0, extent, mHeight);
        else g->FillRect(0, start, mWidth, extent);
    };
    g->SetColor(mUpdateMode == 1 ? kTrackPaging : kTrack);
    fill(0, position);
    if (size > 0) {
        if (mHorizontal) DrawThumb(g, position, 0, size, mHeight);
        else DrawThumb(g, 0, position, mWidth, size);
    }
    g->SetColor(mUpdateMode == 2 ? kTrackPaging : kTrack);
    fill(position + size, length - position - size);
}

void ScrollbarWidget::MouseDown(int x, int y, int /*button*/, int /*clickCount*/) {
    if (mDisabled) return;
    mLastMouseX = x;
    mLastMouseY = y;
    switch (ThumbHitTest(x, y)) {
    case -1:
        Scroll(-mPageSize);
        mUpdateMode = 1;
        mUpdateAcc = 0;
        break;
    case 1:
        Scroll(mPageSize);
        mUpdateMode = 2;
        mUpdateAcc = 0;
        break;
    default:
        mPressedOnThumb = true;
        // Dragging works from the thumb's place at the press rather than step by step, so rounding
        // does not add up.
        mMouseDownThumbPos = GetThumbPosition();
        mMouseDownX = x;
        mMouseDownY = y;
        break;
    }
}

void ScrollbarWidget::MouseUp(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) {
    mUpdateMode = 0;
    mPressedOnThumb = false;
    MarkDirty();
}

void ScrollbarWidget::MouseDrag(int x, int y) {
    if (mPressedOnThumb)
        SetThumbPosition(mMouseDownThumbPos + (mHorizontal ? x - mMouseDownX : y - mMouseDownY));
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::OnButtonPress(int id) {
    mButtonAcc = 0;
    Scroll(id == 0 ? -1 : 1);
}

void ScrollbarWidget::OnButtonHeld(int id) {
    if (++mButtonAcc < kRepeatDelay) return;
    Scroll(id == 0 ? -1 : 1);
    // One below the delay, so after the first repeat every further held call scrolls.
    mButtonAcc = kArrowRepeatReset;
}

} // namespace Vell
