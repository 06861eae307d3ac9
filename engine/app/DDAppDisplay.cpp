#include "engine/app/DDAppDisplay.h"
#include "engine/display/DDImage.h"
#include "engine/display/FrameCapture.h"
#include "engine/platform/PlatformWindow.h"

namespace Vell {

int DDAppDisplay::Init(PlatformWindow* window, bool windowed) {
    const int result = mDD.Init(window ? window->GetNativeWindow() : nullptr, windowed);
    mRefreshRate = mDD.mRefreshRate;
    mRefreshPeriodMs = mDD.mMillisecondsPerFrame;
    mErrorText = mDD.mErrorString;
    return result;
}

Image* DDAppDisplay::GetScreenImage() { return mDD.GetScreenImage(); }

// The frame as the window last showed it: what the player saw when pressing the key, software cursor included.
bool DDAppDisplay::WriteScreenshot(const std::string& path) { return SavePresentedFrame(mDD, path); }

std::unique_ptr<MemoryImage> DDAppDisplay::CreateImage() { return std::make_unique<DDImage>(&mDD); }

} // namespace Vell
