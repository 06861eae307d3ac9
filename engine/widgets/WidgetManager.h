#pragma once
// The root of the widget tree, owned by the application: it routes the queued mouse and keyboard input to the
// widget under the pointer (or the one holding the buttons) and to the focus widget, keeps the modal layers that cut
// the widgets below a modal dialog off from input, maps window pixels to game coordinates, and draws the dirty
// top-level widgets and the queued overlays once per frame.
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetContainer.h"
#include <array>
#include <climits>
#include <vector>

namespace Vell {

class Image;
class VellAppBase;

struct OverlayRequest {
    Widget* mWidget = nullptr;
    int mPriority = 0;
};

struct ModalLayer {
    Widget* mModalWidget = nullptr;
    Widget* mPrevModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    WidgetFlagsMod mPrevBelowModalFlagsMod;
};

class WidgetManager : public WidgetContainer {
public:
    static constexpr int kNoOverlay = INT_MAX;

    Widget* mDefaultTab = nullptr;
    Graphics* mCurG = nullptr;
    VellAppBase* mApp = nullptr;
    Image* mImage = nullptr;
    const Widget* mSoleWidget = nullptr;      // the only visible widget of the drawing under way, else null
    const Widget* mDrawnSoleWidget = nullptr; // the same for the last drawing
    Widget* mPopup = nullptr;
    std::vector<OverlayRequest> mDeferredOverlayWidgets;
    int mOverlayRequests = 0; // ever queued: a drawing queued none when the count stayed
    int mMinDeferredOverlayPriority = kNoOverlay;
    bool mHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mLastDownWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    WidgetFlagsMod mLostFocusFlagsMod;
    WidgetFlagsMod mBelowModalFlagsMod;
    WidgetFlagsMod mDefaultBelowModalFlagsMod{0, WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS};
    std::vector<ModalLayer> mPreModalInfoList;
    Rect mGameRect;
    Rect mWindowRect;
    bool mMouseIn = false;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    int mHeldButtons = 0;   // held on the held-button widget: 1 left, 2 right, 4 middle
    int mButtonsDown = 0;   // physically down, same bits
    std::array<bool, 256> mKeyDown{};  // 0..254 are the virtual keys kept
    int mWidgetFlags = WIDGETFLAGS_UPDATE | WIDGETFLAGS_DRAW | WIDGETFLAGS_CLIP | WIDGETFLAGS_ALLOW_MOUSE |
                       WIDGETFLAGS_ALLOW_FOCUS;

    explicit WidgetManager(VellAppBase* app);
    ~WidgetManager() override;

    // Mask bit of a click code: 1 left, 2 right, 4 middle.
    static int ButtonFlag(int clickCode) { return clickCode < 0 ? 2 : (clickCode == 3 ? 4 : 1); }

    void Resize(const Rect& windowRect, const Rect& gameRect);
    virtual void SetScreenImage(Image* image) {
        mImage = image;
        mWholeFrame = true;
    }
    void MarkAllDirty() override;
    // True when `widget` draws on the screen image now, from DrawScreen; a drawing anywhere else (a screenshot, a
    // test's picture) is no part of the frames.
    bool DrawsScreen(const Graphics* g) const;
    // True when `widget` may draw only the parts of itself that changed since it last drew: it is the only visible
    // widget now and was at the last drawing too, and nothing else has drawn on the screen image since. Anything
    // that draws there outside DrawScreen sets mWholeFrame.
    bool MayDrawChangedParts(const Widget* widget) const {
        return !mWholeFrame && widget == mSoleWidget && widget == mDrawnSoleWidget;
    }
    bool mWholeFrame = true;
    // Said from a widget's Draw when it drew only these parts of itself (its own coordinates).
    void NoteDrawnParts(const Widget* widget, const std::vector<Rect>& parts);
    // Where the frames drawn since the last call may differ from the frame before them, in screen-image coordinates;
    // false when that is not known (anything drawn whole, or outside DrawScreen). Starts the next account.
    bool TakeChangedArea(std::vector<Rect>& area);

    // ----- the main loop's entry points
    virtual bool UpdateFrame();
    virtual bool UpdateFrameF(float fraction);
    virtual bool DrawScreen();
    int GetWidgetFlags() const;

    // ----- mouse, in game coordinates (after RemapMouse)
    virtual void RemapMouse(int& x, int& y) const;
    // The inverse of RemapMouse: a game point to the window's client coordinates.
    void UnmapMouse(int& x, int& y) const;
    virtual void MouseMoveOrDrag(int x, int y);
    virtual void MouseMove(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseDown(int x, int y, int clickCode);
    virtual void MouseUp(int x, int y, int clickCode);
    virtual void MouseExit();
    virtual void MouseWheel(int delta);
    virtual void ReleaseHeldButtons();
    void RecheckMouseOver();
    bool IsLeftButtonDown() const { return (mButtonsDown & 1) != 0; }

    // ----- keyboard and focus
    virtual void KeyDown(int key);
    virtual void KeyUp(int key);
    virtual void KeyChar(char c);
    void SetFocus(Widget* widget) override;
    virtual void AppGotFocus();
    virtual void AppLostFocus();

    // ----- modal layers
    void PushModalLayer(Widget* widget) { PushModalLayerFlags(widget, mDefaultBelowModalFlagsMod); }
    void PushModalLayerFlags(Widget* widget, const WidgetFlagsMod& flagsMod);
    void PopModalLayer(Widget* widget);

    // ----- other
    void ReleaseWidgetRefs(Widget* widget) override;
    void RemovePopup();
    // The enabled widget under the point, with the point in its coordinates.
    Widget* GetWidgetAt(int x, int y, int* localX = nullptr, int* localY = nullptr);
    // The same, disabled widgets included.
    Widget* GetAnyWidgetAt(int x, int y, int* localX = nullptr, int* localY = nullptr);
    // Queues an overlay that DrawScreen draws in ascending priority, before top-level widgets of higher priority.
    void AddDeferredOverlay(Widget* widget, int priority);
    void FlushDeferredOverlays(int bound);
    // Deletes a widget whose deletion the application deferred.
    virtual void DeleteWidget(Widget* widget);

private:
    std::vector<Rect> mNotedParts; // from the DrawScreen under way
    bool mPartsNoted = false;
    std::vector<Rect> mChangedArea; // since the last TakeChangedArea
    bool mChangedAreaKnown = false;

protected:
    ModalFlags BuildModalFlags() const;
    void MouseEnterWidget(Widget* widget);
    void MouseLeaveWidget(Widget* widget);
    void ReleaseButtonsOf(Widget* widget, int mask);
    void ApplyModalFlags(const WidgetFlagsMod& flagsMod, Widget* widget);
    Widget* FindWidgetIn(WidgetContainer* container, int flags, int x, int y, int& localX, int& localY);
};

} // namespace Vell
