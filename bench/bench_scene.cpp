// The scene's per-update work and its frame: update and draw of 100, 500 and 1024 objects, a third of them turned,
// a third children of a turning parent, every one pixel-tested under a moving pointer. The budget is the 10 ms
// update step; the aims are a 100-object frame drawn in software under 2 ms and a 1024-object update under 0.5 ms.
// The frame is drawn as the game draws it: on the display's opaque screen, from images of the display.
// There is no outside library that runs this scene model, so each figure stands alone against its budget.
#include "bench/GameScreen.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "game/scene/GameConfig.h"
#include "game/script/Quest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vell;

struct SceneBench {
    explicit SceneBench(int count) {
        ValidateConfig(mConfig);
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->mConfig = &mConfig;
        mQuest->Resize(0, 0, 800, 600);
        mQuest->ResetScene();
        for (int k = 0; k < 3; ++k) {
            std::unique_ptr<DDImage> image = mScreen.NewImage();
            image->Create(48, 32);
            uint32_t* bits = image->GetPixels();
            for (int i = 0; i < 48 * 32; ++i)
                bits[i] = (i % 48 < 8 ? 0x10000000u : 0xFF000000u) | (0x304050u * (k + 1));
            image->MarkPixelsChanged();
            mImages.push_back(std::move(image));
        }
        mQuest->MakeObject(std::string(), "parent", false, false);
        QuestObject& parent = mQuest->mObjects[1];
        parent.mX = 400;
        parent.mY = 300;
        parent.mRotated = true;
        parent.mRotationSpeed = 0.5;
        parent.mRotationTarget = 1e9;
        // The null object and the parent take two slots; the table holds 1024 with the last one left free.
        for (int i = 0; i < std::min(count, Quest::kMaxObjects - 1) - 2; ++i) {
            mQuest->MakeObject(std::string(), StrFormat("o%d", i), false, false);
            QuestObject& o = mQuest->mObjects[static_cast<size_t>(mQuest->mObjectCount - 1)];
            o.SetImage(mImages[static_cast<size_t>(i % 3)].get());
            o.mX = (i * 37) % 760;
            o.mY = (i * 53) % 560;
            o.mPixelTest = true;
            o.mCursorMode = 1;
            if (i % 3 == 1) {
                o.mRotated = true;
                o.mRotation = i % 360;
            } else if (i % 3 == 2) {
                o.mParent = 1;
                o.mObedient = true;
                o.mX -= 380;
                o.mY -= 280;
            }
            o.mSlideSpeedX = 0.25;
            o.mSlideTargetX = (i % 2) ? 0 : 800;
        }
        mScreen.Screen()->FillRect(Rect(0, 0, 800, 600), Color(0, 0, 0), DRAWMODE_NORMAL);
        mQuest->UpdateF(1.0f);
    }

    VellBench::GameScreen mScreen;
    StandaloneQuestHost mHost;
    GameConfig mConfig;
    std::unique_ptr<Quest> mQuest;
    std::vector<std::unique_ptr<DDImage>> mImages;
};

void BM_SceneUpdate(benchmark::State& state) {
    SceneBench scene(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        scene.mQuest->mMouseX = (frame * 7) % 800;
        scene.mQuest->mMouseY = (frame * 3) % 600;
        scene.mQuest->UpdateF(1.0f);
        ++frame;
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
}

void BM_SceneDraw(benchmark::State& state) {
    SceneBench scene(static_cast<int>(state.range(0)));
    DDImage* screen = scene.mScreen.Screen();
    Graphics g(screen);
    g.SetFastStretch(true); // as the game's software path draws
    screen->Lock();
    scene.mQuest->Draw(&g); // the first frame prepares every picture
    for (auto _ : state)
        scene.mQuest->Draw(&g);
    screen->Unlock();
    state.counters["objects"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_SceneUpdate)->Arg(100)->Arg(500)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneDraw)->Arg(100)->Arg(500)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
