// The particle system with 10,000 live particles per frame: the simulation step (with and without collision
// lines), and drawing them as squares through the engine adapter onto an 800 x 600 software image, beside pixman
// filling the same rectangles in the same colours. Before timing, both fills are drawn once and must agree within
// 2 per channel.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ParticleKestrunAPI.h"
#include "engine/graphics/ParticleRandom.h"
#include "engine/graphics/ParticleSystem.h"

using namespace Vell;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;
constexpr int kParticles = 10000;

// Sprites are not needed: every particle is drawn as a square.
class NoImages : public ParticleHost {
public:
    bool FileExists(const std::string&) override { return false; }
    std::unique_ptr<Image> LoadImageFile(const std::string&) override { return nullptr; }
    std::vector<uint32_t> LoadImagePixels(const std::string&, int&, int&) override { return {}; }
    void ShowMessage(const std::string&, const std::string&) override {}
};

// A fountain: a steady 10,000 particles that spread, fall under gravity and drift in the wind, fading through
// the three colours; optionally bouncing on a floor and a slope.
std::unique_ptr<ParticleSystem> MakeFountain(ParticleSystemAPI* api, bool collide) {
    SeedParticleRandom(1234);
    auto system = std::make_unique<ParticleSystem>();
    auto e = std::make_unique<ParticleEmitter>(system.get(), api);
    e->mMaxParticles = kParticles;
    e->mNumGenerateParticle = kParticles;
    e->mMinLifeTime = e->mMaxLifeTime = 1.0e6f; // nobody dies, so every frame has the full count
    e->mTypeResp = 1;
    e->mSphereRespRad = 50;
    e->mStartSize0 = 2;
    e->mStartSize1 = 6;
    e->mEndSize = 2;
    e->mBlendType = 0;
    e->mGravityForce = 2;
    e->mWindForce = 3;
    e->mSpeedRotation = 0.5f;
    e->mRotateMoveVector = true;
    e->mColor1[3] = e->mColor2[3] = e->mColor3[3] = 0.75f;
    if (collide) {
        e->mCollisionLines.push_back({{-300, 200, -300, 200}, {300, 200, 300, 200}});
        e->mCollisionLines.push_back({{-300, 0, -300, 0}, {-100, 200, -100, 200}});
    }
    system->AddEmitter(std::move(e));
    system->SetPosition(kScreenW / 2.0f, kScreenH / 3.0f);
    system->Update(1); // the first batch
    return system;
}

void BM_ParticleUpdate(benchmark::State& state) {
    auto system = MakeFountain(nullptr, state.range(0) != 0);
    for (auto _ : state) system->Update(1);
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleUpdate)->Arg(0)->Arg(1)->ArgNames({"collide"});

// Notes every fill the adapter makes, for pixman to draw the same.
class FillRecorder : public ParticleDrawTarget {
public:
    struct Fill {
        pixman_rectangle16_t mRect;
        Color mColor;
    };
    void SetDrawMode(int) override {}
    void SetColor(const Color& color) override { mColor = color; }
    void SetColorizeImages(bool) override {}
    void FillRect(int x, int y, int w, int h) override {
        Rect clipped = Rect(x, y, w, h).Intersection(Rect(0, 0, kScreenW, kScreenH));
        if (mColor.mAlpha == 0 || clipped.IsEmpty()) return;
        mFills.push_back({{static_cast<int16_t>(clipped.mX), static_cast<int16_t>(clipped.mY),
                           static_cast<uint16_t>(clipped.mWidth), static_cast<uint16_t>(clipped.mHeight)},
                          mColor});
    }
    void DrawImageStretched(Image*, int, int, int, int) override {}
    void DrawImageStretchedSrc(Image*, const Rect&, const Rect&) override {}
    void DrawImageTransform(Image*, const Transform2D&, int, int) override {}
    void DrawImageTransformSrc(Image*, const Transform2D&, const Rect&, int, int) override {}

    std::vector<Fill> mFills;

private:
    Color mColor;
};

struct Scene {
    NoImages mHost;
    ParticleKestrunAPI mAPI{&mHost};
    MemoryImage mScreen;
    std::unique_ptr<Graphics> mGraphics;
    std::unique_ptr<GraphicsParticleTarget> mTarget;
    // Declared after the draw target so that it dies first: its emitters still talk to the target on the way out.
    std::unique_ptr<ParticleSystem> mSystem;
    std::vector<FillRecorder::Fill> mFills;
    std::vector<uint32_t> mPixmanBits = std::vector<uint32_t>(static_cast<size_t>(kScreenW) * kScreenH);
    pixman_image_t* mPixmanDest = nullptr;

    Scene() {
        mSystem = MakeFountain(&mAPI, false);
        for (int i = 0; i < 50; ++i) mSystem->Update(1);
        mScreen.Create(kScreenW, kScreenH);
        mGraphics = std::make_unique<Graphics>(&mScreen);
        mTarget = std::make_unique<GraphicsParticleTarget>(mGraphics.get());
        FillRecorder recorder;
        mAPI.SetGraphics(&recorder);
        mSystem->Draw(&mAPI);
        mAPI.SetGraphics(mTarget.get());
        mFills = std::move(recorder.mFills);
        mPixmanDest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenW, kScreenH, mPixmanBits.data(), kScreenW * 4);
    }
    ~Scene() { pixman_image_unref(mPixmanDest); }

    void ClearOurs() {
        uint32_t* bits = mScreen.GetPixels();
        std::fill(bits, bits + mScreen.GetPixelCount(), 0xFF203040u);
        mScreen.MarkPixelsChanged();
    }
    void DrawOurs() { mSystem->Draw(&mAPI); }
    void ClearPixman() { std::fill(mPixmanBits.begin(), mPixmanBits.end(), 0xFF203040u); }
    void DrawPixman() {
        auto to16 = [](int v) { return static_cast<uint16_t>(v * 257); };
        for (const FillRecorder::Fill& f : mFills) {
            const int a = f.mColor.mAlpha;
            pixman_color_t color{to16(f.mColor.mRed * a / 255), to16(f.mColor.mGreen * a / 255),
                                 to16(f.mColor.mBlue * a / 255), to16(a)};
            pixman_image_fill_rectangles(PIXMAN_OP_OVER, mPixmanDest, &color, 1, &f.mRect);
        }
    }
    bool Agree() {
        ClearOurs();
        DrawOurs();
        ClearPixman();
        DrawPixman();
        const uint32_t* ours = mScreen.GetPixels();
        for (size_t i = 0; i < mPixmanBits.size(); ++i) {
            for (int shift = 0; shift < 24; shift += 8) {
                int d = static_cast<int>((ours[i] >> shift) & 255) - static_cast<int>((mPixmanBits[i] >> shift) & 255);
                if (std::abs(d) > 2) {
                    std::fprintf(stderr, "pixel %zu: ours %08x, pixman %08x\n", i, ours[i], mPixmanBits[i]);
                    return false;
                }
            }
        }
        return true;
    }
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

void BM_ParticleDrawSquares(benchmark::State& state) {
    Scene& scene = GetScene();
    if (!scene.Agree()) {
        state.SkipWithError("our fills and pixman's disagree");
        return;
    }
    for (auto _ : state) {
        scene.ClearOurs();
        scene.DrawOurs();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleDrawSquares);

void BM_PixmanFillSameSquares(benchmark::State& state) {
    Scene& scene = GetScene();
    for (auto _ : state) {
        scene.ClearPixman();
        scene.DrawPixman();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PixmanFillSameSquares);

} // namespace

BENCHMARK_MAIN();
