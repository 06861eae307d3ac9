#pragma once
// A scene without an application: pictures come from a table the test fills, and error boxes are recorded and
// answered with OK.
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "tests/ScriptBox.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VellTest {

using namespace Vell;

// An image of the given size filled with one ARGB value.
inline std::unique_ptr<MemoryImage> SolidImage(int width, int height, uint32_t argb) {
    auto image = std::make_unique<MemoryImage>();
    image->Create(width, height);
    uint32_t* bits = image->GetPixels();
    for (int i = 0; i < width * height; ++i) bits[i] = argb;
    image->MarkPixelsChanged();
    return image;
}

// A box of integer size at (x, y), turned about its top-left corner, with world position and corners as the update
// would leave them.
inline void Place(QuestObject& o, double x, double y, int w, int h, double degrees = 0, double scale = 1) {
    o.mWidth = w;
    o.mHeight = h;
    o.mWorldX = x;
    o.mWorldY = y;
    const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    const double px[4] = {0, w * scale, w * scale, 0}, py[4] = {0, 0, h * scale, h * scale};
    for (int i = 0; i < 4; ++i) o.mCorners[i] = {x + px[i] * c - py[i] * s, y + px[i] * s + py[i] * c};
    o.mBoxRotated = degrees != 0;
    o.mTotalRotation = degrees;
}

class PictureHost : public StandaloneQuestHost {
public:
    std::unique_ptr<MemoryImage> LoadSceneImage(const std::string& path) override {
        ++mLoads[path];
        auto it = mPictures.find(path);
        return it == mPictures.end() ? nullptr : it->second();
    }
    int ShowBox(const std::string& text, const std::string&, unsigned) override {
        mBoxes.push_back(ScriptBoxMessage(text));
        return IDOK;
    }
    void Add(const std::string& path, int width, int height, uint32_t argb = 0xFF808080) {
        mPictures[path] = [=] { return SolidImage(width, height, argb); };
    }

    std::map<std::string, std::function<std::unique_ptr<MemoryImage>()>> mPictures;
    std::map<std::string, int> mLoads;
    std::vector<std::string> mBoxes;
};

// The fixture's scene is large (its tables live inside it), so it lives on the heap.
struct SceneFixture {
    PictureHost mHost;
    std::unique_ptr<Quest> mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
    QuestObject& Object(int slot) { return mQuest->mObjects[static_cast<size_t>(slot)]; }
    // Makes an object and returns its slot.
    int Make(const std::string& image, const std::string& name, bool privateImage = false) {
        mQuest->MakeObject(image, name, false, privateImage);
        return mQuest->mItObject;
    }
};

} // namespace VellTest
