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

// The signature over the signature rule: a capital loop, then a run of smaller ones, and a tail.
constexpr int kSignatureWidth = 320, kSignatureHeight = 90;
constexpr Point kSignatureAt{240, 356};
constexpr Point kSignature[] = {
    {14, 34},  {11, 38},  {11, 48},  {15, 61},  {23, 72},  {35, 78},  {47, 76},  {57, 67},  {63, 54},  {65, 42},
    {63, 35},  {60, 37},  {58, 42},  {60, 49},  {67, 57},  {77, 62},  {89, 63},  {101, 60}, {109, 53}, {113, 45},
    {112, 38}, {109, 36}, {107, 39}, {107, 45}, {111, 54}, {120, 60}, {131, 64}, {143, 62}, {153, 56}, {159, 48},
    {161, 41}, {159, 37}, {155, 37}, {154, 42}, {156, 50}, {163, 57}, {173, 63}, {185, 63}, {197, 59}, {205, 52},
    {208, 44}, {208, 38}, {205, 36}, {202, 39}, {202, 46}, {207, 54}, {216, 61}, {227, 64}, {239, 62}, {249, 56},
    {255, 48}, {256, 41}, {254, 37}, {251, 37}, {249, 42}, {252, 50}, {259, 58}, {269, 63}, {283, 73}, {299, 77}};

// The drawing surface that takes both signs.
constexpr Point kZoneAt{230, 220};
constexpr int kZoneWidth = 340, kZoneHeight = 240;

} // namespace CellarForm

// The key hidden in the dark vault (scenes/cellar/): the middle of its ring in its picture, where the room's
// play-through clicks as a player who takes the key by its ring would.
namespace CellarVault {

using CellarForm::Point;

constexpr Point kKeyRing{9, 10};
constexpr int kKeyRingRadius = 9, kKeyHoleRadius = 4;

} // namespace CellarVault

// The map on the cellar's table (scenes/cellar_2/): the places the hint names, which the generator draws and the room's
// play-through sweeps the lens over as a player who follows the hint would.
namespace CellarMap {

using CellarForm::Point;

// The three trees on the left of the island.
constexpr Point kLeftTrees[] = {{250, 300}, {270, 318}, {236, 330}};
// The path: dashes of 9 x 3 from the shore up to the house, each the step further on from the one before.
constexpr Point kPathStart{300, 420}, kPathStep{18, -9};
constexpr int kPathDashes = 12;
// The ship at sea, off the island's right shore: the middle of its hull.
constexpr Point kShip{632, 150};

} // namespace CellarMap
