#pragma once
// The display's pixel layout, which the software images read when they build premultiplied copies in the
// display's format. The display derives from it and fills it with SetPixelFormat whenever it starts; a
// default-constructed one is all zeros until then.
#include <cstdint>
#include <vector>

namespace Vell {

class NativeDisplay {
public:
    int mRGBBits = 0; // bits per pixel: 16 or 32 once the display is started
    uint32_t mRedMask = 0;
    uint32_t mGreenMask = 0;
    uint32_t mBlueMask = 0;
    int mRedBits = 0; // highest set bit of the mask minus its shift plus one
    int mGreenBits = 0;
    int mBlueBits = 0;
    int mRedShift = 0; // lowest set bit of the mask; unchanged for a zero mask
    int mGreenShift = 0;
    int mBlueShift = 0;

    // Channel tables (256 entries): entry v = (v * mask / 255) & mask, an 8-bit channel placed in a display pixel
    // with one lookup. Clamp tables (2 * max + 1 entries, max = 2^bits - 1): entry i = min(i, max), so that the sum
    // of two channel values saturates without a branch.
    std::vector<int> mRedTable, mGreenTable, mBlueTable;
    std::vector<int> mRedClamp, mGreenClamp, mBlueClamp;

    NativeDisplay() = default;
    virtual ~NativeDisplay() = default;

    // Stores the masks and derives the bit counts, shifts and tables from them.
    void SetPixelFormat(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

    // The common layouts: X8R8G8B8, R5G6B5 and X1R5G5B5.
    static NativeDisplay Make888();
    static NativeDisplay Make565();
    static NativeDisplay Make555();
};

} // namespace Vell
