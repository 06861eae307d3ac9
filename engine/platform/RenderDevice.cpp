// What every render device can do through its ARGB copies: upload from and read back into memory of another layout.
#include "engine/platform/RenderDevice.h"

#include <bit>
#include <cstring>

#include "engine/platform/SurfaceDevice.h"

namespace Vell {

namespace {

// Where the top bit of an 8-bit channel goes under a mask: the channel is shifted by this, then masked.
int ChannelShift(uint32_t mask) { return mask == 0 ? 0 : 31 - std::countl_zero(mask) - 7; }

uint32_t Place(uint32_t channel, uint32_t mask, int shift) {
    return (shift >= 0 ? channel << shift : channel >> -shift) & mask;
}

} // namespace

bool RenderDevice::UploadFrom(const RenderTargetMemory& from) {
    std::vector<uint32_t> argb;
    ConvertToArgb(from.bits, from.pitch, SurfaceFormat{from.bitsPerPixel, from.redMask, from.greenMask, from.blueMask},
                  mWidth, mHeight, argb);
    return Upload(argb.data(), mWidth);
}

bool RenderDevice::ReadBackInto(const RenderTargetMemory& to) {
    std::vector<uint32_t> argb(size_t(mWidth) * size_t(mHeight));
    if (!ReadBack(argb.data(), mWidth)) return false;
    const int bytes = to.bitsPerPixel / 8;
    const int red = ChannelShift(to.redMask), green = ChannelShift(to.greenMask), blue = ChannelShift(to.blueMask);
    for (int y = 0; y < mHeight; ++y) {
        uint8_t* row = to.bits + size_t(y) * size_t(to.pitch);
        const uint32_t* from = argb.data() + size_t(y) * size_t(mWidth);
        for (int x = 0; x < mWidth; ++x) {
            const uint32_t p = from[x];
            const uint32_t d = Place((p >> 16) & 0xFF, to.redMask, red) | Place((p >> 8) & 0xFF, to.greenMask, green) |
                               Place(p & 0xFF, to.blueMask, blue);
            std::memcpy(row + size_t(x) * size_t(bytes), &d, size_t(bytes)); // little-endian: the low bytes
        }
    }
    return true;
}

} // namespace Vell
