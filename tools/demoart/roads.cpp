// The roads room: a road-building board (grass, grey road pieces with a dashed middle line, houses, a bin, a start
// flag and a finish banner, a red car) and a pursuit board (paving stones for the blocks, a blue car and a red one).
// Pieces are drawn at rotation 0 as the games read them: a line runs up-down, a corner joins the top to the right,
// a cross opens to all four sides; the cars point up.
#include "tools/demoart/DemoArt.h"

namespace {

using DemoArt::Canvas;

constexpr int kCell = 64;
constexpr uint32_t kGrass = 0xFF4E8A3A;
constexpr uint32_t kGrassDark = 0xFF3F7330;
constexpr uint32_t kRoad = 0xFF5A5A60;
constexpr uint32_t kRoadEdge = 0xFF3A3A40;
constexpr uint32_t kPaint = 0xFFF0E8C0;
constexpr uint32_t kRoof = 0xFFB04030;
constexpr uint32_t kWall = 0xFFE0C890;

// Grass with a few darker tufts, the same on every tile.
void Ground(Canvas& c) {
    c.Rect(0, 0, kCell, kCell, kGrass);
    for (int k = 0; k < 6; ++k) c.Rect((k * 23 + 5) % 58, (k * 37 + 9) % 58, 4, 3, kGrassDark);
}

// A straight road up-down through the middle of a cell.
void LineRoad(Canvas& c) {
    c.Rect(16, 0, 32, kCell, kRoadEdge);
    c.Rect(19, 0, 26, kCell, kRoad);
    for (int y = 4; y < kCell; y += 16) c.Rect(31, y, 2, 8, kPaint);
}

// A quarter ring about the top-right corner: the road enters at the top and leaves at the right.
void CornerRoad(Canvas& c) {
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const double d = std::sqrt(double((x - kCell) * (x - kCell) + y * y));
            if (d >= 16 && d < 48) c.Put(x, y, d < 19 || d >= 45 ? kRoadEdge : kRoad);
            if (d >= 31 && d < 33 && (int(std::atan2(double(y), double(kCell - x)) * 12) % 2 == 0)) c.Put(x, y, kPaint);
        }
}

// A frame round a queue piece, so the pieces waiting to be laid read apart from the board.
void Frame(Canvas& c, uint32_t colour) {
    c.Rect(0, 0, kCell, 3, colour);
    c.Rect(0, kCell - 3, kCell, 3, colour);
    c.Rect(0, 0, 3, kCell, colour);
    c.Rect(kCell - 3, 0, 3, kCell, colour);
}

void House(Canvas& c, uint32_t roof) {
    Ground(c);
    c.Rect(12, 28, 40, 30, kWall);
    for (int y = 0; y < 20; ++y) c.Rect(32 - y - 4, 10 + y, 2 * y + 8, 1, roof);
    c.Rect(27, 42, 10, 16, 0xFF704020);
    c.Rect(16, 34, 8, 8, 0xFF80B0E0);
    c.Rect(40, 34, 8, 8, 0xFF80B0E0);
}

// A car seen from above, its nose at the top.
void Car(Canvas& c, uint32_t body) {
    c.Rect(2, 2, 16, 28, body);
    c.Rect(4, 7, 12, 6, 0xFFB0D8F0);  // windscreen
    c.Rect(4, 22, 12, 4, 0xFF90B8D0); // rear window
    c.Rect(0, 5, 2, 6, 0xFF202020);
    c.Rect(18, 5, 2, 6, 0xFF202020);
    c.Rect(0, 21, 2, 6, 0xFF202020);
    c.Rect(18, 21, 2, 6, 0xFF202020);
    c.Rect(4, 2, 3, 2, 0xFFFFF0A0); // lamps
    c.Rect(13, 2, 3, 2, 0xFFFFF0A0);
}

void Bin(Canvas& c) {
    c.Rect(18, 14, 28, 42, 0xFF707880);
    c.Rect(14, 10, 36, 6, 0xFF586068);
    c.Rect(28, 6, 8, 4, 0xFF586068);
    for (int x = 23; x < 44; x += 7) c.Rect(x, 20, 2, 30, 0xFF586068);
}

// The way back: an arrow pointing left.
void Arrow(Canvas& c) {
    for (int x = 0; x < 26; ++x) c.Rect(4 + x, 28 - x, 1, 2 * x + 1, 0xFFF0E0A0);
    c.Rect(30, 20, 46, 16, 0xFFF0E0A0);
}

// A paving stone with the way it leads drawn in brown: the pursuit's blocks.
void Stone(Canvas& c, bool cross) {
    c.Rect(0, 0, kCell, kCell, 0xFFB8A888);
    c.Rect(2, 2, kCell - 4, kCell - 4, 0xFFC8B898);
    c.Rect(24, 0, 16, kCell, 0xFF8A6A48);
    if (cross) c.Rect(0, 24, kCell, 16, 0xFF8A6A48);
}

} // namespace

