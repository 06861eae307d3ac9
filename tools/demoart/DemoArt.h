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
    // A filled disc. A SLACK of R takes in the pixels within R and a half, so that the disc has no lone pixel at its
    // top, bottom and sides (which reads as a tick on a drawing of fine lines).
    void Disc(int cx, int cy, int r, uint32_t c, int slack = 0) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r + slack) Put(x, y, c);
    }
    // An outline THICK pixels wide inside the box: door frames, panels, buttons.
    void Frame(int x0, int y0, int w, int h, int thick, uint32_t c) {
        Rect(x0, y0, w, thick, c), Rect(x0, y0 + h - thick, w, thick, c);
        Rect(x0, y0, thick, h, c), Rect(x0 + w - thick, y0, thick, h, c);
    }
    // A straight line of width 1 + 2 * HALF, for planks, struts and the tick of a done mark.
    void Line(int x0, int y0, int x1, int y1, int half, uint32_t c) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            const int x = x0 + (steps ? (x1 - x0) * i / steps : 0), y = y0 + (steps ? (y1 - y0) * i / steps : 0);
            Rect(x - half, y - half, 2 * half + 1, 2 * half + 1, c);
        }
    }
    // Vertical blend between two opaque colours: the scenes' skies and floors.
    void Gradient(int y0, int h, uint32_t top, uint32_t bottom) { GradientBox(0, y0, mImage.mWidth, h, top, bottom); }
    // The same within a box: a window's sky, a panel.
    void GradientBox(int x0, int y0, int w, int h, uint32_t top, uint32_t bottom) {
        for (int y = 0; y < h; ++y) {
            uint32_t c = 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = int((top >> shift) & 0xFF), b = int((bottom >> shift) & 0xFF);
                c |= uint32_t(a + (b - a) * y / (h > 1 ? h - 1 : 1)) << shift;
            }
            Rect(x0, y0 + y, w, 1, c);
        }
    }
};

// COLOUR with its red, green and blue scaled by F (below 1 darker, above 1 lighter), its alpha kept.
inline uint32_t Shade(uint32_t c, double f) {
    uint32_t out = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::clamp(int(((c >> shift) & 0xFF) * f), 0, 255)) << shift;
    return out;
}

// The demo game's one palette: every room draws with these, so the scenes read as one house.
namespace Palette {
constexpr uint32_t kInk = 0xFF1E1A24;        // outlines and text on light grounds
constexpr uint32_t kPaper = 0xFFF6EED8;      // notes, bubbles, plaques
constexpr uint32_t kWallTop = 0xFF3E5A50, kWallBottom = 0xFF2C4038;  // dark, so white hover labels read on it
constexpr uint32_t kWood = 0xFF8A5A30, kWoodDark = 0xFF5A3418, kWoodLight = 0xFFB07840;
constexpr uint32_t kBrass = 0xFFE0B848;
constexpr uint32_t kLeaf = 0xFF4A8A38, kLeafDark = 0xFF2A5A20;
constexpr uint32_t kSkyTop = 0xFF6A9ED8, kSkyBottom = 0xFFB8D8F0;
constexpr uint32_t kDone = 0xFF3A9A48;       // rooms and steps done
constexpr uint32_t kBar = 0xFF3A2A20, kBarEdge = 0xFF1E140E;  // the inventory bar
} // namespace Palette

// The inventory bar every scene draws behind the configured slots (y 560, x 120 to 610).
inline void InventoryBar(Canvas& c) {
    c.Rect(0, 520, 800, 80, Palette::kBarEdge);
    c.Rect(0, 524, 800, 76, Palette::kBar);
    for (int k = 0; k < 8; ++k) {
        c.Rect(110 + k * 70, 530, 62, 60, Palette::kBarEdge);
        c.Rect(113 + k * 70, 533, 56, 54, 0xFF4A3828);
    }
}

// The paper behind a scene's line of text (ink on paper reads on any ground), as scenes/<SCENE>/pad.png.
void SavePad(const std::string& root, const std::string& scene);

// A button with a capital WORD on it (Letters at scale 3), FACE coloured with a darker rim, as scenes/NAME.png.
void SaveWordButton(const std::string& root, const std::string& name, const std::string& word, uint32_t face,
                    uint32_t ink);

// The hint bulb, lit (hint_btn) and dark while it recharges (hint_off), as pictures of the folder FOLDER
// ("scenes/study/"): the corner of the bar of every scene and room that gives hints.
void SaveHintBulb(const std::string& root, const std::string& folder);

// Capital letters, digits and a few signs in a 5 x 7 grid, drawn SCALE times as big with their top left at (X, Y):
// for words that are part of a picture (the comic's answer buttons), where no font is at hand. Other characters
// leave a gap.
void Letters(Canvas& c, int x, int y, const std::string& text, int scale, uint32_t colour);
// The width Letters takes for TEXT at SCALE.
inline int LettersWidth(const std::string& text, int scale) { return int(text.size()) * 6 * scale - scale; }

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
