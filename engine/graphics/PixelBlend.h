#pragma once
// The blending rules of the software rasterisers on 0xAARRGGBB words. Red and blue travel together in one 32-bit
// multiply (their lanes are 16 bits apart, and no product exceeds 16 bits), green on its own.
#include <algorithm>
#include <cstdint>

#include "engine/graphics/Color.h"

namespace Vell::PixelBlend {

constexpr uint32_t kRedBlue = 0x00FF00FF;
constexpr uint32_t kGreen = 0x0000FF00;

// x / 255 for any 32-bit x, by multiplication.
inline uint32_t DivideBy255(uint32_t x) { return static_cast<uint32_t>((uint64_t(x) * 0x80808081u) >> 39); }

// k = w * 255 / outAlpha of the over rule, indexed [outAlpha << 8 | w]; outAlpha >= w, so k never exceeds 255.
const uint8_t* OverWeightTable();

// The over rule: source colour (red|blue lanes and green lane, alpha ignored) with weight w (1..255) onto d.
// out alpha = d_a + (255 - d_a) * w / 255; k = w * 255 / out alpha; each channel (s * k + d * (256 - k)) >> 8.
inline uint32_t Over(uint32_t d, uint32_t sRB, uint32_t sG, uint32_t w, const uint8_t* kTable) {
    const uint32_t da = d >> 24;
    uint32_t outAlpha;
    uint32_t k;
    if (da == 255) {
        outAlpha = 255;
        k = w;
    } else {
        outAlpha = da + DivideBy255((255 - da) * w);
        k = kTable[(outAlpha << 8) | w];
    }
    const uint32_t rb = ((sRB * k + (d & kRedBlue) * (256 - k)) >> 8) & kRedBlue;
    const uint32_t g = ((sG * k + (d & kGreen) * (256 - k)) >> 8) & kGreen;
    return (outAlpha << 24) | rb | g;
}

// The opaque-destination rule of the normal blit, two products truncated separately; the result is opaque.
inline uint32_t OverOpaque(uint32_t d, uint32_t s, uint32_t a) {
    const uint32_t inv = 256 - a;
    const uint32_t rb = (((d & kRedBlue) * inv >> 8) & kRedBlue) + (((s & kRedBlue) * a >> 8) & kRedBlue);
    const uint32_t g = (((d & kGreen) * inv >> 8) & kGreen) + (((s & kGreen) * a >> 8) & kGreen);
    return 0xFF000000 | rb | g;
}

// Per-lane saturating add of two red|blue (or green) lane words whose lanes hold at most 255 each.
inline uint32_t AddSaturateRB(uint32_t a, uint32_t b) {
    uint32_t sum = a + b;
    const uint32_t carry = sum & 0x01000100;
    sum |= carry - (carry >> 8);
    return sum & kRedBlue;
}

inline uint32_t AddSaturateG(uint32_t a, uint32_t b) {
    uint32_t sum = a + b;
    if (sum & 0x10000)
        sum = kGreen;
    return sum & kGreen;
}

inline int ClampChannel(int v) { return std::clamp(v, 0, 255); }

// Colours are plain ints and never clamped by their type; rasterisers clamp once so that no lane can overflow.
inline Color ClampColor(const Color& c) {
    return Color(ClampChannel(c.mRed), ClampChannel(c.mGreen), ClampChannel(c.mBlue), ClampChannel(c.mAlpha));
}

} // namespace Vell::PixelBlend
