#pragma once
// The real word games on a fixture scene without application: the scene's commands reach them, the tests call
// their handlers and steps directly and read what they posted before the scene's update would empty it.
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vell::Test {

class WordGameTest : public ::testing::Test, public SceneFixture {
protected:
    WordGameTest() {
        mSet.mScene = mQuest.get();
        mQuest->mMiniGames = &mSet;
        mQuest->mVisible = true;
        mSet.Build(BuiltInMiniGames(), nullptr, 800, 600);
        SeedRandom(4357);
    }

    void Run(const std::string& statement) { mQuest->Execute(statement); }
    // The error boxes so far (their texts without the closing question), and forgets them.
    std::vector<std::string> TakeBoxes() {
        std::vector<std::string> out;
        for (const std::string& box : mHost.mBoxes)
            out.push_back(BoxText(box));
        mHost.mBoxes.clear();
        return out;
    }
    // The names posted since the last call, and forgets them.
    std::set<std::string> TakePosted() {
        std::set<std::string> out;
        out.swap(mQuest->mMessages);
        return out;
    }
    void Step(MiniGame& game, int count = 1) {
        for (int i = 0; i < count; ++i)
            game.UpdateF(1.0f);
    }
    // A strip of `cels` square cels as high as `size`, cel k filled with its own colour.
    MemoryImage* Strip(int cels, int size, int width = 0) {
        MemoryImage* strip = Picture(width > 0 ? width : cels * size, size, 0);
        const int cel = (width > 0 ? width : cels * size) / cels;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < strip->GetWidth(); ++x) {
                const uint32_t k = static_cast<uint32_t>(x / cel);
                strip->GetPixels()[y * strip->GetWidth() + x] =
                    0xFF000000u | ((40 + 50 * k) % 256) << 16 | ((200 + 70 * k) % 256) << 8 | ((90 + 30 * k) % 256);
            }
        strip->MarkPixelsChanged();
        return strip;
    }

    MiniGameSet mSet;
};

} // namespace Vell::Test
