#pragma once
// A window of SDL's own for tests that look at what was put in it: made with video started, read back as its
// surface holds it, and closed again. Under the dummy video driver the surface is plain memory.
#include <cstdint>
#include <vector>

namespace Vell {

// The window (an SDL window, as presenters take it), or null when SDL video cannot start.
void* CreateTestWindow(int width, int height);
// The window surface's 32-bit words as stored, row by row; false when it has none or not of 4 bytes a pixel.
bool ReadTestWindow(void* window, std::vector<uint32_t>& pixels, int& width, int& height);
void DestroyTestWindow(void* window);

} // namespace Vell
