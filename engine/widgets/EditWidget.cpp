/*
 * Edits one line of text at a caret, with selection, clipboard, one step of undo and sideways
 * scrolling. Typed characters and keys both end in ProcessKey, which changes the text, trims it to
 * its limits, pulls the caret back into range, scrolls and then lets the listener refuse the
 * result. mCursorPos and mHilitePos, the two ends of the selection, are indexes into mString, and
 * -1 in mHilitePos means no selection; mLeftPos is the first character shown. Scrolling, clicking
 * and drawing measure the display string, so a password field works by the widths of its mask.
 */
#include "engine/widgets/EditWidget.h"
#include "engine/app/VellAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SysFont.h"
#include "engine/widgets/WidgetManager.h"
#include <algorithm>
#include <utility>

namespace Vell {

namespace {

constexpr int kEditColors[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};

// Control characters as typed with Ctrl held.
constexpr char kCtrlC = 3;
constexpr char kCtrlV = 22;
constexpr char kCtrlX = 24;
constexpr char kCtrlZ = 26;

} // namespace

EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mEditListener(listener) {
    SetColorsRGB(kEditColors, 5);
}

EditWidget::~EditWidget() {
    delete mFont;
    for (WidthCheck& check : mWidthCheckList) delete check.mFont;
}

void EditWidget::EnsureFont() {
    if (!mFont) mFont = new SysFont("Arial Unicode MS", 10, SysFont::ANSI_CHARSET);
}

bool EditWidget::KeyIsDown(int key) const { return mWidgetManager && mWidgetManager->mKeyDown[key]; }

// The mask has one character for each in mString, so an index fits both strings. It is built again
// only when the lengths differ. The result refers to a member, so it changes with the text.
const std::string& EditWidget::GetDisplayString() {
    if (!mPasswordChar) return mString;
    if (mPasswordDisplayString.size() != mString.size()) mPasswordDisplayString.assign(mString.size(), mPasswordChar);
    return mPasswordDisplayString;
}

// The width of the first characters of the display string. A position in the visible text is the
// difference of two such widths, the caret's less that of mLeftPos. Without a font it is 0, and a
// count past the end measures the whole text.
int EditWidget::PrefixWidth(int count) {
    if (!mFont || count <= 0) return 0;
    const std::string& display = GetDisplayString();
    return mFont->StringWidth(display.substr(0, std::min<std::size_t>(count, display.size())));
}

void EditWidget::SetFont(Font* font, Font* widthCheckFont) {
    delete mFont;
    mFont = font ? font->Duplicate() : nullptr;
    for (WidthCheck& check : mWidthCheckList) delete check.mFont;
    mWidthCheckList.clear();
    // The -1 is no width of its own: EnforceMaxPixels then uses mMaxPixels with this font.
    if (widthCheckFont) mWidthCheckList.push_back({widthCheckFont->Duplicate(), -1});
}

void EditWidget::SetText(const std::string& text, bool resetScroll) {
    mString = text;
    mCursorPos = static_cast<int>(mString.size());
    // With the caret at the end and the other end at 0 the whole new text is selected, so the next
    // character typed replaces it.
    mHilitePos = 0;
    if (resetScroll) mLeftPos = 0;
    else ScrollToCursor(true);
    MarkDirty();
}

// Compares ASCII ranges, so the answer does not depend on the locale; a byte above 127 ends a
// word.
bool EditWidget::IsWordChar(char c) const {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Needs a selection, since -1 in mHilitePos would be taken for a start. The ends may lie either
// way round: 2 and 5 or 5 and 2 both erase three characters and leave the caret at 2.
void EditWidget::DeleteSelection() {
    const int start = std::min(mCursorPos, mHilitePos);
    const int end = std::max(mCursorPos, mHilitePos);
    mString.erase(start, end - start);
    mCursorPos = start;
    mHilitePos = -1;
}

// Characters go from the end of the text, wherever the new ones were put in. With a list of fonts
// the text must fit every one of them; a limit of 0 or less is no limit.
void EditWidget::EnforceMaxPixels() {
    auto cut = [this](Font* font, int limit) {
        if (!font || limit <= 0) return;
        while (!mString.empty() && font->StringWidth(mString) > limit) mString.pop_back();
    };
    if (mWidthCheckList.empty()) {
        cut(mFont, mMaxPixels);
        return;
    }
    for (const WidthCheck& check : mWidthCheckList) cut(check.mFont, check.mWidth > 0 ? check.mWidth : mMaxPixels);
}

// KeyChar passes a character with key 0, KeyDown a key with character 0. The branches change text,
// caret and selection freely, even past the ends; the common part below them brings everything
// back into range.
void EditWidget::ProcessKey(int key, char c) {
    // A modifier alone must not get as far as the end, where a key without Shift clears the
    // selection.
    if (key == WIDGET_KEY_SHIFT || key == WIDGET_KEY_CONTROL) return;
    EnsureFont();
    const bool shift = KeyIsDown(WIDGET_KEY_SHIFT);
    const bool ctrl = KeyIsDown(WIDGET_KEY_CONTROL);
    // Shift fixes the selection's other end before the caret moves. If the caret then stays where
    // it is, both ends are equal and the end of this method clears the selection again.
    if (shift && mHilitePos == -1) mHilitePos = mCursorPos;
    // This copy serves twice: to put everything back when the listener refuses the text, and as
    // the next undo step.
    const std::string oldString = mString;
    const int oldCursor = mCursorPos;
    const int oldHilite = mHilitePos;
    bool clearHilite = !shift;
    bool saveUndo = false;
    VellAppBase* app = mWidgetManager ? mWidgetManager->mApp : nullptr;
    const int length = static_cast<int>(mString.size());

    if ((c == kCtrlC || c == kCtrlX) && HasSelection()) {
        const int start = std::min(mCursorPos, mHilitePos);
        const int end = std::max(mCursorPos, mHilitePos);
        // A password field gives away only its mask.
        if (app) app->CopyToClipboard(GetDisplayString().substr(start, end - start));
        if (c == kCtrlX) {
            DeleteSelection();
            saveUndo = true;
        } else {
            // Copying leaves the text selected.
            clearHilite = false;
        }
    } else if (c == kCtrlV) {
        const std::string clip = app ? app->GetClipboardText() : std::string();
        std::string taken;
        for (char ch : clip) {
            // The field has one line, so a paste ends at the first line break: "ab", a break and
            // "cd" give "ab".
            if (ch == '\r' || ch == '\n') break;
            if (mFont->CharWidth(ch) != 0 && (!mEditListener || mEditListener->AllowEditChar(mId, ch))) taken += ch;
        }
        if (!clip.empty()) {
            if (HasSelection()) DeleteSelection();
            mString.insert(std::min<std::size_t>(mCursorPos, mString.size()), taken);
            mCursorPos += static_cast<int>(taken.size());
            saveUndo = true;
        }
    } else if (c == kCtrlZ) {
        // Swapped and not copied, so a second Ctrl+Z brings back what the first one undid.
        // saveUndo stays false, or the step just stored would be overwritten.
        std::swap(mString, mUndoString);
        std::swap(mCursorPos, mUndoCursor);
        std::swap(mHilitePos, mUndoHilitePos);
        mLastModifyIdx = -1;
        clearHilite = false;
    } else {
        switch (key) {
        case WIDGET_KEY_BACK:
            if (length == 0) break;
            if (HasSelection()) {
                DeleteSelection();
                saveUndo = true;
            } else if (mCursorPos > 0) {
                mString.erase(mCursorPos - 1, 1);
                --mCursorPos;
                mHilitePos = -1;
                // A run of backspaces is one undo step. At caret 5 the index becomes 3; the next
                // one starts at caret 4, which is 3 + 1, and saves nothing.
                if (oldCursor != mLastModifyIdx + 1) saveUndo = true;
                mLastModifyIdx = oldCursor - 2;
            }
            break;
        case WIDGET_KEY_RETURN:
            if (mEditListener) mEditListener->OnEditEnter(mId, mString);
            break;
        case WIDGET_KEY_END:
            mCursorPos = length;
            break;
        case WIDGET_KEY_HOME:
            mCursorPos = 0;
            break;
        case WIDGET_KEY_LEFT:
            // Passes over separators first and then over the word: in "one, two" with the caret at
            // 5, before "two", it goes to 3 and then to 0.
            if (ctrl) {
                while (mCursorPos > 0 && !IsWordChar(mString[mCursorPos - 1])) --mCursorPos;
                while (mCursorPos > 0 && IsWordChar(mString[mCursorPos - 1])) --mCursorPos;
            } else if (shift || !HasSelection()) {
                // At the start of the text this gives -1, which the clamp below turns back into 0.
                --mCursorPos;
            } else {
                // A plain arrow key with a selection does not step but goes to that end of it.
                mCursorPos = std::min(mCursorPos, mHilitePos);
            }
            break;
        case WIDGET_KEY_RIGHT:
            // Both loops look one character ahead, and the step after them completes the move. In
            // "one two" from 0 the first stops at 2, the second at 3, and the step leads to 4, the
            // start of "two".
            if (ctrl) {
                while (mCursorPos < length - 1 && IsWordChar(mString[mCursorPos + 1])) ++mCursorPos;
                while (mCursorPos < length - 1 && !IsWordChar(mString[mCursorPos + 1])) ++mCursorPos;
            }
            if (shift || !HasSelection()) ++mCursorPos;
            else mCursorPos = std::max(mCursorPos, mHilitePos);
            break;
        case WIDGET_KEY_DELETE:
            if (length == 0) break;
            if (HasSelection()) {
                DeleteSelection();
                saveUndo = true;
            } else if (mCursorPos < length) {
                mString.erase(mCursorPos, 1);
                // The caret does not move when deleting forwards, so the same index again means
                // the same run and no new undo step.
                if (mCursorPos != mLastModifyIdx) saveUndo = true;
                mLastModifyIdx = mCursorPos;
            }
            break;
        default: {
            const bool accepted = IsTypeableChar(c, !app || app->mAllowExtendedChars) &&
                                  mFont->StringWidth(std::string(1, c)) > 0 &&
                                  (!mEditListener || mEditListener->AllowEditChar(mId, c));
            if (!accepted) {
                // Keys without a case of their own also end here, with character 0. Such a key
                // leaves the selection as it was.
                clearHilite = false;
                break;
            }
            if (HasSelection()) {
                DeleteSelection();
                saveUndo = true;
            } else {
                // Typing on at the next position continues the run: a character at 5 is followed
                // by one at 6, and undo takes back both. A character typed elsewhere starts a new
                // step.
                if (mCursorPos != mLastModifyIdx + 1) saveUndo = true;
                mLastModifyIdx = mCursorPos;
            }
            mString.insert(std::min<std::size_t>(mCursorPos, mString.size()), 1, c);
            ++mCursorPos;
            mHilitePos = -1;
            ScrollToCursor(false);
            break;
        }
        }
    }

    // The limits come before the clamps, which need the final length. A negative mMaxChars is no
    // limit.
    if (mMaxChars >= 0 && static_cast<int>(mString.size()) > mMaxChars) mString.resize(mMaxChars);
    EnforceMaxPixels();
    const int newLength = static_cast<int>(mString.size());
    mCursorPos = std::clamp(mCursorPos, 0, newLength);
    if (mHilitePos > newLength) mHilitePos = newLength;
    if (mCursorPos != oldCursor) {
        // Restarts the blinking with the caret visible, so that it can be seen while it moves.
        mBlinkAcc = 0;
        mShowingCursor = true;
    }
    ScrollToCursor(true);
    if (clearHilite || mHilitePos == mCursorPos) mHilitePos = -1;

    // Asked last, so the listener sees the text as it would stay, already trimmed. A refusal
    // leaves the stored undo step alone.
    if (mEditListener && !mEditListener->AllowEditText(mId, mString)) {
        mString = oldString;
        mCursorPos = oldCursor;
        mHilitePos = oldHilite;
    } else if (saveUndo) {
        mUndoString = oldString;
        mUndoCursor = oldCursor;
        mUndoHilitePos = oldHilite;
    }
    MarkDirty();
}

// In "one two" with the caret at 5 the other end goes back to 4 and the caret on to 7, which
// selects "two". With the caret at the end of the text nothing is selected.
void EditWidget::SelectWord() {
    const int length = static_cast<int>(mString.size());
    if (mCursorPos >= length) return;
    mHilitePos = mCursorPos;
    while (mHilitePos > 0 && IsWordChar(mString[mHilitePos - 1])) --mHilitePos;
    while (mCursorPos < length - 1 && IsWordChar(mString[mCursorPos + 1])) ++mCursorPos;
    if (mCursorPos < length) ++mCursorPos;
}

int EditWidget::GetCharAt(int x, int /*y*/) {
    EnsureFont();
    const std::string& display = GetDisplayString();
    int result = 0;
    int before = 0;
    for (int i = mLeftPos; i < static_cast<int>(display.size()); ++i) {
        // Measures the text from mLeftPos in one piece instead of adding up character widths, so
        // that it agrees with the string Draw puts out.
        const int through = mFont->StringWidth(display.substr(mLeftPos, i - mLeftPos + 1));
        // A click on the right half of a character puts the caret behind it. The 5 includes the 4
        // pixels at which the text starts: with unscrolled characters 10 wide, x = 9 gives 0 and x
        // = 10 gives 1.
        if (x >= (before + through) / 2 + 5) result = i + 1;
        before = through;
    }
    return result;
}

void EditWidget::ScrollToCursor(bool bigSteps) {
    const int step = bigSteps ? 10 : 1;
    while (mCursorPos < mLeftPos) {
        // In big steps a view starting at 25 with the caret at 12 goes to 15 and then to 5.
        mLeftPos = std::max(0, mLeftPos - step);
        MarkDirty();
    }
    // The text keeps 4 pixels free on both sides, so a width below 9 leaves no room to scroll in.
    if (!mFont || mWidth < 9) return;
    const int lastIndex = static_cast<int>(GetDisplayString().size()) - 1;
    while (PrefixWidth(mCursorPos) - PrefixWidth(mLeftPos) >= mWidth - 8) {
        const int next = std::min(mLeftPos + step, lastIndex);
        // The view starts at the last character at the furthest. Without this exit the loop would
        // not end when even that character is too wide.
        if (next <= mLeftPos) break;
        mLeftPos = next;
        MarkDirty();
    }
}

void EditWidget::MarkDirty() {
    // A see-through background shows what lies below, so that must be drawn again too.
    if (GetColor(COLOR_BKG).mAlpha == 255) Widget::MarkDirty();
    else MarkDirtyWithBelow();
}

void EditWidget::Update() {
    Widget::Update();
    if (!mHasFocus) return;
    if (++mBlinkAcc > mBlinkDelay) {
        mShowingCursor = !mShowingCursor;
        mBlinkAcc = 0;
        MarkDirty();
    }
}

int EditWidget::QuietUpdates() const {
    // The caret turns over on the update that takes the count past the delay.
    return mHasFocus ? std::max(0, mBlinkDelay - mBlinkAcc) : kQuietForever;
}

void EditWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    // A narrower field could otherwise leave the caret outside the visible part.
    ScrollToCursor(false);
}

void EditWidget::GotFocus() {
    Widget::GotFocus();
    mShowingCursor = true;
    mBlinkAcc = 0;
    MarkDirty();
}

void EditWidget::LostFocus() {
    Widget::LostFocus();
    mShowingCursor = false;
    MarkDirty();
}

bool EditWidget::IsTypeableChar(char c, bool allowExtended) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // 127 is DEL, a control character like those below 32.
    return byte >= 32 && byte != 127 && (allowExtended || byte < 128);
}

