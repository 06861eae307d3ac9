/*
 * Paints a dialog's button by stretching nine-patch cells of one picture to the button's size and
 * centring the label on top. Without that picture it leaves the drawing to ButtonWidget, which
 * also handles the mouse and the hover fade in both cases.
 */
#include "engine/widgets/DialogButton.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"

namespace Vell {

namespace {

// The last two rows (face under the pointer, face pressed) are ours: darker, so the white label stays readable.
constexpr int kDialogButtonColors[][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
    {170, 170, 170}, {100, 100, 100},
};

} // namespace

// The table follows the order of ButtonWidget's colours and replaces all eight that the base
// constructor set.
DialogButton::DialogButton(int id, ButtonListener* listener) : ButtonWidget(id, listener) {
    mDoHoverHint = true;
    SetColorsRGB(kDialogButtonColors, 8);
}

void DialogButton::Draw(Graphics* g) {
    if (mBtnNoDraw) return;
    if (!mComponentImage) {
        ButtonWidget::Draw(g);
        return;
    }
    EnsureFont(12);
    // This does not look at mInverted, so inversion shows only in the plain look.
    const bool pressed = IsButtonDown();
    const Rect whole(0, 0, mWidth, mHeight);
    // A normal cell with a width switches on the cells for all states. Without one the whole
    // picture serves every state.
    if (mNormalRect.mWidth != 0) {
        if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
            g->DrawNinePatchSrc(mComponentImage, whole, mDisabledRect);
        } else if (pressed) {
            g->DrawNinePatchSrc(mComponentImage, whole, mDownRect);
        } else if (mOverAlpha > 0) {
            // A partly faded highlight lies over the normal cell; at full opacity it needs nothing
            // beneath.
            if (mOverAlpha < 1) g->DrawNinePatchSrc(mComponentImage, whole, mNormalRect);
            g->SetColorizeImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
            g->DrawNinePatchSrc(mComponentImage, whole, mOverRect);
            g->SetColorizeImages(false);
        } else {
            g->DrawNinePatchSrc(mComponentImage, whole, mIsOver && mOverRect.mWidth != 0 ? mOverRect : mNormalRect);
        }
        if (pressed) g->Translate(mTranslateX, mTranslateY);
    } else {
        // Moved before drawing, so picture and label shift together. With cells the pressed look
        // has its own picture, and the shift comes after it and moves just the label.
        if (pressed) g->Translate(mTranslateX, mTranslateY);
        g->DrawNinePatch(mComponentImage, whole);
    }
    if (mFont) {
        g->SetFont(mFont);
        g->SetColor(ButtonColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
        const int ascent = mFont->GetAscent();
        const int x = (mWidth - mFont->StringWidth(mLabel)) / 2 + mTextOffsetX;
        const int y =
            mTextOffsetY + (ascent + mHeight - ascent / 6 - mFont->GetAscentPadding() - 1) / 2;
        g->DrawString(mLabel, x, y);
    }
    // Puts the origin back where the caller had it.
    if (pressed) g->Translate(-mTranslateX, -mTranslateY);
}

} // namespace Vell
