#include "engine/platform/SurfacePresenter.h"

#include <cstring>

namespace Vell {

bool SurfacePresenter::Present(const Surface& surface, const SurfaceRect& region) {
    if (region.Width() <= 0 || region.Height() <= 0 || region.left < 0 || region.top < 0 ||
        region.right > surface.Width() || region.bottom > surface.Height())
        return false;
    mFormat = surface.Format();
    mWidth = region.Width();
    mHeight = region.Height();
    const int rowBytes = mWidth * mFormat.BytesPerPixel();
    mPitch = rowBytes;
    mFrame.resize(size_t(rowBytes) * size_t(mHeight));
    surface.WithPixels([&](const uint8_t* bits, int pitch) {
        const uint8_t* origin =
            bits + size_t(region.top) * size_t(pitch) + size_t(region.left) * mFormat.BytesPerPixel();
        for (int y = 0; y < mHeight; ++y)
            std::memcpy(mFrame.data() + size_t(y) * size_t(rowBytes), origin + size_t(y) * size_t(pitch), rowBytes);
    });
    return Show(mFrame.data(), mPitch, mFormat, mWidth, mHeight);
}

bool SurfacePresenter::LastFrame(std::vector<uint32_t>& argb, int& width, int& height) const {
    if (mFrame.empty()) return false;
    ConvertToArgb(mFrame.data(), mPitch, mFormat, mWidth, mHeight, argb);
    width = mWidth;
    height = mHeight;
    return true;
}

} // namespace Vell