DEMO_ART(roads) {
    // ----- the road-building scene
    {
        Canvas bk(800, 600, 0);
        bk.Gradient(0, 600, 0xFF6AA050, 0xFF3C6A2C);
        bk.Rect(200, 132, 400, 272, 0xFF2C4A22); // the board's bed
        bk.Rect(200, 436, 400, 88, 0xFF5A4630);  // the queue's tray
        bk.Rect(204, 440, 392, 80, 0xFF7A6448);
        // The head of the queue, the piece a click lays next, sits in a lit place of the tray marked NEXT.
        bk.Rect(202, 442, 76, 76, 0xFFF8F0C0);
        bk.Rect(194, 404, 92, 28, 0xFF5A4630);
        DemoArt::Letters(bk, 240 - DemoArt::LettersWidth("NEXT", 3) / 2, 408, "NEXT", 3, 0xFFF8F0C0);
        Save(root, "scenes/roads/bk", bk);
        Canvas line(kCell, kCell, 0);
        Ground(line);
        LineRoad(line);
        Save(root, "scenes/roads/line", line);
        Canvas corner(kCell, kCell, 0);
        Ground(corner);
        CornerRoad(corner);
        Save(root, "scenes/roads/corner", corner);
        Canvas queuedLine(kCell, kCell, 0), queuedCorner(kCell, kCell, 0);
        Ground(queuedLine);
        LineRoad(queuedLine);
        Ground(queuedCorner);
        CornerRoad(queuedCorner);
        Frame(queuedLine, 0xFFF0D040);
        Frame(queuedCorner, 0xFFF0D040);
        Save(root, "scenes/roads/q_line", queuedLine);
        Save(root, "scenes/roads/q_corner", queuedCorner);
        Canvas house1(kCell, kCell, 0), house2(kCell, kCell, 0);
        House(house1, kRoof);
        House(house2, 0xFF4060A0);
        Save(root, "scenes/roads/house1", house1);
        Save(root, "scenes/roads/house2", house2);
        Canvas start(kCell, kCell, 0);
        Ground(start);
        LineRoad(start);
        start.Rect(44, 6, 3, 26, 0xFF303030); // a flag on a pole beside the road
        start.Rect(47, 6, 14, 10, 0xFF40C040);
        Save(root, "scenes/roads/start", start);
        Canvas finish(kCell, kCell, 0);
        Ground(finish);
        LineRoad(finish);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 2; ++y)
                finish.Rect(19 + x * 7, 28 + y * 4, 7, 4, (x + y) % 2 ? 0xFF101010 : 0xFFF8F8F8);
        Save(root, "scenes/roads/finish", finish);
        Canvas car(20, 32, 0);
        Car(car, 0xFFD03030);
        Save(root, "scenes/roads/car", car);
        Canvas bin(kCell, kCell, 0);
        Bin(bin);
        Save(root, "scenes/roads/bin", bin);
        Canvas back(80, 56, 0);
        Arrow(back);
        Save(root, "scenes/roads/back", back);
        DemoArt::SavePad(root, "roads");
    }
    // ----- the pursuit scene
    {
        Canvas bk(800, 600, 0);
        bk.Gradient(0, 600, 0xFF8A9470, 0xFF56603E);
        bk.Rect(168, 112, 464, 336, 0xFF4A4030); // the square's border
        bk.Rect(176, 120, 448, 320, 0xFF9A8C70);
        bk.Rect(168, 464, 248, 88, 0xFF5A4630); // the queue's tray
        bk.Rect(172, 468, 240, 80, 0xFF7A6448);
        Save(root, "scenes/pursuit/bk", bk);
        Canvas line(kCell, kCell, 0), cross(kCell, kCell, 0);
        Stone(line, false);
        Stone(cross, true);
        Save(root, "scenes/pursuit/line", line);
        Save(root, "scenes/pursuit/cross", cross);
        Canvas queuedLine(kCell, kCell, 0), queuedCross(kCell, kCell, 0);
        Stone(queuedLine, false);
        Stone(queuedCross, true);
        Frame(queuedLine, 0xFFF0D040);
        Frame(queuedCross, 0xFFF0D040);
        Save(root, "scenes/pursuit/q_line", queuedLine);
        Save(root, "scenes/pursuit/q_cross", queuedCross);
        Canvas house(kCell, kCell, 0);
        House(house, kRoof);
        Save(root, "scenes/pursuit/house", house);
        Canvas player(20, 32, 0), runner(20, 32, 0);
        Car(player, 0xFF3050D0);
        Car(runner, 0xFFD03030);
        Save(root, "scenes/pursuit/car_pl", player);
        Save(root, "scenes/pursuit/car_ev", runner);
        Canvas bin(kCell, kCell, 0);
        Bin(bin);
        Save(root, "scenes/pursuit/bin", bin);
        Canvas back(80, 56, 0);
        Arrow(back);
        Save(root, "scenes/pursuit/back", back);
        DemoArt::SavePad(root, "pursuit");
    }
}
