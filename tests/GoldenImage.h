#pragma once
// Compares a drawn picture with a reference PNG. A pixel differs when a channel is off by more than the tolerance;
// more differing pixels than allowed fail the test and write the picture beside the build for a look.
// VELL_UPDATE_GOLDEN=1 rewrites the reference instead.
#include "engine/graphics/ImageLib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace VellTest {

struct GoldenTolerance {
    int mChannel = 0;     // largest difference of one channel that still counts as equal
    int mPixels = 0;      // differing pixels allowed
    bool mOpaque = false; // compare with the alpha channel set opaque (a screen's alpha means nothing)
};

inline void ExpectGoldenImage(const uint32_t* pixels, int width, int height, const std::string& path,
                              const std::string& name, GoldenTolerance tolerance = {}) {
    Vell::ImageLib::Image actual;
    ASSERT_TRUE(actual.Allocate(width, height));
    for (int i = 0; i < width * height; ++i)
        actual.GetBits()[i] = pixels[i] | (tolerance.mOpaque ? 0xFF000000u : 0u);
    const char* update = std::getenv("VELL_UPDATE_GOLDEN");
    if (update && *update == '1') {
        ASSERT_TRUE(Vell::ImageLib::WritePNGImage(path, actual));
        return;
    }
    const Vell::ImageLib::ImagePtr expected = Vell::ImageLib::GetPNGImage(path);
    ASSERT_NE(expected, nullptr) << "missing reference " << path;
    ASSERT_EQ(expected->GetWidth(), width);
    ASSERT_EQ(expected->GetHeight(), height);
    int differing = 0;
    for (int i = 0; i < width * height; ++i) {
        const uint32_t a = actual.GetBits()[i], e = expected->GetBits()[i];
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF)) >
                tolerance.mChannel) {
                ++differing;
                break;
            }
    }
    if (differing > tolerance.mPixels)
        Vell::ImageLib::WritePNGImage(name + ".actual.png", actual);
    EXPECT_LE(differing, tolerance.mPixels) << name << ": see " << name << ".actual.png";
}

// The same for a frame read back as an image, named by its place under tests/data ("scene/game_entry").
inline void ExpectGoldenFrame(const Vell::ImageLib::Image& frame, const std::string& name,
                              GoldenTolerance tolerance = {8, 20, false}) {
    ExpectGoldenImage(frame.GetBits(), frame.GetWidth(), frame.GetHeight(),
                      std::string(VELL_TEST_DATA_DIR "/") + name + ".png", name.substr(name.find_last_of('/') + 1),
                      tolerance);
}

} // namespace VellTest
