/*
 * Shows lines of text in one or more columns, each column being a list of its own, linked to its
 * neighbours. The same index in every column is one row, so adding, removing, sorting, colouring,
 * selecting and highlighting start at the first column and walk the whole chain, whichever column
 * was called. Changing a line's text and searching stay within the called column. Scrolling is
 * kept as a fractional number of lines, which the drawing and the mouse handling both use to turn
 * rows into pixels and back.
 */
#include "engine/widgets/ListWidget.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/widgets/ScrollbarWidget.h"
#include "engine/widgets/WidgetManager.h"
#include <algorithm>
#include <cstring>
#include <numeric>

namespace Vell {

namespace {

// One red, green and blue triple per colour index; the count passed in the constructor has to
// match the number of rows.
constexpr int kListColors[][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 192, 0}, {0, 0, 128}, {255, 255, 255},
};

// Bytes compared as unsigned; a key that is a prefix of the other sorts first.
int CompareKeys(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    const int result = std::memcmp(a.data(), b.data(), common);
    if (result != 0) return result;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

// Without a font the height stays at -1, which lets ItemHeight ask for the height of a font that
// is set later.
ListWidget::ListWidget(Font* font) : mFont(font), mItemHeight(font ? font->GetHeight() : -1) {
    SetColorsRGB(kListColors, 6);
}

ListWidget* ListWidget::GetFirstColumn() {
    ListWidget* first = this;
    while (first->mPrev) first = first->mPrev;
    return first;
}

const ListWidget* ListWidget::GetFirstColumn() const { return const_cast<ListWidget*>(this)->GetFirstColumn(); }

// Still -1 when there is no font either, so callers test for a positive height before dividing by
// it.
int ListWidget::ItemHeight() const { return mItemHeight == -1 && mFont ? mFont->GetHeight() : mItemHeight; }

// Short lines are padded with leading zeros so that numbers sort by value: with 3 places "7"
// becomes "007" and comes before "012", where the bare "7" would follow "12". The keys of the
// columns to the right are then joined on, behind this one or in front of it, to settle ties or to
// lead the order. Columns to the left play no part.
std::string ListWidget::GetSortKey(int index) const {
    std::string key = GetLine(index);
    if (static_cast<int>(key.size()) < mMaxNumericPlaces) key.insert(0, mMaxNumericPlaces - key.size(), '0');
    if (!mNext) return key;
    const std::string nextKey = mNext->GetSortKey(index);
    return mSortFromChild ? nextKey + key : key + nextKey;
}

void ListWidget::Sort(bool ascending) {
    const int count = GetLineCount();
    std::vector<std::string> keys(count);
    // Keys are built once, before anything moves, and are swapped along with the row numbers.
    for (int i = 0; i < count; ++i) keys[i] = GetSortKey(i);
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // A stable bubble sort, so that equal keys keep their order in every column.
    for (int pass = count - 1; pass > 0; --pass) {
        for (int i = 0; i < pass; ++i) {
            const int c = CompareKeys(keys[i], keys[i + 1]);
            // Both comparisons are strict, so equal keys are not swapped; that is what keeps the
            // sort stable.
            if (ascending ? c > 0 : c < 0) {
                std::swap(keys[i], keys[i + 1]);
                std::swap(order[i], order[i + 1]);
            }
        }
    }
    for (ListWidget* column = GetFirstColumn(); column; column = column->mNext) {
        std::vector<std::string> lines;
        std::vector<Color> colors;
        for (int index : order) {
            if (index < static_cast<int>(column->mLines.size())) lines.push_back(column->mLines[index]);
            if (index < static_cast<int>(column->mLineColors.size())) colors.push_back(column->mLineColors[index]);
        }
        column->mLines = std::move(lines);
        column->mLineColors = std::move(colors);
        column->MarkDirty();
    }
}

std::string ListWidget::GetLine(int index) const {
    if (index < 0 || index >= GetLineCount()) return std::string();
    return mLines[index];
}

// A sorted insert goes before the first greater line, so it expects the column to be in order
// already, and a duplicate lands after its equals. The comparison is by bytes, which puts "Zebra"
// before "apple". The place is chosen by this column alone and used for the whole row.
int ListWidget::AddLine(const std::string& text, bool sorted) {
    int index = GetLineCount();
    if (sorted) {
        for (int i = 0; i < GetLineCount(); ++i) {
            if (std::strcmp(text.c_str(), mLines[i].c_str()) < 0) {
                index = i;
                break;
            }
        }
    }
    const Color color = GetColor(COLOR_TEXT);
    for (ListWidget* column = GetFirstColumn(); column; column = column->mNext) {
        const std::size_t at = std::min<std::size_t>(index, column->mLines.size());
        // The other columns get a placeholder so that rows stay aligned; SetLine on those columns
        // fills in the real text.
        column->mLines.insert(column->mLines.begin() + static_cast<long>(at), column == this ? text : "-");
        const std::size_t colorAt = std::min<std::size_t>(index, column->mLineColors.size());
        column->mLineColors.insert(column->mLineColors.begin() + static_cast<long>(colorAt), color);
        column->MarkDirty();
    }
    if (mScrollbar) mScrollbar->SetMaxValue(GetLineCount());
    return index;
}

void ListWidget::AddLines(const std::string* lines, int count, bool sorted) {
    for (int i = 0; i < count; ++i) AddLine(lines[i], sorted);
}

void ListWidget::SetLine(int index, const std::string& text) {
    if (index < 0 || index >= GetLineCount()) return;
    mLines[index] = text;
    MarkDirty();
}

int ListWidget::FindLine(const std::string& text) const {
    for (int i = 0; i < GetLineCount(); ++i)
        if (std::strcmp(mLines[i].c_str(), text.c_str()) == 0) return i;
    return -1;
}

void ListWidget::SetLineColorByText(const std::string& text, const Color& color) {
    // A text that is not found gives -1, which SetLineColor ignores.
    SetLineColor(FindLine(text), color);
}

void ListWidget::SetLineColor(int index, const Color& color) {
    if (index < 0 || index >= GetLineCount()) return;
    for (ListWidget* column = GetFirstColumn(); column; column = column->mNext) {
        if (index < static_cast<int>(column->mLineColors.size())) column->mLineColors[index] = color;
        column->MarkDirty();
    }
}

void ListWidget::RemoveLine(int index) {
    if (index < 0 || index >= GetLineCount()) return;
    for (ListWidget* column = GetFirstColumn(); column; column = column->mNext) {
        if (index < static_cast<int>(column->mLines.size())) column->mLines.erase(column->mLines.begin() + index);
        if (index < static_cast<int>(column->mLineColors.size()))
            column->mLineColors.erase(column->mLineColors.begin() + index);
        // The selection and highlight keep pointing at the same line, or at none when it was removed.
        for (int* marker : {&column->mSelectIdx, &column->mHiliteIdx}) {
            if (*marker == index) *marker = -1;
            else if (*marker > index) --*marker;
        }
        column->MarkDirty();
    }
    if (mScrollbar) mScrollbar->SetMaxValue(GetLineCount());
}

void ListWidget::RemoveAll() {
    for (ListWidget* column = GetFirstColumn(); column; column = column->mNext) {
        column->mLines.clear();
        column->mLineColors.clear();
        column->mHiliteIdx = -1;
        column->mSelectIdx = -1;
        column->MarkDirty();
    }
    if (mScrollbar) mScrollbar->SetMaxValue(0);
}

int ListWidget::GetOptimalWidth() const {
    int widest = 0;
    if (mFont)
        for (const std::string& line : mLines) widest = std::max(widest, mFont->StringWidth(line));
    // Draw insets the text by 4 pixels on each side, which leaves 8 to spare for the widest line.
    return widest + 16;
}

// The 8 pixels are the insets of 4 above and below the lines in Draw.
int ListWidget::GetOptimalHeight() const { return ItemHeight() * GetLineCount() + 8; }

void ListWidget::SetSelected(int index) {
    for (ListWidget* column = GetFirstColumn(); column; column = column->mNext) {
        // The index is not checked; one that matches no line, such as -1, simply shows no
        // selection.
        column->mSelectIdx = index;
        column->MarkDirty();
    }
}

void ListWidget::RemovedFromManager(WidgetManager* manager) {
    Widget::RemovedFromManager(manager);
    if (mListListener) mListListener->OnListClosed(mId);
}

void ListWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    const int itemHeight = ItemHeight();
    // The page is measured in lines and may be fractional: a height of 108 with lines of 20 gives
    // 100 / 20 = 5. When there is no line height, or no more than one line fits, it is 1.
    mPageSize = itemHeight > 0 && itemHeight + 8 < height ? static_cast<double>(height - 8) / itemHeight : 1.0;
    if (mScrollbar) mScrollbar->SetPageSize(mPageSize);
}

void ListWidget::OnScroll(int id, double value) {
    // The position travels only to the right, so the scrollbar has to report to the first column
    // for all of them to move together.
    if (mNext) mNext->OnScroll(id, value);
    mPosition = value;
    MarkDirty();
}

void ListWidget::SetHilite(int index) {
    for (ListWidget* column = GetFirstColumn(); column; column = column->mNext) {
        const int old = column->mHiliteIdx;
        column->mHiliteIdx = index;
        // Each column tells its own listener, with its own id and its own previous index. The
        // mouse handlers call this only on a change, which keeps listeners from hearing of every
        // move.
        if (column->mListListener) column->mListListener->OnListHilite(column->mId, old, index);
        column->MarkDirty();
    }
}

void ListWidget::MouseMove(int /*x*/, int y) {
    const int itemHeight = ItemHeight();
    if (itemHeight <= 0) return;
    int line = static_cast<int>((y - 4) / static_cast<double>(itemHeight) + mPosition);
    if (line < 0 || line >= GetLineCount()) line = -1;
    if (line != mHiliteIdx) SetHilite(line);
}

void ListWidget::MouseLeave() {
    if (mHiliteIdx != -1) SetHilite(-1);
}

void ListWidget::MouseDown(int /*x*/, int /*y*/, int /*button*/, int clickCount) {
    // The click goes to the highlighted line and ignores the coordinates, so it relies on an
    // earlier MouseMove.
    if (mHiliteIdx == -1) return;
    // A listener takes over the click entirely; the selection then changes only if something calls
    // SetSelected.
    if (mListListener) mListListener->OnListClick(mId, mHiliteIdx, clickCount);
    else SetSelected(mHiliteIdx);
}

void ListWidget::MouseWheel(int delta) {
    if (!mScrollbar) return;
    // The bar's range is the line count, so a wheel event moves it by five lines, toward the top
    // for a positive delta.
    if (delta > 0) mScrollbar->SetValue(mScrollbar->mValue - 5);
    else if (delta < 0) mScrollbar->SetValue(mScrollbar->mValue + 5);
}

void ListWidget::ZOrderChanged() {
    // The other columns and the bar stay above the list they belong to.
    if (!mParent) return;
    if (mNext) mParent->PutInFront(mNext, this);
    if (mScrollbar) mParent->PutInFront(mScrollbar, this);
}

void ListWidget::Draw(Graphics* g) {
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);
    if (mFont) {
        // Text and selection bars are clipped differently, the bars reaching the full width, so
        // each has its own copy of the graphics and the outline is drawn with the caller's.
        Graphics textG(*g);
        textG.ClipRect(4, 4, mWidth - 8, mHeight - 8);
        textG.SetFont(mFont);
        Graphics barG(*g);
        barG.ClipRect(0, 4, mWidth, mHeight - 8);
        const int first = static_cast<int>(mPosition);
        const int last = std::min(first + static_cast<int>(mPageSize) + 1, GetLineCount() - 1);
        const int itemHeight = ItemHeight();
        // Centres the text in rows of a set height: 20 with a font of 14 moves it down by 3.
        const int textOffset = mItemHeight != -1 ? (mItemHeight - mFont->GetHeight()) / 2 : 0;
        for (int i = std::max(first, 0); i <= last; ++i) {
            const int y = static_cast<int>((i - mPosition) * itemHeight);
            if (i == mSelectIdx || (i == mHiliteIdx && mDrawSelectWhenHilited)) {
                barG.SetColor(GetColor(COLOR_SELECT));
                barG.FillRect(0, y + 4, mWidth, itemHeight);
            }
            Color color = i < static_cast<int>(mLineColors.size()) ? mLineColors[i] : GetColor(COLOR_TEXT);
            // The highlight wins over the selection, and both over the line's own colour. A list
            // given fewer than six colours has none for selected text and keeps the line's.
            if (i == mHiliteIdx) color = GetColor(COLOR_HILITE);
            else if (i == mSelectIdx && mColors.size() >= 6) color = GetColor(COLOR_SELECT_TEXT);
            const int textWidth = mFont->StringWidth(mLines[i]);
            int x = 4;
            // In a width of 200, a text of 50 starts at 75 when centred and at 146 when set to the
            // right.
            if (mJustify == JUSTIFY_CENTER) x = (mWidth - textWidth) / 2;
            else if (mJustify != JUSTIFY_LEFT) x = mWidth - textWidth - 4;
            textG.SetColor(color);
            textG.DrawString(mLines[i], x, y + mFont->GetAscent() + textOffset + 4);
        }
    }
    // Drawn last, since the selection bars span the full width and would cover its sides.
    if (mDrawOutline) {
        g->SetColor(GetColor(COLOR_OUTLINE));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

} // namespace Vell
