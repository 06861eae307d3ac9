/*
 * Simulates and draws a die that the player or a script throws inside a walled box, and posts its
 * progress and result to the scene as messages. Start loads the model and pictures and puts the
 * die at rest; Release gives it random angles, spin and push; StepF then moves it, bounces it and
 * nudges it towards a face until a roll can be read. Paint projects the same position and angles
 * into shaded triangles. mThrown spans the time from a release to the posted roll, while
 * mClickAllowed says whether the player may throw at all.
 */
#include "game/minigames/MG3D.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "game/minigames/GameInput.h"
#include "game/minigames/SpinningBall.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

constexpr const char* kModelFile = "images/3d/dice.obj";
constexpr float kModelScale = 20;

// An angle brought into (-45, 315]. Far-out angles are first folded with fmod, so that a runaway spin cannot make
// the adding and subtracting loop for ever; ordinary angles take the plain steps.
float AngleNearFaces(float angle) {
    // An infinite angle stays infinite however often 360 is taken off, so the loops below would
    // not end.
    if (!std::isfinite(angle))
        return 0;
    if (std::fabs(angle) > 3600)
        angle = std::fmod(angle, 360.0f);
    // The range is centred on the quarters 0, 90, 180 and 270, so the nearest quarter is found by
    // plain distance: 350 becomes -10, which is 10 from 0.
    while (angle > 315)
        angle -= 360;
    while (angle <= -45)
        angle += 360;
    return angle;
}

// One angle's move towards its target: the pull shrinks with the distance and the height, and a step that would
// overshoot (or would divide by a zero distance or height) lands on the target instead.
float NudgeStep(float angle, float target, double pull, float height) {
    const float d = target - angle;
    if (d == 0 || height + 10 == 0)
        return d;
    // With a pull of 100 at height 0, a distance of 10 gives 100 / 10 / 10 = 1 degree; a distance
    // of 2 would give 5, which overshoots, so the step becomes 2.
    const float step = static_cast<float>(pull / d / (height + 10));
    if (!std::isfinite(step) || (d < 0) != (target - (angle + step) < 0))
        return d;
    return step;
}

// Turns a normal's z into an opaque grey, with light as the darkest level: -0.5 with a light of
// 0.2 is raised to 0.2 and gives 51, or 0xFF333333.
uint32_t Shade(float s, double light) {
    double level = s;
    if (level < light)
        level = light;
    const int grey = std::clamp(Truncated(level * 255), 0, 255);
    return 0xFF000000u | static_cast<uint32_t>(grey) << 16 | static_cast<uint32_t>(grey) << 8 |
           static_cast<uint32_t>(grey);
}

} // namespace

// Paint draws with this one opaque white pixel when no texture is loaded.
MG3D::MG3D(MiniGameSet& set) : MiniGame(set, MiniGameKind::Dice3D) {
    mBlank = std::make_unique<MemoryImage>();
    mBlank->Create(1, 1);
    mBlank->GetPixels()[0] = 0xFFFFFFFFu;
    mBlank->MarkPixelsChanged();
}

MG3D::~MG3D() = default;

