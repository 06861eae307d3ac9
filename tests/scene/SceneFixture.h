#pragma once
// A scene without application or window: a host that answers every box with OK and notes, for each box, the
// scene's message set at that moment (an unknown statement such as [probe] reports through a box, so a script of
// probes shows what each pass saw), a fixed-advance font, and helpers that make objects on plain pictures.
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "game/scene/GameConfig.h"
#include "game/script/Quest.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vell::Test {

class ProbeHost : public StandaloneQuestHost {
public:
    int ShowBox(const std::string& text, const std::string& caption, unsigned flags) override {
        (void)flags;
        mBoxes.push_back(text);
        mCaptions.push_back(caption);
        if (mQuest)
            mSeen.push_back(mQuest->mMessages);
        if (mOnBox)
            mOnBox(text);
        return IDOK;
    }
    Font* GetFont(int index) override { return index >= 0 && index < 17 ? &mFont : nullptr; }
    void WarpCursor(int x, int y) override { mWarps.push_back({x, y}); }
    void EchoScriptError(const std::string& text) override {
        mEchoes.push_back(text);
        StandaloneQuestHost::EchoScriptError(text);
    }

    Quest* mQuest = nullptr;
    std::vector<std::string> mBoxes;
    std::vector<std::string> mEchoes;  // the lines for the standard error stream
    std::vector<std::string> mCaptions;
    std::vector<std::set<std::string>> mSeen;
    std::vector<std::pair<int, int>> mWarps;  // the system pointer's moves
    std::function<void(const std::string&)> mOnBox;
    VellTest::TestFont mFont;
};

// Values that make the arithmetic in tests easy to follow.
inline GameConfig TestConfig() {
    GameConfig config;
    ValidateConfig(config);
    config.mReturnTime = 10;
    config.mReturnGap = 4;
    config.mFlightTime = 100;
    config.mFlightFadeTime = 20;
    config.mFlightToMiddleTime = 50;
    config.mFlightMidScale = 2;
    config.mLabelDelay = 30;
    config.mLabelWait = 10;
    config.mLabelTime = 50;
    config.mLabelSide = 400;
    config.mHoverScale = 1.5;
    config.mHoverScaleSpeed = 0.1;
    config.mNeighbourScale = 1.2;
    config.mNeighbourScaleSpeed = 0.05;
    config.mSlotShiftMax = 10;
    config.mSlotShiftStep = 5;
    config.mLongestName = 12;
    for (int k = 0; k < kInventorySlotCount; ++k)
        config.mInvSlots[static_cast<size_t>(k)] = {100 + 60 * k, 560};
    return config;
}

class SceneFixture {
public:
    SceneFixture() : mConfig(TestConfig()) {
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->mConfig = &mConfig;
        mQuest->Resize(0, 0, 800, 600);
        mQuest->ResetScene();
        mHost.mQuest = mQuest.get();
    }

    // A picture filled with one colour.
    MemoryImage* Picture(int width, int height, uint32_t argb) {
        auto image = std::make_unique<MemoryImage>();
        image->Create(width, height);
        uint32_t* bits = image->GetPixels();
        for (int i = 0; i < width * height; ++i)
            bits[i] = argb;
        image->MarkPixelsChanged();
        mPictures.push_back(std::move(image));
        return mPictures.back().get();
    }

    // An object on the picture at (x, y), with its box computed.
    QuestObject& Object(const std::string& name, Image* picture, double x, double y) {
        mQuest->MakeObject(std::string(), name, false, false);
        QuestObject& o = mQuest->mObjects[static_cast<size_t>(mQuest->mObjectCount - 1)];
        o.SetImage(picture);
        o.mX = x;
        o.mY = y;
        o.UpdateBounds();
        return o;
    }

    void Update(int count = 1) {
        for (int i = 0; i < count; ++i)
            mQuest->UpdateF(1.0f);
    }

    bool Posted(const std::string& name) const { return mQuest->mMessages.count(name) != 0; }

    ProbeHost mHost;
    GameConfig mConfig;
    std::unique_ptr<Quest> mQuest;
    std::vector<std::unique_ptr<MemoryImage>> mPictures;
};

} // namespace Vell::Test
