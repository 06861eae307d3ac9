// Decoding a large PNG and JPEG through our readers (archive-aware file layer, our transformations) beside
// libpng's and libjpeg's own simple stdio read loops producing the same pixels; JPEG 2000 pictures through the
// game's image loader beside OpenJPEG's own decode of every component on as many threads; and rendering text with a
// system font. The readers' ratios to the reference loops show the cost of the file layer and of our setup. Both sides
// allocate a fresh image per call (the reference without initialising it), and each side's first, cold call runs
// before the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <jpeglib.h>
#include <map>
#include <openjpeg.h>
#include <png.h>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/Color.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "engine/platform/Jpeg2000Decoder.h"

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
                bits[y * kSize + x] = uint32_t((x * y / 64 + noise) & 0xFF) << 24 |
                                      uint32_t((x / 8 + noise) & 0xFF) << 16 | uint32_t((y / 8) & 0xFF) << 8 |
                                      uint32_t(((x + y) / 16 + noise) & 0xFF);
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
    for (png_uint_32 y = 0; y < h; ++y)
        png_read_row(png, reinterpret_cast<png_bytep>(out.data() + size_t(y) * w), nullptr);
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
    // The counts first: a reference of another size would be compared past the end of our picture.
    if (!image || !reference(path, expected) || expected.count != size_t(image->mWidth) * size_t(image->mHeight) ||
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

// A photo-like picture (smooth gradients, a few soft edges, noise in every channel) written losslessly with the
// library's default settings: a 1920 x 1080 RGB code stream and a 3840 x 2160 RGBA file whose fourth channel is
// marked as alpha.
struct Jpeg2000Inputs {
    std::string mPhoto;
    std::string mRgba;
    Jpeg2000Inputs() {
        const auto folder = std::filesystem::temp_directory_path();
        mPhoto = (folder / "vell-bench-imagefiles.j2k").string();
        mRgba = (folder / "vell-bench-imagefiles.jp2").string();
        if (!Write(mPhoto, 1920, 1080, 3) || !Write(mRgba, 3840, 2160, 4)) std::abort();
    }
    ~Jpeg2000Inputs() {
        std::remove(mPhoto.c_str());
        std::remove(mRgba.c_str());
    }
    // tile: the tiles' width and height, 0 for one tile over the whole picture.
    static bool Write(const std::string& path, int w, int h, int components, int tile = 0) {
        std::vector<opj_image_cmptparm_t> parts(size_t(components), opj_image_cmptparm_t{});
        for (auto& part : parts) part.dx = part.dy = 1, part.w = OPJ_UINT32(w), part.h = OPJ_UINT32(h), part.prec = 8;
        opj_image_t* image = opj_image_create(OPJ_UINT32(components), parts.data(), OPJ_CLRSPC_SRGB);
        image->x1 = OPJ_UINT32(w);
        image->y1 = OPJ_UINT32(h);
        if (components == 4) image->comps[3].alpha = 1;
        std::mt19937 random(11);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int noise = int(random() % 97) - 48, band = 40 * ((x / 97 + y / 61) % 3);
                const int values[4] = {x * 255 / w + y / 4 % 64, y * 255 / h, (x + y) * 255 / (w + h) + band,
                                       (3 * x + y) * 255 / (3 * w + h)};
                for (int c = 0; c < components; ++c)
                    image->comps[c].data[size_t(y) * size_t(w) + size_t(x)] = std::clamp(values[c] + noise, 0, 255);
            }
        opj_cparameters_t parameters;
        opj_set_default_encoder_parameters(&parameters);
        parameters.tcp_numlayers = 1;
        parameters.tcp_rates[0] = 0;
        parameters.cp_disto_alloc = 1;
        parameters.tcp_mct = 1;
        if (tile > 0) parameters.tile_size_on = OPJ_TRUE, parameters.cp_tdx = parameters.cp_tdy = tile;
        opj_codec_t* codec = opj_create_compress(components == 4 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
        opj_setup_encoder(codec, &parameters, image);
        opj_codec_set_threads(codec, Platform::Jpeg2000Cores());
        opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
        const bool ok = stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                        opj_end_compress(codec, stream);
        if (stream) opj_stream_destroy(stream);
        opj_destroy_codec(codec);
        opj_image_destroy(image);
        return ok;
    }
};

const Jpeg2000Inputs& GetJpeg2000Inputs() {
    static Jpeg2000Inputs inputs;
    return inputs;
}

// The same pictures cut into square tiles: the library decodes one tile at a time, so small tiles are where threads
// cost more than they give. Made on first use, one file per tile size.
const std::string& TiledInput(int tile, bool rgba) {
    struct Files {
        std::map<std::pair<int, bool>, std::string> mPaths;
        ~Files() {
            for (const auto& [key, path] : mPaths) std::remove(path.c_str());
        }
    };
    static Files files;
    std::string& path = files.mPaths[{tile, rgba}];
    if (path.empty()) {
        const auto name = "vell-bench-imagefiles-" + std::to_string(tile) + (rgba ? ".jp2" : ".j2k");
        path = (std::filesystem::temp_directory_path() / name).string();
        if (!(rgba ? Jpeg2000Inputs::Write(path, 3840, 2160, 4, tile)
                   : Jpeg2000Inputs::Write(path, 1920, 1080, 3, tile)))
            std::abort();
    }
    return path;
}

// What a tool built on the library does: every component decoded, on as many threads as the process may use cores
// unless told (one: on the caller's thread, with no thread of the library's); the pixels stay in the library's
// image, unless asked for as ours are made of the first three. The width and height, or 0 x 0 on failure.
std::pair<int, int> LibraryDecode(const std::string& path, Pixels* pixels = nullptr,
                                  int threads = Platform::Jpeg2000Cores()) {
    const bool jp2 = path.ends_with(".jp2");
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    opj_image_t* image = nullptr;
    bool ok = stream && opj_setup_decoder(codec, &parameters) &&
              (threads <= 1 || opj_codec_set_threads(codec, threads)) && opj_read_header(stream, codec, &image) &&
              opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    const std::pair<int, int> size =
        ok ? std::pair(int(image->x1 - image->x0), int(image->y1 - image->y0)) : std::pair(0, 0);
    // The inputs are 8-bit components of full size: a pixel is its three samples as they stand.
    if (ok && pixels && image->numcomps >= 3) {
        pixels->Allocate(size_t(size.first) * size_t(size.second));
        for (size_t i = 0; i < pixels->count; ++i)
            pixels->data()[i] = 0xFF000000u | uint32_t(image->comps[0].data[i]) << 16 |
                                uint32_t(image->comps[1].data[i]) << 8 | uint32_t(image->comps[2].data[i]);
    }
    if (image) opj_image_destroy(image);
    if (stream) opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    return size;
}

// ours: the game's loader, else the library's own decode on libraryThreads.
void Jpeg2000Rows(benchmark::State& state, const std::string& path, bool ours,
                  int libraryThreads = Platform::Jpeg2000Cores()) {
    LoadJpeg2000Codec();
    CheckSame(
        state, path, [](const std::string& file) { return LoadImageFile(file, false); },
        [](const std::string& file, Pixels& out) { return LibraryDecode(file, &out).first != 0 && out.count != 0; });
    for (auto _ : state)
        if (ours)
            benchmark::DoNotOptimize(LoadImageFile(path, false));
        else
            benchmark::DoNotOptimize(LibraryDecode(path, nullptr, libraryThreads));
    state.counters["cores"] = Platform::Jpeg2000Cores();
    if (!ours) state.counters["threads"] = libraryThreads;
}

void BM_J2kPhotoGameLoader(benchmark::State& state) { Jpeg2000Rows(state, GetJpeg2000Inputs().mPhoto, true); }
void BM_J2kPhotoOpenJpeg(benchmark::State& state) { Jpeg2000Rows(state, GetJpeg2000Inputs().mPhoto, false); }
void BM_Jp2RgbaGameLoader(benchmark::State& state) { Jpeg2000Rows(state, GetJpeg2000Inputs().mRgba, true); }
void BM_Jp2RgbaOpenJpeg(benchmark::State& state) { Jpeg2000Rows(state, GetJpeg2000Inputs().mRgba, false); }
// Tiled: argument 0 the tile size, 1 whether the picture is the RGBA one; the library's rows on one thread (argument
// 2 is 1) and on every core the process may use (0), its best being the faster of the two.
void BM_J2kTiledGameLoader(benchmark::State& state) {
    Jpeg2000Rows(state, TiledInput(int(state.range(0)), state.range(1) != 0), true);
}
void BM_J2kTiledOpenJpeg(benchmark::State& state) {
    const int threads = state.range(2) != 0 ? int(state.range(2)) : Platform::Jpeg2000Cores();
    Jpeg2000Rows(state, TiledInput(int(state.range(0)), state.range(1) != 0), false, threads);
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
// Rows of seconds: a few calls each, taken as real time since the library's threads do the work.
BENCHMARK(BM_J2kPhotoGameLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_J2kPhotoOpenJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Jp2RgbaGameLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Jp2RgbaOpenJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_J2kTiledGameLoader)
    ->ArgsProduct({{32, 64, 128, 256}, {0}})
    ->Args({64, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK(BM_J2kTiledOpenJpeg)
    ->ArgsProduct({{32, 64, 128, 256}, {0}, {1, 0}})
    ->Args({64, 1, 1})
    ->Args({64, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK(BM_SysFont2000Glyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
