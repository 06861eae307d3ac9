// The X server's screen saver: its timeout and whether it is showing, asked of the server the game's window is on.
// Elsewhere (no X server, SDL on another video driver) no timeout is published, the screen saver counts as off and
// the idle test leaves drawing alone.
#include "engine/platform/ScreenSaverSettings.h"
#include "engine/platform/x11/X11Connection.h"
#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <xcb/screensaver.h>

namespace Vell {

namespace {

ScreenSaverQuery& Query() {
    static ScreenSaverQuery query;
    return query;
}

bool WindowIsOnX11() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

ScreenSaverSettings QueryX11() {
    ScreenSaverSettings settings;
    xcb_connection_t* connection = WindowIsOnX11() ? SharedX11Connection() : nullptr;
    if (!connection) return settings;
    xcb_get_screen_saver_reply_t* saver =
        xcb_get_screen_saver_reply(connection, xcb_get_screen_saver(connection), nullptr);
    if (!saver) return settings;
    // A timeout of 0 is the server's screen saver switched off.
    settings.mTimeoutSeconds = saver->timeout;
    settings.mActive = saver->timeout > 0;
    std::free(saver);
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (settings.mActive && extension && extension->present) {
        xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
            connection, xcb_screensaver_query_info(connection, SharedX11Root()), nullptr);
        if (info) settings.mRunning = info->state == XCB_SCREENSAVER_STATE_ON;
        std::free(info);
    }
    return settings;
}

} // namespace

ScreenSaverSettings QueryScreenSaverSettings() { return Query() ? Query()() : QueryX11(); }

ScreenSaverQuery SetScreenSaverQuery(ScreenSaverQuery query) { return std::exchange(Query(), std::move(query)); }

int SetServerScreenSaverTimeout(int seconds) {
    xcb_connection_t* connection = SharedX11Connection();
    if (!connection) return -1;
    xcb_get_screen_saver_reply_t* saver =
        xcb_get_screen_saver_reply(connection, xcb_get_screen_saver(connection), nullptr);
    if (!saver) return -1;
    const int old = saver->timeout;
    xcb_void_cookie_t cookie = xcb_set_screen_saver_checked(connection, static_cast<std::int16_t>(seconds),
                                                            static_cast<std::int16_t>(saver->interval),
                                                            saver->prefer_blanking, saver->allow_exposures);
    std::free(saver);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool refused = error != nullptr;
    std::free(error);
    return refused ? -1 : old;
}

} // namespace Vell
