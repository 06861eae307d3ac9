/*
 * Copies text to and from the system clipboard, converting between Windows-1252 and SDL's UTF-8;
 * without SDL video, setting fails and getting returns empty text.
 */
#include "engine/platform/Clipboard.h"
#include "engine/platform/TextEncoding.h"
#include <SDL.h>

namespace Vell {

bool SetClipboardText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(Utf8From1252(text).c_str()) == 0;
}

std::string GetClipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return {};
    std::string narrow = Utf8To1252(text);
    // SDL allocated this buffer, so SDL_free must release it.
    SDL_free(text);
    return narrow;
}

} // namespace Vell
