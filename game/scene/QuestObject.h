#pragma once
// One scene object: everything a scene shows and the player can hover, click, drag or collect. The records live in
// the scene's fixed object table and are addressed by slot index; other records store those indices.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vell {

class Image;
class ParticleSystem;
class FlashWidget;

// What the scene draws in an object's place; the object bears the kind's name.
enum SceneObjectKind : int {
    SO_NONE = 0,
    SO_SPOT = 1,
    MG_3D_DICE = 2,
    SO_CAMERA = 3,
    MG_MEMENTO = 4,
    MG_MATCH3 = 5,
    MG_PUZZLE = 6,
    MG_SCRABBLE = 7,
    MG_COMP = 8,
    MG_COMPARE = 9,
    MG_JUMBLE = 10,
    MG_SPLIT_WORDS = 11,
    MG_SCENE_CHARS = 12,
};

struct QuestPoint {
    double mX = 0;
    double mY = 0;
};

class QuestObject;

// The object's values: all of the record that a copy takes. What the object owns is in QuestObject.
struct QuestObjectValues {
    static constexpr int kMaxMembers = 200;
    static constexpr int kRecursionLimit = 10000;

    std::string mName;
    std::string mLabel;  // hover label
    int mIndex = 0;
    int mLastTransformFrame = 0;
    Image* mImage = nullptr;
    bool mPrivateImage = false;  // the object's image is its own: drawing into it changes no other object
    Image* mHoverImage = nullptr;
    bool mFocused = false;
    Image* mPressedImage = nullptr;
    bool mPressed = false;
    int mPressShiftX = 1;
    int mPressShiftY = 1;
    bool mToggleMode = false;
    bool mToggled = false;
    int mKind = 0;  // 0 plain, 1 group, 2 hint
    double mWorldX = 0;
    double mWorldY = 0;
    double mX = 0;
    double mY = 0;
    double mHomeX = 0;
    double mHomeY = 0;
    double mGrabX = 5;
    double mGrabY = 5;
    QuestPoint mCorners[4];  // top-left, top-right, bottom-right, bottom-left
    bool mBoxRotated = false;
    int mWidth = 0;
    int mHeight = 0;
    double mWidthValue = 0;
    double mHeightValue = 0;
    double mWidthTarget = 0;
    double mHeightTarget = 0;
    double mWidthSpeed = 0;
    double mHeightSpeed = 0;
    int mForcedReadiness = 0;  // 0 automatic, 1 ready, other values not ready
    int mDrawQuality = 0;      // 0 automatic, 1 always filtered, other values never
    bool mVisible = true;
    bool mInInventory = false;
    double mOpacity = 1.0;
    double mOpacitySpeed = 0;
    double mSlideSpeedX = 0;
    double mSlideSpeedY = 0;
    bool mFaceMovement = false;
    double mSlideTargetX = 0;
    double mSlideTargetY = 0;
    double mTotalOpacity = 1.0;
    double mFadeTrackTime = 0;
    bool mFadeTrackActive = false;
    std::vector<double> mFadeKnotTimes;
    std::vector<double> mFadeKnotValues;
    bool mHasParticles = false;
    double mParticleOffsetX = 0;
    double mParticleOffsetY = 0;
    double mParticleLifetime = -1;
    double mEmissionCountdown = -1;
    bool mParticleFastStretch = true;
    bool mParticlesOnTop = false;
    bool mParticlesBehind = false;
    double mScrollSpeedX = 0;
    double mScrollSpeedY = 0;
    double mScrollOffsetX = 0;
    double mScrollOffsetY = 0;
    int mScrollWrapWidth = 0;
    int mScrollWrapHeight = 0;
    bool mScrolling = false;
    bool mScroller = false;
    double mPathTime = 0;
    bool mPathActive = false;
    bool mPathOrient = false;
    bool mPathLoop = false;
    std::vector<double> mPathKnotTimes;
    std::vector<double> mPathKnotX;
    std::vector<double> mPathKnotY;
    std::vector<std::array<double, 6>> mPathSegments;
    bool mPathRelative = false;
    double mPivotX = 0;
    double mPivotY = 0;
    double mRotation = 0;
    // The cosine and sine of the angle (in degrees) whose bits are mTurnAngleBits, kept for the next box: most turned
    // objects keep their angle from one update to the next.
    mutable std::uint64_t mTurnAngleBits = 0;
    mutable double mTurnCos = 1, mTurnSin = 0;
    double mTotalRotation = 0;
    double mRotationTarget = 0;
    double mRotationSpeed = 0;
    bool mRotated = false;
    bool mAnimated = false;
    double mFrame = 0;
    double mFrameSpeed = 0;
    bool mFrameLoop = false;
    double mTotalScaleX = 1;
    double mTotalScaleY = 1;
    double mScaleX = 1;
    double mScaleY = 1;
    double mScaleSpeedX = 0;
    double mScaleTargetX = 1;
    double mScaleSpeedY = 0;
    double mScaleTargetY = 1;
    bool mStretching = false;
    double mStretchX = 1;
    double mStretchY = 1;
    double mStretchTargetX = 1;
    double mStretchTargetY = 1;
    double mStretchSpeedX = 0;
    double mStretchSpeedY = 0;
    bool mOscillating = false;
    double mOscPhase = 0;
    double mOscAmplitude = 0;
    double mOscFrequency = 0;
    int mCursorMode = 0;  // highlight mode: 0 none, 1, 12 zoom
    bool mHasClickMask = false;
    Image* mClickMask = nullptr;
    bool mPixelTest = false;
    double mAlphaThreshold = 20;
    int mParent = -1;
    bool mObedient = false;
    QuestObject* mMembers[kMaxMembers] = {};
    int mMemberCount = 0;
    bool mDropOnGroupOnly = false;
    int mTargetGroup = 0;
    double mFlightTime = 0;
    double mFlightStartScale = 1;
    double mFlightCoef[6] = {};  // a, b, c for x, then for y
    int mSpecialKind = SO_NONE;
    double mReturnTime = 0;
    double mReturnStartX = 0;
    double mReturnStartY = 0;
    double mReturnTargetX = 0;
    double mReturnTargetY = 0;
    char mCursorLetter = 'l';  // 'l' loupe, 'f' finger, 'n' none
    bool mNeverDropped = false;
    bool mIgnoresClicks = false;
    bool mFlashShown = false;
    int mAlphaSource = 0;
    bool mStopsClicks = false;
    bool mStopsHover = false;
    // Fields the script commands give their meaning.
    int mAngleOffset = 0;  // read by the direction-to-pointer property
    double mDrawOffsetX = 0;
    double mDrawOffsetY = 0;
    bool mChecked = false;
    bool mBlinking = false;  // hint blinking
    bool mMultiUse = false;
    int mMultiUsePartner = 0;
};

