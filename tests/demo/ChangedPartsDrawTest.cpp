// The garden drawn frame after frame by only the parts that changed (its fireflies) comes out as drawn whole every
// frame, through objects flying to the inventory, the finds' sparks, the hover label and the line's new text; and
// where the drawing says its frames changed since the last one shown, nothing changed outside.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/ParticleRandom.h"
#include "engine/widgets/WidgetManager.h"
#include "game/script/Quest.h"
#include "game/script/SceneRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace partsdraw {

using namespace Vell;

struct Played {
    std::vector<std::uint64_t> mFrames; // a digest of every frame drawn
    int mPartial = 0;                   // frames drawn by their changed parts alone
    int mKnown = 0;                     // frames shown whose changed area was known
    int mMissed = 0;                    // pixels changed outside the area said
    int mCut = 0;                       // parts that cut the text watched, neither missing nor holding all of it
};

std::uint64_t FrameDigest(const MemoryImage& image) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const uint32_t* pixels = const_cast<MemoryImage&>(image).GetPixels();
    for (int i = 0; i < image.mWidth * image.mHeight; ++i) hash = (hash ^ pixels[i]) * 0x100000001B3ull;
    return hash;
}

// `whole`: the screen is marked as holding anything, so every frame is drawn whole, as before parts were known.
// `setUp` changes the scene once loaded; `watched`, a text whose cuts by parts are counted.
Played Play(bool whole, const std::function<void(Quest&)>& setUp = {}, const std::string& watched = "") {
    Played played;
    SeedParticleRandom(1);
    HeadlessScene scene;
    scene.mHost.mEchoErrors = false;
    std::string problem;
    EXPECT_TRUE(scene.ReadConfig(problem)) << problem;
    EXPECT_TRUE(scene.Load("scenes/garden/"));
    if (setUp) setUp(*scene.mQuest);
    const auto named = std::find_if(scene.mQuest->mStrings.begin(), scene.mQuest->mStrings.end(),
                                    [&](const QuestString& text) { return text.mName == watched; });
    std::unique_ptr<MemoryImage> screen = scene.mHost.MakeImage();
    if (!screen->Create(scene.mHost.mWidth, scene.mHost.mHeight)) return played;
    std::fill_n(screen->GetPixels(), static_cast<size_t>(screen->mWidth) * screen->mHeight, 0xFF000000u);
    WidgetManager manager(nullptr);
    manager.SetScreenImage(screen.get());
    manager.AddWidget(scene.mQuest.get());
    std::vector<uint32_t> shown; // the frame last taken, as a window would have it
    const size_t count = static_cast<size_t>(screen->mWidth) * static_cast<size_t>(screen->mHeight);
    for (int update = 1; update <= 220; ++update) {
        if (update == 20) manager.mLastMouseX = 225, manager.mLastMouseY = 475; // over the shell: its label types in
        if (update == 70) scene.mQuest->Post("shell_is_clicked");
        if (update == 90) manager.mLastMouseX = 400, manager.mLastMouseY = 300;
        if (update == 150) scene.mQuest->Post("coin_is_clicked");
        scene.Update();
        if (whole) manager.mWholeFrame = true;
        if (!manager.DrawScreen()) continue;
        played.mFrames.push_back(FrameDigest(*screen));
        if (!scene.mQuest->mChangedParts.empty()) ++played.mPartial;
        for (const Quest::DrawnUnit& unit : scene.mQuest->mUnits)
            if (named != scene.mQuest->mStrings.end() && unit.mKey == &*named)
                for (const Rect& part : scene.mQuest->mChangedParts)
                    if (!part.Intersection(unit.mBounds).IsEmpty() && !(part.Intersection(unit.mBounds) == unit.mBounds))
                        ++played.mCut;
        if (update % 7 == 3) continue; // drawn, not shown: the next area counts this frame's changes too
        std::vector<Rect> area;
        const uint32_t* pixels = screen->GetPixels();
        if (manager.TakeChangedArea(area) && !shown.empty()) {
            ++played.mKnown;
            for (size_t i = 0; i < count; ++i) {
                const int x = static_cast<int>(i % static_cast<size_t>(screen->mWidth));
                const int y = static_cast<int>(i / static_cast<size_t>(screen->mWidth));
                if (pixels[i] != shown[i] && std::none_of(area.begin(), area.end(), [&](const Rect& r) {
                        return x >= r.mX && y >= r.mY && x < r.mX + r.mWidth && y < r.mY + r.mHeight;
                    }))
                    ++played.mMissed;
            }
        }
        shown.assign(pixels, pixels + count);
    }
    manager.RemoveWidget(scene.mQuest.get());
    return played;
}

class ChangedPartsDraw : public ::testing::Test {
protected:
    void SetUp() override {
        mOldFolder = std::filesystem::current_path();
        std::filesystem::current_path(VELL_GAME_DATA_DIR);
    }
    void TearDown() override { std::filesystem::current_path(mOldFolder); }

    std::filesystem::path mOldFolder;
};

TEST_F(ChangedPartsDraw, EveryFrameEqualsTheWholeDrawing) {
    const Played parts = Play(false), whole = Play(true);
    EXPECT_EQ(whole.mPartial, 0);
    EXPECT_EQ(whole.mKnown, 0) << "a frame drawn whole can have changed anywhere";
    EXPECT_GT(parts.mPartial, 100) << "the fireflies alone move most of the time";
    EXPECT_GT(parts.mKnown, 80);
    EXPECT_EQ(parts.mMissed, 0) << "pixels changed outside the area the drawing said";
    ASSERT_EQ(parts.mFrames.size(), whole.mFrames.size());
    for (size_t i = 0; i < parts.mFrames.size(); ++i)
        EXPECT_EQ(parts.mFrames[i], whole.mFrames[i]) << "frame " << i << " differs from the whole drawing";
}

// Texts among the fireflies, one on its pad, one wrapped over several lines, half see-through and bare: a pad is
// stretched, so a part takes it whole, while parts cut bare letters at every edge. A part that leaves out what misses
// it must still draw every letter, pad and particle it reaches.
TEST_F(ChangedPartsDraw, TextsAndParticlesCutByPartsComeOutWhole) {
    auto amongFireflies = [](Quest& quest) {
        for (QuestString& text : quest.mStrings) {
            if (text.mName == "$line") {
                text.mX = 330, text.mY = 400, text.mWrapWidth = 150, text.mOpacity = 0.6, text.mPadImage = nullptr;
            } else if (text.mName == "$count") {
                text.mX = 520, text.mY = 360;
            }
        }
    };
    const Played parts = Play(false, amongFireflies, "$line"), whole = Play(true, amongFireflies);
    EXPECT_GT(parts.mPartial, 100);
    EXPECT_GT(parts.mCut, 20) << "parts cut the wrapped text " << parts.mCut << " times";
    EXPECT_EQ(parts.mMissed, 0) << "pixels changed outside the area the drawing said";
    ASSERT_EQ(parts.mFrames.size(), whole.mFrames.size());
    for (size_t i = 0; i < parts.mFrames.size(); ++i)
        EXPECT_EQ(parts.mFrames[i], whole.mFrames[i]) << "frame " << i << " differs from the whole drawing";
}

} // namespace partsdraw
} // namespace
