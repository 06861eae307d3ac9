// The X server connection the X11 services share.
#include "engine/platform/x11/X11Connection.h"
#include <cstdlib>

namespace Vell {

namespace {
xcb_connection_t* gConnection = nullptr;
xcb_window_t gRoot = XCB_NONE;
} // namespace

xcb_connection_t* ConnectX11(xcb_window_t& root, xcb_visualid_t& rootVisual) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    // xcb_connect hands back an object even when it fails, so failure shows only here, and that
    // object still has to be released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // DISPLAY ":0.1" gives screenNumber 1, so one step reaches the second screen; a number past
    // the last screen runs rem down to 0.
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i) xcb_screen_next(&screen);
    if (screen.rem <= 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    root = screen.data->root;
    rootVisual = screen.data->root_visual;
    return connection;
}

xcb_connection_t* SharedX11Connection() {
    if (gConnection && !xcb_connection_has_error(gConnection)) return gConnection;
    if (gConnection) xcb_disconnect(gConnection);
    xcb_visualid_t visual = 0;
    // A failed attempt leaves gRoot at its old value, which is why SharedX11Root tests the
    // connection before returning it.
    gConnection = ConnectX11(gRoot, visual);
    return gConnection;
}

xcb_window_t SharedX11Root() { return SharedX11Connection() ? gRoot : XCB_NONE; }

} // namespace Vell