class QuestObject : public QuestObjectValues {
public:
    // The particle system and the Flash movie have one owner, the record they were made for: a copy of a record
    // starts without them (two records freeing one system, or none freeing it, is what a shared pointer here led
    // to), and moving a record hands them over.
    std::unique_ptr<ParticleSystem> mParticles;
    std::unique_ptr<FlashWidget> mFlash;
    // The picture turned by a right angle texel for texel, as the scene last drew it, and what it was made from (the
    // picture, the quarter turns, the picture's change count): see Quest::DrawObjectImage.
    struct QuarterTurned {
        std::unique_ptr<Image> mImage;
        const Image* mFrom = nullptr;
        int mTurns = 0;
        int mVersion = -1;
    } mQuarterTurned;

    QuestObject();
    ~QuestObject();
    QuestObject(const QuestObject& other);
    QuestObject& operator=(const QuestObject& other);
    QuestObject(QuestObject&& other) noexcept;
    QuestObject& operator=(QuestObject&& other) noexcept;

    // Back to the defaults of a newly made object in slot `index`; its particle system and movie are freed.
    void Reset(int index);
    void SetImage(Image* image);
    // The forced readiness when set (only 1 is ready); else visible at full total opacity and total scale.
    bool IsReady() const;
    // Takes the world position, rotation, opacity and the parent's scale as its own; parent becomes -1.
    void DetachFromParent(const QuestObject* parent);
    bool ContainsPoint(double x, double y) const;
    // Both return false when the recursion guard trips (a group that contains itself).
    bool SetHighlightMode(int mode);
    bool SetCursorKind(char letter);
    bool SetHighlightModeStep(int mode);
    bool SetCursorKindStep(char letter);
    void RemoveMember(QuestObject* member);
    // The other record's values; this record's own particles and movie are let go, and none are shared.
    void Assign(const QuestObject& other) { *this = other; }
    void SetScaleSpeed(double speed);
    void SetScaleTarget(double target);
    // Brings the transformed box (corners, totals) up to date from the object's own values.
    void UpdateBounds();
    // Path coefficients from the knots: smooth (a parabola through each inner knot and its neighbours), or
    // constant records that hold each knot ("sharp"). Both leave a path of fewer than two knots as it was.
    void BuildPath();
    void RebuildPathPoints();
};

} // namespace Vell
