/*
 * Turns SDL events into Windows-style window messages and passes them to the caller's sink.
 * Translate picks the handler by event type and drops input meant for other windows; its result
 * tells whether the event was taken up as a message. Key events record the modifiers, and button
 * events the held buttons, that later mouse messages and text input depend on, so events must
 * arrive in the order SDL delivers them. Mouse positions are mapped from the window to the logical
 * screen, using the sizes from SetGeometry and later size changes.
 */
#include "engine/platform/sdl/SdlEventTranslator.h"
#include "engine/platform/TextEncoding.h"
#include <cmath>

namespace Vell {

namespace {

struct KeyRow {
    SDL_Keycode mSdl;
    int mVirtualKey;
};

// Keys that VirtualKeyFromSdl does not work out by range. Several SDL keys share one virtual key,
// so left and right Shift, Ctrl and Alt cannot be told apart afterwards.
constexpr KeyRow kKeyTable[] = {
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB}, {SDLK_RETURN, VK_RETURN}, {SDLK_RETURN2, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN}, {SDLK_LSHIFT, VK_SHIFT}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL}, {SDLK_LALT, VK_MENU}, {SDLK_RALT, VK_MENU}, {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE}, {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_END, VK_END}, {SDLK_HOME, VK_HOME}, {SDLK_LEFT, VK_LEFT}, {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN}, {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE}, {SDLK_LGUI, VK_LWIN}, {SDLK_RGUI, VK_RWIN}, {SDLK_APPLICATION, VK_APPS},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD}, {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE}, {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL}, {SDLK_SEMICOLON, VK_OEM_1}, {SDLK_EQUALS, VK_OEM_PLUS}, {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS}, {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2}, {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5}, {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
};

// The characters a message loop makes from key presses that produce no text: editing keys, and Ctrl with a letter
// or a bracket. 0 = none.
int ControlCharOf(int vk, bool ctrl) {
    switch (vk) {
    case VK_BACK: return ctrl ? 0x7F : 0x08;
    case VK_TAB: return ctrl ? 0 : 0x09;
    case VK_RETURN: return ctrl ? 0x0A : 0x0D;
    case VK_ESCAPE: return 0x1B;
    default: break;
    }
    if (!ctrl) return 0;
    // Ctrl with a letter gives its place in the alphabet: Ctrl+C is 'C' - 'A' + 1 = 3.
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
    if (vk == VK_OEM_4) return 0x1B;
    if (vk == VK_OEM_5) return 0x1C;
    if (vk == VK_OEM_6) return 0x1D;
    return 0;
}

bool IsSystemKey(int vk, bool alt, bool ctrl) {
    // The last test serves the release of Alt, when the modifiers may no longer show Alt; it still
    // has to be a system key then. F10 is one whatever else is held.
    return (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
}

} // namespace

// Returns 0 for a key without a virtual key, which TranslateKey then ignores.
int SdlEventTranslator::VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scan) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<int>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<int>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<int>(key - SDLK_F1);
    // Keypad digits are told by scancode, so they give VK_NUMPAD codes whatever the Num Lock
    // state. SDL numbers them 1 to 9 and then 0, so 0 needs its own test.
    if (scan >= SDL_SCANCODE_KP_1 && scan <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (scan - SDL_SCANCODE_KP_1);
    if (scan == SDL_SCANCODE_KP_0) return VK_NUMPAD0;
    for (const KeyRow& row : kKeyTable)
        if (row.mSdl == key) return row.mVirtualKey;
    return 0;
}

void SdlEventTranslator::SetGeometry(int logicalWidth, int logicalHeight, int windowWidth, int windowHeight,
                                     bool rendererScales) {
    mLogicalWidth = logicalWidth;
    mLogicalHeight = logicalHeight;
    mWindowWidth = windowWidth;
    mWindowHeight = windowHeight;
    mRendererScales = rendererScales;
}

void SdlEventTranslator::Emit(const Sink& sink, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) const {
    sink(WindowMessage{mHandle, message, wParam, lParam});
}

// Maps a window position to the logical screen in place. It is left alone when the renderer
// already scales its events, when the window size is not known, or when both sizes are equal.
void SdlEventTranslator::MapMouse(int& x, int& y) const {
    if (mRendererScales || mWindowWidth <= 0 || mWindowHeight <= 0) return;
    if (mWindowWidth == mLogicalWidth && mWindowHeight == mLogicalHeight) return;
    // Full screen shows the logical screen scaled to fit and centred, with bars on the long side.
    const double scale = std::min(static_cast<double>(mWindowWidth) / mLogicalWidth,
                                  static_cast<double>(mWindowHeight) / mLogicalHeight);
    // A logical 800x600 in a 1920x1080 window has scale min(2.4, 1.8) = 1.8, so offX is (1920 -
    // 1440) / 2 = 240 and offY is 0.
    const double offX = (mWindowWidth - mLogicalWidth * scale) / 2;
    const double offY = (mWindowHeight - mLogicalHeight * scale) / 2;
    // With those numbers x = 960 becomes 400, and x = 100, in the left bar, becomes -78. Positions
    // in the bars are not clamped. floor keeps a point just left of the picture at -1, where a
    // plain cast would make it 0.
    x = static_cast<int>(std::floor((x - offX) / scale));
    y = static_cast<int>(std::floor((y - offY) / scale));
}

