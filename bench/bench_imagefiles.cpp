// Decoding a large PNG and JPEG through our readers (archive-aware file layer, our transformations) beside
// libpng's and libjpeg's own simple stdio read loops producing the same pixels; and rendering text with a system
// font. The readers' ratios to the reference loops show the cost of the file layer and of our setup. Both sides
// allocate a fresh image per call (the reference without initialising it), and each side's first, cold call runs
// before the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <jpeglib.h>
#include <png.h>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/Color.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"

using namespace Vell;
using namespace Vell::ImageLib;

namespace {

constexpr int kSize = 2048;

struct Inputs {
    std::string mPng;
    std::string mJpeg;
    Inputs() {
        const auto folder = std::filesystem::temp_directory_path();
        mPng = (folder / "vell-bench-imagefiles.png").string();
        mJpeg = (folder / "vell-bench-imagefiles.jpg").string();
        ImageLib::Image image;
        image.Allocate(kSize, kSize);
        std::mt19937 random(7);
        uint32_t* bits = image.GetBits();
        // Smooth gradients with a little noise: compresses like a painted scene, not like a flat fill.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const uint32_t noise = random() & 7;
                bits[y * kSize + x] = uint32_t((x * y / 64 + noise) & 0xFF) << 24 | uint32_t((x / 8 + noise) & 0xFF) << 16 |
                                      uint32_t((y / 8) & 0xFF) << 8 | uint32_t(((x + y) / 16 + noise) & 0xFF);
            }
        if (!WritePNGImage(mPng, image) || !WriteJPEGImage(mJpeg, image)) std::abort();
    }
    ~Inputs() {
        std::remove(mPng.c_str());
        std::remove(mJpeg.c_str());
    }
};

const Inputs& GetInputs() {
    static Inputs inputs;
    return inputs;
}

// libpng's plain loop: stdio input, the same transformations, row by row into one buffer.
// A fresh pixel buffer per decode, as our reader makes one image per call; left uninitialised, the decoder fills it.
struct Pixels {
    std::unique_ptr<uint32_t[]> bits;
    size_t count = 0;
    void Allocate(size_t n) {
        bits.reset(new uint32_t[n]);
        count = n;
    }
    uint32_t* data() { return bits.get(); }
    const uint32_t* begin() const { return bits.get(); }
    const uint32_t* end() const { return bits.get() + count; }
};

bool ReferencePng(const std::string& path, Pixels& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    out.Allocate(size_t(w) * h);
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, reinterpret_cast<png_bytep>(out.data() + size_t(y) * w), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

// libjpeg's plain loop: stdio source, BGRA output, one scanline at a time.
bool ReferenceJpeg(const std::string& path, Pixels& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    out.Allocate(size_t(info.output_width) * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.data() + size_t(info.output_scanline) * info.output_width);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

// Both paths must produce the same pixels before their times mean anything.
template <typename Ours, typename Reference>
void CheckSame(benchmark::State& state, const std::string& path, Ours ours, Reference reference) {
    ImagePtr image = ours(path);
    Pixels expected;
    if (!image || !reference(path, expected) ||
        !std::equal(expected.begin(), expected.end(), image->GetBits()))
        state.SkipWithError("our reader and the reference loop disagree");
}

void BM_PngOurReader(benchmark::State& state) {
    const auto& inputs = GetInputs();
    CheckSame(state, inputs.mPng, GetPNGImage, ReferencePng);
    for (auto _ : state) benchmark::DoNotOptimize(GetPNGImage(inputs.mPng));
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

void BM_PngLibpngLoop(benchmark::State& state) {
    const auto& inputs = GetInputs();
    CheckSame(state, inputs.mPng, GetPNGImage, ReferencePng);
    for (auto _ : state) {
        Pixels out;
        benchmark::DoNotOptimize(ReferencePng(inputs.mPng, out));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

void BM_JpegOurReader(benchmark::State& state) {
    const auto& inputs = GetInputs();
    CheckSame(state, inputs.mJpeg, GetJPEGImage, ReferenceJpeg);
    for (auto _ : state) benchmark::DoNotOptimize(GetJPEGImage(inputs.mJpeg));
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

void BM_JpegLibjpegLoop(benchmark::State& state) {
    const auto& inputs = GetInputs();
    CheckSame(state, inputs.mJpeg, GetJPEGImage, ReferenceJpeg);
    for (auto _ : state) {
        Pixels out;
        benchmark::DoNotOptimize(ReferenceJpeg(inputs.mJpeg, out));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

// 2000 glyphs: 40 lines of 50 characters, each rendered into its temporary image as the software path does.
void BM_SysFont2000Glyphs(benchmark::State& state) {
    SysFont font(12, "Arial Unicode MS", false, false, false);
    const std::string line = "The quick brown fox jumps over the lazy dog, twice";
    for (auto _ : state)
        for (int i = 0; i < 40; ++i) benchmark::DoNotOptimize(font.RenderString(line, Color(255, 230, 200)));
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}

} // namespace

// At least a second each, so the timing holds many calls after the cold first one.
BENCHMARK(BM_PngOurReader)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PngLibpngLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_JpegOurReader)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_JpegLibjpegLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SysFont2000Glyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
