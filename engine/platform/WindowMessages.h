/*
 * Gives window events one common form: a record with a kind and two parameter words, the constants
 * that fill it, and helpers that pack two 16-bit values into a parameter and take them out again.
 * A back end writes mMessage and packs coordinates with MakeLParam; the receiver compares the kind
 * and unpacks with SignedLowWord and SignedHighWord. The constants share their names with macros
 * of the Windows headers, which would rewrite these declarations if included first.
 */
#pragma once
// Window-message records and the numbering of message kinds and virtual keys.
// The numbers are those of the system the engine was designed on: they are stored in demo files and compared by
// widget code, so every back end translates its own events into them.
#include <cstdint>

namespace Vell {

using WindowHandle = std::uintptr_t;  // 0 = no window

// One queued message: window, kind, and the two parameters packed the way the kind defines.
struct WindowMessage {
    WindowHandle mWindow = 0;
    std::uint32_t mMessage = 0;
    // Unsigned, like the SIZE_, SC_ and MK_ constants below, so they can be stored and compared
    // without a cast.
    std::uintptr_t mWParam = 0;
    // Signed, the type that MakeLParam returns and the word helpers take.
    std::intptr_t mLParam = 0;
};

// Message kinds.
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_MOVE = 0x0003;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_ENABLE = 0x000A;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
// On Windows this is a request that the window may refuse, while WM_DESTROY reports that the
// window is already going away.
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUERYOPEN = 0x0013;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_SYSCOLORCHANGE = 0x0015;
inline constexpr std::uint32_t WM_ENDSESSION = 0x0016;
// Concerns the whole application gaining or losing activation; WM_ACTIVATE concerns a single
// window.
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr std::uint32_t WM_NCACTIVATE = 0x0086;
inline constexpr std::uint32_t WM_NCLBUTTONDOWN = 0x00A1;
// Each plain key message has a system twin 4 higher, used for keys pressed with Alt: 0x0100 pairs
// with 0x0104, 0x0101 with 0x0105 and 0x0102 with 0x0106.
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_SYSCHAR = 0x0106;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
// Buttons come in groups of three, ordered down, up, double click, so adding 3 moves from left to
// right to middle: WM_LBUTTONUP 0x0202 plus 3 is WM_RBUTTONUP 0x0205.
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
// Registered (system-wide) message ids live above this value.
inline constexpr std::uint32_t WM_REGISTERED_FIRST = 0xC000;

// WM_SIZE kinds, WM_SYSCOMMAND commands and mouse-key flags of mouse messages.
inline constexpr std::uintptr_t SIZE_RESTORED = 0;
// The SIZE_ kinds are plain values to compare for equality, unlike the MK_ flags, which combine.
inline constexpr std::uintptr_t SIZE_MINIMIZED = 1;
inline constexpr std::uintptr_t SIZE_MAXIMIZED = 2;
// Windows uses the low four bits of a command itself, so a received value is masked with 0xFFF0
// before it is compared with these, whose low bits are all clear.
inline constexpr std::uintptr_t SC_NEXTWINDOW = 0xF040;
inline constexpr std::uintptr_t SC_PREVWINDOW = 0xF050;
inline constexpr std::uintptr_t SC_CLOSE = 0xF060;
inline constexpr std::uintptr_t SC_SCREENSAVE = 0xF140;
inline constexpr std::uintptr_t SC_MONITORPOWER = 0xF170;
// One bit each, so held buttons and keys add up: left button with Shift is 0x0005. Test with &,
// not ==.
inline constexpr std::uintptr_t MK_LBUTTON = 0x0001;
inline constexpr std::uintptr_t MK_RBUTTON = 0x0002;
inline constexpr std::uintptr_t MK_SHIFT = 0x0004;
inline constexpr std::uintptr_t MK_CONTROL = 0x0008;
inline constexpr std::uintptr_t MK_MBUTTON = 0x0010;
// One wheel notch; two notches in one message give 240, and fine-grained wheels can send less than
// 120.
inline constexpr int WHEEL_DELTA = 120;

// Virtual keys. Letters and digits are their upper-case ASCII codes.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
// The Alt key.
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
// VK_PRIOR and VK_NEXT are Page Up and Page Down.
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
// From here key codes overlap ASCII punctuation: 0x25 is also '%', and VK_DELETE 0x2E is also '.'.
// A key code must not be taken for a typed character; that arrives with WM_CHAR.
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
// Pad digit n is VK_NUMPAD0 + n, so 9 is 0x69, just below VK_MULTIPLY.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
// Function key n is VK_F1 + n - 1, so F5 is 0x74. Lower-case letters collide with this block and
// the number pad: 'p' is 0x70, the same as VK_F1. Letters must therefore be upper-cased before use
// as key codes.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// The characters noted beside these codes are those of a US keyboard; other layouts may print
// something else on the key.
inline constexpr int VK_OEM_1 = 0xBA;       // ;:
inline constexpr int VK_OEM_PLUS = 0xBB;    // =+
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;       // /?
inline constexpr int VK_OEM_3 = 0xC0;       // `~
inline constexpr int VK_OEM_4 = 0xDB;       // [{
inline constexpr int VK_OEM_5 = 0xDC;       // backslash |
inline constexpr int VK_OEM_6 = 0xDD;       // ]}
inline constexpr int VK_OEM_7 = 0xDE;       // '"

// Packing helpers of the mouse and wheel parameters.
constexpr std::intptr_t MakeLParam(int low, int high) {
    // Narrowing to 16 bits first keeps the sign bits of a negative low from overwriting high: (-1,
    // 2) packs to 0x0002FFFF. Values outside 16 bits lose their upper part.
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
                                      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
}
// Restores the sign, so 0xFFFF gives -1. Results run from -32768 to 32767; a packed 40000 comes
// back as -25536.
constexpr int SignedLowWord(std::intptr_t v) { return static_cast<std::int16_t>(v & 0xFFFF); }
// The mask drops what a 64-bit parameter holds above bit 31. A high word of 0xFF88 gives -120, one
// notch backwards.
constexpr int SignedHighWord(std::intptr_t v) { return static_cast<std::int16_t>((v >> 16) & 0xFFFF); }

} // namespace Vell
