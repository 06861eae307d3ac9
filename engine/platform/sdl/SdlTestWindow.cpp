#include "engine/platform/sdl/SdlTestWindow.h"

#include <SDL.h>

#include <cstring>

namespace Vell {

void* CreateTestWindow(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, width, height, 0);
    if (!window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return window;
}

bool ReadTestWindow(void* window, std::vector<uint32_t>& pixels, int& width, int& height) {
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
