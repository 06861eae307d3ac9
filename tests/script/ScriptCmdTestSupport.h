#pragma once
// A scene without an application for command tests: scripts come from memory, every script error box is recorded
// and answered with OK, and the scene runs passes on demand.
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "tests/ScriptBox.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VellTest {

using namespace Vell;

class MemoryScriptHost : public StandaloneQuestHost {
public:
    bool SceneFileExists(const std::string& path) override { return mFiles.count(path) != 0; }
    bool ReadSceneFileUpTo(const std::string& path, std::string& out, size_t limit) override {
        const auto found = mFiles.find(path);
        if (found == mFiles.end()) return false;
        out = found->second.substr(0, limit);
        mLargestRead = std::max(mLargestRead, out.size());
        return true;
    }
    int ShowBox(const std::string& text, const std::string&, unsigned) override {
        mBoxes.push_back(ScriptBoxMessage(text));
        return IDOK;
    }

    std::map<std::string, std::string> mFiles;
    std::vector<std::string> mBoxes;
    size_t mLargestRead = 0;  // the most bytes one read took
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->ResetScene();
    }

    // Loads the text as the scene's running script.
    void Load(const std::string& text, const std::string& file = "game.scr") {
        mHost.mFiles[file] = text;
        mQuest->LoadScript(file);
        mHost.mBoxes.clear();
    }
    void Pass() { mQuest->Process(); }
    // Runs one statement as the scene would run it from a delayed statement.
    bool Run(const std::string& statement) { return mQuest->Execute(statement); }

    bool Posted(const std::string& name) const { return mQuest->mMessages.count(name) != 0; }
    // The message set in byte order, joined by blanks.
    std::string Messages() const {
        std::string all;
        for (const std::string& m : mQuest->mMessages) all += (all.empty() ? "" : " ") + m;
        return all;
    }
    const std::vector<std::string>& Boxes() const { return mHost.mBoxes; }
    QuestCounter& Counter(const std::string& name) {
        return mQuest->mCounters[static_cast<size_t>(mQuest->FindCounterQuiet(name))];
    }
    QuestObject& Object(const std::string& name) {
        return mQuest->mObjects[static_cast<size_t>(mQuest->FindObjectQuiet(name))];
    }

    MemoryScriptHost mHost;
    std::unique_ptr<Quest> mQuest;
};

} // namespace VellTest