// The reverse of MapMouse, under the same conditions for leaving the position alone.
void SdlEventTranslator::WindowFromLogical(int& x, int& y) const {
    if (mRendererScales || mWindowWidth <= 0 || mWindowHeight <= 0) return;
    if (mWindowWidth == mLogicalWidth && mWindowHeight == mLogicalHeight) return;
    const double scale = std::min(static_cast<double>(mWindowWidth) / mLogicalWidth,
                                  static_cast<double>(mWindowHeight) / mLogicalHeight);
    // The added 0.5 aims at the middle of the logical pixel: at scale 1.8 and offset 240, x = 400
    // gives 960.9, so 960, which MapMouse turns back into 400.
    x = static_cast<int>(std::floor((mWindowWidth - mLogicalWidth * scale) / 2 + (x + 0.5) * scale));
    y = static_cast<int>(std::floor((mWindowHeight - mLogicalHeight * scale) / 2 + (y + 0.5) * scale));
}

// Shift and Ctrl come from the last key event, since SDL's mouse events carry no modifiers.
std::uintptr_t SdlEventTranslator::MouseKeyFlags() const {
    std::uintptr_t flags = mButtons;
    if (mMods & KMOD_SHIFT) flags |= MK_SHIFT;
    if (mMods & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

bool SdlEventTranslator::Translate(const SDL_Event& event, const Sink& sink) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Id 0 means that SDL had no focused window to name; such input is accepted as this
        // window's.
        if (event.key.windowID != mWindowId && event.key.windowID != 0) return false;
        return TranslateKey(event.key, sink);
    case SDL_TEXTINPUT:
        if (event.text.windowID != mWindowId && event.text.windowID != 0) return false;
        return TranslateText(event.text, sink);
    case SDL_MOUSEMOTION: {
        if (event.motion.windowID != mWindowId && event.motion.windowID != 0) return false;
        int x = event.motion.x, y = event.motion.y;
        MapMouse(x, y);
        mMouseX = x;
        mMouseY = y;
        mMouseInside = true;
        Emit(sink, WM_MOUSEMOVE, MouseKeyFlags(), MakeLParam(x, y));
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.windowID != mWindowId && event.button.windowID != 0) return false;
        return TranslateButton(event.button, sink);
    case SDL_MOUSEWHEEL: {
        if (event.wheel.windowID != mWindowId && event.wheel.windowID != 0) return false;
        int notches = event.wheel.y;
        // A flipped wheel reports its direction negated, so this restores the usual sign.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        // A purely sideways scroll ends here, with no message.
        if (notches == 0) return false;
        // Flags go in the low word and the wheel distance in the high word. One notch down is
        // -120; the cast through 32 bits keeps its sign from filling the upper half of a 64-bit
        // wParam.
        const auto wParam = static_cast<std::uintptr_t>(
            static_cast<std::uint32_t>(MakeLParam(static_cast<int>(MouseKeyFlags()), notches * WHEEL_DELTA)));
        // The position is the last one mapped from a motion or button event.
        Emit(sink, WM_MOUSEWHEEL, wParam, MakeLParam(mMouseX, mMouseY));
        return true;
    }
    case SDL_WINDOWEVENT:
        if (event.window.windowID != mWindowId) return false;
        return TranslateWindow(event.window, sink);
    case SDL_QUIT:
        Emit(sink, WM_CLOSE, 0, 0);
        return true;
    default:
        return false;
    }
}

bool SdlEventTranslator::TranslateKey(const SDL_KeyboardEvent& key, const Sink& sink) {
    // Stored before the key is looked up, so that even a key without a virtual key updates the
    // modifiers for later mouse and text events.
    mMods = key.keysym.mod;
    const int vk = VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode);
    if (vk == 0) return false;
    const bool down = key.type == SDL_KEYDOWN;
    const bool ctrl = (mMods & KMOD_CTRL) != 0;
    // AltGr arrives as Ctrl+Alt on some systems; it types text, so only a lone Alt makes system keys.
    const bool alt = (mMods & KMOD_ALT) != 0 || (vk == VK_MENU && down);
    const bool system = IsSystemKey(vk, alt, ctrl);
    // Repeat count 1; context bit for Alt; previous-state and transition bits as key messages carry them.
    std::intptr_t lParam = 1;
    if (alt) lParam |= 1 << 29;
    if (key.repeat || !down) lParam |= 1 << 30;
    // A plain key release ends up as 0xC0000001: repeat count 1 with bits 30 and 31 set. A first
    // press of Alt is 0x20000001.
    if (!down) lParam |= static_cast<std::intptr_t>(1u << 31);
    const std::uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Emit(sink, message, static_cast<std::uintptr_t>(vk), lParam);
    if (!down) return true;

    if (alt && !ctrl) {
        // Alt with a character key: a system character, as the system menu's accelerators see it.
        const SDL_Keycode sym = key.keysym.sym;
        int ch = 0;
        if (vk == VK_RETURN) ch = 0x0D;
        else if (sym >= 0x20 && sym < 0x7F) ch = static_cast<int>(sym);
        if (ch != 0) Emit(sink, WM_SYSCHAR, static_cast<std::uintptr_t>(ch), lParam);
        return true;
    }
    // With Ctrl and Alt both down, Ctrl is not passed on, so AltGr with a letter makes no control
    // character here; its text comes as SDL_TEXTINPUT.
    if (const int ch = ControlCharOf(vk, ctrl && !alt); ch != 0) Emit(sink, WM_CHAR, static_cast<std::uintptr_t>(ch), lParam);
    return true;
}

