#pragma once
// What the display reads and writes of the application that owns it. The application base derives from it; tests
// and small programs use it as it stands.
#include <string>

#include "engine/graphics/Rect.h"
#include "engine/platform/AdapterIdentity.h"

namespace Vell {

class ImageHost;
class SettingsStore;

struct DisplayHost {
    virtual ~DisplayHost() = default;

    int mWidth = 640; // the logical screen
    int mHeight = 480;
    int mFullScreenBits = 16;
    bool mFullScreenFlip = true;     // false where the full-screen display blits to the primary instead of flipping
    bool mPopupShown = false;        // a system message box is open: full screen blits instead of flipping
    bool mRefreshUnreliable = false; // set by the display when the refresh rate is unknown or implausible
    int mAspectNumerator = 4, mAspectDenominator = 3;
    Rect mLetterboxRect;
    bool mTest3D = false;
    bool m3DByDefault = false;
    ImageHost* mImageHost = nullptr; // the images the display makes register here (null: the current host)
    // The video memory the game needs and the memory it wants, in MB, for the capability test.
    int mMinVidMemory = 6;
    int mRecVidMemory = 14;

    // The capability test ran now rather than answering from its cache.
    virtual void On3DTestRan() {}
    // The application's settings, where the capability test caches its answer; null when there are none.
    virtual SettingsStore* GetSettingsStore() { return nullptr; }
    // The renderer and adapter a child process found for the capability test, so that the test needs no renderer
    // of its own to know the adapter; false when none was asked (the test then makes one).
    virtual bool TakeAdapterProbe(std::string& /*renderer*/, AdapterIdentity& /*identity*/) { return false; }
    // The choice stored beside an answer from the capability test's cache turned 3-D off.
    virtual bool Stored3DTurnedOff() { return false; }
    // During a demo playback the capability test does not run: its answers come from the demo stream, which these
    // record while recording and replay while playing.
    virtual bool IsPlayingDemo() const { return false; }
    virtual void SyncStringWithDemo(std::string& /*text*/) {}
    virtual void SyncFlagWithDemo(bool& /*flag*/) {}
};

} // namespace Vell
