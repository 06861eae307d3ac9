#pragma once
// A window of SDL's own for tests that look at what was put in it: made with video started, read back as it shows,
// and closed again. Under the dummy video driver that is its surface, plain memory; on an X server, the window's
// pixels the server holds.
#include <cstdint>
#include <vector>

namespace Vell {

// The window (an SDL window, as presenters take it), or null when SDL video cannot start.
void* CreateTestWindow(int width, int height);
// The window's 32-bit words, row by row (on an X server 0x00RRGGBB); false when it has no surface of 4 bytes a
// pixel.
bool ReadTestWindow(void* window, std::vector<uint32_t>& pixels, int& width, int& height);
void DestroyTestWindow(void* window);

} // namespace Vell
