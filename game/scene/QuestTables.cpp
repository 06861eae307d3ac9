// The scene's tables: construction, destruction, making objects, the image table and the object record defaults.
#include "engine/foundation/Common.h"
#include "engine/graphics/MemoryImage.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"
#include <climits>
#include <cmath>

namespace Vell {

Quest::Quest(GameApp* app, int stackIndex, QuestHost* host) : mApp(app), mHost(host) {
    if (!mHost) mHost = app;
    if (!mHost) {
        mOwnHost = std::make_unique<StandaloneQuestHost>();
        mHost = mOwnHost.get();
    }
    mObjectCount = 0;
    mObjectMap.clear();
    MakeObject(std::string(), "NULL_OBJ", false, false);
    mStackIndex = stackIndex;
    mScratch.assign(65535, ' ');
    mStringMap.clear();
    SetString("NULL_STR", "NULL_STR");
    mItString = -1;
    mItObject = -1;
    for (std::string& word : mWords) word.reserve(128);
    mTeSk = std::make_unique<TeSk>();
}

Quest::~Quest() {
    for (int k = 0; k < kLoggedCounters; ++k) mHost->LogLine(StrFormat("%d -- %d", k, mCommandUsage[k]));
}

void Quest::ResetScene() {
    ResetRuntimeState();
    mTeSk->Reset(this);
    mInventoryShown = true;
}

int Quest::MakeObject(const std::string& imageFile, const std::string& name, bool bit32, bool privateImage) {
    if (mObjectCount >= kMaxObjects) {
        // Every slot is taken: the last one is reused rather than written past the table.
        mObjectCount = kMaxObjects - 1;
        mObjectMap.erase(mObjects[static_cast<size_t>(mObjectCount)].mName);
    }
    const int slot = mObjectCount;
    QuestObject& object = mObjects[static_cast<size_t>(slot)];
    object.Reset(slot);
    object.mLastTransformFrame = mUpdateCount;
    if (!imageFile.empty()) {
        const std::string path = mSceneFolder + imageFile;
        QuestImage* entry = privateImage ? LoadPrivateImage(path, bit32) : LoadImage(path, bit32);
        object.SetImage(entry ? entry->mImage.get() : nullptr);
    }
    object.mName = name;
    object.mLabel = name;
    if (!name.empty() && name[0] == '_') ReportError(StrFormat("Object name must not start with '_'.Found: %s.", name.c_str()));
    if (!name.empty() && name[0] == '$') ReportError(StrFormat("Object name must not start with '$'. Found: %s.", name.c_str()));
    mObjZBuf[static_cast<size_t>(slot)] = &object;
    mItObject = slot;
    mObjectMap[name] = slot;
    ++mObjectCount;
    if (mObjectCount == kMaxObjects) ReportError("Warning: Max number of objects reached!");
    return 0;
}

QuestImage* Quest::LoadImage(const std::string& path, bool textureHint) {
    for (int i = 0; i < mImageCount; ++i)
        if (mImages[static_cast<size_t>(i)].mName == path) return &mImages[static_cast<size_t>(i)];
    return LoadPrivateImage(path, textureHint);
}

QuestImage* Quest::LoadPrivateImage(const std::string& path, bool textureHint) {
    if (mImageCount >= kMaxImages) return &mImages[kMaxImages - 1];
    std::unique_ptr<MemoryImage> image = mHost->LoadSceneImage(path);
    if (!image) {
        ReportError(StrFormat("Image %s not found.", path.c_str()));
        image = mHost->LoadSceneImage("images/404");
    }
    if (image) {
        image->ConvertToPalette();
        if (textureHint) image->mD3DFlags |= 0x08;
    }
    QuestImage& entry = mImages[static_cast<size_t>(mImageCount)];
    entry.mImage = std::move(image);
    entry.mName = path;
    ++mImageCount;
    if (mImageCount == kMaxImages) ReportLoadError("Warning: max number of bitmaps reached!");
    return &entry;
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

void QuestCounter::SetValue(double value) {
    mDouble = value;
    mValue = TruncToInt(value);
}

double Clamp(double value, double lo, double hi) { return value < lo ? lo : (value > hi ? hi : value); }

int RoundToInt(double value) { return TruncToInt(std::nearbyint(value)); }

int TruncToInt(double value) {
    // The negated test keeps NaN out as well.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
    return static_cast<int>(value);
}

bool StringsEqual(const std::string& a, const std::string& b) { return a == b; }

} // namespace Vell
