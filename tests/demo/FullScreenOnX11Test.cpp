// The demo game's first start is full screen. On a real X server, with a window manager and without one (where
// nobody answers the full-screen request), the screen must show the whole 800 x 600 picture scaled to fit, and a
// click of the real pointer must reach the game where the screen shows the thing clicked. The screen is read with
// xwd and clicked with xdotool, as a person would see and click it; run under Xvfb only.
#include "engine/graphics/ImageLib.h"
#include "tests/demo/DemoPlaySupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace DemoPlay;

namespace {
namespace fullx11 {

struct ScreenShot {
    int mWidth = 0, mHeight = 0;
    std::vector<std::uint32_t> mRgb;  // 0xRRGGBB
};

std::uint32_t BigEndian32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

int LowestBit(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The root window as xwd writes it: a header of big-endian words, the window's name, the colour map, then the
// pixels in the byte order the header names.
bool ReadScreen(const std::string& file, ScreenShot& shot) {
    if (std::system(("xwd -root -silent -out '" + file + "'").c_str()) != 0) return false;
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 100) return false;
    const auto word = [&](int index) { return BigEndian32(&bytes[static_cast<size_t>(index) * 4]); };
    const std::uint32_t headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7);
    const std::uint32_t bytesPerLine = word(12), colours = word(19);
    const std::uint32_t red = word(14), green = word(15), blue = word(16);
    const size_t start = headerSize + static_cast<size_t>(colours) * 12;
    // The stride tells the bytes a pixel takes: xwd has named 24 bits per pixel for rows of four bytes each.
    const std::uint32_t step = width == 0 ? 0 : bytesPerLine / width;
    if ((step != 3 && step != 4) || bytes.size() < start + static_cast<size_t>(bytesPerLine) * height) return false;
    shot.mWidth = static_cast<int>(width);
    shot.mHeight = static_cast<int>(height);
    shot.mRgb.resize(static_cast<size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = &bytes[start + static_cast<size_t>(y) * bytesPerLine + x * step];
            std::uint32_t v = 0;
            for (std::uint32_t k = 0; k < step; ++k)
                v = byteOrder == 0 ? v | std::uint32_t{p[k]} << (8 * k) : v << 8 | p[k];
            shot.mRgb[static_cast<size_t>(y) * width + x] = ((v & red) >> LowestBit(red)) << 16 |
                                                            ((v & green) >> LowestBit(green)) << 8 |
                                                            ((v & blue) >> LowestBit(blue));
        }
    }
    return true;
}

// Where a point of the game's screen is on the display: the picture scaled to fit and centred.
struct OnScreen {
    int mX, mY;
};
OnScreen ToScreen(int screenWidth, int screenHeight, double x, double y) {
    const double scale = std::min(screenWidth / 800.0, screenHeight / 600.0);
    return {static_cast<int>((screenWidth - 800 * scale) / 2 + (x + 0.5) * scale),
            static_cast<int>((screenHeight - 600 * scale) / 2 + (y + 0.5) * scale)};
}

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 24) return false;
    return true;
}

} // namespace fullx11
} // namespace

using FullScreenOnX11 = DemoGameTest;

// The study shows whole, and the key is used from the inventory bar with the real pointer: picked there and put on
// the door, which opens to the garden.
TEST_F(FullScreenOnX11, TheWholePictureShowsAndTheInventoryBarTakesClicks) {
    using namespace fullx11;
    EnterDirectly("scenes/study/");
    ScreenShot screen;
    int matching = -1, samples = 0;
    const auto realClick = [&screen](Player& p, const char* name) {
        const QuestObject* o = p.Object(name);
        ASSERT_NE(o, nullptr) << name;
        const OnScreen at = ToScreen(screen.mWidth, screen.mHeight, (o->mCorners[0].mX + o->mCorners[2].mX) / 2,
                                     (o->mCorners[0].mY + o->mCorners[2].mY) / 2);
        const std::string command =
            "xdotool mousemove --sync " + std::to_string(at.mX) + " " + std::to_string(at.mY) + " click 1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    };
    const std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"study", [](Player& p) { return p.InScene("study") && p.Object("key") && !p.mApp.mIsWindowed; },
         [](Player&) {}},
        {"key", After(10), [](Player& p) { p.ClickObject("key"); }},
        {"key in inventory", [](Player& p) { return p.Object("key")->mInInventory && p.AtRest("key"); },
         [](Player&) {}},
        {"screen read", After(30),
         [&](Player& p) {
             // The frame last presented against what the display shows of it, on a grid over the whole picture.
             const std::string frameFile = (mRoot / "frame.png").string();
             ASSERT_TRUE(p.mApp.GetDisplay()->WriteScreenshot(frameFile));
             ASSERT_TRUE(ReadScreen((mRoot / "screen.xwd").string(), screen)) << "xwd could not read the screen";
             ImageLib::ImagePtr frame = ImageLib::LoadImageFile(frameFile, false);
             ASSERT_TRUE(frame && frame->GetWidth() == 800 && frame->GetHeight() == 600);
             matching = 0;
             for (int y = 10; y < 600; y += 20) {
                 for (int x = 10; x < 800; x += 20) {
                     const OnScreen at = ToScreen(screen.mWidth, screen.mHeight, x, y);
                     const std::uint32_t shown =
                         screen.mRgb[static_cast<size_t>(at.mY) * static_cast<size_t>(screen.mWidth) +
                                     static_cast<size_t>(at.mX)];
                     matching += Near(shown, frame->GetBits()[y * 800 + x] & 0xFFFFFF) ? 1 : 0;
                     ++samples;
                 }
             }
             realClick(p, "key");
         }},
        {"key taken from the bar", After(8), [&](Player& p) { realClick(p, "door"); }},
        {"garden", [](Player& p) { return p.InScene("garden"); }, [](Player& p) { p.mApp.StopApplication(); }},
    };
    PlayRecordedThenReplayed(steps, 600);
    ASSERT_GT(samples, 0);
    // The software cursor and a moving sparkle may differ; a cut or enlarged picture differs almost everywhere.
    EXPECT_GE(matching, samples * 95 / 100) << matching << " of " << samples << " points of the picture shown, on a "
                                            << screen.mWidth << "x" << screen.mHeight << " screen";
}
