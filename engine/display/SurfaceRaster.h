#pragma once
// What every surface rasteriser reads before it draws: the locked destination and the display's channel layout,
// gathered once per call so that the loops see plain locals.
#include <cstddef>
#include <cstdint>

#include "engine/graphics/Color.h"
#include "engine/graphics/NativeDisplay.h"
#include "engine/platform/SurfaceDevice.h"

namespace Vell {

struct RasterTarget {
  uint8_t* bits = nullptr;
  int pitch = 0;
  int bitsPerPixel = 0;
  int width = 0, height = 0;
  uint32_t mask[3] = {};  // red, green, blue masks of the destination
  int shift[3] = {};      // from the display
  int bitCount[3] = {};
  const int* clamp[3] = {};
  uint32_t clampLast[3] = {};  // last index of each clamp table
  // Pair layout of 565 and 555 surfaces: green in the upper half, red and blue in the lower, so that one multiply
  // blends all three channels; 0 for other layouts.
  uint32_t pairMask = 0;

  RasterTarget(const LockedSurface& locked, const NativeDisplay& display) {
    bits = locked.bits;
    pitch = locked.pitch;
    bitsPerPixel = locked.format.bitsPerPixel;
    width = locked.width;
    height = locked.height;
    mask[0] = locked.format.redMask;
    mask[1] = locked.format.greenMask;
    mask[2] = locked.format.blueMask;
    shift[0] = display.mRedShift;
    shift[1] = display.mGreenShift;
    shift[2] = display.mBlueShift;
    bitCount[0] = display.mRedBits;
    bitCount[1] = display.mGreenBits;
    bitCount[2] = display.mBlueBits;
    clamp[0] = display.mRedClamp.data();
    clamp[1] = display.mGreenClamp.data();
    clamp[2] = display.mBlueClamp.data();
    const size_t sizes[3] = {display.mRedClamp.size(), display.mGreenClamp.size(), display.mBlueClamp.size()};
    for (int c = 0; c < 3; ++c) {
      if (sizes[c] == 0) clamp[c] = nullptr;
      clampLast[c] = sizes[c] ? uint32_t(sizes[c] - 1) : 0;
    }
    if (bitsPerPixel == 16 && mask[1] == 0x7E0) pairMask = 0x07E0F81F;
    if (bitsPerPixel == 16 && mask[1] == 0x3E0) pairMask = 0x03E07C1F;
  }
  bool Drawable() const {
    return bits && (bitsPerPixel == 16 || bitsPerPixel == 32) && clamp[0] && clamp[1] && clamp[2];
  }
  template <class P> P* Row(int y) const { return reinterpret_cast<P*>(bits + ptrdiff_t(y) * pitch); }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  uint32_t Spread(uint32_t d) const { return (d | d << 16) & pairMask; }
  static uint32_t Fold(uint32_t x) { return uint16_t((x & 0xFFFF) | (x >> 16)); }

  // Saturating per-channel add through the clamp tables: each channel's field value plus its addend.
  uint32_t AddClamped(uint32_t d, const uint32_t add[3]) const {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      uint32_t i = ((d & mask[c]) >> shift[c]) + add[c];
      out |= uint32_t(clamp[c][i < clampLast[c] ? i : clampLast[c]]) << shift[c];
    }
    return out;
  }
};

// Colour channels and alpha limited to 0-255: colours are not clamped where they are made, and a wider value would
// index past the end of a clamp table.
inline uint32_t Clamp8(int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }
inline uint32_t ColorChannel(const Color& color, int c) {
  return Clamp8(c == 0 ? color.mRed : c == 1 ? color.mGreen : color.mBlue);
}

// A draw's colour as the rasterisers apply it, worked out once per call.
struct Colourise {
  bool white;
  uint32_t a;              // colour alpha
  uint32_t v[3], k[3];     // per channel: the value, and value x a / 255
  bool grey;               // the three k alike
  explicit Colourise(const Color& color) : white(color.IsWhite()), a(Clamp8(color.mAlpha)) {
    for (int c = 0; c < 3; ++c) {
      v[c] = ColorChannel(color, c);
      k[c] = v[c] * a / 255;
    }
    grey = k[0] == k[1] && k[1] == k[2];
  }
};

}  // namespace Vell