// Clears the old model and pictures before anything can fail, so an early return leaves an empty
// die. mTexture points into mTextures and has to be reset along with it.
void MG3D::LoadFiles() {
    Quest* scene = Scene();
    SetModel({});
    mTextures.clear();
    mTexture = nullptr;
    mShadow.reset();
    if (!scene || !scene->mHost)
        return;
    QuestHost& host = *scene->mHost;
    if (!host.SceneFileExists(kModelFile)) {
        host.ShowBox("No model for 3d found", "", MB_OK);
        return;
    }
    // One byte past the bound: a larger file is refused without being read whole.
    std::string text;
    host.ReadSceneFileUpTo(kModelFile, text, kDiceModelMaxBytes + 1);
    if (text.size() > kDiceModelMaxBytes) {
        host.ShowBox(StrFormat("The 3d model %s grows beyond %zu bytes; it is left out", kModelFile,
                               kDiceModelMaxBytes),
                     "Error loading 3d model", MB_OK);
        return;  // as with no model at all
    }
    std::vector<DiceTriangle> model;
    // One box for the whole file: a damaged file may hold thousands of faces the die cannot use.
    DiceModelFar far;
    // The faces that could be read are kept and drawn; the box only tells that some were skipped.
    if (ReadDiceModel(text, model, &far) > 0)
        host.ShowBox("This format is not supported, try trianglizing the mesh", "Error loading 3d model", MB_OK);
    const struct {
        const DiceModelFarLines& mLines;
        const char* mWhat;
        const char* mWhich;
        double mLow, mHigh;
    } farKinds[] = {{far.mCorners, "corner", "coordinates", -kDiceModelReach, kDiceModelReach},
                    {far.mTexture, "texture coordinate", "texture coordinates", -kDiceTextureReach, kDiceTextureReach}};
    // A kind is reported when faces were lost to it; a far line that no face uses stays silent.
    for (const auto& kind : farKinds)
        if (kind.mLines.mFaces > 0)
            scene->ReportError(StrFormat("%s, line %d: the %s '%s' is out of reach: the die model's %s must be plain "
                                         "numbers from %g to %g; %d faces left out",
                                         kModelFile, kind.mLines.mLine, kind.mWhat, kind.mLines.mWritten.c_str(),
                                         kind.mWhich, kind.mLow, kind.mHigh, kind.mLines.mFaces));
    // Missing pictures leave no gap in the list: with just dice0 and dice2 present,
    // SwitchTexture(2) selects dice2.
    for (int i = 0; i <= 9; ++i) {
        const std::string name = StrFormat("images/3d/dice%d", i);
        if (!host.SceneFileExists(name + ".png") && !host.SceneFileExists(name + ".gif"))
            continue;
        if (std::unique_ptr<MemoryImage> image = host.LoadSceneImage(name))
            mTextures.push_back(std::move(image));
    }
    mShadow = host.LoadSceneImage("images/3d/shadow");
    mTexture = mTextures.empty() ? nullptr : mTextures.front().get();
    SetModel(std::move(model));
    mPosition = {400, 300, 5.0f, 0};
    mAngles = {30, 0, 0, 0};
    mVelocity = mAngularVelocity = {};
}

void MG3D::Start() {
    mHidden = false;
    mDrawnByScene = false;
    MiniGame::Start();
    LoadFiles();
    // Has to follow LoadFiles, which puts the die back in its starting place once the model is
    // accepted.
    mLastX = Truncated(mPosition.x);
    mLastY = Truncated(mPosition.y);
    mThrown = false;
    mSkipClick = false;
    mClickAllowed = true;
}

// Takes the model in file units, scales it and finds its centre, the mean of the corners with a
// shared corner counted once per triangle.
void MG3D::SetModel(std::vector<DiceTriangle> model) {
    mModel = std::move(model);
    for (DiceTriangle& t : mModel)
        for (Vector4& p : t.mP) {
            p *= kModelScale;
            // The scaling multiplied w as well. It must be 1 again, or the matrix in Paint would
            // shift the corner by the wrong amount; the centre's w averages to 1 for the same
            // reason.
            p.w = 1;
        }
    mCentre = {};
    // An empty model has no mean; going on would divide by zero.
    if (mModel.empty())
        return;
    for (const DiceTriangle& t : mModel)
        for (const Vector4& p : t.mP)
            mCentre += p;
    mCentre *= 1.0f / static_cast<float>(3 * mModel.size());
}

void MG3D::Stop() { MiniGame::Stop(); }

void MG3D::StopCommand(Quest& quest) {
    MiniGame::StopCommand(quest);
    quest.RemoveNote(Info().mShownNote);
}

