#pragma once
// The push button: a label drawn over up to four state images (normal, over, down, disabled), or without images as
// a bevelled box in eight colours; an optional icon, a fading hover highlight and a toggle mode.
#include "engine/widgets/ButtonListener.h"
#include "engine/widgets/Widget.h"
#include <string>

namespace Vell {

class Font;

class ButtonWidget : public Widget {
public:
    enum ButtonColor {
        COLOR_LABEL = 0,
        COLOR_LABEL_HILITE,
        COLOR_DARK_OUTLINE,
        COLOR_LIGHT_OUTLINE,
        COLOR_MEDIUM_OUTLINE,
        COLOR_BKG,
        COLOR_BKG_HILITE,
        COLOR_BKG_PRESSED,
        NUM_COLORS
    };
    enum Justification { BUTTON_LABEL_CENTER = 0, BUTTON_LABEL_RIGHT = 1, BUTTON_LABEL_LEFT = -1 };

    int mId;
    std::string mLabel;
    int mLabelJustify = BUTTON_LABEL_CENTER;
    Font* mFont = nullptr;
    Image* mButtonImage = nullptr;
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Image* mIconImage = nullptr;
    Rect mNormalRect;
    Rect mOverRect;
    Rect mDownRect;
    Rect mDisabledRect;
    bool mInverted = false;
    bool mBtnNoDraw = false;
    bool mFrameNoDraw = false;
    ButtonListener* mButtonListener;
    double mOverAlpha = 0;
    double mOverAlphaSpeed = 0;       // fade-out per tick
    double mOverAlphaFadeInSpeed = 0;
    bool mToggleMode = false;
    bool mToggled = false;

    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    virtual void DrawButtonImage(Graphics* g, Image* image, const Rect& srcRect, int x, int y);
    // Keeps a duplicate; the button owns it.
    virtual void SetFont(Font* font);
    virtual bool IsButtonDown() const;

    bool HaveButtonImage(Image* image, const Rect& rect) const { return image || rect.mWidth != 0; }
    // Colour rows an owner left out of a shorter table fall back to the defaults.
    Color ButtonColor(int index) const;

    void Update() override;
    int QuietUpdates() const override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

protected:
    // Makes the 10-point default font for a labelled button that has none.
    void EnsureFont(int pointSize);
    void MarkDirtyForHover();
};

} // namespace Vell
