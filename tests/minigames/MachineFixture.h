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

class MachineFixture : public BuiltInGamesFixture {
public:
    MachineFixture() {
        SeedRandom(4357);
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
};

} // namespace Vell::Test
