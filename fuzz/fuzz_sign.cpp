// The sign's configuration reader and its judge. The input is a configuration text, a '\n', then a pattern and a
// drawing of up to 24 x 24 pixels: width, height, a drawing offset, and one byte per pixel for each picture (the
// pattern's byte picks black, grey or white; the drawing's byte is its alpha). Reading must give a configuration or
// a reason, and judging must count each pattern pixel once, whatever the sizes and the offset.
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/SignJudge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Vell;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string text = input.substr(0, cut);
    SignConfig config;
    std::string error;
    const bool read = ParseSignConfig(
        text, [](const std::string& word) { return static_cast<int>(std::strtol(word.c_str(), nullptr, 10)); },
        config, error);
    if (!read && error.empty())
        std::abort();
    if (cut == std::string::npos || input.size() < cut + 5)
        return 0;
    const uint8_t* p = data + cut + 1;
    const int w = 1 + p[0] % 24, h = 1 + p[1] % 24;
    const int dx = static_cast<int8_t>(p[2]) % 30, dy = static_cast<int8_t>(p[3]) % 30;
    const uint8_t* pixels = p + 4;
    const size_t available = size - (cut + 5);
    MemoryImage pattern, drawing;
    pattern.Create(w, h);
    drawing.Create(w, h);
    for (int i = 0; i < w * h; ++i) {
        const uint8_t a = static_cast<size_t>(i) < available ? pixels[i] : 0;
        const uint8_t b = static_cast<size_t>(i + w * h) < available ? pixels[i + w * h] : 0;
        pattern.GetPixels()[i] = a % 3 == 0 ? 0xFF000000u : a % 3 == 1 ? 0xFFFFFFFFu : 0xFF808080u;
        drawing.GetPixels()[i] = static_cast<uint32_t>(b) << 24;
    }
    pattern.MarkPixelsChanged();
    drawing.MarkPixelsChanged();
    const SignCounts counts = CountSign(&pattern, &drawing, dx, dy);
    if (counts.mBlack + counts.mGrey + counts.mWhite != static_cast<int64_t>(w) * h || counts.Hits() > counts.mBlack + counts.mGrey + counts.mWhite)
        std::abort();
    if (read)
        (void)SignMatches(counts, config);
    return 0;
}
