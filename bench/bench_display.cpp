// The surface blitters (16 and 32 bits) beside MemoryImage's software blit and SDL's surface blitter on the same
// images, in megapixels per second, and the cost of presenting one 800x600 frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/GameScreen.h"
#include "engine/graphics/MemoryImage.h"

using namespace Vell;

namespace {

constexpr int kSize = 256;

// Pixels with a mix of clear, opaque and partial alpha runs, as sprites have.
std::vector<uint32_t> SpritePixels(bool withAlpha) {
    // The fixed seed gives every caller the same colours, with or without alpha, so all the
    // blitters work on identical sprites.
    std::mt19937 random(1);
    std::vector<uint32_t> bits(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Squared distance from the centre (128, 128) picks the alpha: opaque within 90
            // pixels, half up to 110, clear beyond. At (228, 128) it is 10000, between 8100 and
            // 12100, so alpha is 128; the corner (0, 0) gives 32768 and is clear.
            const int dx = x - kSize / 2, dy = y - kSize / 2, r2 = dx * dx + dy * dy;
            uint32_t alpha = r2 < 90 * 90 ? 255 : r2 < 110 * 110 ? 128 : 0;
            if (!withAlpha) alpha = 255;
            bits[size_t(y) * kSize + x] = alpha << 24 | (random() & 0xFFFFFF);
        }
    return bits;
}

// Counts all 65536 pixels of each blit, the clear ones too, and kIsRate divides by the measured
// time. A thousand blits in one second read as about 65.5.
void Rate(benchmark::State& state) {
    state.counters["Mpixel"] =
        benchmark::Counter(double(state.iterations()) * kSize * kSize / 1e6, benchmark::Counter::kIsRate);
}

void BM_SurfaceBlt(benchmark::State& state) {
    const int depth = int(state.range(0));
    const bool alpha = state.range(1) != 0;
    VellBench::GameScreen bench(depth);
    std::vector<uint32_t> pixels = SpritePixels(alpha);
    MemoryImage sprite(&bench.host);
    sprite.SetPixels(pixels.data(), kSize, kSize, true);
    DDImage* screen = bench.display->GetScreenImage();
    // Locked once around the whole loop, so the lock is not part of the time. The screen is not
    // cleared between blits; each one draws over the last result.
    screen->Lock();
    for (auto _ : state) screen->Blt(&sprite, 100, 100, Rect(0, 0, kSize, kSize), Color::White, DRAWMODE_NORMAL);
    screen->Unlock();
    Rate(state);
}
// The product of the two lists gives four runs, each depth with an opaque and an alpha sprite.
BENCHMARK(BM_SurfaceBlt)->ArgsProduct({{32, 16}, {0, 1}})->ArgNames({"bits", "alpha"});

void BM_SurfaceBltAdditive(benchmark::State& state) {
    VellBench::GameScreen bench(int(state.range(0)));
    // The alpha sprite is used at both depths; the only argument is the depth.
    std::vector<uint32_t> pixels = SpritePixels(true);
    MemoryImage sprite(&bench.host);
    sprite.SetPixels(pixels.data(), kSize, kSize, true);
    DDImage* screen = bench.display->GetScreenImage();
    screen->Lock();
    for (auto _ : state) screen->Blt(&sprite, 100, 100, Rect(0, 0, kSize, kSize), Color::White, DRAWMODE_ADDITIVE);
    screen->Unlock();
    Rate(state);
}
BENCHMARK(BM_SurfaceBltAdditive)->Arg(32)->Arg(16)->ArgName("bits");

void BM_MemoryImageBlt(benchmark::State& state) {
    const bool alpha = state.range(0) != 0;
    StandaloneImageHost host;
    ImageHost::SetCurrent(&host);
    std::vector<uint32_t> pixels = SpritePixels(alpha);
    std::vector<uint32_t> frame(800 * 600, 0xFF204060);
    MemoryImage sprite(&host), dest(&host);
    sprite.SetPixels(pixels.data(), kSize, kSize, true);
    dest.SetPixels(frame.data(), 800, 600, true);
    for (auto _ : state) dest.Blt(&sprite, 100, 100, Rect(0, 0, kSize, kSize), Color::White, DRAWMODE_NORMAL);
    Rate(state);
    // The host is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    ImageHost::SetCurrent(nullptr);
}
BENCHMARK(BM_MemoryImageBlt)->Arg(0)->Arg(1)->ArgName("alpha");

void BM_SdlBlit(benchmark::State& state) {
    const int depth = int(state.range(0));
    const bool alpha = state.range(1) != 0;
    std::vector<uint32_t> pixels = SpritePixels(alpha);
    // SDL does not copy these pixels: the surface reads straight from the vector, which must
    // outlive it. The pitch is in bytes, hence kSize * 4.
    SDL_Surface* sprite =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSize, kSize, 32, kSize * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dest = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, depth,
                                                       depth == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
    // SDL turns blending on by default for a surface with an alpha channel, so the opaque case has
    // to switch it off to get a plain copy.
    SDL_SetSurfaceBlendMode(sprite, alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_Rect to{100, 100, kSize, kSize};
    for (auto _ : state) {
        // SDL_BlitSurface writes the clipped rectangle back into its target, so each pass hands it
        // a fresh copy.
        SDL_Rect target = to;
        SDL_BlitSurface(sprite, nullptr, dest, &target);
    }
    Rate(state);
    SDL_FreeSurface(dest);
    SDL_FreeSurface(sprite);
}
BENCHMARK(BM_SdlBlit)->ArgsProduct({{32, 16}, {0, 1}})->ArgNames({"bits", "alpha"});

// One frame from the draw surface to the window: the blit to the primary, the cursor, and the presenter's copy.
void BM_PresentFrame(benchmark::State& state) {
    VellBench::GameScreen bench(int(state.range(0)));
    MemoryImage cursor(&bench.host);
    std::vector<uint32_t> arrow(32 * 32, 0xFFFFFFFF);
    cursor.SetPixels(arrow.data(), 32, 32, true);
    bench.display->SetCursorImage(&cursor);
    bench.display->SetCursorPos(400, 300);
    for (auto _ : state) benchmark::DoNotOptimize(bench.display->Redraw());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The cursor is declared after bench and so is destroyed first. It is taken off the display
    // while it still exists.
    bench.display->SetCursorImage(nullptr);
}
BENCHMARK(BM_PresentFrame)->Arg(32)->Arg(16)->ArgName("bits");

// The surface blit and MemoryImage's must agree before their speeds mean anything.
bool OutputsAgree() {
    // Both images start from the same flat backdrop and take the same alpha sprite at the same
    // place. Only the 32-bit normal mode is checked here, not 16 bits or additive drawing.
    VellBench::GameScreen bench(32);
    std::vector<uint32_t> pixels = SpritePixels(true);
    std::vector<uint32_t> frame(800 * 600, 0xFF204060);
    MemoryImage sprite(&bench.host), reference(&bench.host);
    sprite.SetPixels(pixels.data(), kSize, kSize, true);
    reference.SetPixels(frame.data(), 800, 600, true);
    DDImage surface(bench.display.get());
    surface.SetPixels(frame.data(), 800, 600, true);
    reference.Blt(&sprite, 100, 100, Rect(0, 0, kSize, kSize), Color::White, DRAWMODE_NORMAL);
    surface.Blt(&sprite, 100, 100, Rect(0, 0, kSize, kSize), Color::White, DRAWMODE_NORMAL);
    const uint32_t* a = reference.GetPixels();
    const uint32_t* b = surface.GetPixels();
    // Every pixel of the frame is compared, so a stray write outside the sprite shows up as well.
    // Blue, green and red may each differ by 2 to allow for rounding: 100 against 102 passes, 100
    // against 103 fails. Alpha is left out.
    for (size_t i = 0; i < frame.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)) > 2) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The check comes before the library reads its arguments, so a mismatch ends the run with code
    // 1 and no figures printed.
    if (!OutputsAgree()) {
        std::fprintf(stderr, "bench_display: the surface blit and the MemoryImage blit disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
