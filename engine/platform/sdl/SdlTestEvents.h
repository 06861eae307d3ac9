#pragma once
// Puts synthetic events into SDL's own event queue, so tests exercise the whole road from SDL to the window
// messages under the dummy video driver. Keys are named as SDL names them ("A", "Return", "F10", "Left Alt").
#include "engine/platform/WindowMessages.h"

namespace Vell {

struct TestModifiers {
    bool mShift = false, mCtrl = false, mAlt = false;
};

bool PushTestKey(WindowHandle window, const char* keyName, bool down, TestModifiers mods = {}, bool repeat = false);
bool PushTestText(WindowHandle window, const char* utf8);
// button: 1 left, 2 middle, 3 right (SDL's numbering)
bool PushTestMouseButton(WindowHandle window, int button, bool down, int clicks, int x, int y);
bool PushTestMouseMove(WindowHandle window, int x, int y);
bool PushTestWheel(WindowHandle window, int notches);
enum class TestWindowEvent { FocusGained, FocusLost, Minimised, Restored, Maximised, Close, Exposed };
bool PushTestWindowEvent(WindowHandle window, TestWindowEvent kind);
// Where the pointer is over the window, in window pixels, and the window's size: on X11 asked of the X server
// (where a warp moves the real pointer), elsewhere as SDL last placed it. False for an unknown window.
bool ReadTestPointer(WindowHandle window, int& x, int& y, int& windowWidth, int& windowHeight);

} // namespace Vell
