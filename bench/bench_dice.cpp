// The thrown die's per-frame work: its step (flight, walls, floor, the settle nudge) and its draw (matrix, shadow,
// projection, culling, sorting and the textured triangles in software) of a twelve-triangle cube with a 64 x 64
// texture, against the 10 ms update; the aim is under 0.3 ms for a step and a draw together. There is no outside
// library that runs this die, so each figure stands alone against its budget.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/MG3D.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/GameConfig.h"
#include "game/script/Quest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace Vell;

constexpr const char* kCube =
    "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 -1\nvn -1 0 0\nvn 0 -1 0\n"
    "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\nf 2/1 6/2 7/3\nf 2/1 7/3 3/4\nf 4/1 3/2 7/3\nf 4/1 7/3 8/4\n"
    "f 6/1/1 5/2/1 8/3/1\nf 6/1/1 8/3/1 7/4/1\nf 5/1/2 1/2/2 4/3/2\nf 5/1/2 4/3/2 8/4/2\n"
    "f 5/1/3 6/2/3 2/3/3\nf 5/1/3 2/3/3 1/4/3\n";

std::unique_ptr<MemoryImage> Picture(int side, uint32_t base) {
    auto image = std::make_unique<MemoryImage>();
    image->Create(side, side);
    for (int i = 0; i < side * side; ++i)
        image->GetPixels()[i] = base ^ static_cast<uint32_t>((i % side) * 3 + (i / side) * 5);
    image->MarkPixelsChanged();
    return image;
}

struct DiceBench {
    DiceBench() : mDie(mSet) {
        ValidateConfig(mConfig);
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->mConfig = &mConfig;
        mQuest->Resize(0, 0, 800, 600);
        mQuest->ResetScene();
        mSet.mScene = mQuest.get();
        std::vector<DiceTriangle> model;
        ReadDiceModel(kCube, model);
        mDie.SetModel(std::move(model));
        mDie.mTextures.push_back(Picture(64, 0xFFC08040u));
        mDie.mTexture = mDie.mTextures.front().get();
        mDie.mShadow = Picture(64, 0x60000000u);
        mDie.mVisible = true;  // running, without a start's file reading
        mScreen.Create(800, 600);
        std::fill_n(mScreen.GetPixels(), 800 * 600, 0xFF405060u);
        mScreen.MarkPixelsChanged();
        Throw();
    }
    void Throw() {
        mDie.Restart();
        mDie.mPosition = {400, 300, 5, 0};
        mDie.Throw(400, 300);
    }
    void Step() {
        mQuest->mMessages.clear();
        mDie.UpdateF(1.0f);
        if (!mDie.mThrown)
            Throw();
    }

    StandaloneQuestHost mHost;
    GameConfig mConfig;
    std::unique_ptr<Quest> mQuest;
    MiniGameSet mSet;
    MG3D mDie;
    MemoryImage mScreen;
};

void BM_DiceStep(benchmark::State& state) {
    DiceBench bench;
    for (auto _ : state)
        bench.Step();
}
BENCHMARK(BM_DiceStep);

void BM_DiceDraw(benchmark::State& state) {
    DiceBench bench;
    Graphics g(&bench.mScreen);
    int frame = 0;
    for (auto _ : state) {
        bench.mDie.mAngles = {static_cast<float>(frame * 7 % 360), static_cast<float>(frame * 11 % 360),
                              static_cast<float>(frame * 13 % 360), 0};
        bench.mDie.mPosition.z = static_cast<float>(frame % 300);
        bench.mDie.DrawForScene(&g);
        ++frame;
    }
}
BENCHMARK(BM_DiceDraw);

// One frame of play: a step and the draw.
void BM_DiceFrame(benchmark::State& state) {
    DiceBench bench;
    Graphics g(&bench.mScreen);
    for (auto _ : state) {
        bench.Step();
        bench.mDie.DrawForScene(&g);
    }
}
BENCHMARK(BM_DiceFrame);

} // namespace

BENCHMARK_MAIN();