bool SdlEventTranslator::TranslateText(const SDL_TextInputEvent& text, const Sink& sink) {
    const bool ctrl = (mMods & KMOD_CTRL) != 0;
    // Text passes when neither modifier is down, or when both are, as with AltGr.
    const bool alt = (mMods & KMOD_ALT) != 0;
    // Ctrl or Alt alone already made their character from the key press.
    if (ctrl != alt) return false;
    const std::string narrow = Utf8To1252(text.text);
    // One message for each Windows-1252 byte, with repeat count 1. The unsigned type keeps
    // accented letters, from 0x80 up, from becoming negative.
    for (unsigned char c : narrow) Emit(sink, WM_CHAR, c, 1);
    return !narrow.empty();
}

bool SdlEventTranslator::TranslateButton(const SDL_MouseButtonEvent& button, const Sink& sink) {
    struct ButtonRow {
        Uint8 mSdl;
        std::uintptr_t mFlag;
        std::uint32_t mDown, mUp, mDouble;
    };
    // Buttons outside this table, such as the side buttons, produce no message.
    static constexpr ButtonRow kButtons[] = {
        {SDL_BUTTON_LEFT, MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
        {SDL_BUTTON_RIGHT, MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
        {SDL_BUTTON_MIDDLE, MK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
    };
    for (const ButtonRow& row : kButtons) {
        if (row.mSdl != button.button) continue;
        int x = button.x, y = button.y;
        MapMouse(x, y);
        mMouseX = x;
        mMouseY = y;
        std::uint32_t message = row.mUp;
        if (button.type == SDL_MOUSEBUTTONDOWN) {
            mButtons |= row.mFlag;
            // Every second click of a run is a double click; a third starts over with a plain press.
            message = button.clicks >= 2 && button.clicks % 2 == 0 ? row.mDouble : row.mDown;
        } else {
            mButtons &= ~row.mFlag;
        }
        // mButtons is updated first, so a press carries its own button's flag and a release no
        // longer does.
        Emit(sink, message, MouseKeyFlags(), MakeLParam(x, y));
        return true;
    }
    return false;
}

bool SdlEventTranslator::TranslateWindow(const SDL_WindowEvent& window, const Sink& sink) {
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        mActive = true;
        Emit(sink, WM_ACTIVATEAPP, 1, 0);
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        mActive = false;
        // A button released while another window has the focus may never be reported here, and its
        // flag would stay set in later mouse messages.
        mButtons = 0;
        Emit(sink, WM_ACTIVATEAPP, 0, 0);
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        mMinimised = true;
        Emit(sink, WM_SIZE, SIZE_MINIMIZED, 0);
        return true;
    case SDL_WINDOWEVENT_MAXIMIZED:
        // The size reported is the logical one, however large the window itself has become.
        Emit(sink, WM_SIZE, SIZE_MAXIMIZED, MakeLParam(mLogicalWidth, mLogicalHeight));
        return true;
    case SDL_WINDOWEVENT_RESTORED:
        mMinimised = false;
        Emit(sink, WM_SIZE, SIZE_RESTORED, MakeLParam(mLogicalWidth, mLogicalHeight));
        return true;
    case SDL_WINDOWEVENT_MOVED:
        Emit(sink, WM_MOVE, 0, MakeLParam(window.data1, window.data2));
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Only MapMouse and WindowFromLogical need the new size. The logical screen has not
        // changed, so no WM_SIZE is sent.
        mWindowWidth = window.data1;
        mWindowHeight = window.data2;
        return false;
    case SDL_WINDOWEVENT_EXPOSED:
        Emit(sink, WM_PAINT, 0, 0);
        return true;
    case SDL_WINDOWEVENT_ENTER:
        // Entering and leaving only update the state; there is no message for either.
        mMouseInside = true;
        return false;
    case SDL_WINDOWEVENT_LEAVE:
        mMouseInside = false;
        return false;
    case SDL_WINDOWEVENT_CLOSE:
        Emit(sink, WM_CLOSE, 0, 0);
        return true;
    default:
        return false;
    }
}

} // namespace Vell
