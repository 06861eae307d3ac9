#pragma once
// The wiring board: 4 x 6 wire tiles (corners, straights, bulbs) that the player turns by quarter turns until the
// current from the left input lights every bulb and reaches the output tile on the bottom row. The layout comes from
// the scene strings "$line1".."$line4"; the tiles start at random rotations. Drawn in the scene's pass under its
// objects.
#include "game/minigames/MiniGame.h"

#include <array>

namespace Vell {

class Image;

class MGElectrics : public MiniGame {
public:
    static constexpr int kRows = 4;
    static constexpr int kColumns = 6;
    enum TileKind { Corner = 0, Straight = 1, Bulb = 2 };
    enum Side { Left, Right, Up, Down };

    struct Tile {
        int mKind = Corner;
        double mAngle = 0;
        double mTarget = 0;
        double mDirection = 0;
        int mK = 0;  // 0..3 at rest, -1 while turning
        bool mLit = false;
    };

    explicit MGElectrics(MiniGameSet& set) : MiniGame(set, MiniGameKind::Electrics) {}

    void Start() override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    // Whether a tile of that kind at rotation k lets current through that side; a turning tile (k -1) has none.
    static bool Opens(int kind, int k, Side side);
    bool OpensAt(int row, int column, Side side) const;
    // Lights from the inputs again and posts what changed.
    void Recompute();
    int LitBulbs() const;

    std::array<Image*, 8> mImages{};  // background, shadows, left input, low input, corner, straight, bulb, lit bulb
    std::array<std::array<Tile, kColumns>, kRows> mTiles{};
    int mLeftInputX = 0, mLeftInputY = 0;
    int mLowInputX = 0, mLowInputY = 0;
    int mX0 = 160, mY0 = 128, mColumnPitch = 98, mRowPitch = 99;
    double mTurnSpeed = 5.0;
    // -1 until the script sets them: no current enters before.
    int mInputRow = -1;
    int mOutputColumn = -1;
    bool mLowerInput = false;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    void Spread();
};

} // namespace Vell
