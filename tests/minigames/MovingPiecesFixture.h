#pragma once
// A fixture scene for the games that move parts of a picture or of the scene (box, picture tiles, jigsaw): the
// real games on a scene without application, and helpers for the pictures they work on.
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vell::Test {

class MovingPiecesFixture : public BuiltInGamesFixture {
public:
    MovingPiecesFixture() {
        SeedRandom(4357);
        mConfig.mMiniGameY = 560;
    }

    // A picture in blocks of `block` pixels, each block its own colour, so that a moved or mirrored part shows.
    MemoryImage* Blocks(int width, int height, int block) {
        MemoryImage* image = Picture(width, height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int b = (y / block) * 7 + x / block;
                const uint32_t shade = x % block < 3 ? 0x303030u : 0;
                image->GetPixels()[y * width + x] = 0xFF000000u | (uint32_t((40 + 53 * b) & 0xFF) << 16) |
                                                    (uint32_t((200 - 37 * b) & 0xFF) << 8) |
                                                    uint32_t((90 + 71 * b) & 0xFF) | shade;
            }
        image->MarkPixelsChanged();
        return image;
    }

    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const std::string& box : mHost.mBoxes) out.push_back(BoxText(box));
        mHost.mBoxes.clear();
        return out;
    }
    // The games' names ("mg_...") posted since the last call.
    std::vector<std::string> Posted() {
        std::vector<std::string> out;
        for (const std::string& name : mQuest->mMessages)
            if (name.rfind("mg_", 0) == 0) out.push_back(name);
        mQuest->mMessages.clear();
        return out;
    }
    void Click(int x, int y) {
        mQuest->MouseDown(x, y, 0, 1);
        mQuest->MouseUp(x, y, 0, 1);
    }
};

} // namespace Vell::Test
