#pragma once
// Puts a region of the primary surface on the screen. Only the main thread presents; other threads that change the
// primary (the cursor thread) just leave the device's screen-changed flag for the main loop.
#include <memory>
#include <vector>

#include "engine/platform/SurfaceDevice.h"

namespace Vell {

class SurfacePresenter {
public:
    virtual ~SurfacePresenter() = default;
    // Shows `region` of `surface`, scaled to the window. `changed` (surface coordinates) names the only parts that
    // differ from the last presentation; empty means all of it, and so does a surface or region other than the last
    // one, since what the window shows then is not known. False when the back end could not show it.
    bool Present(const std::shared_ptr<const Surface>& surface, const SurfaceRect& region,
                 const std::vector<SurfaceRect>& changed = {});
    // The last presented region as 32-bit XRGB words, read from its surface (no copy of every frame is kept: the
    // surface holds it until the next frame is put there); false before the first presentation or once the
    // surface is gone.
    bool LastFrame(std::vector<uint32_t>& argb, int& width, int& height) const;

protected:
    // Takes the frame's pixels in (called with the surface held still), then puts them on the screen. `changed` is
    // relative to the frame's top-left corner and never empty: the whole frame when everything is new.
    virtual bool Upload(const uint8_t* bits, int pitch, SurfaceFormat format, int width, int height,
                        const std::vector<SurfaceRect>& changed) = 0;
    virtual bool Show(const std::vector<SurfaceRect>& /*changed*/) { return true; }

private:
    std::weak_ptr<const Surface> mSurface;
    SurfaceRect mRegion{};
    std::vector<SurfaceRect> mChanged; // reused from frame to frame
    bool mShown = false;               // the last presentation reached the window whole
};

// The SDL back end: shows frames in `window` (an SDL window of the window service) or, when it is null, in a window
// of its own with this title and size. Null when SDL video cannot start. `software`: the renderer is known to be
// emulated, so SDL's software renderer is made directly, without loading the emulated driver to find out.
std::unique_ptr<SurfacePresenter> CreateSdlSurfacePresenter(void* window, const char* title, int width, int height,
                                                            bool software = false);
// Shows nothing; keeps the last frame like the others.
std::unique_ptr<SurfacePresenter> CreateNullSurfacePresenter();

} // namespace Vell
