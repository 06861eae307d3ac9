#include "engine/platform/sdl/SdlTestWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstring>

namespace Vell {

namespace {

// On an X server the window's own pixels, as the server holds them (a window shows what was put into it, not what
// SDL's surface holds); false elsewhere.
bool ReadXWindow(SDL_Window* window, std::vector<uint32_t>& pixels, int& width, int& height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    SDL_GetWindowSize(window, &width, &height);
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    pixels.resize(size_t(width) * size_t(height));
    // The byte above a 24-bit pixel means nothing.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

} // namespace

void* CreateTestWindow(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    // Side by side, so that on an X server no test window hides part of another, and all on the screen: the server
    // reads back only a window it shows whole.
    static int nextLeft = 0;
    SDL_Rect screen{0, 0, 1000, 0};
    SDL_GetDisplayBounds(0, &screen);
    if (nextLeft + width > screen.w) nextLeft = 0;
    const int left = nextLeft;
    nextLeft += width + 4;
    SDL_Window* window = SDL_CreateWindow("test", left, 0, width, height, 0);
    if (!window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return window;
}

bool ReadTestWindow(void* window, std::vector<uint32_t>& pixels, int& width, int& height) {
    if (ReadXWindow(static_cast<SDL_Window*>(window), pixels, width, height)) return true;
    SDL_Surface* surface = SDL_GetWindowSurface(static_cast<SDL_Window*>(window));
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    width = surface->w;
    height = surface->h;
    pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + size_t(y) * size_t(width),
                    static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
                    size_t(width) * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

void DestroyTestWindow(void* window) {
    if (!window) return;
    SDL_DestroyWindow(static_cast<SDL_Window*>(window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace Vell
