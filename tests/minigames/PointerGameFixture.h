#pragma once
// A fixture scene for the games that rebuild a picture at every pointer event: the built-in games on one scene
// without application, pictures with a transparent part, and the names the games posted.
#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/GoldenImage.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vell::Test {

// Colours equal within the blender's rounding (one step per channel).
inline bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -1 || d > 1) return false;
    }
    return true;
}

class PointerGameFixture : public BuiltInGamesFixture {
public:
    // The old scene is emptied before it goes, so that a game still holding it sees it discarded.
    void Fresh() {
        StopRunningGames();
        mQuest->ResetScene();
        BuiltInGamesFixture::Fresh();
    }

    // A picture of one colour whose columns from `clearFrom` on are transparent.
    MemoryImage* HalfClear(int width, int height, uint32_t argb, int clearFrom) {
        MemoryImage* image = Picture(width, height, argb);
        for (int y = 0; y < height; ++y)
            for (int x = clearFrom; x < width; ++x) image->GetPixels()[y * width + x] = 0;
        image->MarkPixelsChanged();
        return image;
    }
    // A round mask: opaque inside the circle that fits the square, transparent outside.
    MemoryImage* Disc(int size, uint32_t argb) {
        MemoryImage* image = Picture(size, size, 0);
        const double r = size / 2.0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if ((x + 0.5 - r) * (x + 0.5 - r) + (y + 0.5 - r) * (y + 0.5 - r) <= r * r)
                    image->GetPixels()[y * size + x] = argb;
        image->MarkPixelsChanged();
        return image;
    }
    void Counter(const std::string& name, int value) {
        mQuest->Execute(StrFormat("make_counter %s %d", name.c_str(), value));
    }

    // The games' names ("mg_...") posted since the last call.
    std::vector<std::string> Posted(const std::string& prefix = "mg_") {
        std::vector<std::string> out;
        for (const std::string& name : mQuest->mMessages)
            if (name.rfind(prefix, 0) == 0) out.push_back(name);
        mQuest->mMessages.clear();
        return out;
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const std::string& box : mHost.mBoxes) out.push_back(BoxText(box));
        mHost.mBoxes.clear();
        return out;
    }

    // The screen drawn as the scene draws the games over a plain background, compared with a committed picture.
    void CheckFrame(const char* name, int sceneObjectKind = 0) {
        MemoryImage screen;
        ASSERT_TRUE(screen.Create(800, 600));
        std::fill_n(screen.GetPixels(), 800 * 600, 0xFF101820u);
        screen.MarkPixelsChanged();
        Graphics g(&screen);
        mSet.DrawUnderObjects(&g);
        if (sceneObjectKind) mSet.DrawAtPlaceholder(&g, sceneObjectKind);
        mSet.DrawOverScene(&g);
        VellTest::ExpectGoldenImage(screen.GetPixels(), 800, 600,
                                    std::string(VELL_TEST_DATA_DIR "/../minigames/golden/") + name + ".png", name,
                                    {8, 20, true});
    }
};

} // namespace Vell::Test
