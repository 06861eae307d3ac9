// The playroom: a green board in a wooden frame on which the die is thrown and breakout and pong are played, the
// pictures the games take from the scene's objects, the die's model (a cube in the model file's text form) with two
// textures of pips, and its shadow.
#include "tools/demoart/DemoArt.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace DemoArt;

constexpr uint32_t kFelt = 0xFF2E6B45;
constexpr uint32_t kFeltDark = 0xFF24573A;
constexpr uint32_t kWood = 0xFF8A5A32;
constexpr uint32_t kWoodDark = 0xFF5E3B1E;

// A block with a lighter top edge and a darker bottom edge, so it reads as raised.
void Block(Canvas& c, int x, int y, int w, int h, uint32_t fill, uint32_t light, uint32_t dark) {
    c.Rect(x, y, w, h, fill);
    c.Rect(x, y, w, 2, light);
    c.Rect(x, y + h - 2, w, 2, dark);
}

// One face of the die, value 1..6, in a 64 x 64 cell.
void DieFace(Canvas& c, int ox, int oy, int value, uint32_t face, uint32_t pip) {
    // The face colour runs to the cell's edges: the model's corners sample a little inside the cell, and a border
    // drawn there would show as dark specks where an edge's samples fall on it. The faces' shading marks the edges.
    c.Rect(ox, oy, 64, 64, face);
    const auto dot = [&](int dx, int dy) { c.Disc(ox + 32 + dx * 16, oy + 32 + dy * 16, 6, pip); };
    if (value % 2 == 1) dot(0, 0);
    if (value >= 2) dot(-1, -1), dot(1, 1);
    if (value >= 4) dot(1, -1), dot(-1, 1);
    if (value == 6) dot(-1, 0), dot(1, 0);
}

// The six faces side by side, value v in the cell ((v - 1) % 3, (v - 1) / 3).
void SaveDieTexture(const std::string& root, const std::string& name, uint32_t face, uint32_t pip) {
    Canvas c(192, 128, face);
    for (int v = 1; v <= 6; ++v) DieFace(c, (v - 1) % 3 * 64, (v - 1) / 3 * 64, v, face, pip);
    Save(root, name, c);
}

// The cube as the model file writes it: each face its own four corners, its cell of the texture and its normal, two
// triangles in the position / texture / normal form. The faces whose numbers the die reports when they face up:
// +z 5, -z 2, +x 1, -x 6, +y 3, -y 4.
void SaveDieModel(const std::string& root) {
    struct Face {
        int value;
        int corners[4][3];
        int normal[3];
    };
    const Face faces[6] = {
        {5, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {0, 0, 1}},
        {2, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}, {0, 0, -1}},
        {1, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}, {1, 0, 0}},
        {6, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, {-1, 0, 0}},
        {3, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}, {0, 1, 0}},
        {4, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, {0, -1, 0}},
    };
    std::string text = "# the die: a cube of side 2.8 about its centre\n";
    char line[96];
    for (const Face& f : faces)
        for (const auto& p : f.corners) {
            std::snprintf(line, sizeof line, "v %.1f %.1f %.1f\n", 1.4 * p[0], 1.4 * p[1], 1.4 * p[2]);
            text += line;
        }
    // Texture rows count from the bottom in the file.
    const double du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
    for (const Face& f : faces) {
        const int col = (f.value - 1) % 3, row = (f.value - 1) / 3;
        for (int k = 0; k < 4; ++k) {
            std::snprintf(line, sizeof line, "vt %.4f %.4f\n", (col + 0.04 + 0.92 * du[k]) / 3.0,
                          1.0 - (row + 0.04 + 0.92 * dv[k]) / 2.0);
            text += line;
        }
    }
    for (const Face& f : faces) {
        std::snprintf(line, sizeof line, "vn %d %d %d\n", f.normal[0], f.normal[1], f.normal[2]);
        text += line;
    }
    for (int i = 0; i < 6; ++i) {
        const int a = 4 * i + 1, n = i + 1;
        std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, n, a + 1, a + 1, n, a + 2, a + 2, n);
        text += line;
        std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, n, a + 2, a + 2, n, a + 3, a + 3, n);
        text += line;
    }
    const std::filesystem::path path = std::filesystem::path(root) / "images/3d/dice.obj";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

DEMO_ART(playroom) {
    // The room: a wall, a wooden floor and the board.
    Canvas bk(800, 600, 0xFFD8C8A8);
    bk.Gradient(0, 600, 0xFFE2D3B2, 0xFFB89A70);
    for (int y = 20; y < 600; y += 40) bk.Rect(0, y, 800, 1, 0xFFA8885E);
    bk.Rect(120, 31, 601, 493, kWoodDark);
    bk.Rect(126, 37, 589, 481, kWood);
    bk.Rect(146, 57, 549, 441, kFelt);
    for (int y = 57; y < 498; y += 6)
        for (int x = 146 + (y / 6) % 2 * 3; x < 695; x += 6) bk.Put(x, y, kFeltDark);
    Save(root, "scenes/playroom/bk", bk);

    // The pictures the games take from objects.
    Canvas brickRed(88, 20, 0);
    Block(brickRed, 0, 0, 88, 20, 0xFFC0402C, 0xFFE07058, 0xFF80281C);
    Save(root, "scenes/playroom/brick1", brickRed);
    Canvas brickGold(88, 20, 0);
    Block(brickGold, 0, 0, 88, 20, 0xFFE0B030, 0xFFF8D870, 0xFF987018);
    Save(root, "scenes/playroom/brick2", brickGold);
    Canvas bat(90, 14, 0);
    Block(bat, 0, 0, 90, 14, 0xFFC89050, 0xFFE8C088, kWoodDark);
    Save(root, "scenes/playroom/bat", bat);
    Canvas paddle1(14, 80, 0);
    Block(paddle1, 0, 0, 14, 80, 0xFF3C6CC8, 0xFF80A8F0, 0xFF203C80);
    Save(root, "scenes/playroom/paddle1", paddle1);
    Canvas paddle2(14, 80, 0);
    Block(paddle2, 0, 0, 14, 80, 0xFFC83C50, 0xFFF08090, 0xFF802030);
    Save(root, "scenes/playroom/paddle2", paddle2);
    // The ball: white with a red band, so that its spin shows.
    Canvas ball(16, 16, 0);
    ball.Disc(8, 8, 7, 0xFFF4F0E8);
    for (int x = 2; x < 14; ++x) ball.Put(x, 7, 0xFFD03030), ball.Put(x, 8, 0xFFD03030);
    Save(root, "scenes/playroom/ball", ball);

    // The way back to the hallway: an arrow pointing left on a wooden plate.
    Canvas back(64, 40, 0);
    Block(back, 0, 0, 64, 40, kWood, 0xFFB07A48, kWoodDark);
    for (int x = 12; x < 52; ++x) {
        const int half = x < 28 ? x - 12 : 5;
        back.Rect(x, 20 - half, 1, 2 * half + 1, 0xFFF4ECD8);
    }
    Save(root, "scenes/playroom/back", back);

    // The die: ivory with black pips, and gold with dark red pips after a high roll.
    SaveDieTexture(root, "images/3d/dice0", 0xFFF4ECD8, 0xFF202020);
    SaveDieTexture(root, "images/3d/dice1", 0xFFE8C040, 0xFF701818);
    Canvas shadow(64, 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            if (d < 1) shadow.Put(x, y, uint32_t(std::lround(150 * (1 - d * d))) << 24);
        }
    Save(root, "images/3d/shadow", shadow);
    SaveDieModel(root);
}
