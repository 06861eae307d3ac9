#pragma once
// The cellar's delivery note (scenes/cellar_4/): where its two signs lie and the lines they follow. The generator
// draws the patterns, the pencil guides and the inked signs from these points, and the room's play-through draws its
// strokes through the same points, so the two cannot drift apart.
namespace CellarForm {

struct Point {
    int mX, mY;
};

// The tick in the "received" box: its pattern's size and top-left on the screen, and its line in the pattern.
constexpr int kTickWidth = 64, kTickHeight = 64;
constexpr Point kTickAt{470, 226};
constexpr Point kTick[] = {{16, 32}, {22, 39}, {28, 46}, {39, 30}, {50, 14}};

// The signature over the signature rule.
constexpr int kSignatureWidth = 320, kSignatureHeight = 90;
constexpr Point kSignatureAt{240, 356};
constexpr Point kSignature[] = {{12, 62}, {22, 40}, {32, 18}, {40, 42}, {48, 66}, {58, 44}, {68, 24},
                                {76, 44}, {84, 64}, {98, 46}, {112, 30}, {122, 46}, {132, 60}, {150, 50},
                                {168, 40}, {186, 48}, {204, 56}, {220, 46}, {236, 36}, {256, 46}, {276, 52},
                                {292, 46}, {306, 40}};

// The drawing surface that takes both signs.
constexpr Point kZoneAt{230, 220};
constexpr int kZoneWidth = 340, kZoneHeight = 240;

} // namespace CellarForm
