// The jigsaw's scatter: 128 pieces on a screen too crowded to hold them apart, so that every round of the budget runs
// out of tries (the plain form would make about 10^10 point tests), and a smaller crowded scatter that the plain form
// can finish. The grid of placed pieces is checked against the plain scan with the 121-point test first: both must
// lay out the same pieces at the same places from the same seed, or nothing is timed.
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/PieceScatter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Vell;

namespace {

constexpr uint32_t kSeed = 1234;

struct Layout {
    int mCount, mWidth, mHeight;
};
constexpr Layout kWorst{128, 64, 60};  // 128 pieces of 64 x 60 on 800 x 500
constexpr Layout kCrowded{40, 80, 80}; // still crowded, but small enough for the plain scan

std::vector<ScatterRect> Scatter(const Layout& layout, bool fast) {
    std::vector<ScatterRect> pieces(size_t(layout.mCount), ScatterRect{0, 0, layout.mWidth, layout.mHeight});
    ScatterArea area;
    area.mWidth = 800;
    area.mHeight = 500;
    area.mMargin = 10;
    SeedRandom(kSeed);
    ScatterPieces(pieces, area, fast);
    return pieces;
}

void CheckSameLayout() {
    const std::vector<ScatterRect> fast = Scatter(kCrowded, true), plain = Scatter(kCrowded, false);
    for (size_t p = 0; p < fast.size(); ++p)
        if (fast[p].mX != plain[p].mX || fast[p].mY != plain[p].mY) {
            std::fprintf(stderr, "the grid and the plain scan lay piece %zu out differently\n", p);
            std::exit(1);
        }
}

void BM_ScatterWorstCaseGrid(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Scatter(kWorst, true));
}

void BM_ScatterCrowdedGrid(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Scatter(kCrowded, true));
}

void BM_ScatterCrowdedPlain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Scatter(kCrowded, false));
}

} // namespace

BENCHMARK(BM_ScatterWorstCaseGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScatterCrowdedGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScatterCrowdedPlain)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    CheckSameLayout();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
