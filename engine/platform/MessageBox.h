#pragma once
// Modal message boxes. Flags and answers keep the numbering the engine's callers use. An answer hook stands in for
// the user in tests and headless runs; without a hook and without a real display the text is logged and the box
// answers with its first button.
#include <cstdint>
#include <functional>
#include <string>

namespace Vell {

inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_RETRYCANCEL = 0x05;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
    std::string mText;     // Windows-1252
    std::string mCaption;  // Windows-1252
    unsigned mFlags = MB_OK;
};

using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;

// Installs (or, with an empty function, removes) the hook; returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Shows a box over the given native window (may be null) and returns the answer.
int ShowMessageBox(void* nativeOwner, const std::string& text, const std::string& caption, unsigned flags);

// A box's caption and words as the line that echoes them where no box is seen: "caption: words". A caption that ends
// in its own colon ("Duplicate names found:") takes no second one, and the line feeds that end the words are dropped.
std::string BoxEchoLine(const std::string& caption, const std::string& text);

// The text (Windows-1252: a byte a character) with each line wider than `width` broken, at its last blank that fits,
// else after its last path separator, else where the width ends: for a box that lays its lines out as they stand.
// glyphWidth gives each character's width, in the units of `width`.
std::string WrapBoxText(const std::string& text, size_t width, const std::function<size_t(char)>& glyphWidth);

// The answer of the first button of a box with these flags (what a headless run answers).
int DefaultMessageBoxAnswer(unsigned flags);

// Whether a window or box shown here can be seen and answered (false on the dummy and offscreen drivers).
bool HasVisibleDisplay();

// The back end's box; false when it cannot show one here (no display). After a termination request it shows none
// and answers the escape button at once.
bool ShowSystemMessageBox(void* nativeOwner, const MessageBoxRequest& request, int& answer);
// For tests that live on after a termination request: boxes show again.
void ForgetTerminationRequest();

} // namespace Vell
