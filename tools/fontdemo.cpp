// fontdemo FONT TEXT OUT.png [POINTSIZE]: renders one line of text to a PNG. FONT is a font descriptor file, or
// "sys:" followed by a face name for a system font.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "tools/ToolArgs.h"

using namespace Vell;

namespace {

// Returns null when the font can't be made, and main then leaves its exit status at 1. A pointSize
// of 0 or less means that none was asked for: a system font falls back to 24, a descriptor font
// keeps the size it loaded with.
std::unique_ptr<Font> MakeFont(const std::string& name, int pointSize) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // substr(4) then drops "sys:" and leaves the face name.
    if (name.rfind("sys:", 0) == 0) {
        auto font = std::make_unique<SysFont>(pointSize > 0 ? pointSize : 24, name.substr(4), false, false, false);
        if (!font->mFace) return nullptr;
        return font;
    }
    // Without a host the data loads its own layer images; errors are printed from the kept text.
    auto font = std::make_unique<ImageFont>(static_cast<FontHost*>(nullptr), name);
    if (!font->mFontData->mInitialized) {
        // An empty error text is taken to mean that the file couldn't be read at all, as opposed
        // to a descriptor that failed at some line.
        const std::string& error = font->mFontData->mError;
        std::fprintf(stderr, "fontdemo: %s: %s (line %d)\n", name.c_str(),
                     error.empty() ? "cannot read the file" : error.c_str(), font->mFontData->mErrorLineNum);
        return nullptr;
    }
    if (pointSize > 0) font->SetPointSize(pointSize);
    return font;
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = ToolArgs::Check(argc, argv, "fontdemo DESCRIPTOR|sys:FACE TEXT OUT.png [POINTSIZE]",
                                           argc == 4 || argc == 5);
        status >= 0)
        return status;
    StandaloneImageHost host;
    ImageHost::SetCurrent(&host);
    // Failure is assumed, and only a written PNG sets 0, so every step that fails simply falls
    // through to the clean-up at the end.
    int status = 1;
    {
        const std::string text = argv[2];
        // atoi gives 0 for text that isn't a number, which MakeFont treats like a missing size.
        // The font, image and graphics live in this inner block so that they are destroyed while
        // the host is still current.
        std::unique_ptr<Font> font = MakeFont(argv[1], argc == 5 ? std::atoi(argv[4]) : 0);
        if (font) {
            constexpr int kMargin = 4;
            // The margin is added on both sides: a text 100 pixels wide gives a picture of 108.
            // The lower limit of 1 keeps a text without width from asking for less than 9.
            const int width = std::max(1, font->StringWidth(text)) + 2 * kMargin;
            const int height = std::max(1, font->GetHeight()) + 2 * kMargin;
            MemoryImage image;
            ImageLib::Image out;
            if (image.Create(width, height) && out.Allocate(width, height)) {
                Graphics g(&image);
                g.SetFont(font.get());
                g.SetColor(Color(255, 255, 255));
                // The y passed is the baseline, so the ascent is added to put the top of the text
                // at the margin.
                g.DrawString(text, kMargin, kMargin + font->GetAscent());
                // Both images were made with the same width and height, so the pixels can be
                // copied as one run.
                const uint32_t* bits = image.GetPixels();
                std::copy(bits, bits + image.GetPixelCount(), out.GetBits());
                if (ImageLib::WritePNGImage(argv[3], out)) {
                    std::printf("%s: %d x %d\n", argv[3], width, height);
                    status = 0;
                } else {
                    std::fprintf(stderr, "fontdemo: cannot write %s\n", argv[3]);
                }
            }
        }
    }
    // The host is a local of main, so the global pointer is cleared before it goes out of scope.
    ImageHost::SetCurrent(nullptr);
    return status;
}
