#pragma once
// Saves the frame the display presented last, as the window showed it, to a PNG file (headless runs and demos).
#include <string>

namespace Vell {

class DDInterface;

bool SavePresentedFrame(DDInterface& display, const std::string& path);

}  // namespace Vell
