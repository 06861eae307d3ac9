#pragma once
// The base of every visible element: visibility, the disabled state, the input state the manager keeps, an indexed
// colour table, hit-test insets, tab links, and the input handlers as virtual operations that do nothing here.
#include "engine/graphics/Color.h"
#include "engine/widgets/WidgetContainer.h"
#include <string>
#include <vector>

namespace Vell {

class Image;

// Virtual keys the widgets compare against.
enum WidgetKeys : int {
    WIDGET_KEY_BACK = 8,
    WIDGET_KEY_TAB = 9,
    WIDGET_KEY_RETURN = 13,
    WIDGET_KEY_SHIFT = 16,
    WIDGET_KEY_CONTROL = 17,
    WIDGET_KEY_END = 35,
    WIDGET_KEY_HOME = 36,
    WIDGET_KEY_LEFT = 37,
    WIDGET_KEY_RIGHT = 39,
    WIDGET_KEY_DELETE = 46,
};

struct Insets {
    int mLeft = 0;
    int mTop = 0;
    int mRight = 0;
    int mBottom = 0;
};

class Widget : public WidgetContainer {
public:
    bool mVisible = true;
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    bool mHasTransparencies = false;
    std::vector<Color> mColors;
    Insets mMouseInsets;
    bool mDoHoverHint = false;
    bool mWantsFocus = false;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;

    // Mouse code (1/2 left, -1/-2 right, 3 middle) to (button 0 left, 1 right, 2 middle; click count).
    static void TranslateMouseCode(int code, int& button, int& clickCount);

    virtual void ZOrderChanged() {}
    virtual void SetVisible(bool visible);
    virtual void SetColors(const int colors[][4], int count);
    virtual void SetColorsRGB(const int colors[][3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual const Color& GetColorOr(int index, const Color& defaultColor) const;
    virtual const Color& GetColor(int index) const;
    virtual void SetDisabled(bool disabled);
    virtual void ShowHoverHint(bool /*show*/) {}
    virtual void ResizeRect(const Rect& rect) { Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }
    virtual void Resize(int x, int y, int width, int height);
    virtual void Move(int x, int y) { Resize(x, y, mWidth, mHeight); }
    virtual bool WantsFocus() { return mWantsFocus; }
    virtual void DrawOverlayPriority(Graphics* g, int /*priority*/) { DrawOverlay(g); }
    virtual void DrawOverlay(Graphics* /*g*/) {}
    virtual void GotFocus() { mHasFocus = true; }
    virtual void LostFocus() { mHasFocus = false; }
    virtual void KeyChar(char /*c*/) {}
    virtual void KeyDown(int key);
    virtual void KeyUp(int /*key*/) {}
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseMove(int /*x*/, int /*y*/) {}
    virtual void MouseDown(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) {}
    virtual void MouseDownCode(int x, int y, int code);
    virtual void MouseUp(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) {}
    virtual void MouseUpCode(int x, int y, int code);
    virtual void MouseUpXY(int /*x*/, int /*y*/) {}
    virtual void MouseDrag(int /*x*/, int /*y*/) {}
    virtual void MouseWheel(int /*delta*/) {}
    virtual bool HitTest(int /*x*/, int /*y*/) { return true; }
    virtual Rect DrawCentredLineShadowed(Graphics* g, int y, const std::string& text, const Color& color,
                                         const Color& shadowColor, int dx = 1, int dy = 2);
    virtual Rect DrawCentredLine(Graphics* g, int y, const std::string& text);
    virtual int DrawColouredString(Graphics* g, const std::string& text, int x, int y, int width,
                                   int justification);
    virtual int DrawWrappedText(Graphics* g, const std::string& text, const Rect& rect, int lineSpacing,
                                int justification);
    virtual int MeasureWrappedHeight(Graphics* g, int width, const std::string& text, int lineSpacing);
    virtual int CountDigits(int n) const;
    virtual void DrawDigitsFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing);
    virtual bool Contains(int x, int y) const { return GetRect().Contains(x, y); }
    virtual Rect GetInsetRect() const;
};

} // namespace Vell
