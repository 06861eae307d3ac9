#pragma once
// Turns SDL events into window-message records: the virtual-key numbering, the character messages a message loop
// makes from key presses and text input, system keys while Alt is held, double clicks from SDL's click count, and
// window state changes (activation, minimising, moving, closing).
#include "engine/platform/WindowMessages.h"
#include <SDL.h>
#include <functional>

namespace Vell {

class SdlEventTranslator {
public:
    using Sink = std::function<void(const WindowMessage&)>;

    void SetWindow(WindowHandle handle, Uint32 sdlWindowId) {
        mHandle = handle;
        mWindowId = sdlWindowId;
    }
    // Logical size and the window's pixel size; mouse positions are mapped into the logical screen unless a
    // renderer with a logical size already did it.
    void SetGeometry(int logicalWidth, int logicalHeight, int windowWidth, int windowHeight, bool rendererScales);
    // The inverse of the mapping of mouse positions: a logical point to the window pixel whose centre maps back
    // onto it.
    void WindowFromLogical(int& x, int& y) const;

    // Returns false for events that are not ours (another window's, or of no interest).
    bool Translate(const SDL_Event& event, const Sink& sink);

    int GetMouseX() const { return mMouseX; }
    int GetMouseY() const { return mMouseY; }
    bool IsMouseInside() const { return mMouseInside; }
    bool IsActive() const { return mActive; }
    bool IsMinimised() const { return mMinimised; }

    // Virtual key of an SDL key, 0 for keys without one.
    static int VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scan);

private:
    void Emit(const Sink& sink, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) const;
    bool TranslateKey(const SDL_KeyboardEvent& key, const Sink& sink);
    bool TranslateText(const SDL_TextInputEvent& text, const Sink& sink);
    bool TranslateButton(const SDL_MouseButtonEvent& button, const Sink& sink);
    bool TranslateWindow(const SDL_WindowEvent& window, const Sink& sink);
    void MapMouse(int& x, int& y) const;
    std::uintptr_t MouseKeyFlags() const;

    WindowHandle mHandle = 0;
    Uint32 mWindowId = 0;
    int mLogicalWidth = 800, mLogicalHeight = 600, mWindowWidth = 800, mWindowHeight = 600;
    bool mRendererScales = false;
    int mMouseX = 0, mMouseY = 0;
    bool mMouseInside = false;
    bool mActive = true;
    bool mMinimised = false;
    std::uintptr_t mButtons = 0;  // MK_ flags of the held buttons
    Uint16 mMods = 0;             // modifier state of the last key event
};

} // namespace Vell
