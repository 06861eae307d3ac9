// The headless scene behind scene_render draws what the game draws: the menu of the demo game, run by the real game
// program on SDL's dummy drivers and by the headless scene from the same folder, after the same updates. Texts come in
// the game's fonts, so the menu's title is as wide in both.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/script/SceneRun.h"
#include "tests/demo/DemoPlaySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace DemoPlay;

using RenderMatchesGame = DemoGameTest;

namespace rendermatch {

// The scene on black in an 800 x 600 image, as HeadlessScene::DrawFrame draws it.
std::unique_ptr<Vell::MemoryImage> DrawScene(Vell::Quest& scene) {
    auto frame = std::make_unique<Vell::MemoryImage>();
    if (!frame->Create(800, 600)) return nullptr;
    std::fill_n(frame->GetPixels(), 800 * 600, 0xFF000000u);
    frame->MarkPixelsChanged();
    Vell::Graphics g(frame.get());
    scene.Draw(&g);
    return frame;
}

// The width of the light writing in a band of rows (the menu's title, cream on its wooden sign).
int LightInkWidth(const uint32_t* pixels, int top, int bottom) {
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint32_t p = pixels[y * 800 + x];
            if ((p >> 16 & 0xFF) < 200 || (p >> 8 & 0xFF) < 200) continue;
            if (first < 0 || x < first) first = x;
            last = std::max(last, x);
        }
    return first < 0 ? 0 : last - first + 1;
}

// Pixels with a channel more than a few steps apart: the game's display format rounds colours a little.
bool Apart(uint32_t p, uint32_t q) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF)) > 12) return true;
    return false;
}

} // namespace rendermatch

TEST_F(RenderMatchesGame, MenuAfterTheSameUpdates) {
    constexpr int kUpdates = 200;  // long after the menu's texts and buttons have come to rest
    // The game's pictures belong to its display: the frame's pixels are copied out before the game goes.
    std::vector<uint32_t> game;
    int menuUpdates = 0;
    Run("-record", [&](PlayedGame& app, RunResult&) {
        Vell::Quest* scene = app.GetCurrentQuest();
        if (app.mLoading && app.mLoading->mVisible && app.mUpdateCount % 50 == 0) app.mLoading->MouseUp(0, 0, 0, 1);
        if (!scene || scene->mSceneName != "scenes/menu/") return;
        if (++menuUpdates < kUpdates) return;
        if (const std::unique_ptr<Vell::MemoryImage> frame = rendermatch::DrawScene(*scene))
            game.assign(frame->GetPixels(), frame->GetPixels() + 800 * 600);
        app.StopApplication();
    });
    ASSERT_EQ(game.size(), 800u * 600u) << "the menu never opened";

    fs::current_path(mRoot / "game");
    Vell::HeadlessScene headless;
    std::string problem;
    ASSERT_TRUE(headless.ReadConfig(problem)) << problem;
    ASSERT_TRUE(headless.Load("scenes/menu/"));
    for (int u = 0; u < kUpdates; ++u) headless.Update();
    const std::unique_ptr<Vell::MemoryImage> rendered = headless.DrawFrame();
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(headless.mHost.mErrorCount, 0);

    // The title "The Old House" on its sign, about 258 pixels wide in the game's font.
    const int titleWidth = rendermatch::LightInkWidth(game.data(), 45, 85);
    EXPECT_GT(titleWidth, 200);
    EXPECT_EQ(rendermatch::LightInkWidth(rendered->GetPixels(), 45, 85), titleWidth);
    // Everything else too, but for the player's own state in the game: the line that names the player.
    int differing = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if ((y < 115 || y > 160) && rendermatch::Apart(rendered->GetPixels()[y * 800 + x], game[y * 800 + x]))
                ++differing;
    EXPECT_LT(differing, 40) << differing << " pixels differ outside the player's line";
}

} // namespace
