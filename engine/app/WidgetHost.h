#pragma once
// What the main loop and the input queue need of the widget manager: one update and one draw per frame, and the
// input entry points. This base keeps the state the application reads back (key states, held buttons, last mouse
// position) and updates and draws nothing; the widget manager derives from it.
#include <array>

namespace Vell {

class Image;
class Widget;

class WidgetHost {
public:
    virtual ~WidgetHost() = default;

    // One update of the widget tree; true when something became dirty.
    virtual bool UpdateFrame() { return false; }
    virtual void UpdateFrameF(float /*fraction*/) {}
    // Draws the dirty widgets onto the screen image; true when anything was drawn.
    virtual bool DrawScreen() { return false; }

    virtual void RemapMouse(int& /*x*/, int& /*y*/) {}
    virtual void MouseMoveOrDrag(int x, int y) {
        mLastMouseX = x;
        mLastMouseY = y;
    }
    // Click codes: 1 / 2 left single / double, -1 / -2 right, 3 middle.
    virtual void MouseDown(int x, int y, int clickCode) {
        mLastMouseX = x;
        mLastMouseY = y;
        mHeldButtons |= ButtonFlag(clickCode);
    }
    virtual void MouseUp(int x, int y, int clickCode) {
        mLastMouseX = x;
        mLastMouseY = y;
        mHeldButtons &= ~ButtonFlag(clickCode);
    }
    virtual void MouseWheel(int /*delta*/) {}
    virtual void MouseExit() {}
    virtual void KeyDown(int key) {
        if (key >= 0 && key < 256) mKeyDown[key] = true;
    }
    virtual void KeyUp(int key) {
        if (key >= 0 && key < 256) mKeyDown[key] = false;
    }
    virtual void KeyChar(char /*c*/) {}

    virtual void AppGotFocus() {}
    virtual void AppLostFocus() {}
    virtual void ReleaseHeldButtons() { mHeldButtons = 0; }
    virtual void MarkAllDirty() {}
    virtual void DisplayChanged() {}
    virtual void SetScreenImage(Image* /*image*/) {}
    virtual void Resize(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    // Deletes a widget whose deletion the application deferred.
    virtual void DeleteWidget(Widget* /*widget*/) {}

    // Held-button mask: 1 left, 2 right, 4 middle.
    static int ButtonFlag(int clickCode) { return clickCode > 0 ? (clickCode == 3 ? 4 : 1) : 2; }

    std::array<bool, 256> mKeyDown{};
    int mHeldButtons = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
};

} // namespace Vell
