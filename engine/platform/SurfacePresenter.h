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
    // Shows `region` of `surface`, scaled to the window. False when the back end could not show it.
    bool Present(const Surface& surface, const SurfaceRect& region);
    // The last presented frame as 32-bit XRGB words; false before the first presentation.
    bool LastFrame(std::vector<uint32_t>& argb, int& width, int& height) const;

protected:
    virtual bool Show(const uint8_t* bits, int pitch, SurfaceFormat format, int width, int height) = 0;

private:
    std::vector<uint8_t> mFrame; // raw rows of the last frame, converted only when asked for
    int mWidth = 0, mHeight = 0, mPitch = 0;
    SurfaceFormat mFormat;
};

// The SDL back end: shows frames in `window` (an SDL window of the window service) or, when it is null, in a window
// of its own with this title and size. Null when SDL video cannot start.
std::unique_ptr<SurfacePresenter> CreateSdlSurfacePresenter(void* window, const char* title, int width, int height);
// Shows nothing; keeps the last frame like the others.
std::unique_ptr<SurfacePresenter> CreateNullSurfacePresenter();

} // namespace Vell
