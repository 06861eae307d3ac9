// Drawing 2000 glyphs onto a software image: with a two-layer bitmap font (a shadow under a fill, both at the art's
// own size and scaled to another point size) and with a system font, which renders every string twice into a
// temporary image before drawing it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"

using namespace Vell;

namespace {

const std::string kLine = "The quick brown fox jumps over the lazy dog, twice"; // 50 characters
constexpr int kLines = 40;                                                        // 2000 glyphs

// A strip of 95 printable glyphs, 10 x 16 pixels each, and a descriptor mapping them with a shadow layer.
struct BitmapFontFiles {
    std::filesystem::path mFolder = std::filesystem::temp_directory_path() / "vell-bench-fonts";
    std::string mDescriptor = (mFolder / "font.txt").string();

    BitmapFontFiles() {
        std::filesystem::create_directories(mFolder);
        ImageLib::Image strip;
        strip.Allocate(95 * 10, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 95 * 10; ++x)
                strip.mBits[y * strip.mWidth + x] = (x % 10 < 8 && y > 2) ? 0xFFFFFFFFu : ((x + y) % 3 ? 0u : 0x80FFFFFFu);
        ImageLib::WritePNGImage((mFolder / "strip.png").string(), strip);
        // Every printable character but the quote and the backslash, which would need escaping.
        std::string chars, widths, rects;
        for (int c = 32; c < 127; ++c) {
            if (c == '\'' || c == '\\') continue;
            if (!chars.empty()) {
                chars += ", ";
                widths += ", ";
                rects += ", ";
            }
            chars += '\'';
            chars += static_cast<char>(c);
            chars += '\'';
            widths += "9";
            rects += "10";
        }
        std::ofstream(mDescriptor) << "SetDefaultPointSize 12;\n"
                                   << "Define Chars (" << chars << ");\n"
                                   << "CreateHorzSpanRectList Rects (0, 0, 0, 16) (" << rects << ");\n"
                                   << "CreateLayer Fill;\nLayerSetImage Fill 'strip.png';\n"
                                   << "LayerSetImageMap Fill Chars Rects;\nLayerSetCharWidths Fill Chars (" << widths
                                   << ");\nLayerSetAscent Fill 13;\nLayerSetPointSize Fill 12;\n"
                                   << "CreateLayerFrom Shadow Fill;\nLayerSetOffset Shadow (1, 1);\n"
                                   << "LayerSetBaseOrder Shadow -1;\nLayerSetColorMult Shadow (0, 0, 0, 0.6);\n";
    }
};

// One image host for the whole run: images made by one benchmark may outlive another's setup.
void InstallHost() {
    static StandaloneImageHost host;
    ImageHost::SetCurrent(&host);
}

struct Target {
    MemoryImage mImage;
    Target() {
        mImage.Create(1024, 768);
        Graphics(&mImage).FillRect(0, 0, 1024, 768);
    }
};

void DrawLines(benchmark::State& state, Font& font) {
    Target target;
    Graphics g(&target.mImage);
    g.SetFont(&font);
    g.SetColor(Color(255, 230, 200));
    for (auto _ : state)
        for (int i = 0; i < kLines; ++i) g.DrawString(kLine, 4, 20 + i * 18);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * int64_t(kLine.size()));
}

void BM_BitmapFont2000Glyphs(benchmark::State& state) {
    InstallHost();
    static BitmapFontFiles files;
    ImageFont font(static_cast<FontHost*>(nullptr), files.mDescriptor);
    if (!font.mFontData->mInitialized) {
        state.SkipWithError(font.mFontData->mError.c_str());
        return;
    }
    font.SetPointSize(static_cast<int>(state.range(0)));
    DrawLines(state, font);
}

void BM_SysFont2000Glyphs(benchmark::State& state) {
    InstallHost();
    SysFont font(12, "Arial Unicode MS", false, false, false);
    DrawLines(state, font);
}

} // namespace

BENCHMARK(BM_BitmapFont2000Glyphs)->Arg(12)->Arg(18)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SysFont2000Glyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
