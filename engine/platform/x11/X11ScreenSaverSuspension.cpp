// SDL's X connection asks for the suspension through the MIT-SCREEN-SAVER client library, which SDL loads at run
// time; the release uses the same library the same way, so the program needs it only where SDL used it.
#include "engine/platform/x11/X11ScreenSaverSuspension.h"
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace Vell {

void ReleaseX11ScreenSaverSuspension(void* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    using SuspendFunction = void (*)(Display*, Bool);
    static void* library = dlopen("libXss.so.1", RTLD_LAZY | RTLD_LOCAL);
    static const auto suspend =
        library ? reinterpret_cast<SuspendFunction>(dlsym(library, "XScreenSaverSuspend")) : nullptr;
    if (!suspend) return;
    // The server counts a client's suspensions and ignores a release from a client that holds none.
    suspend(info.info.x11.display, False);
    XFlush(info.info.x11.display);
}

} // namespace Vell
