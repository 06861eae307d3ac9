// makedemodata OUT_FOLDER: draws every picture and synthesises every sound of the demo game into OUT_FOLDER (the
// data/ folder). Everything is made from code, so the output is the same on every run and CI can compare it with
// the committed files.
#include "tools/demoart/DemoArt.h"
#include "tools/ToolArgs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace DemoArt;

// Cursor kind k: an arrow of its own colour, so the kinds can be told apart when playing. Each has a strip of four
// cels (the animation) beside it, the arrow turning a little from cel to cel.
void DrawCursor(Canvas& c, int ox, int k, int cel) {
    const uint32_t colours[14] = {0xFFFFFFFF, 0xFFF0F0F0, 0xFFFFD040, 0xFF60FF60, 0xFF60C0FF, 0xFFFF8040, 0xFFC080FF,
                                  0xFFFF6080, 0xFF40FFE0, 0xFFD0D0D0, 0xFFA0A0A0, 0xFFFFFFA0, 0xFF80FF80, 0xFFFFC0C0};
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x <= y / 2 + cel; ++x) c.Put(ox + x + 2, y + 2, y == 23 || x == y / 2 + cel ? 0xFF000000 : colours[k]);
    c.Disc(ox + 22, 22, 3 + k % 4, 0xFF202020);
}

void MakeImages(const std::string& root) {
    // Shared pictures.
    {
        Canvas splash(800, 600, 0xFF102040);
        splash.Gradient(0, 600, 0xFF102040, 0xFF4070A0);
        for (int i = 0; i < 12; ++i) splash.Disc(120 + i * 50, 300 + int(60 * std::sin(i * 0.7)), 14, 0xFFFFD060);
        Save(root, "images/splash", splash);
        Canvas pause(800, 600, 0x80000000);
        pause.Rect(350, 250, 35, 100, 0xFFFFFFFF);
        pause.Rect(415, 250, 35, 100, 0xFFFFFFFF);
        Save(root, "images/pause", pause);
        Canvas missing(64, 64, 0xFFFF00FF);
        for (int i = 0; i < 64; ++i) missing.Put(i, i, 0xFF000000), missing.Put(63 - i, i, 0xFF000000);
        Save(root, "images/404", missing);
        // The interface overlay every scene draws at its top left corner: the demo game has nothing to put there, so
        // it is left clear rather than leaving a mark in every scene.
        Canvas candy(1, 1, 0);
        Save(root, "images/candy", candy);
    }
    // The particle sprite: a soft white spot the effects tint. Every emitter first loads the engine's default sprite
    // name, relative to the game folder, so the spot is kept under that name and the effects use it too.
    {
        Canvas spot(16, 16, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double d = std::hypot(x - 7.5, y - 7.5) / 8.0;
                const double a = d < 1 ? (1 - d) * (1 - d) : 0;
                spot.Put(x, y, uint32_t(std::lround(a * 255)) << 24 | 0xFFFFFF);
            }
        Save(root, "data/particles/gfx_spot_01", spot);
    }
    for (int k = 0; k < 14; ++k) {
        Canvas cursor(32, 32, 0);
        DrawCursor(cursor, 0, k, 0);
        Save(root, "images/cursors/cur" + std::to_string(k), cursor);
        Canvas strip(128, 32, 0);
        for (int cel = 0; cel < 4; ++cel) DrawCursor(strip, cel * 32, k, cel);
        Save(root, "images/cursors/cur" + std::to_string(k) + "_ani", strip);
    }
}

void MakeSounds(const std::string& root) {
    SaveSound(root, "sounds/click", 0.08, [](double t, Noise&) { return std::sin(2 * kPi * 1200 * t) * std::exp(-t * 40); });
    SaveSound(root, "sounds/found", 0.4, [](double t, Noise&) {
        const double f = t < 0.2 ? 660 : 990;
        return 0.7 * std::sin(2 * kPi * f * t) * std::exp(-std::fmod(t, 0.2) * 8);
    });
    SaveSound(root, "sounds/door", 0.6, [](double t, Noise& n) { return 0.5 * n.Next() * std::exp(-t * 6) + 0.3 * std::sin(2 * kPi * 90 * t); });
    SaveSound(root, "sounds/locked", 0.25, [](double t, Noise&) { return 0.6 * std::sin(2 * kPi * 180 * t) * (std::sin(2 * kPi * 30 * t) > 0 ? 1 : 0.3); });
    SaveSound(root, "sounds/bird", 0.5, [](double t, Noise&) { return 0.5 * std::sin(2 * kPi * (2400 + 800 * std::sin(2 * kPi * 9 * t)) * t) * std::exp(-t * 4); });
    SaveSound(root, "sounds/wind", 2.0, [](double t, Noise& n) { return 0.25 * n.Next() * (0.6 + 0.4 * std::sin(2 * kPi * 0.5 * t)); });
    SaveSound(root, "sounds/type", 0.03, [](double t, Noise& n) { return 0.5 * n.Next() * std::exp(-t * 150); });
    // The tune: a short melody of sine notes, looped by the music player.
    SaveSound(root, "music/tune", 4.0, [](double t, Noise&) {
        static const double notes[8] = {262, 330, 392, 523, 392, 330, 294, 349};
        const int k = int(t * 2) % 8;
        const double local = std::fmod(t, 0.5);
        return 0.35 * std::sin(2 * kPi * notes[k] * t) * std::exp(-local * 3);
    });
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = ToolArgs::Check(argc, argv, "makedemodata OUT_FOLDER", argc == 2); status >= 0)
        return status;
    MakeImages(argv[1]);
    MakeSounds(argv[1]);
    RunRegistered(argv[1]);
    return Failed() ? 1 : 0;
}
