#pragma once
// The system clipboard's text, as Windows-1252 narrow strings. Needs an open window (the video system running).
#include <string>

namespace Vell {

bool SetClipboardText(const std::string& text);
// Empty when the clipboard holds no text.
std::string GetClipboardText();

} // namespace Vell
