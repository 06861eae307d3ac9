/*
 * Turns three channel masks into bit counts, shifts and lookup tables; the factories feed fixed
 * masks through the same derivation.
 */
#include "engine/graphics/NativeDisplay.h"
#include <algorithm>
#include <bit>

namespace Vell {
namespace {

void DeriveChannel(uint32_t mask, int& bits, int& shift) {
    // Returns before the bit scan, as countr_zero(0) would give a shift of 32.
    if (mask == 0) {
        bits = 0;
        return;
    }
    shift = std::countr_zero(mask);
    // For 0x07E0 the highest bit is 10 and the shift 5, giving 6 bits; a gap in a mask would be
    // counted too.
    bits = (31 - std::countl_zero(mask)) - shift + 1;
}

void BuildTables(uint32_t mask, int bits, std::vector<int>& channel, std::vector<int>& clamp) {
    channel.resize(256);
    // The product needs 64 bits: 255 * 0xFF0000 overflows 32. With mask 0xF800, v = 128 gives
    // 0x7C7C, masked to 0x7800.
    for (uint32_t v = 0; v < 256; ++v)
        channel[v] = static_cast<int>((static_cast<uint64_t>(v) * mask / 255) & mask);
    const int max = bits > 0 ? (1 << bits) - 1 : 0;
    clamp.resize(2 * max + 1);
    for (int i = 0; i <= 2 * max; ++i)
        clamp[i] = std::min(i, max);
}

} // namespace

void NativeDisplay::SetPixelFormat(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    mRGBBits = bitsPerPixel;
    mRedMask = redMask;
    mGreenMask = greenMask;
    mBlueMask = blueMask;
    DeriveChannel(redMask, mRedBits, mRedShift);
    DeriveChannel(greenMask, mGreenBits, mGreenShift);
    DeriveChannel(blueMask, mBlueBits, mBlueShift);
    // Needs the bit counts derived above, which size the clamp tables.
    BuildTables(redMask, mRedBits, mRedTable, mRedClamp);
    BuildTables(greenMask, mGreenBits, mGreenTable, mGreenClamp);
    BuildTables(blueMask, mBlueBits, mBlueTable, mBlueClamp);
}

NativeDisplay NativeDisplay::Make888() {
    NativeDisplay d;
    d.SetPixelFormat(32, 0xFF0000, 0x00FF00, 0x0000FF);
    return d;
}

NativeDisplay NativeDisplay::Make565() {
    NativeDisplay d;
    d.SetPixelFormat(16, 0xF800, 0x07E0, 0x001F);
    return d;
}

NativeDisplay NativeDisplay::Make555() {
    NativeDisplay d;
    d.SetPixelFormat(16, 0x7C00, 0x03E0, 0x001F);
    return d;
}

} // namespace Vell
