// The comic scene: Ann and Bert meet in the garden at dusk. Speech bubbles are nine-slice paper with an ink edge, a
// tail points at whoever speaks, and the answer buttons carry their words.
#include "tools/demoart/DemoArt.h"

using namespace DemoArt;

namespace {

// A person from the waist up, cut off at the inventory bar's edge when standing in the comic: hair, a face with eyes and a smile, a shirt with arms.
void Person(Canvas& c, uint32_t skin, uint32_t hair, uint32_t shirt, bool longHair) {
    c.Rect(22, 116, 116, 154, Palette::kInk), c.Rect(26, 120, 108, 150, shirt); // body
    c.Rect(10, 136, 20, 104, shirt), c.Rect(130, 136, 20, 104, shirt);          // arms
    c.Disc(20, 244, 10, skin), c.Disc(140, 244, 10, skin);                      // hands
    c.Rect(66, 100, 28, 24, skin);                                              // neck
    if (longHair) c.Rect(28, 40, 104, 100, hair);
    c.Disc(80, 62, 47, Palette::kInk), c.Disc(80, 62, 45, skin);
    c.Disc(80, 38, 44, hair), c.Rect(36, 38, 88, 8, skin), c.Disc(80, 62, 36, skin); // hair over the forehead
    c.Rect(36, 30, 88, 16, hair);
    c.Disc(64, 64, 5, Palette::kInk), c.Disc(96, 64, 5, Palette::kInk); // eyes
    c.Disc(62, 62, 1, 0xFFFFFFFF), c.Disc(94, 62, 1, 0xFFFFFFFF);
    for (int x = -12; x <= 12; ++x) c.Rect(80 + x, 84 + (144 - x * x) / 36, 1, 3, 0xFF8A3A3A); // a smile
}

// A button plate with its word in capitals, ink on paper, edged in COLOUR.
void AnswerButton(const std::string& root, const std::string& name, const std::string& word, uint32_t colour) {
    Canvas b(140, 48, Palette::kPaper);
    b.Frame(0, 0, 140, 48, 4, colour);
    Letters(b, (140 - LettersWidth(word, 3)) / 2, 13, word, 3, Palette::kInk);
    Save(root, "comics/meeting/" + name, b);
}

} // namespace

DEMO_ART(meeting) {
    Canvas a(160, 270, 0);
    Person(a, 0xFFF0C8A0, 0xFF8A4A20, 0xFF3060C0, true);
    Save(root, "comics/meeting/ann", a);
    Canvas b(160, 270, 0);
    Person(b, 0xFFC89070, 0xFF2A1E18, 0xFFC04030, false);
    Save(root, "comics/meeting/bert", b);
    AnswerButton(root, "yes", "YES", Palette::kDone);
    AnswerButton(root, "no", "NO", 0xFFB04030);
    // The bubble: paper with an ink edge and rounded corners, cut in nine cels of 16 x 16 by the player.
    Canvas bubble(48, 48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const int dx = std::max({12 - x, x - 35, 0}), dy = std::max({12 - y, y - 35, 0});
            const int d2 = dx * dx + dy * dy;
            if (d2 <= 144)
                bubble.Put(x, y,
                           d2 > 100 || (dx == 0 && (y < 2 || y > 45)) || (dy == 0 && (x < 2 || x > 45))
                               ? Palette::kInk
                               : Palette::kPaper);
        }
    Save(root, "comics/meeting/bubble", bubble);
    // The tails under the bubbles, pointing down towards each speaker's head.
    for (int side = 0; side < 2; ++side) {
        Canvas tail(28, 30, 0);
        for (int y = 0; y < 30; ++y) {
            const int w = 26 - y * 26 / 30, x0 = side ? 26 - w - (y * 6 / 30) : y * 6 / 30;
            tail.Rect(x0, y, w + 2, 1, Palette::kInk);
            if (w > 3 && y < 27) tail.Rect(x0 + 2, y, w - 2, 1, Palette::kPaper);
        }
        Save(root, side ? "comics/meeting/tail_right" : "comics/meeting/tail_left", tail);
    }
}
