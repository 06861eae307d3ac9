#pragma once
// The jigsaw: the scene places the pieces of a picture where they belong ("MG_p_<n>"), start scatters them, and the
// player lifts a piece with the group it belongs to, moves it and puts it down; a piece put down close to its right
// place beside a piece of another group joins the two groups. Drawn by the scene at its placeholder; takes its
// events directly. At stop the pieces' positions go back to their scene objects.
#include "game/minigames/MiniGame.h"

#include <string>
#include <vector>

namespace Vell {

class Image;

class MGPuzzle : public MiniGame {
public:
    static constexpr int kCapacity = 128;
    // How far inside the widget's edges some piece of a dragged group must stay.
    static constexpr int kInnerEdge = 50;

    struct Piece {
        int mX = 0, mY = 0;
        Image* mImage = nullptr;
        Image* mShadow = nullptr;
        double mLift = 0;
        double mLiftRate = 0;
        std::string mName;            // the object it came from, found again by name at stop
        std::vector<int> mOffsetX;    // for every piece k: this piece's x minus k's in the solved picture
        std::vector<int> mOffsetY;
        int mGroup = 0;
    };

    explicit MGPuzzle(MiniGameSet& set) : MiniGame(set, MiniGameKind::Puzzle) {}

    void StartCommand(Quest& quest) override;
    void Start() override;
    void Stop() override;
    // Its scene is being discarded: the pieces it would put back there go with it.
    void ForgetScene(const Quest* scene) override;

    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override { MouseMove(x, y); }

    int Width(int piece) const;
    int Height(int piece) const;
    // Whether piece a's grid points meet piece b's rectangle.
    bool Overlap(int a, int b) const;

    std::vector<Piece> mPieces;
    std::vector<int> mOrder; // bottom first
    int mHeld = -1;
    int mMoveCount = 0;
    int mGrabX = 0, mGrabY = 0;
    std::vector<std::vector<int>> mGroups;
    bool mDone = false;
    double mTolerance = 10.0;
    double mLiftSpeed = 0.1;
    double mSizeChange = 0.0;
    double mShadowOffset = 0.0;
    int mMargin = 0;
    int mClickMoves = 2;
    bool mOverlapAllowed = false;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    void PlaceGroup(int group, int around);
    void JoinGroups();
    bool GroupInside(int group, bool alongX, bool alongY) const;
};

} // namespace Vell
