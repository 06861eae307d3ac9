#pragma once
// A magnifying lens over a picture: it shows the picture enlarged around the pointer together with objects drawn at
// the enlarged size that only the lens shows; a click finds the object to find under the lens's hot spot, tried at
// the points of a small spiral. Near the edges of a frame the lens fades out and the normal cursor returns.
//
// The lens keeps the scene's images and object slots it bound at start. The loupe is one of the two games a scene
// change does not stop, so when the scene it bound is discarded it lets go of them (ForgetScene) and shows and finds
// nothing until it is started again.
#include "game/minigames/MiniGame.h"

#include <memory>
#include <vector>

namespace Vell {

class Image;
class MemoryImage;

class MGLoupe : public MiniGame {
public:
    static constexpr int kMaxObjects = 128;

    struct Target {
        int mObject = 0;
        bool mFound = false;
        int mKind = 0;  // 0 to find; 1 and 2 only shown in the lens
    };
    struct Edge {
        int mAt;
        int mBand;
    };

    explicit MGLoupe(MiniGameSet& set);
    ~MGLoupe() override;

    void Start() override;
    void Stop() override;
    // The scene is being discarded: a lens bound to it drops its images and objects.
    void ForgetScene(const Quest* scene) override;

    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override { MouseMove(x, y); }
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    // The lens frame, drawn by the scene after its objects.
    void DrawWhiteOverlay(Graphics* g);

    // The fade at a pointer position: 1 inside the frame, falling to 0 across each band.
    double Fade(int x, int y) const;

    Image* mPicture = nullptr;
    Image* mFrame = nullptr;
    Image* mMask = nullptr;
    std::unique_ptr<MemoryImage> mLens;
    int mHotX = 0, mHotY = 0;
    int mAlpha = 255;
    int mCentreX = 0, mCentreY = 0;
    std::vector<Target> mTargets;
    int mToFind = 0;
    Edge mTop{0, 10}, mBottom{600, 10}, mLeft{0, 10}, mRight{800, 10};
    int mLensWidth = 90, mLensHeight = 90;
    double mScale = 3.0;
    double mSpiralA = 0.5, mSpiralB = 1.0;
    int mSpiralN = 24;

protected:
    void Paint(Graphics* g) override;
    void PaintOver(Graphics* g) override;

private:
    void BuildLens();
    bool PointerOver() const;
    int mPointerX = -1, mPointerY = -1;
};

} // namespace Vell
