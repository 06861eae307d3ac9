#include "engine/app/DDAppDisplay.h"
#include "engine/display/DDImage.h"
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

} // namespace Vell
