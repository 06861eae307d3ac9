/*
 * Saves the presenter's last frame as a PNG, returning false when there is no presenter, no frame
 * or no image memory.
 */
#include "engine/display/FrameCapture.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/display/DDInterface.h"
#include "engine/graphics/ImageLib.h"

namespace Vell {

bool SavePresentedFrame(DDInterface& display, const std::string& path) {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    {
        // Held just while the frame is fetched into the local vector; encoding and writing the
        // file run without it.
        std::lock_guard<CriticalSection> guard(display.GetLock());
        SurfacePresenter* presenter = display.GetPresenter();
        if (!presenter || !presenter->LastFrame(argb, width, height)) return false;
    }
    ImageLib::Image image;
    if (!image.Allocate(width, height)) return false;
    std::copy(argb.begin(), argb.end(), image.GetBits());
    return ImageLib::WritePNGImage(path, image);
}

} // namespace Vell
