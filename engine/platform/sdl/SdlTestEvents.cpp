/*
 * Turns a test's key, text, mouse and window actions into SDL events and appends them to SDL's
 * queue, where the program's next poll meets them in the order pushed. Each push starts from a
 * zeroed event, so a field left unset reads as 0, and returns true only if SDL queued it. SDL's
 * own record of held keys and pointer place does not change with a push, so ReadTestPointer, which
 * asks for the real state, does not see a pushed move.
 */
#include "engine/platform/sdl/SdlTestEvents.h"
#include <SDL.h>
#include <cstring>

namespace Vell {

// An unknown key name queues nothing. Modifiers travel only inside this event: a test that holds
// Shift passes it again with each key.
bool PushTestKey(WindowHandle window, const char* keyName, bool down, TestModifiers mods, bool repeat) {
    const SDL_Keycode key = SDL_GetKeyFromName(keyName);
    if (key == SDLK_UNKNOWN) return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = static_cast<Uint32>(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    Uint16 mod = 0;
    if (mods.mShift) mod |= KMOD_LSHIFT;
    if (mods.mCtrl) mod |= KMOD_LCTRL;
    if (mods.mAlt) mod |= KMOD_LALT;
    event.key.keysym.mod = mod;
    // SDL returns 0 when an event filter drops the event and a negative number on error; both
    // count as failure.
    return SDL_PushEvent(&event) == 1;
}

bool PushTestText(WindowHandle window, const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = static_cast<Uint32>(window);
    // One byte less than the field, so the zeroed event supplies the terminator; longer text is
    // cut.
    std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    return SDL_PushEvent(&event) == 1;
}

bool PushTestMouseButton(WindowHandle window, int button, bool down, int clicks, int x, int y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = static_cast<Uint32>(window);
    event.button.button = static_cast<Uint8>(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = static_cast<Uint8>(clicks);
    event.button.x = x;
    event.button.y = y;
    return SDL_PushEvent(&event) == 1;
}

bool PushTestMouseMove(WindowHandle window, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = static_cast<Uint32>(window);
    event.motion.x = x;
    event.motion.y = y;
    return SDL_PushEvent(&event) == 1;
}

bool PushTestWheel(WindowHandle window, int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = static_cast<Uint32>(window);
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return SDL_PushEvent(&event) == 1;
}

bool PushTestWindowEvent(WindowHandle window, TestWindowEvent kind) {
    // Indexed by TestWindowEvent's value, so both lists must keep the same order: Close is 5 and
    // picks the sixth entry. Only the event is queued; the window is not itself minimised or
    // closed.
    static constexpr Uint8 kMap[] = {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST,
                                     SDL_WINDOWEVENT_MINIMIZED,    SDL_WINDOWEVENT_RESTORED,
                                     SDL_WINDOWEVENT_MAXIMIZED,    SDL_WINDOWEVENT_CLOSE,
                                     SDL_WINDOWEVENT_EXPOSED};
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = static_cast<Uint32>(window);
    event.window.event = kMap[static_cast<int>(kind)];
    return SDL_PushEvent(&event) == 1;
}

bool ReadTestPointer(WindowHandle window, int& x, int& y, int& windowWidth, int& windowHeight) {
    SDL_Window* sdlWindow = SDL_GetWindowFromID(static_cast<Uint32>(window));
    if (!sdlWindow) return false;
    // The window's place and size as the window system last told them (the events stay queued for the program).
    SDL_PumpEvents();
    SDL_GetWindowSize(sdlWindow, &windowWidth, &windowHeight);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        int left = 0, top = 0;
        // Desktop coordinates, made relative to the window below: pointer 350 with the window at
        // 300 gives 50, and a pointer left of it a negative x.
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(sdlWindow, &left, &top);
        x -= left;
        y -= top;
    } else {
        SDL_GetMouseState(&x, &y);
    }
    return true;
}

} // namespace Vell
