#include "engine/app/DDAppDisplay.h"
#include "engine/display/DDImage.h"
#include "engine/display/FrameCapture.h"
#include "engine/platform/PlatformWindow.h"

namespace Vell {

int DDAppDisplay::Init(PlatformWindow* window, bool windowed) {
    // The wish is the display's is3D: the capability test of the first start and a renderer that gave up for good
    // clear it there, and the application reads it back as its wish.
    mDD.mIs3D = m3DWish;
    const int result = mDD.Init(window ? window->GetNativeWindow() : nullptr, windowed);
    m3DWish = mDD.mIs3D;
    mRefreshRate = mDD.mRefreshRate;
    mRefreshPeriodMs = mDD.mMillisecondsPerFrame;
    mErrorText = mDD.mErrorString;
    return result;
}

Image* DDAppDisplay::GetScreenImage() { return mDD.GetScreenImage(); }

// The frame as the window last showed it: what the player saw when pressing the key, software cursor included.
bool DDAppDisplay::WriteScreenshot(const std::string& path) { return SavePresentedFrame(mDD, path); }

bool DDAppDisplay::GetVideoMemory(std::uint64_t& total, std::uint64_t& free) {
    SurfaceDevice* device = mDD.GetDevice();
    return device && device->GetAvailableVidMem(total, free) >= 0;
}

std::unique_ptr<MemoryImage> DDAppDisplay::CreateImage() { return std::make_unique<DDImage>(&mDD); }

} // namespace Vell