// Lets the player throw again: Release takes mClickAllowed away, and a finished roll does not give
// it back.
void MG3D::Restart() {
    mThrown = false;
    mClickAllowed = true;
}

// The next release inside the box is swallowed, one made through Throw included.
void MG3D::RestartSkipClick() {
    Restart();
    mSkipClick = true;
}

bool MG3D::SwitchTexture(int number) {
    if (number < 1 || static_cast<size_t>(number) > mTextures.size())
        return false;
    mTexture = mTextures[static_cast<size_t>(number - 1)].get();
    return true;
}

// Height and velocity stay as they are. A place beyond a wall is not corrected here; StepF turns
// the velocity back towards the box.
void MG3D::SetCoords(int x, int y) {
    mPosition.x = static_cast<float>(x);
    mPosition.y = static_cast<float>(y);
}

void MG3D::Throw(int x, int y) {
    MouseDown(x, y, 0, 1);
    // Release adds sideways speed and leaves z alone, so this upward speed survives into the
    // throw.
    mVelocity.z = 3.0f;
    // The script's throw works while the player's clicks are forbidden.
    Release(x, y, true);
}

void MG3D::PostCoords() {
    Quest* scene = Scene();
    if (!scene)
        return;
    // Pads the value to three digits: 7 is posted as 007, 42 as 042 and 400 as 400.
    const auto post = [scene](const char* prefix, int value) {
        const char* zeros = value >= 100 ? "" : value < 10 ? "00" : "0";
        scene->Post(StrFormat("%s%s%d", prefix, zeros, value));
    };
    post("mg_3d_dice_x=", Truncated(mPosition.x));
    post("mg_3d_dice_y=", Truncated(mPosition.y));
}

bool MG3D::InBox(int x, int y) const {
    return mLeftWall <= x && x <= mRightWall && mTopWall <= y && y <= mBottomWall;
}

// Just notes the pointer. The lifting of a held die happens in StepF, which polls the button
// itself.
void MG3D::MouseDown(int x, int y, int /*button*/, int /*clickCount*/) {
    if (InBox(x, y) && TakesClicks()) {
        mLastX = x;
        mLastY = y;
    }
}

void MG3D::MouseUp(int x, int y, int /*button*/, int /*clickCount*/) { Release(x, y, false); }

// Shared by the player's release and the script's Throw; byScript lifts the mClickAllowed check
// and no other.
void MG3D::Release(int x, int y, bool byScript) {
    if (!InBox(x, y))
        return;
    // Tested before mThrown, so the skipped click is used up even while the die is rolling; a
    // release outside the box does not use it up.
    if (mSkipClick) {
        mSkipClick = false;
        return;
    }
    if (mThrown || !(mClickAllowed || byScript) || mHidden)
        return;
    mAngles.x = static_cast<float>(RandomInt(360));
    mAngles.y = static_cast<float>(RandomInt(360));
    mAngles.z = static_cast<float>(RandomInt(360));
    const float torque = static_cast<float>(mThrowTorque), speed = static_cast<float>(mThrowSpeed);
    mAngularVelocity.x = torque + RandomFloat(torque);
    // Half the range is taken off so the push can go either way: with a throw speed of 10, a draw
    // of 7 adds 2 and a draw of 3 takes 2 off. It adds to the speed the die gained while held.
    mVelocity.x += RandomFloat(speed) - speed / 2;
    mAngularVelocity.y = torque + RandomFloat(torque);
    mVelocity.y += RandomFloat(speed) - speed / 2;
    mAngularVelocity.z = torque + RandomFloat(torque);
    mThrown = true;
    if (Quest* scene = Scene())
        scene->Post("mg_3d_just_thrown");
    mClickAllowed = false;
}

void MG3D::MouseDrag(int x, int y) {
    PassMouseDragToScene(*this, x, y);
    if (TakesClicks()) {
        mLastX = x;
        mLastY = y;
    }
}

void MG3D::MouseMove(int x, int y) { PassMouseMoveToScene(x, y); }

