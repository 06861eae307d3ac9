// The demo game's most crowded scene, the garden (its background, three objects, two of them flown into the
// inventory, the fireflies' particle effect and the ambient sounds), loaded from data/ by its own scripts: one scene
// update and the whole frame drawn in software into an 800 x 600 image, against the 10 ms update step. The aim is a
// frame under 2 ms on one core. The counters give the milliseconds per frame of the update, of the draw and of both.
// No outside library runs this scene model, so the figures stand alone against their budget.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/ParticleKestrunAPI.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/SysFont.h"
#include "game/script/Quest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vell;

// Pictures through the image readers, texts in one system font, and a particle adapter of its own: the scene
// without the game application around it.
class BenchHost : public StandaloneQuestHost, public ParticleHost {
public:
    std::unique_ptr<MemoryImage> LoadSceneImage(const std::string& path) override {
        for (const char* extension : {"", ".png"}) {
            ImageLib::ImagePtr decoded = ImageLib::LoadImageFile(path + extension);
            if (!decoded) continue;
            auto image = std::make_unique<MemoryImage>();
            if (!image->SetPixels(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), true)) return nullptr;
            return image;
        }
        return nullptr;
    }
    int ShowBox(const std::string&, const std::string&, unsigned) override { return 1; }
    Font* GetFont(int) override { return &mFont; }
    ParticleSystemAPI* ParticleApi() override { return &mParticles; }

    bool FileExists(const std::string& path) override { return std::filesystem::exists(path); }
    std::unique_ptr<Image> LoadImageFile(const std::string& path) override { return LoadSceneImage(path); }
    std::vector<uint32_t> LoadImagePixels(const std::string& path, int& width, int& height) override {
        std::unique_ptr<MemoryImage> image = LoadSceneImage(path);
        if (!image) return {};
        width = image->GetWidth();
        height = image->GetHeight();
        return std::vector<uint32_t>(image->GetPixels(), image->GetPixels() + image->GetPixelCount());
    }
    void ShowMessage(const std::string&, const std::string&) override {}

    SysFont mFont{"DejaVu Sans", 12};
    ParticleKestrunAPI mParticles{this};
};

struct Garden {
    Garden() {
        std::filesystem::current_path(VELL_DEMO_DATA_DIR);
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->Resize(0, 0, 800, 600);
        mQuest->ResetScene();
        mLoaded = mQuest->LoadScene(nullptr, "scenes/garden/");
        // Shell and coin found: both fly to the inventory, as they do in play.
        mQuest->Post("shell_is_clicked");
        mQuest->Post("coin_is_clicked");
        mScreen.Create(800, 600);
        // A few seconds of play, so the fireflies are at their usual number.
        for (int i = 0; i < 400; ++i) mQuest->UpdateF(1.0f);
    }
    // The frame as the game draws it: the scene, then the particle systems (the scene leaves those to the game).
    void Draw() {
        Graphics g(&mScreen);
        mQuest->Draw(&g);
        g.SetColorizeImages(true);
        GraphicsParticleTarget target(&g);
        mHost.mParticles.SetGraphics(&target);
        for (int i = 1; i < mQuest->mObjectCount; ++i)
            if (ParticleSystem* system = mQuest->mObjects[static_cast<size_t>(i)].mParticles.get())
                system->Draw(&mHost.mParticles);
        mHost.mParticles.SetGraphics(nullptr);
    }

    BenchHost mHost;
    std::unique_ptr<Quest> mQuest;
    MemoryImage mScreen;
    bool mLoaded = false;
};

void BM_DemoGardenFrame(benchmark::State& state) {
    Garden garden;
    if (!garden.mLoaded) {
        state.SkipWithError("the garden scene did not load from " VELL_DEMO_DATA_DIR);
        return;
    }
    using Clock = std::chrono::steady_clock;
    double updateSeconds = 0, drawSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        garden.mQuest->UpdateF(1.0f);
        const auto t1 = Clock::now();
        garden.Draw();
        const auto t2 = Clock::now();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(garden.mScreen.GetPixels());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["update_ms"] = updateSeconds * 1000 / frames;
    state.counters["draw_ms"] = drawSeconds * 1000 / frames;
    state.counters["frame_ms"] = (updateSeconds + drawSeconds) * 1000 / frames;
    state.counters["budget_ms"] = 10;
}
BENCHMARK(BM_DemoGardenFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
