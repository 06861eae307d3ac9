// The headless scene run behind scene_render and scriptrun, on the demo game's garden: the game's configuration puts
// a found item on the configured inventory slot, and the fireflies' particle effect is drawn and moves.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/ParticleRandom.h"
#include "game/script/Quest.h"
#include "game/script/SceneRun.h"
#include "tests/GoldenImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using namespace Vell;

class SceneRender : public ::testing::Test {
protected:
    void SetUp() override {
        mOldFolder = std::filesystem::current_path();
        std::filesystem::current_path(VELL_GAME_DATA_DIR);
        // The fireflies draw from the particles' generator: start it where a fresh process does, whatever ran before.
        SeedParticleRandom(1);
    }
    void TearDown() override { std::filesystem::current_path(mOldFolder); }

    std::filesystem::path mOldFolder;
};

int DifferingPixels(MemoryImage& a, MemoryImage& b) {
    int count = 0;
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i) count += a.GetPixels()[i] != b.GetPixels()[i];
    return count;
}

TEST_F(SceneRender, GardenWithTheShellFoundAndTheFireflies) {
    HeadlessScene scene;
    scene.mHost.mEchoErrors = false;
    std::string problem;
    ASSERT_TRUE(scene.ReadConfig(problem)) << problem;
    EXPECT_EQ(scene.mConfig.mInvSlots[0].mX, 120) << "the slots come from properties/config.xml";
    ASSERT_TRUE(scene.Load("scenes/garden/"));
    for (int update = 1; update <= 150; ++update) {
        if (update == 2) scene.mQuest->Post("shell_is_clicked");
        scene.Update();
    }
    const QuestObject& shell = scene.mQuest->FindObjectRecord("shell");
    EXPECT_TRUE(shell.mInInventory);
    EXPECT_DOUBLE_EQ(shell.mCorners[0].mX, 120) << "the shell flew to the first configured slot";

    const std::unique_ptr<MemoryImage> frame = scene.DrawFrame();
    ASSERT_NE(frame, nullptr);
    scene.Update();
    const std::unique_ptr<MemoryImage> next = scene.DrawFrame();
    ASSERT_NE(next, nullptr);
    EXPECT_GT(DifferingPixels(*frame, *next), 10) << "the fireflies move from one update to the next";

    VellTest::ExpectGoldenImage(frame->GetPixels(), frame->GetWidth(), frame->GetHeight(),
                                std::string(VELL_DEMO_GOLDEN_DIR) + "/frames/render_garden.png", "render_garden",
                                {8, 40, true});
}

} // namespace
