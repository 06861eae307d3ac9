// The crash report's display and sound lines: SDL's version and, while they run, the drivers it uses.
#include "engine/platform/CrashSignals.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/SoundDevice.h"
#include <gtest/gtest.h>
#include <string>

using namespace Vell;

TEST(CrashDriversTest, NameTheLibraryAndTheDriversInUse) {
    auto window = CreateSdlWindow();
    ASSERT_TRUE(window->Create(WindowDesc{}));
    auto sound = CreateSdlSoundDevice();
    ASSERT_TRUE(sound) << "SDL_AUDIODRIVER=dummy must open";
    char display[160], audio[160];
    DescribeCrashDrivers(display, sizeof display, audio, sizeof audio);
    EXPECT_EQ(std::string(display).rfind("SDL 2.", 0), 0u) << display;
    EXPECT_NE(std::string(display).find(", video driver dummy"), std::string::npos) << display;
    EXPECT_NE(std::string(audio).find(", audio driver dummy"), std::string::npos) << audio;
    // A buffer too small for the text gets what fits.
    char small[7];
    DescribeCrashDrivers(small, sizeof small, audio, 0);
    EXPECT_STREQ(small, "SDL 2.");
}
