#pragma once
// The gear train: the player puts loose gears onto pegs so that a chain of meshing gears carries the rotation of the
// driving gear ("MG_start") to the driven one ("MG_finish"). Gears mesh by the distance of their centres against
// their outer radii and inner rings, within a tolerance band; speeds pass by tooth ratio with alternating direction.
// Drawn in the scene's pass of the self-drawn games.
#include "game/minigames/MiniGame.h"

#include <array>

namespace Vell {

class Image;

class MGGears : public MiniGame {
public:
    static constexpr int kMaxPegs = 128;
    static constexpr int kMaxGears = 99;
    enum GearKind { Movable = 0, Driving = 1, Driven = 2 };

    struct Peg {
        int mX = 0, mY = 0, mRadius = 0;
        Image* mImage = nullptr;
    };
    struct Gear {
        int mHomeX = 0, mHomeY = 0;
        int mX = 0, mY = 0;  // top-left of the gear's square
        int mGrabX = 0, mGrabY = 0;
        int mRadius = 0, mInnerRadius = 0;
        bool mPlaced = false;
        Image* mImage = nullptr;
        int mObject = 0;
        int mKind = Movable;
        double mSpeed = 0;
        double mAngle = 0;
        bool mActive = false;
        int mTeeth = 0, mInnerTeeth = 0;
        bool mDriven = false;
        double CentreX() const { return mX + mRadius; }
        double CentreY() const { return mY + mRadius; }
    };

    explicit MGGears(MiniGameSet& set) : MiniGame(set, MiniGameKind::Gears) {}

    void Prepare();
    void Reset();
    void Start() override;
    // The prepared scene is being discarded: its pegs and gears (their pictures) go with it.
    void ForgetScene(const Quest* scene) override;

    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override;

    // Whether gears i and j (both placed) mesh: an inner ring takes the other, or an outer or inner rim meets it.
    bool Mesh(int i, int j) const;
    // Connectivity and speeds, and after a drop the angles. mPasses counts the passes it took.
    void Recompute(bool angles);

    std::array<Peg, kMaxPegs> mPegs{};
    int mPegCount = 0;
    int mPegUnder = -1;
    int mGearUnder = -1;
    std::array<Gear, kMaxGears> mGears{};
    int mGearCount = 0;
    int mDragged = -1;
    std::array<int, kMaxGears> mOrder{};
    int mMoves = 0;
    bool mDone = false;
    int mOffsetX = 0, mOffsetY = 0;
    int mDrivingSpeed = 5;
    int mTolerance = 20;
    int mReturnSpeed = 20;
    int mClickThreshold = 2;
    int mDragThreshold = 9;
    int mPasses = 0;

protected:
    bool BindsAtPrepare() const override { return true; }
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    bool InnerTakes(int a, int b) const;
    bool AnyMesh(int a, int b) const;
    // One pass of the ratio rules over every placed pair, on the speeds or on the angles; true when one changed.
    bool RatioPass(double Gear::*value);
    void ToTop(int gear);
    std::string SetNote(int gear) const;
};

} // namespace Vell
