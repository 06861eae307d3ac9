#pragma once
// The movie-player control the Flash host drives, windowless. No player exists on this platform: the real factory
// answers null (the control is unavailable) and the host shows only its background. Tests install a factory that
// hands out a fake control, and drive the host through it.
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/WindowMessages.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vell {

// A rectangle as the control takes it: left, top, right, bottom.
struct FlashBounds {
    int mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
};

// Where the control draws: 0xAARRGGBB pixels, pitch in pixels. Drawing stays inside the clip rectangle.
struct FlashCanvas {
    std::uint32_t* mPixels = nullptr;
    int mPitch = 0;
    int mWidth = 0;
    int mHeight = 0;
    FlashBounds mClip;
};

// What the control calls back into: its site (repaint requests) and its event sink (commands from the movie).
class FlashControlSite {
public:
    virtual ~FlashControlSite() = default;
    // The area to repaint in the control's coordinates (those of SetObjectRects); null for the whole control.
    virtual void InvalidateRect(const FlashBounds* area) = 0;
    virtual void InvalidateRgn() = 0;
    // A command the movie sent, with its arguments.
    virtual void OnFSCommand(const std::string& command, const std::string& arguments) = 0;
};

class FlashControl {
public:
    virtual ~FlashControl() = default;

    // The site is not owned and outlives the control's use of it; null detaches.
    virtual void SetClientSite(FlashControlSite* site) = 0;
    virtual bool SetWMode(const std::string& mode) = 0;
    virtual bool ActivateInPlace() = 0;
    // Position and clip of the control, in the host's coordinates.
    virtual void SetObjectRects(const FlashBounds& position, const FlashBounds& clip) = 0;
    // A mouse message with the position packed as MakeLParam(x, y) in the host's coordinates.
    virtual void OnWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;

    virtual bool SetMovie(const std::string& absolutePath) = 0;
    virtual bool Play() = 0;
    virtual bool StopPlay() = 0;
    virtual bool GotoFrame(int frame) = 0;
    virtual bool IsPlaying() = 0;
    // Draws the control's content into the rectangle (0, 0, width, height) of the canvas; false when it cannot.
    virtual bool Draw(const FlashCanvas& canvas) = 0;
    // The cursor the control last asked for; false when it asked for none.
    virtual bool GetCursor(SystemCursor& cursor) = 0;
};

// A new control; null when no player is available.
std::unique_ptr<FlashControl> CreateFlashControl();

// Test hook: makes the controls instead of the platform; an empty function restores the platform's. Returns the
// factory it replaced.
using FlashControlFactory = std::function<std::unique_ptr<FlashControl>()>;
FlashControlFactory SetFlashControlFactory(FlashControlFactory factory);

} // namespace Vell
