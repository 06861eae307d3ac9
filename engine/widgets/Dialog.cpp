/*
 * Lays out and paints a message box, lets it be dragged about the screen and turns the release of
 * a button into a result. The dialog owns its buttons and is their listener, but they are added to
 * the manager beside it, so position, z-order, colours and removal are handed on to them by code
 * here. A release sets mResult and then informs the dialog listener; WaitForResult keeps the app
 * running until that happens. GetPreferredHeight adds up the spacings that Draw and Resize use, so
 * a change to one needs the others changed too.
 */
#include "engine/widgets/Dialog.h"
#include "engine/app/VellAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SysFont.h"
#include "engine/widgets/DialogButton.h"
#include "engine/widgets/WidgetManager.h"
#include <algorithm>

namespace Vell {

namespace {

// Red, green, blue and alpha in the order of DialogColor. The constructor takes the rows as they
// are, so the panel starts at 220 of 255 opaque, while DefaultOpaque uses the same row at 255.
constexpr int kDialogColors[Dialog::NUM_COLORS][4] = {
    {255, 255, 255, 255}, {255, 255, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 0},
    {0, 0, 0, 0},         {80, 80, 80, 220},  {255, 255, 255, 255},
};

// A missing panel colour falls back to the default row made opaque.
Color DefaultOpaque(int index) {
    return Color(kDialogColors[index][0], kDialogColors[index][1], kDialogColors[index][2], 255);
}

// Looked up while the dialog is built and kept in the label, so a later change of the app's texts
// does not reach a button already made.
std::string ButtonLabel(const char* id, const char* text) {
    return gAppBase ? gAppBase->LookupText(id, text) : std::string(text);
}

// A widget without a parent is left alone, which covers a dialog deleted without having been added
// to a manager.
void RemoveFromParent(Widget* widget) {
    if (widget && widget->mParent) widget->mParent->RemoveWidget(widget);
}

} // namespace

Dialog::Dialog(int id, bool isModal, const std::string& header, const std::string& lines,
               const std::string& footer, int buttonMode)
    : mDialogListener(gAppBase), mDialogHeader(header), mDialogFooter(footer), mDialogLines(lines),
      mButtonMode(buttonMode), mId(id), mIsModal(isModal) {
    mHasTransparencies = true;
    mHasAlpha = true;
    mPriority = 1;
    // Before the buttons exist, so that they keep their own label colours.
    SetColors(kDialogColors, NUM_COLORS);
    // Both two-button modes use the same ids, so OK gives the same result as YES and CANCEL the
    // same as NO.
    if (buttonMode == BUTTONS_YES_NO || buttonMode == BUTTONS_OK_CANCEL) {
        const bool yesNo = buttonMode == BUTTONS_YES_NO;
        mYesButton = new DialogButton(ID_YES, this);
        mYesButton->mLabel = yesNo ? ButtonLabel("DIALOG_BUTTON_YES", "YES") : ButtonLabel("DIALOG_BUTTON_OK", "OK");
        mNoButton = new DialogButton(ID_NO, this);
        mNoButton->mLabel =
            yesNo ? ButtonLabel("DIALOG_BUTTON_NO", "NO") : ButtonLabel("DIALOG_BUTTON_CANCEL", "CANCEL");
    } else if (buttonMode == BUTTONS_FOOTER) {
        // The footer text becomes the label of a single button that answers with ID_YES. Draw and
        // GetPreferredHeight leave out the footer line in this mode, or the text would show twice.
        mYesButton = new DialogButton(ID_YES, this);
        mYesButton->mLabel = footer;
    }
}

Dialog::~Dialog() {
    // A WaitForResult still on the stack reads these two values after the dialog is gone. The
    // result is copied because a button may have been released before the deletion.
    if (mWaitState) {
        mWaitState->mDeleted = true;
        mWaitState->mResult = mResult;
    }
    // Unlinked before they are deleted, or their parent would be left with pointers to freed
    // buttons.
    RemoveFromParent(mYesButton);
    RemoveFromParent(mNoButton);
    delete mYesButton;
    delete mNoButton;
    delete mHeaderFont;
    delete mLinesFont;
}

// Made on first measuring or drawing, so an owner that sets its fonts earlier causes no default
// ones. The footer uses the header font as well.
void Dialog::EnsureFonts() {
    if (!mHeaderFont) mHeaderFont = new SysFont("Arial Unicode MS", 14, SysFont::ANSI_CHARSET);
    if (!mLinesFont) mLinesFont = new SysFont("Arial Unicode MS", 12, SysFont::ANSI_CHARSET);
}

// Each button duplicates the font, so the caller's own is not taken over.
void Dialog::SetButtonFont(Font* font) {
    if (mYesButton) mYesButton->SetFont(font);
    if (mNoButton) mNoButton->SetFont(font);
}

void Dialog::SetHeaderFont(Font* font) {
    delete mHeaderFont;
    mHeaderFont = font ? font->Duplicate() : nullptr;
}

void Dialog::SetLinesFont(Font* font) {
    delete mLinesFont;
    mLinesFont = font ? font->Duplicate() : nullptr;
}

// The gaps go between parts that are present. With 24-pixel background insets, no content insets,
// a header of 18 less 2 of padding, 40 of text and a button 24 high this gives 48 + 16 + 10 + 40 +
// 8 + 24 + 8 = 154.
int Dialog::GetPreferredHeight(int width) {
    EnsureFonts();
    const Insets& bg = mBackgroundInsets;
    const Insets& content = mContentInsets;
    int height = bg.mTop + bg.mBottom + content.mTop + content.mBottom;
    bool counted = false;
    bool headerCounted = false;
    if (!mDialogHeader.empty()) {
        height += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
        counted = headerCounted = true;
    }
    if (!mDialogLines.empty()) {
        if (headerCounted) height += mSpaceAfterHeader;
        Graphics measure;
        measure.SetFont(mLinesFont);
        // The 4 stands for the 2-pixel margins left and right of the lines in Draw. Another width
        // here would break the text at other words and give a height that does not fit.
        const int textWidth = width - bg.mRight - bg.mLeft - content.mRight - content.mLeft - 4;
        height += MeasureWrappedHeight(&measure, textWidth, mDialogLines,
                                       mLinesFont->GetLineSpacing() + mLineSpacingOffset);
        counted = true;
    }
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        if (counted) height += 8;
        height += mHeaderFont->GetLineSpacing();
        counted = true;
    }
    if (mYesButton) {
        if (counted) height += 8;
        height += mButtonHeight + 8;
    }
    return height;
}

