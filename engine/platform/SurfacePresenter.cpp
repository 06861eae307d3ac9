#include "engine/platform/SurfacePresenter.h"


namespace Vell {

bool SurfacePresenter::Present(const std::shared_ptr<const Surface>& surface, const SurfaceRect& region) {
    if (!surface || region.Width() <= 0 || region.Height() <= 0 || region.left < 0 || region.top < 0 ||
        region.right > surface->Width() || region.bottom > surface->Height())
        return false;
    mSurface = surface;
    mRegion = region;
    const SurfaceFormat format = surface->Format();
    bool uploaded = false;
    surface->WithPixels([&](const uint8_t* bits, int pitch) {
        const uint8_t* origin =
            bits + size_t(region.top) * size_t(pitch) + size_t(region.left) * format.BytesPerPixel();
        uploaded = Upload(origin, pitch, format, region.Width(), region.Height());
    });
    // The window system is waited for with the surface free again: the cursor thread may draw meanwhile.
    return uploaded && Show();
}

bool SurfacePresenter::LastFrame(std::vector<uint32_t>& argb, int& width, int& height) const {
    const std::shared_ptr<const Surface> surface = mSurface.lock();
    if (!surface || !surface->CopyRegionArgb(mRegion, argb)) return false;
    width = mRegion.Width();
    height = mRegion.Height();
    return true;
}

} // namespace Vell
