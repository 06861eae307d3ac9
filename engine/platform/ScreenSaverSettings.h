#pragma once
// The system screen saver's settings, for the idle test that lets it start over a windowed game left alone.
#include <functional>

namespace Vell {

struct ScreenSaverSettings {
    int mTimeoutSeconds = 0;
    bool mActive = false;   // the screen saver is switched on
    bool mRunning = false;  // it is showing now
};

// The current settings; on a desktop that publishes none the screen saver counts as switched off.
ScreenSaverSettings QueryScreenSaverSettings();

// Test hook: answers instead of the system; an empty function restores the system's answer.
using ScreenSaverQuery = std::function<ScreenSaverSettings()>;
ScreenSaverQuery SetScreenSaverQuery(ScreenSaverQuery query);

// Test hook: sets the X server's screen-saver timeout, a setting of the whole server, keeping its other settings;
// returns the timeout it replaced, or -1 when no X server answers.
int SetServerScreenSaverTimeout(int seconds);

} // namespace Vell
