/*
 * Paints a push button from its held, hover, toggle and disabled state and reports mouse events to
 * a listener with the button's id. The mouse handlers ask for a redraw and pass the event on.
 * Update reports holding and moves mOverAlpha, the opacity of the hover highlight, which Draw then
 * reads. QuietUpdates has to stay in step with Update: it gives 0 in just those states where
 * Update has something to report or fade.
 */
#include "engine/widgets/ButtonWidget.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SysFont.h"
#include "engine/widgets/WidgetManager.h"
#include <algorithm>

namespace Vell {

namespace {

// Ten steps of 0.1 add up to just below 1 in doubles; a fade that close to its end is at its end.
constexpr double kFadeEpsilon = 1e-9;

// One RGB row per ButtonColor value, in the order of the enum: row 5, COLOR_BKG, is 162, 175, 191.
// A colour added to the enum needs its row at the same place.
constexpr int kButtonColors[ButtonWidget::NUM_COLORS][3] = {
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {206, 219, 235}, {143, 156, 172}, {162, 175, 191}, {178, 191, 207}, {255, 255, 255},
};

} // namespace

// The listener is stored and not owned, so it must live as long as the button reports to it. Null
// is allowed: the handlers and Update test for it.
ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mButtonListener(listener) {
    mHasAlpha = true;
    SetColorsRGB(kButtonColors, NUM_COLORS);
}

ButtonWidget::~ButtonWidget() { delete mFont; }

// The clamp guards the default table alone. Index 9 still asks the widget for colour 9, with row 7
// as the fallback.
Color ButtonWidget::ButtonColor(int index) const {
    const int row = std::clamp(index, 0, NUM_COLORS - 1);
    return GetColorOr(index, Color(kButtonColors[row][0], kButtonColors[row][1], kButtonColors[row][2]));
}

// Null drops the font; the next Draw of a labelled button then makes the default one.
void ButtonWidget::SetFont(Font* font) {
    delete mFont;
    mFont = font ? font->Duplicate() : nullptr;
}

// The size counts only when a font is made; one already there is kept. An empty label gets no
// font, and Draw then skips the measuring.
void ButtonWidget::EnsureFont(int pointSize) {
    if (!mFont && !mLabel.empty()) mFont = new SysFont("Arial Unicode MS", pointSize, SysFont::ANSI_CHARSET);
}

// A toggle button answers with its latched state, whatever the mouse does. Any other button held
// and dragged off its area counts as up until the pointer comes back.
bool ButtonWidget::IsButtonDown() const {
    if (mToggleMode) return mToggled;
    return mIsDown && mIsOver && !mDisabled;
}

// A rectangle with a width is a cell of mButtonImage, whatever image was passed in, so an over
// look can be given by mOverRect alone. Without a rectangle the passed image is drawn whole.
void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const Rect& srcRect, int x, int y) {
    if (srcRect.mWidth != 0) g->DrawImageSrc(mButtonImage, x, y, srcRect);
    else if (image) g->DrawImage(image, x, y);
}

