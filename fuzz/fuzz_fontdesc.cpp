// Reads an arbitrary font descriptor, then measures and draws every byte value with it at a few sizes, so that
// hostile rectangles, offsets, kerning and orders reach the drawing code. Layer images come from a host that hands
// out one small image for every path: the fuzzer must not read whatever files a path names.
#include <memory>
#include <string>

#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "fuzz/FuzzTempFile.h"

namespace {

class FixedImageHost : public Vell::FontHost {
public:
    FixedImageHost() {
        mImage.Create(24, 12);
        uint32_t* bits = mImage.GetPixels();
        for (size_t i = 0; i < mImage.GetPixelCount(); ++i) bits[i] = 0x80FFFFFFu ^ uint32_t(i * 2654435761u);
        mImage.MarkPixelsChanged();
    }
    void PopupError(const std::string&) override {}
    bool GetSharedImage(const std::string&, Vell::SharedImageHandle* handle, bool* isNew) override {
        handle->AssignUnshared(&mImage);
        *isNew = false;
        return true;
    }

private:
    Vell::MemoryImage mImage;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Vell::StandaloneImageHost imageHost;
    Vell::ImageHost::SetCurrent(&imageHost);
    FixedImageHost host;
    Vell::ImageFont font(&host, Vell::Fuzz::WriteInput(data, size));
    std::string text;
    for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
    Vell::MemoryImage dest;
    dest.Create(64, 32);
    Vell::Graphics g(&dest);
    for (int pointSize : {font.GetPointSize(), 7, 40}) {
        font.SetPointSize(pointSize);
        (void)font.StringWidth(text);
        font.DrawString(&g, 2, 20, text, Vell::Color(200, 100, 50), Vell::Rect());
    }
    font.SetScale(0.5);
    font.DrawString(&g, -5, 10, text, Vell::Color::White, Vell::Rect());
    return 0;
}
