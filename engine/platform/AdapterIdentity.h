#pragma once
// Who does the drawing behind a renderer: the file of its driver and the name the driver gives its device. The
// capability test keys its cached answer on them and judges the card by them.
#include <string>

namespace Vell {

struct AdapterIdentity {
    std::string driver;      // path of the library that draws; empty when none can be named
    std::string description; // the device's own name
};

// For a render device just made on this thread under this renderer name: an OpenGL renderer's context is then
// current, and its driver answers for itself. Other renderers are drawn by the SDL library.
AdapterIdentity QueryAdapterIdentity(const std::string& rendererName);

} // namespace Vell