void ButtonWidget::Draw(Graphics* g) {
    if (mBtnNoDraw) return;
    EnsureFont(10);
    // The comparison works as an exclusive or: an inverted button looks pressed at rest and
    // released while held.
    bool pressed = (mIsDown && mIsOver && !mDisabled) != mInverted;
    // This replaces the value above, so mInverted has no effect in toggle mode.
    if (mToggleMode) pressed = mToggled;

    int labelX = 0, labelY = 0;
    if (mFont) {
        const int labelWidth = mFont->StringWidth(mLabel);
        // A label 40 wide on a button 100 wide starts at 30 when centred and at 60 when
        // right-aligned; a left one stays at 0.
        if (mLabelJustify == BUTTON_LABEL_CENTER) labelX = (mWidth - labelWidth) / 2;
        else if (mLabelJustify == BUTTON_LABEL_RIGHT) labelX = mWidth - labelWidth;
        const int ascent = mFont->GetAscent();
        // This is the baseline and not the top of the text: ascent 12 and height 24 give (12 + 24
        // - 2 - 1) / 2 = 16.
        labelY = (ascent + mHeight - ascent / 6 - 1) / 2;
        g->SetFont(mFont);
    }

    // An over or disabled image alone does not lead here; such a button is drawn as the bevelled
    // box.
    if (mButtonImage || mDownImage) {
        if (pressed) {
            // Only the down look is drawn in place; the others are shifted to look pressed.
            if (HaveButtonImage(mDownImage, mDownRect)) DrawButtonImage(g, mDownImage, mDownRect, 0, 0);
            else if (HaveButtonImage(mOverImage, mOverRect)) DrawButtonImage(g, mOverImage, mOverRect, 1, 1);
            else if (HaveButtonImage(mButtonImage, mNormalRect)) DrawButtonImage(g, mButtonImage, mNormalRect, 1, 1);
            g->SetColor(ButtonColor(COLOR_LABEL_HILITE));
            ++labelX;
            ++labelY;
        } else {
            if (mDisabled && HaveButtonImage(mDisabledImage, mDisabledRect)) {
                DrawButtonImage(g, mDisabledImage, mDisabledRect, 0, 0);
            } else if (mOverAlpha > 0 && HaveButtonImage(mOverImage, mOverRect)) {
                // A half-faded highlight needs the normal look under it; at full opacity it stands
                // alone.
                if (HaveButtonImage(mButtonImage, mNormalRect) && mOverAlpha < 1)
                    DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
                g->SetColorizeImages(true);
                // The tint is white and its alpha carries the fade: 0.5 gives 127.
                g->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
                DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
                // Switched off again, or the icon drawn at the end would be tinted too.
                g->SetColorizeImages(false);
            } else if ((mIsOver || mIsDown) && HaveButtonImage(mOverImage, mOverRect)) {
                DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
            } else if (HaveButtonImage(mButtonImage, mNormalRect)) {
                DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
            }
            g->SetColor(ButtonColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
        }
    } else {
        if (!mFrameNoDraw) {
            g->SetColor(ButtonColor(COLOR_DARK_OUTLINE));
            g->FillRect(0, 0, mWidth, mHeight);
            if (pressed) {
                g->SetColor(ButtonColor(COLOR_BKG_PRESSED));
                g->FillRect(1, 1, mWidth - 2, mHeight - 2);
            } else {
                // The bevel is what later fills leave uncovered, so their order matters. At width
                // 20 the light fill spans columns 1 to 18, the medium one 2 to 18 and the face 2
                // to 17: column 1 stays light, 18 medium, 0 and 19 dark.
                g->SetColor(ButtonColor(COLOR_LIGHT_OUTLINE));
                g->FillRect(1, 1, mWidth - 2, mHeight - 2);
                g->SetColor(ButtonColor(COLOR_MEDIUM_OUTLINE));
                g->FillRect(2, 2, mWidth - 3, mHeight - 3);
                g->SetColor(ButtonColor(mIsOver ? COLOR_BKG_HILITE : COLOR_BKG));
                g->FillRect(2, 2, mWidth - 4, mHeight - 4);
            }
        }
        g->SetColor(ButtonColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
    }
    g->DrawString(mLabel, labelX, labelY);
    if (mIconImage)
        g->DrawImage(mIconImage, mWidth / 2 - mIconImage->GetWidth() / 2, mHeight / 2 - mIconImage->GetHeight() / 2);
}

int ButtonWidget::QuietUpdates() const {
    // Held under the pointer it reports every update; otherwise only a highlight still fading moves.
    if (mIsDown && mIsOver && mButtonListener) return 0;
    // A highlight without a fade-out speed counts as well, since Update needs one step to clear
    // it.
    if (!mIsDown && !mIsOver) return mOverAlpha > 0 ? 0 : kQuietForever;
    // While the button is held with the pointer elsewhere the fade stands still, hence the test of
    // mIsOver.
    return mIsOver && mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1 ? 0 : kQuietForever;
}

void ButtonWidget::Update() {
    Widget::Update();
    if (mIsDown && mIsOver && mButtonListener) mButtonListener->OnButtonHeld(mId);
    if (!mIsDown && !mIsOver) {
        if (mOverAlpha > 0) {
            // A speed of 0.25 takes the highlight from 1 to 0 in four ticks; no speed clears it in
            // one.
            mOverAlpha = mOverAlphaSpeed > 0 ? mOverAlpha - mOverAlphaSpeed : 0.0;
            // Also catches a last step below zero, such as 0.1 - 0.25, so that Draw gets no
            // negative alpha.
            if (mOverAlpha < kFadeEpsilon) mOverAlpha = 0;
            MarkDirty();
        }
        return;
    }
    if (mIsOver && mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1) {
        mOverAlpha += mOverAlphaFadeInSpeed;
        // Also caps an overshoot such as 0.9 + 0.25, so that Draw's alpha stays within 255.
        if (mOverAlpha > 1 - kFadeEpsilon) mOverAlpha = 1;
        MarkDirty();
    }
}

void ButtonWidget::SetDisabled(bool disabled) {
    Widget::SetDisabled(disabled);
    if (HaveButtonImage(mDisabledImage, mDisabledRect)) MarkDirty();
}

// A held button is always redrawn, because it looks pressed only while the pointer is over it.
void ButtonWidget::MarkDirtyForHover() {
    const bool framed = !mButtonImage && !mDownImage && !mFrameNoDraw;
    // A framed button also changes its face under the pointer.
    if (mIsDown || HaveButtonImage(mOverImage, mOverRect) ||
        ButtonColor(COLOR_LABEL) != ButtonColor(COLOR_LABEL_HILITE) ||
        (framed && ButtonColor(COLOR_BKG) != ButtonColor(COLOR_BKG_HILITE)))
        MarkDirty();
}

void ButtonWidget::MouseEnter() {
    // Without a fade-in nothing would move the rest of an unfinished fade-out, and the highlight
    // would stay half visible. At 0 Draw takes its plain hover branch and shows the over look in
    // full.
    if (mOverAlphaFadeInSpeed == 0 && mOverAlpha > 0) mOverAlpha = 0;
    MarkDirtyForHover();
    if (mButtonListener) mButtonListener->OnButtonEnter(mId);
}

void ButtonWidget::MouseLeave() {
    // Without a fade-out the highlight ends here. With one but no fade-in, hovering showed the
    // over look while mOverAlpha stayed 0, so it is raised to 1 to give Update something to fade.
    if (mOverAlphaSpeed == 0 && mOverAlpha > 0) mOverAlpha = 0;
    else if (mOverAlphaSpeed > 0 && mOverAlpha == 0) mOverAlpha = 1;
    MarkDirtyForHover();
    if (mButtonListener) mButtonListener->OnButtonLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y) {
    if (mButtonListener) mButtonListener->OnButtonMove(mId, x, y);
}

void ButtonWidget::MouseDown(int /*x*/, int /*y*/, int /*button*/, int clickCount) {
    // The listener is told before the toggle flips, so it still reads the old mToggled here and
    // finds the new one at the release.
    if (mButtonListener) mButtonListener->OnButtonDown(mId, clickCount);
    if (mToggleMode) mToggled = !mToggled;
    MarkDirty();
}

void ButtonWidget::MouseUp(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) {
    // A release while the window has no focus is no click.
    if (mIsOver && mWidgetManager && mWidgetManager->mHasFocus && mButtonListener)
        mButtonListener->OnButtonRelease(mId);
    MarkDirty();
}

} // namespace Vell
