/*
 * Works out which parts of the window are stale and passes them to the back end in two steps:
 * Upload runs while the surface's pixels are held, Show after they are released. The surface,
 * region and mShown kept from one call decide whether the next may send only the changed
 * rectangles. LastFrame reads that remembered region again; the surface is held weakly, so
 * remembering it does not keep it alive.
 */
#include "engine/platform/SurfacePresenter.h"

#include <algorithm>


namespace Vell {

bool SurfacePresenter::Present(const std::shared_ptr<const Surface>& surface, const SurfaceRect& region,
                               const std::vector<SurfaceRect>& changed) {
    if (!surface || region.Width() <= 0 || region.Height() <= 0 || region.left < 0 || region.top < 0 ||
        region.right > surface->Width() || region.bottom > surface->Height())
        return false;
    // A failed Upload or Show leaves mShown false, so the next call sends the whole region even if
    // nothing else differs.
    const bool sameFrame = mShown && mSurface.lock() == surface && mRegion.left == region.left && mRegion.top == region.top &&
                           mRegion.right == region.right && mRegion.bottom == region.bottom;
    mSurface = surface;
    mRegion = region;
    mChanged.clear();
    if (sameFrame && !changed.empty()) {
        for (const SurfaceRect& r : changed) {
            // Moves the overlap into region coordinates: with region.left 100 and region.right
            // 300, a change from 90 to 120 becomes 0 to 20.
            const SurfaceRect clipped{std::max(r.left, region.left) - region.left,
                                      std::max(r.top, region.top) - region.top,
                                      std::min(r.right, region.right) - region.left,
                                      std::min(r.bottom, region.bottom) - region.top};
            if (clipped.Width() > 0 && clipped.Height() > 0) mChanged.push_back(clipped);
        }
        // Every change fell outside the region: the window already shows all of it.
        if (mChanged.empty()) return true;
    } else {
        mChanged.push_back({0, 0, region.Width(), region.Height()});
    }
    const SurfaceFormat format = surface->Format();
    // Stays false if the pixel callback does not run, and Show is then skipped.
    bool uploaded = false;
    surface->WithPixels([&](const uint8_t* bits, int pitch) {
        const uint8_t* origin =
            bits + size_t(region.top) * size_t(pitch) + size_t(region.left) * format.BytesPerPixel();
        uploaded = Upload(origin, pitch, format, region.Width(), region.Height(), mChanged);
    });
    // The window system is waited for with the surface free again: the cursor thread may draw meanwhile.
    mShown = uploaded && Show(mChanged);
    return mShown;
}

bool SurfacePresenter::LastFrame(std::vector<uint32_t>& argb, int& width, int& height) const {
    const std::shared_ptr<const Surface> surface = mSurface.lock();
    if (!surface || !surface->CopyRegionArgb(mRegion, argb)) return false;
    width = mRegion.Width();
    height = mRegion.Height();
    return true;
}

} // namespace Vell
