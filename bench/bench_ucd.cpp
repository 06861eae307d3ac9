// Typing a comic speech at once (typing delay 0) with the word-wrap look-ahead on, measured with a real system font:
// speeches of 1 to 8 KB, so that the time per byte shows whether typing stays linear in the speech's length. There
// is no library that does this job to run beside it; the numbers stand alone.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "game/scene/UCD.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace Vell;

namespace {

class BenchHost : public UCDHost {
public:
    uint32_t Now() override { return mNow; }
    bool FileExists(const std::string&) override { return false; }
    bool ReadFileUpTo(const std::string&, std::vector<uint8_t>&, size_t) override { return false; }
    void ShowMessage(const std::string&, const std::string&) override {}
    std::unique_ptr<MemoryImage> LoadImage(const std::string&) override {
        auto image = std::make_unique<MemoryImage>();
        image->Create(80, 160);
        return image;
    }
    int MeasureWrappedHeight(const std::string& text, int width) override {
        Graphics g;
        g.SetFont(&mFont);
        return g.MeasureWrappedHeight(width, text, -1);
    }
    Font* DefaultFont() override { return &mFont; }
    bool SceneVisible() override { return false; }
    void PostToScene(const std::string&) override {}

    uint32_t mNow = 0;
    SysFont mFont{"DejaVu Sans", 12};
};

// Words of 1 to 9 letters and their spaces, as much as asked.
std::string Speech(size_t bytes) {
    static const char* const kWords[] = {"a", "comic", "speech", "is", "typed", "letter", "by", "wonderfully", "on"};
    std::string text;
    for (size_t i = 0; text.size() < bytes; ++i)
        text += std::string(kWords[i % 9]) + (i % 23 == 22 ? ".\r\n" : " ");
    text.resize(bytes);
    return text;
}

void BM_TypeSpeech(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    BenchHost host;
    UCD ucd(host);
    ucd.ExecuteCommand("char Ann ann 100 300 5]");
    ucd.ExecuteCommand("frame 120 80 300]");
    const size_t bytes = static_cast<size_t>(state.range(0));
    const std::string text = Speech(bytes) + "[wait]";
    for (auto _ : state) {
        ucd.Start(text);
        ucd.SetDrawn(true);
        ucd.ExecuteCommand("typing 0]");
        while (ucd.State() == "Reading") {
            host.mNow += 10;
            ucd.UpdateF(1.0f);
        }
        benchmark::DoNotOptimize(ucd.Characters()[0].speech.size());
    }
    if (ucd.State() != "Waiting")
        state.SkipWithError("the speech did not reach its wait");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    // Time per typed byte: flat across the sizes when typing is linear in the speech's length.
    state.counters["per_byte"] = benchmark::Counter(
        static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeSpeech)->Arg(1024)->Arg(2048)->Arg(4096)->Arg(5120)->Arg(8192)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