// Turns the die a little towards the nearest resting face and damps its spin. StepF calls it
// repeatedly, and NudgeStep finally lands exactly on the quarter, which RollOfAngles needs.
void MG3D::SettleNudge() {
    mAngles.x = AngleNearFaces(mAngles.x);
    mAngles.y = AngleNearFaces(mAngles.y);
    mAngles.z = AngleNearFaces(mAngles.z);
    // About y: the nearest quarter, an earlier one kept on a tie.
    float targetY = 0, best = std::fabs(mAngles.y);
    // At 135 both 90 and 180 are 45 away; the strict comparison keeps 90.
    for (float quarter : {90.0f, 180.0f, 270.0f})
        if (std::fabs(mAngles.y - quarter) < best) {
            best = std::fabs(mAngles.y - quarter);
            targetY = quarter;
        }
    // About z the bias holds the die back from the sides that show 4 and 3.
    const float bias = static_cast<float>(mSettleBias);
    float targetZ = 0;
    best = std::fabs(mAngles.z);
    // With a bias of 20, an angle of 50 is 40 from 90 and 50 from 0, but 40 is not below 30, so 0
    // stays the target. At 60 the test is 30 against 40 and 90 wins.
    if (std::fabs(mAngles.z - 90) < best - bias)
        best = std::fabs(mAngles.z - (targetZ = 90));
    if (std::fabs(mAngles.z - 180) < best)
        best = std::fabs(mAngles.z - (targetZ = 180));
    if (std::fabs(mAngles.z - 270) < best - bias)
        best = std::fabs(mAngles.z - (targetZ = 270));
    const float stepZ = NudgeStep(mAngles.z, targetZ, mSettlePull, mPosition.z);
    const float stepY = NudgeStep(mAngles.y, targetY, mSettlePull, mPosition.z);
    mAngles.z += stepZ;
    // At 90 or 270 about z the roll is 4 or 3 whatever y is, so y need not be straightened.
    if (targetZ != 90 && targetZ != 270)
        mAngles.y += stepY;
    mAngularVelocity *= static_cast<float>(mFlightRestitution);
}

// Gives the face shown, or 0 while the die is still tilted. The x angle is left out because it
// turns the die about the line of sight: it does not enter the z column of Paint's matrix. As an
// example, z = 180 with y = 90 reads kUp[1][1], a 6.
int MG3D::RollOfAngles() const {
    const int a = Truncated(mAngles.z), b = Truncated(mAngles.y);
    if (a == 90)
        return 4;
    if (a == 270)
        return 3;
    if (a != 0 && a != 180)
        return 0;
    static constexpr int kUp[2][4] = {{5, 1, 2, 6}, {2, 6, 5, 1}};  // by A = 0, 180 and B = 0, 90, 180, 270
    // Also keeps b / 90 within the table's four columns.
    if (b % 90 != 0 || b < 0 || b > 270)
        return 0;
    return kUp[a == 180][b / 90];
}