void EditWidget::KeyChar(char c) { ProcessKey(0, c); }

void EditWidget::KeyDown(int key) {
    // Letter keys arrive as characters.
    const bool letter = key >= 65 && key <= 89;
    if (!letter && (!mEditListener || mEditListener->AllowEditKey(mId, key))) ProcessKey(key, 0);
    // The base gets the key even if the listener dropped it for the text.
    Widget::KeyDown(key);
}

void EditWidget::MouseEnter() {
    if (mWidgetManager && mWidgetManager->mApp) mWidgetManager->mApp->SetCursorKind(CURSOR_TEXT);
}

void EditWidget::MouseLeave() {
    if (mWidgetManager && mWidgetManager->mApp) mWidgetManager->mApp->SetCursorKind(CURSOR_POINTER);
}

void EditWidget::MouseDown(int x, int y, int /*button*/, int clickCount) {
    mHilitePos = -1;
    mCursorPos = GetCharAt(x, y);
    if (clickCount > 1) {
        // Tells MouseUp that this press chose a word.
        mDrawSelOverride = true;
        SelectWord();
    }
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::MouseDrag(int x, int y) {
    // The first movement fixes the selection's other end where MouseDown had put the caret.
    if (mHilitePos == -1) mHilitePos = mCursorPos;
    mCursorPos = GetCharAt(x, y);
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::MouseUp(int x, int y, int /*button*/, int /*clickCount*/) {
    if (mHilitePos == mCursorPos) mHilitePos = -1;
    if (mDrawSelOverride) {
        // After a double click whatever was selected by dragging is dropped, and the word under
        // the release point is selected.
        mHilitePos = -1;
        mCursorPos = GetCharAt(x, y);
        mDrawSelOverride = false;
        SelectWord();
    }
    MarkDirty();
}

void EditWidget::Draw(Graphics* g) {
    EnsureFont();
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);
    const std::string& display = GetDisplayString();
    // substr throws for a start past the end, and mLeftPos can lie there when the text has become
    // shorter.
    const std::string visible = display.substr(std::min<std::size_t>(mLeftPos, display.size()));
    const int top = (mHeight - mFont->GetHeight()) / 2;
    const int baseline = top + mFont->GetAscent();
    {
        // A copy, so that clip and font end with the block and do not affect the outline.
        Graphics textG(*g);
        textG.ClipRect(4, 0, mWidth - 8, mHeight);
        textG.SetFont(mFont);
        textG.SetColor(GetColor(COLOR_TEXT));
        textG.DrawString(visible, 4, baseline);
    }
    // The span that shows the caret (a 2-pixel bar while its phase is on) or the selection, drawn inverted.
    const int left = PrefixWidth(mLeftPos);
    const int cursorX = PrefixWidth(mCursorPos) - left;
    // With the caret at 30 and no selection the span is 30 to 32 while the phase is on and 32 to
    // 32, so empty, while it is off.
    int spanStart = cursorX + (mShowingCursor ? 0 : 2);
    int spanEnd = HasSelection() ? PrefixWidth(mHilitePos) - left : cursorX + 2;
    // Kept within the text area, since the ends of a selection may be scrolled out of view.
    spanStart = std::clamp(spanStart, 0, std::max(0, mWidth - 8));
    spanEnd = std::clamp(spanEnd, 0, std::max(0, mWidth - 8));
    // The caret may be the right end of the selection, and the clip needs a width that is not
    // negative.
    if (spanStart > spanEnd) std::swap(spanStart, spanEnd);
    {
        Graphics spanG(*g);
        spanG.ClipRect(spanStart + 4, top, spanEnd - spanStart, mFont->GetHeight());
        spanG.SetFont(mFont);
        if (mHasFocus) {
            spanG.SetColor(GetColor(COLOR_HILITE));
            spanG.FillRect(0, 0, mWidth, mHeight);
            spanG.SetColor(GetColor(COLOR_HILITE_TEXT));
        } else {
            // Without the focus the span is drawn like the rest of the text, so a selection is
            // kept but does not show.
            spanG.SetColor(GetColor(COLOR_TEXT));
        }
        // The same string at the same place as before; the clip lets through only the part inside
        // the span, so the letters line up.
        spanG.DrawString(visible, 4, baseline);
    }
    g->SetColor(GetColor(COLOR_OUTLINE));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

} // namespace Vell
