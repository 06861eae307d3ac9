#pragma once
// Golden pictures of the drawing tests: pixels compared with a reference PNG, where at most a given number of pixels
// may differ by more than a given step in a channel. VELL_UPDATE_GOLDEN=1 rewrites the reference; a difference
// writes the picture beside the build (NAME.actual.png) for a look.
#include "engine/graphics/ImageLib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace VellTest {

struct GoldenTolerance {
    int step = 0;    // largest difference in a channel that still counts as equal
    int pixels = 0;  // how many pixels may differ by more
    bool opaque = false;  // compare as if every pixel were opaque (the alpha of a screen means nothing)
};

inline void ExpectGoldenImage(const uint32_t* pixels, int width, int height, const std::string& path,
                              const std::string& name, GoldenTolerance tolerance = {}) {
    using namespace Vell;
    ImageLib::Image actual;
    ASSERT_TRUE(actual.Allocate(width, height));
    const int count = width * height;
    for (int i = 0; i < count; ++i)
        actual.GetBits()[i] = pixels[i] | (tolerance.opaque ? 0xFF000000u : 0u);
    const char* update = std::getenv("VELL_UPDATE_GOLDEN");
    if (update && *update == '1') {
        ASSERT_TRUE(ImageLib::WritePNGImage(path, actual));
        return;
    }
    const ImageLib::ImagePtr expected = ImageLib::GetPNGImage(path);
    ASSERT_NE(expected, nullptr) << "missing reference " << path;
    ASSERT_EQ(expected->GetWidth(), width);
    ASSERT_EQ(expected->GetHeight(), height);
    int differing = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t a = actual.GetBits()[i], e = expected->GetBits()[i];
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF)) >
                tolerance.step) {
                ++differing;
                break;
            }
    }
    if (differing > tolerance.pixels)
        ImageLib::WritePNGImage(name + ".actual.png", actual);
    EXPECT_LE(differing, tolerance.pixels) << name << ": see " << name << ".actual.png";
}

} // namespace VellTest
