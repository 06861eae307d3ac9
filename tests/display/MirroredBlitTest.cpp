// Mirrored blits on every kind of image: a software image, a display image made without a display, and display
// images on a 32- and a 16-bit display. On each, an exact mirror (DrawImageMirror, a transform scaled (-1, 1), or
// (-1, 2) for the mirrored stretch) draws what the plain blit of the picture turned by hand draws, bit for bit.
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/display/DDImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Transform2D.h"
#include "tests/display/DisplayFixture.h"

namespace Vell {
namespace {
namespace mirrorblit {

constexpr int kSide = 40;

// A picture whose left and right differ in every row: a ramp, with clear, partly clear or opaque pixels by kind.
std::vector<uint32_t> Picture(int w, int h, const std::string& alpha) {
    std::vector<uint32_t> bits(size_t(w) * h);
    std::mt19937 random(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t a = 0xFF;
            if (alpha == "clear" && (x + 2 * y) % 5 == 0) a = 0;
            if (alpha == "partial") a = (x * 37 + y * 11) & 0xFF;
            bits[size_t(y) * w + x] = a << 24 | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 |
                                      (random() & 0xFF);
        }
    return bits;
}

std::vector<uint32_t> TurnedByHand(const std::vector<uint32_t>& bits, int w, int h) {
    std::vector<uint32_t> out(bits.size());
    for (int y = 0; y < h; ++y)
        std::reverse_copy(bits.begin() + y * w, bits.begin() + (y + 1) * w, out.begin() + y * w);
    return out;
}

struct Draw {
    const char* what;
    // Draws the picture mirrored (true) or the picture turned by hand plainly (false).
    std::function<void(Graphics&, Image*, bool)> run;
};

const Draw kDraws[] = {
    {"DrawImageMirror, clipped on the left",
     [](Graphics& g, Image* image, bool mirrored) {
         if (mirrored) g.DrawImageMirror(image, -7, 3);
         else g.DrawImage(image, -7, 3);
     }},
    {"transform scaled (-1, 1)",
     [](Graphics& g, Image* image, bool mirrored) {
         // The mirror lands where the transform without a scale puts the picture.
         Transform2D t;
         if (mirrored) t.Scale(-1.0f, 1.0f);
         t.Translate(20, 20);
         g.DrawImageTransform(image, t, 0, 0);
     }},
    {"transform scaled (-1, 2), a fast mirrored stretch",
     [](Graphics& g, Image* image, bool mirrored) {
         g.SetFastStretch(true);
         Transform2D t;
         t.Scale(mirrored ? -1.0f : 1.0f, 2.0f);
         t.Translate(20, 20);
         g.DrawImageTransform(image, t, 0, 0);
     }},
};

} // namespace mirrorblit

class MirroredBlit : public DisplayTest {
protected:
    // A destination of the kind named, holding an opaque background.
    std::unique_ptr<MemoryImage> Destination(const std::string& kind) {
        std::unique_ptr<MemoryImage> image;
        if (kind == "memory") image = std::make_unique<MemoryImage>(&mHost);
        else if (kind == "display image without a display") image = std::make_unique<DDImage>(nullptr);
        else image = std::make_unique<DDImage>(mDisplay.get());
        std::vector<uint32_t> background(size_t(kSide) * kSide);
        std::mt19937 random(5);
        for (uint32_t& p : background) p = random() | 0xFF000000u;
        image->SetPixels(background.data(), kSide, kSide, true);
        if (auto* dd = dynamic_cast<DDImage*>(image.get()); dd && mDisplay) {
            EXPECT_TRUE(dd->GetSurface()) << kind;
        }
        return image;
    }
    std::vector<uint32_t> Pixels(MemoryImage& image) {
        const uint32_t* p = image.GetPixels();
        return std::vector<uint32_t>(p, p + image.GetPixelCount());
    }
    static constexpr int kSide = mirrorblit::kSide;
};

TEST_F(MirroredBlit, EveryImageKindDrawsTheMirrorAsThePlainBlitOfTheTurnedPicture) {
    using namespace mirrorblit;
    const struct {
        const char* kind;
        int depth;
    } kinds[] = {{"memory", 0}, {"display image without a display", 0}, {"display 888", 32}, {"display 565", 16}};
    std::vector<uint32_t> memoryResult;
    for (const auto& kind : kinds) {
        if (kind.depth) ASSERT_EQ(Start(kind.depth, true, kind.depth == 16 ? kFormatR5G6B5 : kFormatX8R8G8B8),
                                  RESULT_OK);
        else mDisplay.reset(), mHost.mDisplay3 = nullptr;
        for (const char* alpha : {"opaque", "clear", "partial"})
            for (const bool palette : {false, true})
                for (const Color& color : {Color::White, Color(200, 120, 60, 160)})
                    for (const int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE})
                        for (const Draw& draw : kDraws) {
                            const std::string at = std::string(kind.kind) + ", " + alpha + (palette ? " palette" : "") +
                                                   (color.IsWhite() ? "" : ", tinted") +
                                                   (mode == DRAWMODE_ADDITIVE ? ", additive" : "") + ": " +
                                                   draw.what;
                            const int w = 23, h = 9;
                            const std::vector<uint32_t> bits = Picture(w, h, alpha);
                            const std::vector<uint32_t> turned = TurnedByHand(bits, w, h);
                            MemoryImage picture(&mHost), byHand(&mHost);
                            picture.SetPixels(bits.data(), w, h, true);
                            byHand.SetPixels(turned.data(), w, h, true);
                            if (palette) {
                                ASSERT_TRUE(picture.ConvertToPalette() && byHand.ConvertToPalette()) << at;
                            }
                            auto mirrored = Destination(kind.kind), plain = Destination(kind.kind);
                            const std::vector<uint32_t> before = Pixels(*mirrored);
                            for (auto& [target, image, mirror] :
                                 {std::tuple{mirrored.get(), &picture, true}, std::tuple{plain.get(), &byHand, false}}) {
                                Graphics g(target);
                                g.SetColorizeImages(!color.IsWhite());
                                g.SetColor(color);
                                g.SetDrawMode(mode);
                                draw.run(g, image, mirror);
                            }
                            const std::vector<uint32_t> got = Pixels(*mirrored);
                            EXPECT_EQ(got, Pixels(*plain)) << at;
                            const bool plainCase = !palette && mode == DRAWMODE_NORMAL && alpha == std::string("opaque");
                            if (plainCase && color.IsWhite()) {
                                const long changed = std::count_if(got.begin(), got.end(), [&, i = size_t(0)](uint32_t p) mutable {
                                    return p != before[i++];
                                });
                                EXPECT_GT(changed, 100) << at << ": the mirror drew nothing";
                            }
                        }
        // The picture opaque and plain lands alike on every kind of 32-bit image: the display's path and the
        // software one agree on it.
        if (kind.depth == 16) continue;
        const std::vector<uint32_t> bits = Picture(23, 9, "clear");
        MemoryImage picture(&mHost);
        picture.SetPixels(bits.data(), 23, 9, true);
        auto target = Destination(kind.kind);
        Graphics g(target.get());
        g.DrawImageMirror(&picture, 5, 5);
        std::vector<uint32_t> result = Pixels(*target);
        for (uint32_t& p : result) p |= 0xFF000000u;  // the display keeps no alpha
        if (memoryResult.empty()) memoryResult = result;
        else EXPECT_EQ(result, memoryResult) << kind.kind;
    }
}

} // namespace
} // namespace Vell
