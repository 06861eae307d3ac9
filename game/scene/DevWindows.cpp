/*
 * Lays out a scrolling list inside a dialog and runs dialogs modally on top of the main loop. The
 * text window's constructor fills the list, and its first Resize attaches the list and bar and
 * places them; later input moves the scroll bar or calls Resize again. RunDevDialog pumps the
 * application until the dialog has a result, is no longer the one registered under its id, or the
 * pump itself ends.
 */
#include "game/scene/DevWindows.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/platform/WindowMessages.h"
#include "engine/widgets/DialogButton.h"
#include "engine/widgets/ListWidget.h"
#include "engine/widgets/ScrollbarWidget.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/GameApp.h"

#include <algorithm>
#include <cmath>

namespace Vell {

void PlaceListWithScrollbar(Widget& parent, ListWidget& list, ScrollbarWidget& bar, const Rect& area) {
    list.mScrollbar = &bar;
    bar.mScrollListener = &list;
    // Each widget joins the parent only while it has none, so the function can run again at every
    // resize to place them anew.
    if (!list.mParent)
        parent.AddWidget(&list);
    if (!bar.mParent) {
        parent.AddWidget(&bar);
        bar.HideWhenNotScrollable(true);
    }
    list.Resize(area.mX, area.mY, area.mWidth - kDevScrollbarWidth, area.mHeight);
    bar.ResizeScrollbar(area.mX + area.mWidth - kDevScrollbarWidth, area.mY, kDevScrollbarWidth, area.mHeight);
    bar.SetMaxValue(list.GetLineCount());
    bar.SetPageSize(list.mPageSize);
}

TextWindow::TextWindow(const std::string& caption, const std::string& text, Font* font)
    : Dialog(kId, true, caption, "", "OK", BUTTONS_FOOTER), mList(std::make_unique<ListWidget>(font)),
      mScrollbar(std::make_unique<ScrollbarWidget>(mList.get())) {
    mWantsFocus = true;
    if (mYesButton)
        mYesButton->SetFont(font);
    // Read-only: a click neither selects nor marks a line.
    mList->mMouseVisible = false;
    // A line break ends a line and does not open another: "a\n\nb\n" gives "a", an empty line and
    // "b". Empty text gives no lines.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        mList->AddLine(line, false);
        start = end + 1;
    }
}

TextWindow::~TextWindow() {
    // The list and its bar are this window's own, never its container's to delete.
    if (mScrollbar->mParent)
        RemoveWidget(mScrollbar.get());
    if (mList->mParent)
        RemoveWidget(mList.get());
}

void TextWindow::Resize(int x, int y, int width, int height) {
    width = std::max(width, kMinWidth);
    height = std::max(height, kMinHeight);
    Dialog::Resize(x, y, width, height);
    EnsureFonts();
    // The text fills the box below the caption, 8 pixels in from the sides and 64 from the bottom, where the
    // 100 x 40 button sits centred 48 pixels above the bottom edge.
    const int top = mBackgroundInsets.mTop + (mHeaderFont ? mHeaderFont->GetHeight() : 0) + mSpaceAfterHeader;
    PlaceListWithScrollbar(*this, *mList, *mScrollbar, Rect(8, top, width - 16, height - 64 - top));
    // The button is placed from the window's x and y, unlike the list, whose area counts from the
    // window's own corner. At 240 by 160 the button lands at x + 70, y + 112.
    if (mYesButton)
        mYesButton->Resize(x + (width - 100) / 2, y + height - 48, 100, 40);
}

void TextWindow::MouseDown(int x, int y, int button, int clickCount) {
    mResizing = button == 0 && x >= mWidth - kGrip && y >= mHeight - kGrip;
    if (!mResizing) {
        Dialog::MouseDown(x, y, button, clickCount);
        return;
    }
    // The distance from the pointer to the corner is kept so that the corner does not jump: a
    // press at 230 in a width of 240 stores 10, and dragging to 250 then asks for 260.
    mResizeFromX = mWidth - x;
    mResizeFromY = mHeight - y;
}

void TextWindow::MouseUp(int x, int y, int button, int clickCount) {
    mResizing = false;
    Dialog::MouseUp(x, y, button, clickCount);
}

void TextWindow::MouseDrag(int x, int y) {
    if (!mResizing) {
        Dialog::MouseDrag(x, y);
        return;
    }
    // The corner follows the pointer, inside the screen.
    const int areaWidth = mWidgetManager ? mWidgetManager->mWidth : mX + x + mResizeFromX;
    // Without a manager the limit equals the wanted size, so only the minimum size applies.
    const int areaHeight = mWidgetManager ? mWidgetManager->mHeight : mY + y + mResizeFromY;
    Resize(mX, mY, std::min(x + mResizeFromX, areaWidth - mX), std::min(y + mResizeFromY, areaHeight - mY));
    MarkDirty();
}

void TextWindow::MouseWheel(int delta) { mList->MouseWheel(delta); }

void TextWindow::ScrollTo(double value) { mScrollbar->SetValue(value); }

void TextWindow::KeyDown(int key) {
    // One line stays in view across a page step: a page of 10.5 lines moves by 9, and a tiny page
    // still moves by 1.
    const double page = std::max(1.0, std::floor(mList->mPageSize) - 1);
    switch (key) {
    case VK_UP: ScrollTo(mScrollbar->mValue - 1); break;
    case VK_DOWN: ScrollTo(mScrollbar->mValue + 1); break;
    case VK_PRIOR: ScrollTo(mScrollbar->mValue - page); break;
    case VK_NEXT: ScrollTo(mScrollbar->mValue + page); break;
    case VK_HOME: ScrollTo(0); break;
    case VK_END: ScrollTo(mList->GetLineCount()); break;
    case VK_RETURN:
    case VK_ESCAPE: OnButtonRelease(ID_OK); break;
    default: Dialog::KeyDown(key); break;
    }
}

int TextWindow::FirstVisibleLine() const { return static_cast<int>(std::ceil(mList->mPosition - 1e-9)); }

int TextWindow::LastVisibleLine() const {
    return std::min(mList->GetLineCount(), static_cast<int>(std::floor(mList->mPosition + mList->mPageSize + 1e-9))) -
           1;
}

bool RunDevDialog(GameApp& app, Dialog* dialog, Widget* focus, const std::function<void()>& beforeClose) {
    app.AddDialogWithId(dialog->mId, dialog);
    if (focus && focus->mWidgetManager)
        focus->mWidgetManager->SetFocus(focus);
    // The id is copied because a dialog closed from elsewhere may already be deleted: the loop
    // compares its address before reading mResult, and the early return leaves it untouched.
    const int id = dialog->mId;
    while (app.GetDialog(id) == dialog && dialog->mResult == Dialog::kNoResult && app.PumpOrStep(nullptr)) {
    }
    if (app.GetDialog(id) != dialog)
        return false;
    if (beforeClose)
        beforeClose();
    app.CloseDialogWithId(id);
    return true;
}

} // namespace Vell
