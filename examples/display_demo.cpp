// Opens the 800x600 display, draws a gradient, a few images (opaque, colour-keyed, translucent, rotated, additive)
// and lines into the frame, and presents it with the software cursor on top.
//   display_demo                      shows it in a window for a few seconds
//   display_demo --headless OUT.png   presents without a window and saves the presented frame
//   display_demo --3d ...             draws through the accelerated renderer instead of the software rasterisers
//   display_demo --headless --3d OUT.png --compare-software N
//                                     also draws the frame in software and fails when more than N per mille of the
//                                     pixels differ by more than 24 in a channel (filtering and texel sampling differ)
// Options come in any order; OUT.png is the one argument that is not an option.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/display/FrameCapture.h"
#include "engine/graphics/ImageHost.h"

using namespace Vell;

namespace {

// Images build their native copies in the display's layout.
class DemoImageHost : public StandaloneImageHost {
public:
    const NativeDisplay* GetNativeDisplay() const override { return mDisplay ? mDisplay : &mDisplay888; }
    const NativeDisplay* mDisplay = nullptr;
    NativeDisplay mDisplay888 = NativeDisplay::Make888();
};

std::unique_ptr<DDImage> MakeImage(int w, int h, uint32_t (*pixel)(int x, int y, int w, int h)) {
    std::vector<uint32_t> bits(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bits[size_t(y) * w + x] = pixel(x, y, w, h);
    auto image = std::make_unique<DDImage>();
    image->SetPixels(bits.data(), w, h, true);
    return image;
}

uint32_t Checker(int x, int y, int, int) { return ((x / 16 + y / 16) % 2) ? 0xFFE0C040 : 0xFF303890; }

uint32_t Ring(int x, int y, int w, int h) {
    const double dx = x - w / 2.0 + 0.5, dy = y - h / 2.0 + 0.5, r = std::sqrt(dx * dx + dy * dy);
    if (r > w / 2.0 || r < w / 4.0) return 0;
    return 0xFF20E0A0;
}

uint32_t Glow(int x, int y, int w, int h) {
    const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
    const double a = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
    return uint32_t(a * 255) << 24 | 0xFF8040;
}

uint32_t Arrow(int x, int y, int, int) {
    const int cx = std::abs(x - 15), cy = std::abs(y - 15);
    return cx + cy < 10 ? (cx + cy < 8 ? 0xFFFFFFFF : 0xFF000000) : 0;
}

void DrawScene(DDInterface& display) {
    DDImage* screen = display.GetScreenImage();
    for (int y = 0; y < 600; ++y)
        screen->FillRect(Rect(0, y, 800, 1), Color(y * 255 / 599, 64, 255 - y * 255 / 599), DRAWMODE_NORMAL);

    auto checker = MakeImage(128, 128, Checker);
    auto ring = MakeImage(96, 96, Ring);
    auto glow = MakeImage(160, 160, Glow);
    screen->Blt(checker.get(), 40, 40, Rect(0, 0, 128, 128), Color::White, DRAWMODE_NORMAL);
    screen->Blt(checker.get(), 200, 40, Rect(0, 0, 128, 128), Color(255, 128, 128, 160), DRAWMODE_NORMAL);
    screen->StretchBlt(checker.get(), Rect(360, 40, 200, 100), Rect(0, 0, 128, 128), Rect(0, 0, 800, 600), Color::White,
                       DRAWMODE_NORMAL, true);
    screen->BltMirror(checker.get(), 600, 40, Rect(0, 0, 128, 128), Color::White, DRAWMODE_NORMAL);
    for (int i = 0; i < 5; ++i)
        screen->Blt(ring.get(), 40 + i * 110, 220, Rect(0, 0, 96, 96), Color::White, DRAWMODE_NORMAL);
    screen->Blt(glow.get(), 80, 360, Rect(0, 0, 160, 160), Color::White, DRAWMODE_NORMAL);
    screen->Blt(glow.get(), 260, 360, Rect(0, 0, 160, 160), Color::White, DRAWMODE_ADDITIVE);
    screen->BltRotated(checker.get(), 500.0f, 380.0f, Rect(0, 0, 128, 128), Rect(0, 0, 800, 600), Color::White,
                       DRAWMODE_NORMAL, 0.5, 64.0f, 64.0f);
    for (int i = 0; i < 12; ++i) {
        const double a = i * 3.14159265 / 12;
        screen->DrawLine(680, 470, 680 + 100 * std::cos(a), 470 + 100 * std::sin(a), Color(255, 255, 255), 0);
        screen->DrawLineAA(680, 470, 680 - 100 * std::cos(a), 470 - 100 * std::sin(a), Color(255, 255, 0), 0);
    }
    screen->FillRect(Rect(20, 560, 760, 20), Color(0, 0, 0, 128), DRAWMODE_NORMAL);
}

// Starts a display, draws the scene and presents it; the presented frame is left in `frame`.
DisplayResult Present(DemoImageHost& host, DisplayHost& app, bool is3D, bool headless, std::unique_ptr<DDInterface>& out,
                      std::unique_ptr<DDImage>& cursor) {
    out = std::make_unique<DDInterface>(&app);
    DDInterface& display = *out;
    host.mDisplay = &display;
    host.mIs3D = is3D;
    display.mIs3D = is3D;
    if (headless) display.SetPresenter(CreateNullSurfacePresenter());
    DisplayResult result = display.Init(nullptr, true);
    if (result != RESULT_OK) return result;
    cursor = MakeImage(31, 31, Arrow);
    display.SetCursorImage(cursor.get());
    if (is3D && display.mD3D->Device())
        std::printf("display_demo: 3-D renderer \"%s\"%s\n", display.mD3D->Device()->Caps().name.c_str(),
                    display.mD3D->Device()->DrawsInPlace() ? ", drawing in place" : "");
    DrawScene(display);
    display.SetCursorPos(420, 300);
    return display.Redraw() ? RESULT_OK : RESULT_FAIL;
}

} // namespace

int main(int argc, char** argv) {
    std::string headlessOut;
    bool headless = false, is3D = false;
    int comparePerMille = -1;
    bool usable = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) headless = true;
        else if (std::strcmp(argv[i], "--3d") == 0) is3D = true;
        else if (std::strcmp(argv[i], "--compare-software") == 0 && i + 1 < argc) comparePerMille = std::atoi(argv[++i]);
        else if (argv[i][0] != '-' && headlessOut.empty()) headlessOut = argv[i];
        else usable = false;
    }
    if (!usable || headless != !headlessOut.empty()) {
        std::fprintf(stderr, "usage: display_demo [--3d] [--headless OUT.png [--compare-software N]]\n");
        return 2;
    }

    DemoImageHost host;
    ImageHost::SetCurrent(&host);
    DisplayHost app;
    app.mWidth = 800;
    app.mHeight = 600;
    app.mImageHost = &host;
    std::unique_ptr<DDInterface> owned;
    std::unique_ptr<DDImage> cursor;
    DisplayResult result = Present(host, app, is3D, !headlessOut.empty(), owned, cursor);
    DDInterface& display = *owned;
    if (result != RESULT_OK) {
        std::fprintf(stderr, "display_demo: %s: %s\n", DDInterface::ResultToString(result),
                     display.mErrorString.c_str());
        return 1;
    }
    if (!headlessOut.empty()) {
        if (!SavePresentedFrame(display, headlessOut)) {
            std::fprintf(stderr, "display_demo: could not write %s\n", headlessOut.c_str());
            return 1;
        }
        if (comparePerMille < 0) return 0;
        std::vector<uint32_t> frames[2];
        int w = 0, h = 0;
        display.GetPresenter()->LastFrame(frames[0], w, h);
        std::unique_ptr<DDInterface> other;
        std::unique_ptr<DDImage> otherCursor;
        cursor.reset();
        owned.reset();
        if (Present(host, app, !is3D, true, other, otherCursor) != RESULT_OK) return 1;
        other->GetPresenter()->LastFrame(frames[1], w, h);
        if (frames[0].size() != frames[1].size() || frames[0].empty()) return 1;
        size_t off = 0;
        for (size_t i = 0; i < frames[0].size(); ++i)
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int(frames[0][i] >> s & 0xFF) - int(frames[1][i] >> s & 0xFF)) > 24) {
                    ++off;
                    break;
                }
        const size_t perMille = off * 1000 / frames[0].size();
        std::printf("display_demo: %zu of %zu pixels differ from the other path (%zu per mille, limit %d)\n", off,
                    frames[0].size(), perMille, comparePerMille);
        return perMille <= size_t(comparePerMille) ? 0 : 1;
    }
    // Let the cursor wander for a few seconds, as the cursor thread would move it, then present once more.
    for (int step = 0; step < 300; ++step) {
        display.SetCursorPos(400 + int(300 * std::cos(step / 30.0)), 300 + int(200 * std::sin(step / 20.0)));
        display.ShowScreenChanges();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
