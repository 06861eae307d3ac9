#pragma once
// Breakout: a bat at the bottom of a fixed play area follows the pointer, a spinning ball bounces off three walls,
// the bat and the bricks, and bricks change type or vanish when hit. The bricks' pictures, the bat's and the ball's
// come from scene objects ("MG_brick_%d", "MG_bat", "MG_ball"); the bricks are laid at random in pairs mirrored about
// the grid's middle. Everything that happens is reported by posting "mg_arcanoid_..." names.
#include "game/minigames/MiniGame.h"
#include "game/minigames/SpinningBall.h"

#include <array>

namespace Vell {

class MGArcanoid : public MiniGame {
public:
    static constexpr int kMaxBricks = 128;
    static constexpr int kMaxTypes = 16;

    struct Brick {
        int mX = 0;
        int mY = 0;
        int mType = 0;        // 0-based into the types
        double mState = -1.0; // -1 standing, 0 destroyed
        int mHits = 0;
    };
    struct BrickType {
        Image* mImage = nullptr;
        int mPrice = 0;
        int mNewType = -1;  // 0-based; negative: a hit destroys the brick
        int mInstances = 0;
    };

    explicit MGArcanoid(MiniGameSet& set);

    void Start() override;
    void Stop() override;
    void Restart();
    void Reload();

    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override { MouseMove(x, y); }
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    // The parameter commands' checks: false (nothing changed) for a value the game cannot take.
    bool SetTypesInUse(int count);
    bool SetBrickType(int type, int newType, int price, int instances);  // type and new type 1-based

    std::array<Brick, kMaxBricks> mBricks{};
    int mBrickCount = 0;
    int mImagesFound = 0;
    Image* mBatImage = nullptr;
    double mBatX = 0;
    double mBatY = 0;
    SpinningBall mBall;
    bool mWaiting = true;
    double mSpeed = 5.0;
    std::array<BrickType, kMaxTypes> mTypes{};
    int mLeft = 146;
    int mTop = 57;
    int mRight = 695;
    int mBottom = 498;
    int mTypesInUse = 0;  // until the script says otherwise a start lays no bricks
    double mBaseSpeed = 5.0;
    double mSpeedFactor = 1.01;
    int mGridX = 0;
    int mGridY = 0;
    int mCellWidth = 0;
    int mCellHeight = 0;
    int mColumns = 0;
    int mRows = 0;
    int mHitLimit = 20;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    void CollectImages();
    void PlaceBall();
    void LayOutBricks();
    // The first type (0-based) a brick of this type is or becomes by hits that has no picture, or -1.
    int TypeWithoutPicture(int type) const;
    // The ball sent off the bat: the offset from the bat's centre, in pixels, taken as degrees from the vertical.
    void SendUp();
};

} // namespace Vell