// Without an app or a manager this returns at once with mResult as it stands. If the app's loop
// ends before a button is released, the answer is kNoResult.
int Dialog::WaitForResult(bool closeWhenDone) {
    VellAppBase* app = mWidgetManager && mWidgetManager->mApp ? mWidgetManager->mApp : gAppBase;
    // The loop may close and delete this dialog (a timer or a game update closing it by id); the waiter then
    // holds what is left to know, and nothing of the dialog is touched again.
    const int id = mId;
    // Nested waits share one state. The local shared_ptr keeps it alive after the dialog's own
    // pointer is gone.
    if (!mWaitState) mWaitState = std::make_shared<WaitState>();
    const std::shared_ptr<WaitState> state = mWaitState;
    while (app && mWidgetManager && mResult == kNoResult && app->PumpOrStep(nullptr)) {
        // Must come before the loop condition is evaluated again, which reads members of the
        // dialog.
        if (state->mDeleted) break;
    }
    if (state->mDeleted) return state->mResult;
    const int result = mResult;
    if (closeWhenDone && app) app->CloseDialogWithId(id);
    return result;
}

void Dialog::AddedToManager(WidgetManager* manager) {
    Widget::AddedToManager(manager);
    for (DialogButton* button : {mYesButton, mNoButton}) {
        if (!button) continue;
        // Copied before AddWidget, so that the manager already finds the dialog's z-order on the
        // button.
        button->mZOrder = mZOrder;
        manager->AddWidget(button);
    }
}

void Dialog::RemovedFromManager(WidgetManager* manager) {
    Widget::RemovedFromManager(manager);
    // Taken out but not deleted; the buttons stay with the dialog until its destructor.
    if (mYesButton) manager->RemoveWidget(mYesButton);
    if (mNoButton) manager->RemoveWidget(mNoButton);
}

void Dialog::ZOrderChanged() {
    // Outside a manager there is no stack to reorder; AddedToManager copies the z-order later.
    if (!mWidgetManager) return;
    for (DialogButton* button : {mNoButton, mYesButton}) {
        if (!button) continue;
        button->mZOrder = mZOrder;
        mWidgetManager->PutInFront(button, this);
    }
}

void Dialog::SetColor(int index, const Color& color) {
    Widget::SetColor(index, color);
    // The dialog's button text colours, 3 and 4, are the label and highlighted label colours of a
    // button, 0 and 1. Other indexes concern the dialog alone.
    const int buttonIndex = index == COLOR_BUTTON_TEXT ? 0 : (index == COLOR_BUTTON_TEXT_HILITE ? 1 : -1);
    if (buttonIndex < 0) return;
    if (mYesButton) mYesButton->SetColor(buttonIndex, color);
    if (mNoButton) mNoButton->SetColor(buttonIndex, color);
}

void Dialog::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    const Insets& bg = mBackgroundInsets;
    const Insets& content = mContentInsets;
    // The buttons are not children of the dialog, so its x and y are part of their positions.
    const int buttonY = y + height - bg.mBottom - content.mBottom - mButtonHeight;
    const int left = x + content.mLeft + bg.mLeft;
    if (mYesButton && mNoButton) {
        // For width 300 with insets of 24 on both sides and a spacing of 8, each button gets (300
        // - 48 - 8) / 2 = 122. They start 24 and 154 pixels from the dialog's left edge, and the
        // second ends at 276.
        const int buttonWidth = (width - content.mLeft - bg.mLeft - 2 * mButtonSidePadding - bg.mRight -
                                 content.mRight - mButtonHorzSpacing) /
                                2;
        mYesButton->Resize(left + mButtonSidePadding, buttonY, buttonWidth, mButtonHeight);
        mNoButton->Resize(mYesButton->mX + buttonWidth + mButtonHorzSpacing, buttonY, buttonWidth, mButtonHeight);
    } else if (mYesButton) {
        // A lone button takes the full width between the insets; mButtonSidePadding does not apply
        // to it.
        mYesButton->Resize(left, buttonY, width - content.mLeft - bg.mLeft - bg.mRight - content.mRight,
                           mButtonHeight);
    }
}

