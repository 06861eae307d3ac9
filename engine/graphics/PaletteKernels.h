#pragma once
// Rows of a palette picture (one byte a pixel, indexing 256 native words) written as native 32-bit words: backgrounds
// and their colour-keyed layers, drawn in parts every frame.
#include <cstddef>
#include <cstdint>

namespace Vell::BlitKernels {

// Writes w x h pixels to d (dPitch words apart) from the indices (iPitch bytes apart) through the palette; with
// skipClear, pixels whose word has alpha 0 leave the destination as it was.
void PaletteRows(uint32_t* d, size_t dPitch, const uint8_t* indices, size_t iPitch, const uint32_t* palette, int w,
                 int h, bool skipClear);

} // namespace Vell::BlitKernels
