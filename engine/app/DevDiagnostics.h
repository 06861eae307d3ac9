#pragma once
// What the developer diagnostics of the application keep between frames: the overlay fonts and images, the frame
// counter behind the frame-rate overlay, the demo clock's refresh time and the idle test's state. The application
// makes it on first use and keeps it until it goes.
#include "engine/foundation/PerfTimer.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include <cstdint>
#include <memory>
#include <string>

namespace Vell {

struct DevDiagnostics {
    // One font per overlay: frame rate, mouse position, demo clock.
    enum { FONT_FPS, FONT_MOUSE, FONT_CLOCK, NUM_FONTS };
    std::unique_ptr<SysFont> mFonts[NUM_FONTS];
    std::unique_ptr<MemoryImage> mOverlayImage;  // frame rate and mouse position share it
    std::unique_ptr<MemoryImage> mClockImage;    // the demo clock
    std::unique_ptr<MemoryImage> mFrameTimeImage;  // beside the frame rate: what an update and a draw cost

    int mFrameCount = 0;
    PerfTimer mFpsTimer;
    int mLastFps = 0;
    // Milliseconds spent in updates and in draws since the frame rate was last shown, and how many of each.
    double mUpdateMs = 0, mDrawMs = 0;
    int mUpdates = 0, mDraws = 0;
    double mLastUpdateMs = 0, mLastDrawMs = 0;  // the averages shown
    // Set whenever the overlay is switched on: the next refresh starts counting again and shows 0.
    bool mRestartRequested = true;

    bool mClockShown = false;
    std::uint32_t mLastClockRefresh = 0;

    int mIdleLimitMs = 0;
    bool mScreenSaverActive = false;
    bool mIdle = false;
    bool mSettingsRead = false;
    std::uint32_t mLastSettingsRead = 0;
    bool mIdleChecked = false;
    std::uint32_t mLastIdleCheck = 0;
};

// Text for an HTML page: the characters that would end a tag, an attribute or an entity become entities.
std::string EscapeHtml(const std::string& text);

} // namespace Vell