void Dialog::Draw(Graphics* g) {
    EnsureFonts();
    const Insets& bg = mBackgroundInsets;
    const Insets& content = mContentInsets;
    if (mComponentImage) {
        g->DrawNinePatch(mComponentImage, Rect(content.mLeft, content.mTop, mWidth - content.mRight - content.mLeft,
                                               mHeight - content.mBottom - content.mTop));
    } else {
        g->SetColor(GetColorOr(COLOR_OUTLINE, DefaultOpaque(COLOR_OUTLINE)));
        g->DrawRect(1, 1, mWidth - 3, mHeight - 3);
        g->SetColor(GetColorOr(COLOR_BKG, DefaultOpaque(COLOR_BKG)));
        g->FillRect(2, 2, mWidth - 4, mHeight - 4);
        // Two translucent strips one pixel wide form a shadow at the right and the bottom. The
        // right one stops above the last row, so the corner is not darkened twice.
        g->SetColor(Color(0, 0, 0, 128));
        g->FillRect(mWidth - 1, 2, 1, mHeight - 3);
        g->FillRect(2, mHeight - 1, mWidth - 2, 1);
    }

    int y = bg.mTop + content.mTop;
    if (!mDialogHeader.empty()) {
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(COLOR_HEADER));
        // The header is raised by its padding, the same amount GetPreferredHeight leaves out.
        const int padding = mHeaderFont->GetAscentPadding();
        DrawCentredLine(g, y - padding + mHeaderFont->GetAscent(), mDialogHeader);
        y = y - padding + mHeaderFont->GetHeight() + mSpaceAfterHeader;
    }
    g->SetFont(mLinesFont);
    g->SetColor(GetColor(COLOR_LINES));
    const Rect linesRect(content.mLeft + bg.mLeft + 2, y,
                         mWidth - bg.mRight - content.mLeft - bg.mLeft - content.mRight - 4, 0);
    const int linesHeight = DrawWrappedText(g, mDialogLines, linesRect,
                                            mLinesFont->GetLineSpacing() + mLineSpacingOffset, mTextAlign);
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(COLOR_FOOTER));
        // The 8 and the line spacing match what GetPreferredHeight adds for a footer.
        DrawCentredLine(g, y + linesHeight + mHeaderFont->GetLineSpacing() + 8, mDialogFooter);
    }
}

void Dialog::MouseDown(int x, int y, int /*button*/, int clickCount) {
    // The second press of a double click starts no drag. The grab point is kept in the dialog's
    // own coordinates.
    if (clickCount != 1) return;
    mDragging = true;
    mDragMouseX = x;
    mDragMouseY = y;
}

void Dialog::MouseUp(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) { mDragging = false; }

void Dialog::MouseDrag(int x, int y) {
    if (!mDragging) return;
    const int areaWidth = mWidgetManager ? mWidgetManager->mWidth : 0;
    const int areaHeight = mWidgetManager ? mWidgetManager->mHeight : 0;
    // At most 8 pixels past any edge of the screen.
    auto place = [](int wanted, int size, int area) {
        if (wanted < -8) return -8;
        if (wanted + size > area + 8) return area - size + 8;
        return wanted;
    };
    // The grab point moves with a dialog stopped at an edge, so that moving back does not make it jump.
    auto grab = [](int value, int size) { return std::max(8, std::min(value, size - 9)); };
    // A dialog 200 wide at 600, grabbed at 30 with the pointer now at 80, wants to go to 650. On a
    // screen 800 wide it stops at 800 - 200 + 8 = 608.
    const int newX = place(mX - mDragMouseX + x, mWidth, areaWidth);
    const int newY = place(mY - mDragMouseY + y, mHeight, areaHeight);
    // Needs the old mX, so it comes before Move: x was measured from the old position. In the
    // example above the grab point becomes 600 - 608 + 80 = 72.
    mDragMouseX = grab(mX - newX + x, mWidth);
    mDragMouseY = grab(mY - newY + y, mHeight);
    Move(newX, newY);
}

void Dialog::OnButtonPress(int id) {
    // The test of the ids keeps other buttons that report to this dialog from reaching the dialog
    // listener.
    if ((id == ID_YES || id == ID_NO) && mDialogListener) mDialogListener->OnDialogButtonPress(mId, id);
}

void Dialog::OnButtonRelease(int id) {
    if (id != ID_YES && id != ID_NO) return;
    // Set before the listener is called, which can then read it, and set without a listener too,
    // so that WaitForResult still ends.
    mResult = id;
    if (mDialogListener) mDialogListener->OnDialogButtonRelease(mId, id);
}

} // namespace Vell
