// One sprite-heavy 800x600 frame drawn through the accelerated renderer and through the software rasterisers. The
// two frames are compared first (the run stops when more than 50 per mille of the pixels differ by more than 24 in a
// channel: 400 sprite edges sampled by two different rasterisers);
// then each path is timed per frame, presentation included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/ImageHost.h"

using namespace Vell;

namespace {

// Returns the benchmark's own display once mDisplay3 is set, and the inherited mDisplay until
// then. Frame3D sets it before Init.
class BenchHost : public StandaloneImageHost {
public:
    const NativeDisplay* GetNativeDisplay() const override { return mDisplay3 ? mDisplay3 : &mDisplay; }
    const NativeDisplay* mDisplay3 = nullptr;
};

// The images are declared last and so are destroyed before the display they were made with; app
// and host go after it.
struct Frame3D {
    BenchHost host;
    DisplayHost app;
    std::unique_ptr<DDInterface> display;
    std::unique_ptr<DDImage> sprite, backdrop;

    explicit Frame3D(bool is3D) {
        SurfaceMachine::Get().Reset();
        ImageHost::SetCurrent(&host);
        app.mImageHost = &host;
        display = std::make_unique<DDInterface>(&app);
        display->SetPresenter(CreateNullSurfacePresenter());
        host.mDisplay3 = display.get();
        // The host and the display carry the same flag, and both get it before Init.
        host.mIs3D = is3D;
        display->mIs3D = is3D;
        app.mWidth = 800;
        app.mHeight = 600;
        if (display->Init(nullptr, true) != RESULT_OK) std::abort();
        std::vector<uint32_t> bits(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // The centre lies between the middle pixels of the 64. The corners, about 44.5
                // away, are clear; pixel (32, 32) is 0xFF808080.
                const double r = std::hypot(x - 31.5, y - 31.5);
                bits[size_t(y) * 64 + x] = r > 30 ? 0 : 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x80;
            }
        sprite = std::make_unique<DDImage>(display.get());
        sprite->SetPixels(bits.data(), 64, 64, true);
        std::vector<uint32_t> back(800 * 600);
        // Green rises from 0 in column 0 to 255 in column 799; column 400 gets 127.
        for (int i = 0; i < 800 * 600; ++i) back[size_t(i)] = 0xFF000000u | uint32_t((i % 800) * 255 / 799) << 8 | 0x30;
        backdrop = std::make_unique<DDImage>(display.get());
        backdrop->SetPixels(back.data(), 800, 600, true);
    }
    ~Frame3D() { ImageHost::SetCurrent(nullptr); }

    void Draw() {
        DDImage* screen = display->GetScreenImage();
        screen->Blt(backdrop.get(), 0, 0, Rect(0, 0, 800, 600), Color::White, 0);
        // The multipliers scatter the sprites the same way in every frame. x reaches at most 703,
        // so no sprite crosses the right edge, but sprite 163 has y 539 and hangs over the bottom.
        // Every fifth sprite, 80 in all, uses draw mode 1.
        for (int i = 0; i < 400; ++i)
            screen->Blt(sprite.get(), (i * 37) % 740, (i * 53) % 540, Rect(0, 0, 64, 64), Color::White, i % 5 == 0);
        display->Redraw();
    }
    std::vector<uint32_t> Presented() {
        std::vector<uint32_t> argb;
        int w = 0, h = 0;
        display->GetPresenter()->LastFrame(argb, w, h);
        return argb;
    }
};

void CompareFirst() {
    std::vector<uint32_t> frames[2];
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 is the accelerated renderer, pass 1 the software one. Each Frame3D is gone before
        // the next is built, as both install their host in the same global pointer.
        Frame3D f(pass == 0);
        f.Draw();
        frames[pass] = f.Presented();
    }
    size_t off = 0;
    for (size_t i = 0; i < frames[0].size(); ++i)
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int(frames[0][i] >> s & 0xFF) - int(frames[1][i] >> s & 0xFF)) > 24) {
                // The break counts a pixel once, however many of its channels differ.
                ++off;
                break;
            }
    std::printf("3-D and software frames: %zu of %zu pixels differ by more than 24\n", off, frames[0].size());
    std::fflush(stdout);
    // The empty test comes before the division by the size. With 480000 pixels and integer
    // division, 24479 differing ones still give 50 and pass; 24480 give 51 and abort.
    if (frames[0].empty() || frames[0].size() != frames[1].size() || off * 1000 / frames[0].size() > 50) std::abort();
}

void BM_SpriteFrame(benchmark::State& state) {
    // Built outside the loop, so setting up the display and its images is not timed.
    Frame3D f(state.range(0) != 0);
    for (auto _ : state) f.Draw();
    state.SetLabel(state.range(0) ? "3-D renderer" : "software");
}
BENCHMARK(BM_SpriteFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    CompareFirst();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