// One update: a held die follows the pointer, a free one settles or falls; then walls and floor
// reflect it, the move is made and a die at rest is read. The reflections come before the move, so
// they act on the position the last step left.
void MG3D::StepF(float step) {
    if (IsMuted())
        return;
    Quest* scene = Scene();
    if (mThrown)
        scene->Post("mg_3d_thrown");
    PolledPointer(*scene, mLastX, mLastY);
    // A reference, so changes to h move the die itself.
    float& h = mPosition.z;
    const float gravity = static_cast<float>(mGravity), settleHeight = static_cast<float>(mSettleHeight);
    if (PolledButton(*scene, 0) && TakesClicks()) {
        if (InBox(mLastX, mLastY)) {
            // A tenth of the remaining distance per unit of step: a die at 400 with the pointer at
            // 500 gets a speed of 10 and slows as it closes in.
            mVelocity.x = (mLastX - mPosition.x) / 10;
            mVelocity.y = (mLastY - mPosition.y) / 10;
            h += 20;
            if (h > mCeiling) {
                h = static_cast<float>(mCeiling);
                mVelocity.z = 0;
            }
        } else if (h > 0) {
            // Dragged out of the box while up: thrown as if let go in the middle.
            MouseUp(400, 300, 0, 0);
        }
    } else {
        // Skipped just while the die is low and still moving fast up or down, as around a bounce.
        if (std::fabs(mVelocity.z) < mSettleSpeed || h > settleHeight)
            SettleNudge();
        // Too slow for gravity and low enough means landed: height and vertical speed drop to
        // zero, which ends a run of ever smaller bounces, and the ground's restitution slows the
        // sliding.
        if (std::fabs(mVelocity.z) > gravity || h > settleHeight) {
            mVelocity.z -= gravity;
            mVelocity.x *= static_cast<float>(mFlightRestitution);
            mVelocity.y *= static_cast<float>(mFlightRestitution);
        } else {
            mVelocity.z = 0;
            h = 0;
            mVelocity.x *= static_cast<float>(mGroundRestitution);
            mVelocity.y *= static_cast<float>(mGroundRestitution);
        }
    }
    bool bounced = false;
    if (mPosition.x < mLeftWall) {
        // The sign is set, not flipped: a die still beyond the wall at the next step keeps heading
        // inwards instead of turning back out.
        mVelocity.x = std::fabs(mVelocity.x);
        bounced = true;
    } else if (mPosition.x > mRightWall) {
        mVelocity.x = -std::fabs(mVelocity.x);
        bounced = true;
    }
    // Each reflection spins the die anew.
    const auto spinAnew = [this] {
        // The harder the hit, the wilder the spin: a velocity of (3, 4, 0) has length 5, so a wall
        // restitution of 0.5 gives a range of 5.
        const float range = static_cast<float>(2 * mVelocity.Length() * mWallRestitution);
        mAngularVelocity.x = RandomFloat(range);
        mAngularVelocity.y = RandomFloat(range);
        mAngularVelocity.z = RandomFloat(range);
    };
    if (bounced)
        spinAnew();
    bounced = false;
    if (mPosition.y < mTopWall) {
        mVelocity.y = std::fabs(mVelocity.y);
        bounced = true;
    } else if (mPosition.y > mBottomWall) {
        mVelocity.y = -std::fabs(mVelocity.y);
        bounced = true;
    }
    if (bounced)
        spinAnew();
    if (h < mFloor && mVelocity.z != 0 && (std::fabs(mVelocity.z) > gravity || h > settleHeight)) {
        // Falling at 8 with a restitution of 0.5, the die leaves upwards at 4, and its spin is
        // halved and reversed.
        mVelocity.z = std::fabs(mVelocity.z * static_cast<float>(mFloorRestitution));
        mAngularVelocity *= -static_cast<float>(mFloorRestitution);
        scene->Post("mg_3d_floor_hit");
    }
    // Step scales the move and the turn here; gravity, damping and nudges above are applied once
    // per call whatever its length.
    mPosition += mVelocity * step;
    mAngles += mAngularVelocity * step;
    if (mThrown && mVelocity.Length() < 0.05f && h < settleHeight) {
        // On a 0 the die stays thrown and just has its speeds cleared, so later steps can go on
        // nudging it until a face reads.
        if (const int roll = RollOfAngles()) {
            scene->Post(StrFormat("mg_3d_roll_%d", roll));
            mThrown = false;
        }
        mVelocity = mAngularVelocity = {};
    }
}

