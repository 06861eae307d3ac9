#pragma once
// Golden frames: a frame compared with tests/data/NAME.png, allowing a few pixels to differ by more than a small step
// (the blenders and scalers may land a step off). VELL_UPDATE_GOLDEN=1 rewrites the reference instead; a frame that
// differs is written beside the build as NAME.actual.png for a look.
#include "engine/graphics/ImageLib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace VellTest {

inline void ExpectGoldenFrame(const Vell::ImageLib::Image& actual, const std::string& name, int channelStep = 8,
                              int allowedPixels = 20) {
    namespace ImageLib = Vell::ImageLib;
    const std::string path = std::string(VELL_TEST_DATA_DIR) + "/" + name + ".png";
    const int width = actual.GetWidth(), height = actual.GetHeight();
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
    for (int i = 0; i < width * height; ++i) {
        const uint32_t a = actual.GetBits()[i], e = expected->GetBits()[i];
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF)) > channelStep) {
                ++differing;
                break;
            }
    }
    const std::string base = name.substr(name.find_last_of('/') + 1);
    if (differing > allowedPixels)
        ImageLib::WritePNGImage(base + ".actual.png", actual);
    EXPECT_LE(differing, allowedPixels) << name << ": see " << base << ".actual.png";
}

} // namespace VellTest
