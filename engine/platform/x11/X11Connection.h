#pragma once
// One connection to the X server named by DISPLAY, shared by the X11 services here (the screen saver's settings and
// the script debugger's messages). Kept open once made; made again after the server dropped it.
#include <xcb/xcb.h>

namespace Vell {

// A new connection to the server DISPLAY names and the root window of its default screen; null when there is none.
xcb_connection_t* ConnectX11(xcb_window_t& root, xcb_visualid_t& rootVisual);

// Null when there is no X server to reach. Use from the main thread.
xcb_connection_t* SharedX11Connection();
// The root window of the connection's default screen.
xcb_window_t SharedX11Root();

} // namespace Vell
