#pragma once
// What the demo game's picture and sound makers share: a canvas to draw on, a deterministic noise source, and the
// writers that put their results into the data folder. Each room of the demo game draws its own art in a file of its
// own in this folder and registers it with DEMO_ART, so rooms are added without touching the others.
#include "engine/graphics/ImageLib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace DemoArt {

using Vell::ImageLib::Image;

constexpr double kPi = 3.14159265358979323846;

struct Canvas {
    Image mImage;
    Canvas(int w, int h, uint32_t fill) {
        mImage.Allocate(w, h);
        for (int i = 0; i < w * h; ++i) mImage.GetBits()[i] = fill;
    }
    void Put(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < mImage.mWidth && y < mImage.mHeight) mImage.GetBits()[y * mImage.mWidth + x] = c;
    }
    void Rect(int x0, int y0, int w, int h, uint32_t c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) Put(x, y, c);
    }
    void Disc(int cx, int cy, int r, uint32_t c) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Put(x, y, c);
    }
    // Vertical blend between two opaque colours: the scenes' skies and floors.
    void Gradient(int y0, int h, uint32_t top, uint32_t bottom) {
        for (int y = 0; y < h; ++y) {
            uint32_t c = 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = int((top >> shift) & 0xFF), b = int((bottom >> shift) & 0xFF);
                c |= uint32_t(a + (b - a) * y / (h > 1 ? h - 1 : 1)) << shift;
            }
            Rect(0, y0 + y, mImage.mWidth, 1, c);
        }
    }
};

// A small deterministic noise source, so that the sounds are the same bytes on every machine.
struct Noise {
    uint32_t mState = 0x2545F491;
    double Next() {
        mState ^= mState << 13, mState ^= mState >> 17, mState ^= mState << 5;
        return double(mState & 0xFFFF) / 32768.0 - 1.0;
    }
};

// Writes a picture as NAME.png under the data folder ROOT, making its folders; a failure is reported and remembered.
void Save(const std::string& root, const std::string& name, const Canvas& canvas);

// Writes SECONDS of WAVE (t, noise) -> [-1, 1] as NAME.wav (22050 Hz, mono, 16 bits) with soft ends.
void SaveSound(const std::string& root, const std::string& name, double seconds,
               const std::function<double(double, Noise&)>& wave);

// True once any write failed.
bool Failed();

// A room's maker, run by makedemodata after the shared pictures and sounds.
using Maker = void (*)(const std::string& root);
struct Register {
    Register(const char* room, Maker maker);
};
void RunRegistered(const std::string& root);

} // namespace DemoArt

// DEMO_ART(room) { ... root ... }: the art of one room, registered at start-up.
#define DEMO_ART(room)                                                                                                 \
    static void DemoArtMake_##room(const std::string& root);                                                          \
    static const ::DemoArt::Register kDemoArtRegister_##room(#room, &DemoArtMake_##room);                           \
    static void DemoArtMake_##room(const std::string& root)