void MG3D::DrawShadow(Graphics* g) const {
    if (!mShadow)
        return;
    const float t = mPosition.z - static_cast<float>(mFloor);
    const float r = static_cast<float>(mCeiling - mFloor);
    // A box without height has no shadow scale; its shadow stays at the floor's.
    const float rise = r != 0 ? t / r : 0;
    // At the ceiling the first term is 0 and rise is 1, which gives the shadow picture's own
    // width; at the floor rise is 0 and the size comes from the box height times the perspective.
    const double size = ((mCeiling - mPosition.z) * mPerspective + rise) * mShadow->GetWidth();
    // Fades with height, from 255 at the floor through 191 halfway up to 127 at the ceiling.
    const int alpha = std::clamp(Truncated(255 - (r != 0 ? t * 128 / r : 0)), 0, 255);
    g->SetColorizeImages(true);
    g->SetColor(Color(255, 255, 255, alpha));
    const int side = Truncated(size);
    g->DrawImageStretched(mShadow.get(), Truncated(mPosition.x - size / 2), Truncated(mPosition.y - size / 2), side,
                          side);
    // Switched off again so that later drawing with this Graphics is not tinted.
    g->SetColorizeImages(false);
}

void MG3D::Paint(Graphics* g) {
    if (mHidden)
        return;
    constexpr float kRadians = 0.017453292f;
    const float sx = std::sin(mAngles.x * kRadians), cx = std::cos(mAngles.x * kRadians);
    const float sy = std::sin(mAngles.y * kRadians), cy = std::cos(mAngles.y * kRadians);
    const float sz = std::sin(mAngles.z * kRadians), cz = std::cos(mAngles.z * kRadians);
    // The last row holds the position. It moves points, whose w is 1, and leaves the face normals,
    // whose w is 0, as pure directions.
    mRotation = Matrix4{{{cx * cy + sx * sy * sz, cx * sy * sz - sx * cy, sy * cz, 0},
                         {sx * cz, cx * cz, -sz, 0},
                         {sx * cy * sz - cx * sy, sx * sy + cx * cy * sz, cy * cz, 0},
                         {mPosition.x, mPosition.y, mPosition.z, 1}}};
    // Drawn first so that the die covers it.
    DrawShadow(g);

    const Vector4 c = mCentre * mRotation;
    // A higher die is nearer the viewer and drawn larger: at height 50 the factor is 1.5.
    const float lift = mPosition.z / 100 + 1;
    const float perspective = static_cast<float>(mPerspective);
    mDrawList.clear();
    for (const DiceTriangle& t : mModel) {
        const Vector4 normal = t.mFaceNormal * mRotation;
        // Turned away, or a model whose numbers ran out of range.
        if (!(normal.z > 0))
            continue;
        Projected p;
        // The sort key is how far the face turns to the viewer, not its distance.
        p.mDepth = normal.z;
        for (int k = 0; k < 3; ++k) {
            const Vector4 v = t.mP[k] * mRotation;
            // Scales the corner about the die's centre: with a lift of 1.5, a perspective of 0.01
            // and a corner 20 nearer than the centre, f is 1.7, so a corner 10 to the right is
            // drawn 17 to the right.
            const float f = lift + (v.z - c.z) * perspective;
            TexVertex& corner = p.mCorner[k];
            corner.mX = c.x + f * (v.x - c.x);
            corner.mY = c.y + f * (v.y - c.y);
            corner.mU = t.mU[k];
            corner.mV = t.mV[k];
            // Corner normals give a shade per corner, which rounds the look; without them the
            // whole face takes one shade.
            corner.mColor = Shade(t.mHasNormals ? (t.mN[k] * mRotation).z : normal.z, mLight);
        }
        mDrawList.push_back(p);
    }
    // The faces most turned to the viewer come last.
    std::stable_sort(mDrawList.begin(), mDrawList.end(),
                     [](const Projected& a, const Projected& b) { return a.mDepth < b.mDepth; });
    Image* texture = mTexture ? static_cast<Image*>(mTexture) : mBlank.get();
    for (const Projected& p : mDrawList)
        g->DrawTriangleTex(texture, p.mCorner[0], p.mCorner[1], p.mCorner[2]);
}

} // namespace Vell
