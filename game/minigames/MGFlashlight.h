#pragma once
// A dark picture searched with a light that follows the pointer: the light shows the lit picture and the hidden
// objects beneath it, and a click on a hidden object's own pixels finds it. The hidden objects are copied into a
// picture of the game's own at start, so that a found one can be taken out of what the light shows.
#include "game/minigames/MiniGame.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vell {

class Image;
class MemoryImage;
class Quest;

class MGFlashlight : public MiniGame {
public:
    static constexpr int kMaxObjects = 128;
    // A hidden object's pixel counts as hit from this alpha on.
    static constexpr int kHitAlpha = 129;

    explicit MGFlashlight(MiniGameSet& set);
    ~MGFlashlight() override;

    void Start() override;
    void Stop() override;
    // The cover = that object's image, cut into square cels when it is wider than tall.
    void ReloadCover(int object);

    void MouseMove(int x, int y) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    int CelCount() const;
    // The cel shown now.
    int Cel() const;

    Image* mDark = nullptr;
    Image* mLight = nullptr;
    Image* mShape = nullptr;
    Image* mCover = nullptr;
    double mAnim = 0;
    std::unique_ptr<MemoryImage> mSpot;
    std::unique_ptr<MemoryImage> mPicture;
    int mLightX = 0, mLightY = 0;
    std::vector<int> mObjects;
    std::vector<bool> mFound;
    int mHidden = 0;
    double mSpeed = 0.1;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    void FreePictures();
    // Warns, once an object, of a hidden object whose box has left where its picture was copied at the start: a click
    // is looked for in the box, on the copy's pixels, so it is found only where the two still overlap. A box that
    // still covers at least half the copy's pixels a click could find there (an object that sways a little) keeps
    // the object found where the player sees it.
    void CheckCopies(Quest& scene);
    // Clears the box in the picture and draws the objects still hidden into it again, in their order, so that an
    // object lying under a found one keeps its pixels.
    void Redraw(int x, int y, int width, int height);
    int mPointerX = -1, mPointerY = -1;
    struct Copy {
        int mX, mY;     // the box corner the object was copied at
        bool mBoxless;  // it had no box yet
        bool mTold;
        int mReach = 0;  // the copy's pixels a click finds had the box stayed where the copy is
        // The box corner last judged, and the copy's pixels a click finds in that box.
        int mBoxX = 0, mBoxY = 0, mCovered = 0;
    };
    // The copy's pixels at (copyX, copyY) that a click finds while the box of the object, of the image's size, has
    // its corner at (boxX, boxY).
    int PixelsFound(int copyX, int copyY, int width, int height, int boxX, int boxY) const;
    std::vector<Copy> mCopies;  // of each hidden object
    std::pair<std::string, int> mStartPlace;  // the start statement's, for the warnings
    int mStartUpdate = 0;
};

} // namespace Vell
