#pragma once
// A vertical or horizontal scroll bar over a value range: arrows that step by 1 and repeat while held, a track that
// pages with auto-repeat until the thumb reaches the pointer, and a draggable thumb. Every value change is reported.
#include "engine/widgets/ButtonListener.h"
#include "engine/widgets/ScrollListener.h"
#include "engine/widgets/ScrollbuttonWidget.h"
#include "engine/widgets/Widget.h"

namespace Vell {

class ScrollbarWidget : public Widget, public ButtonListener {
public:
    // Ticks before the first repeat, and the count a repeat returns to (so the next comes after the difference).
    static constexpr int kRepeatDelay = 25;
    static constexpr int kPageRepeatReset = 20;
    static constexpr int kArrowRepeatReset = 24;

    ScrollbuttonWidget* mUpButton;
    ScrollbuttonWidget* mDownButton;
    bool mInvisIfNoScroll = false;
    int mId = 4569;
    double mValue = 0;
    double mMaxValue = 0;
    double mPageSize = 0;
    bool mHorizontal = false;
    bool mPressedOnThumb = false;
    int mMouseDownThumbPos = 0;
    int mMouseDownX = 0;
    int mMouseDownY = 0;
    int mUpdateMode = 0;  // paging: 0 none, 1 toward the start, 2 toward the end
    int mUpdateAcc = 0;
    int mButtonAcc = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    ScrollListener* mScrollListener;

    explicit ScrollbarWidget(ScrollListener* listener);
    ~ScrollbarWidget() override;

    // The bevelled box of the thumb and the arrow buttons.
    static void DrawBevel(Graphics* g, int x, int y, int width, int height);

    virtual void HideWhenNotScrollable(bool hide);
    virtual void SetMaxValue(double value);
    virtual void SetPageSize(double value);
    virtual void SetValue(double value);
    virtual void SetHorizontal(bool horizontal);
    virtual void ResizeScrollbar(int x, int y, int width, int height);
    virtual bool AtBottom() const;
    virtual void GoToBottom();
    virtual void DrawThumb(Graphics* g, int x, int y, int width, int height) { DrawBevel(g, x, y, width, height); }
    virtual int GetTrackSize() const;
    virtual int GetThumbSize() const;
    virtual int GetThumbPosition() const;
    virtual void ClampValue();
    virtual void SetThumbPosition(int position);
    virtual int ThumbHitTest(int x, int y) const;

    void Update() override;
    int QuietUpdates() const override;
    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void OnButtonPress(int id) override;
    void OnButtonHeld(int id) override;

private:
    void Scroll(double delta) { SetValue(mValue + delta); }
};

} // namespace Vell
