#pragma once
// A fixture scene for the machine games (wiring board, gear train, cash register): the built-in games on a scene
// without application, objects on plain pictures, and the names posted since the last look.
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vell::Test {

class MachineFixture : public SceneFixture {
public:
    MachineFixture() {
        SeedRandom(4357);
        mSet.mScene = mQuest.get();
        mQuest->mMiniGames = &mSet;
        mSet.Build(BuiltInMiniGames(), nullptr, 800, 600);
    }
    ~MachineFixture() {
        mQuest->ResetScene();
        mQuest->mMiniGames = nullptr;
        mSet.Clear();
    }

    // A new empty scene in place of the current one (running games are stopped first: they bind to its objects).
    void Fresh() {
        for (int k = 0; k < kMiniGameCount; ++k)
            if (mSet.Running(static_cast<MiniGameKind>(k))) mSet.Game(static_cast<MiniGameKind>(k))->Stop();
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->mConfig = &mConfig;
        mQuest->Resize(0, 0, 800, 600);
        mQuest->ResetScene();
        mQuest->mMiniGames = &mSet;
        mHost.mQuest = mQuest.get();
        mSet.mScene = mQuest.get();
        mHost.mBoxes.clear();
    }

    // The game names ("mg_...") posted since the last call, sorted; the message set is emptied.
    std::vector<std::string> Posted() {
        std::vector<std::string> names;
        for (const std::string& name : mQuest->mMessages)
            if (name.rfind("mg_", 0) == 0) names.push_back(name);
        mQuest->mMessages.clear();
        return names;
    }
    bool Has(const std::vector<std::string>& names, const std::string& name) const {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> boxes;
        for (const std::string& box : mHost.mBoxes) boxes.push_back(BoxText(box));
        mHost.mBoxes.clear();
        return boxes;
    }

    MiniGameSet mSet;
};

} // namespace Vell::Test
