/*
 * Paints a button face, bevelled at rest and flat with a grey frame while pressed, and on it a
 * small triangle that points toward the start or the end of the bar.
 */
#include "engine/widgets/ScrollbuttonWidget.h"
#include "engine/graphics/Graphics.h"
#include "engine/widgets/ScrollbarWidget.h"

namespace Vell {

void ScrollbuttonWidget::Draw(Graphics* g) {
    const Color grey(132, 132, 132);
    g->SetColor(Color(212, 212, 212));
    g->FillRect(0, 0, mWidth, mHeight);
    // Sliding off a held button shows it raised again.
    const bool pressed = mIsDown && mIsOver && !mDisabled;
    const int shift = pressed ? 1 : 0;
    if (pressed) {
        g->SetColor(grey);
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    } else {
        ScrollbarWidget::DrawBevel(g, 0, 0, mWidth, mHeight);
    }
    g->SetColor(mDisabled ? grey : Color(0, 0, 0));
    const bool vertical = !mHorizontal && mType != 3 && mType != 4;
    // Toward the start: up or left.
    const bool towardStart = mId == 0 || mType == (vertical ? 1 : 3);
    // Four strips of 1, 3, 5 and 7 pixels form the triangle. On a button 16 high the up arrow has
    // them at y 6 to 9; the down arrow runs from 9 back to 6.
    for (int i = 0; i < 4; ++i) {
        const int length = 2 * i + 1;
        if (vertical) {
            const int y = towardStart ? (mHeight - 4) / 2 + i + shift : (mHeight - 4) / 2 - i + 3 + shift;
            g->FillRect(mWidth / 2 - i - 1 + shift, y, length, 1);
        } else {
            const int x = towardStart ? (mWidth - 4) / 2 + i + shift : (mWidth - 4) / 2 - i + 3 + shift;
            g->FillRect(x, mHeight / 2 - i - 1 + shift, 1, length);
        }
    }
}

} // namespace Vell
