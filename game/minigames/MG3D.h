#pragma once
// The thrown die: a small textured triangle model, turned and shaded in software, with a shadow on the floor of an
// invisible box. The player holds the left button to lift the die and pull it towards the pointer and lets go to
// throw it; it flies, bounces off the walls and the floor, spins, settles on a face and posts "mg_3d_roll_N". The
// scene draws it at every "MG_3D_DICE" placeholder, running or not; its own hidden switch blanks it.
//
// Files: the model "images/3d/dice.obj" (DiceModel.h), the textures "images/3d/dice0" to "images/3d/dice9" (.png or
// .gif; script number 1 is the first one loaded) and the shadow "images/3d/shadow". Each start reads them anew and
// replaces what the last start loaded. Without a texture the die is drawn untextured, shaded only.
#include "engine/graphics/TexVertex.h"
#include "game/minigames/DiceModel.h"
#include "game/minigames/MiniGame.h"

#include <memory>
#include <vector>

namespace Vell {

class MemoryImage;

class MG3D : public MiniGame {
public:
    explicit MG3D(MiniGameSet& set);
    ~MG3D() override;

    void Start() override;
    void Stop() override;
    // A scene above the die's own took the note over from the scene below when it loaded: the stop takes it from the
    // scene that stops the die as well as from the die's own.
    void StopCommand(Quest& quest) override;
    // The restarts, the script's throw and the question of the die's place answer the scene that runs them.
    using MiniGame::AnswerTo;
    // Takes a model as its file gives it: scaled up to screen pixels, with its centre.
    void SetModel(std::vector<DiceTriangle> model);
    void Restart();
    void RestartSkipClick();
    void ForbidClick() { mClickAllowed = false; }
    // False (nothing changed) for a number outside 1 to the number of textures loaded.
    bool SwitchTexture(int number);
    void SetCoords(int x, int y);
    void Throw(int x, int y);
    // The die's position as the names "mg_3d_dice_x=..." and "mg_3d_dice_y=...", three digits at least.
    void PostCoords();

    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void MouseMove(int x, int y) override;

    // Sets the angles the settle nudge aims at and moves them one step towards them (public for its tests).
    void SettleNudge();
    // The result of the angles as they stand: 1..6, or 0 for a pair not in the table.
    int RollOfAngles() const;

    std::vector<DiceTriangle> mModel;
    Vector4 mCentre;
    MemoryImage* mTexture = nullptr;  // current; null: none loaded
    std::vector<std::unique_ptr<MemoryImage>> mTextures;
    std::unique_ptr<MemoryImage> mShadow;
    Vector4 mPosition;         // x, y on the screen, z the height
    Vector4 mVelocity;         // per step
    Vector4 mAngles;           // degrees about x, y, z
    Vector4 mAngularVelocity;  // degrees per step
    Matrix4 mRotation;
    int mLastX = 0;
    int mLastY = 0;
    bool mThrown = false;
    bool mClickAllowed = false;
    bool mSkipClick = false;
    double mPerspective = 0.002;
    double mLight = 0.2;
    int mLeftWall = 50;
    int mRightWall = 750;
    int mTopWall = 50;
    int mBottomWall = 550;
    int mCeiling = 400;
    int mFloor = 0;
    double mFlightRestitution = 0.98;
    double mGroundRestitution = 0.98;
    double mFloorRestitution = 0.6;
    double mWallRestitution = 0.7;
    double mGravity = 0.05;
    double mSettleHeight = 10.0;
    double mSettlePull = 5.0;
    double mSettleSpeed = 0.1;
    double mSettleBias = 0.0;
    double mThrowTorque = 10.0;
    double mThrowSpeed = 30.0;
    bool mHidden = false;

protected:
    bool BindsSceneObjects() const override { return false; }
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    struct Projected {
        TexVertex mCorner[3];
        float mDepth = 0;  // the turned face normal's z
    };

    bool InBox(int x, int y) const;
    // The throw of a release in the box; the script's throw does not need the player's clicks allowed.
    void Release(int x, int y, bool byScript);
    bool TakesClicks() const { return !mThrown && mClickAllowed && !mSkipClick && !mHidden; }
    void LoadFiles();
    void DrawShadow(Graphics* g) const;

    std::vector<Projected> mDrawList;
    std::unique_ptr<MemoryImage> mBlank;  // the white texture of an untextured die
};

} // namespace Vell
