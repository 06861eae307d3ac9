// The scene-object record: defaults, image, readiness, detaching, point containment and the group walks.
#include "game/scene/QuestObject.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/widgets/FlashWidget.h"

#include <algorithm>
#include <vector>

namespace Vell {

QuestObject::QuestObject() = default;
QuestObject::~QuestObject() = default;
QuestObject::QuestObject(QuestObject&& other) noexcept = default;
QuestObject& QuestObject::operator=(QuestObject&& other) noexcept = default;

QuestObject::QuestObject(const QuestObject& other) : QuestObjectValues(other) {
    mHasParticles = false;
    mFlashShown = false;
}

QuestObject& QuestObject::operator=(const QuestObject& other) {
    if (this == &other)
        return *this;
    QuestObjectValues::operator=(other);
    mParticles.reset();
    mFlash.reset();
    mQuarterTurned = {};
    mHasParticles = false;
    mFlashShown = false;
    return *this;
}

void QuestObject::Reset(int index) {
    *this = QuestObject();
    mIndex = index;
}

void QuestObject::SetImage(Image* image) {
    mImage = image;
    if (image) {
        mWidth = image->GetWidth();
        mHeight = image->GetHeight();
    } else {
        mWidth = 0;
        mHeight = 0;
    }
    mWidthValue = mWidthTarget = mWidth;
    mHeightValue = mHeightTarget = mHeight;
}

bool QuestObject::IsReady() const {
    if (mForcedReadiness != 0) return mForcedReadiness == 1;
    return mVisible && mTotalOpacity == 1.0 && mTotalScaleX == 1.0 && mTotalScaleY == 1.0;
}

void QuestObject::DetachFromParent(const QuestObject* parent) {
    mX = mWorldX;
    mY = mWorldY;
    mRotated = mBoxRotated;
    mRotation = mTotalRotation;
    mOpacity = mTotalOpacity;
    if (parent) {
        mScaleX = parent->mScaleX;
        mScaleY = parent->mScaleY;
    }
    mParent = -1;
}

bool QuestObject::ContainsPoint(double x, double y) const {
    const QuestPoint& topLeft = mCorners[0];
    if (!mBoxRotated) {
        const QuestPoint& bottomRight = mCorners[2];
        return x >= topLeft.mX && x < bottomRight.mX && y >= topLeft.mY && y < bottomRight.mY;
    }
    // Inside the parallelogram spanned by the two edges from the top-left corner, far edges included.
    const double px = x - topLeft.mX, py = y - topLeft.mY;
    const double e1x = mCorners[1].mX - topLeft.mX, e1y = mCorners[1].mY - topLeft.mY;
    const double e2x = mCorners[3].mX - topLeft.mX, e2y = mCorners[3].mY - topLeft.mY;
    const double length1 = e1x * e1x + e1y * e1y, length2 = e2x * e2x + e2y * e2y;
    // Along an edge of no length every point projects to 0: a box without area (an object with no picture) would
    // hold the whole scene. Unturned, such a box holds no point, and turned it holds none either.
    if (length1 == 0 || length2 == 0) return false;
    const double along1 = px * e1x + py * e1y, along2 = px * e2x + py * e2y;
    return along1 >= 0 && along1 <= length1 && along2 >= 0 && along2 <= length2;
}

namespace {

// Walks a group and its members depth first, applying a setting to each. A group met again on the path from the
// top is a cycle and fails the walk; a group met again elsewhere (a member shared by two groups) was already set
// and is passed over, so neither a wide tree nor shared members can make the walk fail or run long. Settings made
// before a failure stay.
class GroupWalk {
public:
    template <typename Apply>
    bool Run(QuestObject& object, Apply apply) {
        if (std::find(mPath.begin(), mPath.end(), &object) != mPath.end()) return false;
        if (std::find(mDone.begin(), mDone.end(), &object) != mDone.end()) return true;
        if (mPath.size() >= QuestObject::kRecursionLimit) return false;
        apply(object);
        mPath.push_back(&object);
        const int count = std::clamp(object.mMemberCount, 0, QuestObject::kMaxMembers);
        for (int i = 0; i < count; ++i) {
            QuestObject* member = object.mMembers[i];
            if (member && !Run(*member, apply)) return false;
        }
        mPath.pop_back();
        mDone.push_back(&object);
        return true;
    }

private:
    std::vector<const QuestObject*> mPath;
    std::vector<const QuestObject*> mDone;
};

} // namespace

bool QuestObject::SetHighlightMode(int mode) { return SetHighlightModeStep(mode); }

bool QuestObject::SetCursorKind(char letter) { return SetCursorKindStep(letter); }

bool QuestObject::SetHighlightModeStep(int mode) {
    return GroupWalk().Run(*this, [mode](QuestObject& o) { o.mCursorMode = mode; });
}

bool QuestObject::SetCursorKindStep(char letter) {
    return GroupWalk().Run(*this, [letter](QuestObject& o) { o.mCursorLetter = letter; });
}

void QuestObject::RemoveMember(QuestObject* member) {
    const int count = std::clamp(mMemberCount, 0, kMaxMembers);
    QuestObject** end = mMembers + count;
    QuestObject** found = std::find(mMembers, end, member);
    if (found == end) return;
    std::copy(found + 1, end, found);
    mMembers[count - 1] = nullptr;
    mMemberCount = count - 1;
}

} // namespace Vell
