/*
 * Supplies the state changes and drawing helpers that widgets share. Setters that change what is
 * seen mark the widget dirty, and showing, hiding or resizing also has the manager check again
 * what lies under the pointer; a widget without a manager skips that part. Mouse codes are split
 * into button and click count before they reach the virtual handlers.
 */
#include "engine/widgets/Widget.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/widgets/WidgetManager.h"
#include <cstdlib>
#include <memory>

namespace Vell {

void Widget::TranslateMouseCode(int code, int& button, int& clickCount) {
    if (code == 3) {
        button = 2;
        clickCount = 1;
    } else if (code < 0) {
        button = 1;
        clickCount = -code;
    } else {
        button = 0;
        clickCount = code;
    }
}

void Widget::SetVisible(bool visible) {
    if (mVisible == visible) return;
    mVisible = visible;
    // Hiding uncovers what lay beneath, so that has to be drawn again as well.
    if (visible) MarkDirty();
    else MarkDirtyWithBelow();
    if (mWidgetManager) mWidgetManager->RecheckMouseOver();
}

void Widget::SetColors(const int colors[][4], int count) {
    mColors.clear();
    for (int i = 0; i < count; ++i) SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    MarkDirty();
}

void Widget::SetColorsRGB(const int colors[][3], int count) {
    mColors.clear();
    for (int i = 0; i < count; ++i) SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], 255));
    MarkDirty();
}

void Widget::SetColor(int index, const Color& color) {
    if (index < 0) return;
    // Gaps are filled with opaque black: setting index 3 of an empty table also creates 0 to 2.
    if (mColors.size() <= static_cast<size_t>(index)) mColors.resize(static_cast<size_t>(index) + 1, Color(0, 0, 0, 255));
    mColors[index] = color;
    MarkDirty();
}

// Returns a reference, into the table or to the caller's default, so it must not be kept past a
// change of the table or the end of that default.
const Color& Widget::GetColorOr(int index, const Color& defaultColor) const {
    if (index >= 0 && index < static_cast<int>(mColors.size())) return mColors[index];
    return defaultColor;
}

const Color& Widget::GetColor(int index) const {
    static const Color kBlack(0, 0, 0, 255);
    return GetColorOr(index, kBlack);
}

void Widget::SetDisabled(bool disabled) {
    if (mDisabled == disabled) return;
    mDisabled = disabled;
    if (disabled && mWidgetManager) mWidgetManager->ReleaseWidgetRefs(this);
    MarkDirty();
    // Enter the widget under the pointer at once rather than on the next move.
    if (!disabled && mWidgetManager && Contains(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY))
        mWidgetManager->MouseMove(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
}

void Widget::Resize(int x, int y, int width, int height) {
    if (mX == x && mY == y && mWidth == width && mHeight == height) return;
    // Marked while the old rectangle still stands, since the marking finds the siblings to redraw
    // by the widget's current bounds.
    MarkDirtyWithBelow();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
    if (mWidgetManager) mWidgetManager->RecheckMouseOver();
}

void Widget::KeyDown(int key) {
    if (key != WIDGET_KEY_TAB || !mWidgetManager) return;
    // Without a link on that side the focus stays where it is.
    Widget* target = mWidgetManager->mKeyDown[WIDGET_KEY_SHIFT] ? mTabPrev : mTabNext;
    if (target) mWidgetManager->SetFocus(target);
}

void Widget::MouseDownCode(int x, int y, int code) {
    int button = 0, clickCount = 0;
    TranslateMouseCode(code, button, clickCount);
    MouseDown(x, y, button, clickCount);
}

void Widget::MouseUpCode(int x, int y, int code) {
    MouseUpXY(x, y);
    int button = 0, clickCount = 0;
    TranslateMouseCode(code, button, clickCount);
    MouseUp(x, y, button, clickCount);
}

// y is the baseline, so the returned box starts one ascent higher. Without a font nothing is drawn
// and a default Rect comes back.
Rect Widget::DrawCentredLine(Graphics* g, int y, const std::string& text) {
    Font* font = g->GetFont();
    if (!font) return Rect();
    const int width = font->StringWidth(text);
    const int x = (mWidth - width) / 2;
    g->DrawString(text, x, y);
    return Rect(x, y - font->GetAscent(), width, font->GetHeight());
}

Rect Widget::DrawCentredLineShadowed(Graphics* g, int y, const std::string& text, const Color& color,
                                     const Color& shadowColor, int dx, int dy) {
    Font* font = g->GetFont();
    if (!font) return Rect();
    const int width = font->StringWidth(text);
    const int x = (mWidth - width) / 2;
    g->SetColor(shadowColor);
    g->DrawString(text, x + dx, y + dy);
    g->SetColor(color);
    g->DrawString(text, x, y);
    // The box covers both text and shadow: an offset of (1, 2) only enlarges it, while negative
    // offsets also move its corner.
    return Rect(x + std::min(dx, 0), y + std::min(dy, 0) - font->GetAscent(), width + std::abs(dx),
                font->GetHeight() + std::abs(dy));
}

int Widget::DrawColouredString(Graphics* g, const std::string& text, int x, int y, int width, int justification) {
    const bool old = g->mColourCodes;
    // Colour codes are switched on for this call only; the caller's setting is put back after it.
    g->mColourCodes = true;
    const int result = g->DrawColouredText(text, x, y, width, justification);
    g->mColourCodes = old;
    return result;
}

int Widget::DrawWrappedText(Graphics* g, const std::string& text, const Rect& rect, int lineSpacing,
                            int justification) {
    const bool old = g->mColourCodes;
    g->mColourCodes = true;
    const int result = g->DrawWrappedText(text, rect, lineSpacing, justification);
    g->mColourCodes = old;
    return result;
}

int Widget::MeasureWrappedHeight(Graphics* g, int width, const std::string& text, int lineSpacing) {
    return g->MeasureWrappedHeight(width, text, lineSpacing);
}

int Widget::CountDigits(int n) const {
    int digits = 1;
    // The power is a long long because from 1000000000 up the next one, 10000000000, does not fit
    // an int. 999 passes 10 and 100 and gives 3.
    for (long long power = 10; power <= n; power *= 10) ++digits;
    return digits;
}

void Widget::DrawDigitsFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing) {
    if (!strip) return;
    const int cellWidth = strip->GetWidth() / 10;
    const int digits = CountDigits(number);
    long long power = 1;
    for (int i = 1; i < digits; ++i) power *= 10;
    int offset = 0;
    for (; power > 0; power /= 10) {
        const int digit = static_cast<int>(std::abs((number / power) % 10));
        // Each digit gets its own Graphics, so its clip does not limit the next one. The whole
        // strip is shifted left until the wanted cell falls into the clip: with cells 12 wide,
        // digit 7 shifts it by 84.
        std::unique_ptr<Graphics> cell(g->Create());
        cell->ClipRect(x + offset, y, cellWidth, strip->GetHeight());
        cell->DrawImage(strip, x + offset - cellWidth * digit, y);
        offset += cellWidth + spacing;
    }
}

// In the parent's coordinates: insets of 5 left and 10 right turn a width of 100 into 85, starting
// 5 further in.
Rect Widget::GetInsetRect() const {
    return Rect(mX + mMouseInsets.mLeft, mY + mMouseInsets.mTop, mWidth - mMouseInsets.mLeft - mMouseInsets.mRight,
                mHeight - mMouseInsets.mTop - mMouseInsets.mBottom);
}

} // namespace Vell
