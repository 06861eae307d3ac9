#include "engine/platform/MessageBox.h"
#include "engine/platform/TextEncoding.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Vell {

// Only a real video driver can show a box; SDL would otherwise try to reach a display on its own and could wait for
// a click nobody will give.
bool HasVisibleDisplay() {
    const char* headless = std::getenv("VELL_HEADLESS");
    if (headless != nullptr && std::strcmp(headless, "1") == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        const char* wanted = std::getenv("SDL_VIDEODRIVER");
        if (wanted != nullptr && (std::strcmp(wanted, "dummy") == 0 || std::strcmp(wanted, "offscreen") == 0))
            return false;
        return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    }
    return std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

bool ShowSystemMessageBox(void* nativeOwner, const MessageBoxRequest& request, int& answer) {
    if (!HasVisibleDisplay()) return false;
    std::vector<SDL_MessageBoxButtonData> buttons;
    switch (request.mFlags & 0x0F) {
    case MB_OKCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNO:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDRETRY, "Retry"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                   {0, IDNO, "No"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    default:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
        break;
    }
    const unsigned icon = request.mFlags & 0xF0;
    const Uint32 kind = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                        : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
    const std::string title = Utf8From1252(request.mCaption);
    const std::string text = Utf8From1252(request.mText);
    SDL_MessageBoxData data{};
    data.flags = kind;
    data.window = static_cast<SDL_Window*>(nativeOwner);
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
    // Closing the box without a button counts as the escape button.
    answer = pressed >= 0 ? pressed : (buttons.size() > 1 ? buttons.back().buttonid : IDOK);
    return true;
}

} // namespace Vell
