#pragma once
// A scene without application for the script tests: a standalone host, a private scene folder, and the message
// boxes answered by a hook that records them.
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "tests/ScriptBox.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace VellTest {

using namespace Vell;

struct RecordedBox {
    std::string mText;  // a script error box's message alone
    std::string mCaption;
    unsigned mFlags = 0;
    std::string mWhole;  // the text as the box shows it
};

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        mDir = std::filesystem::temp_directory_path() / ("vell_script_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(mDir);
        mFolder = mDir.string() + "/";
        mPreviousHook = SetMessageBoxHook([this](const MessageBoxRequest& request) {
            mBoxes.push_back({ScriptBoxMessage(request.mText), request.mCaption, request.mFlags, request.mText});
            return mAnswer;
        });
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->ResetScene();
        mQuest->mSceneFolder = mFolder;
    }

    void TearDown() override {
        mQuest.reset();
        SetMessageBoxHook(mPreviousHook);
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = mDir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(mDir / name); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const RecordedBox& box : mBoxes) texts.push_back(box.mText);
        return texts;
    }

    // Loads one script file of the scene folder as the running script.
    void LoadText(const std::string& text, const std::string& name = "game.scr") {
        Write(name, text);
        mQuest->LoadScript(mFolder + name);
    }

    std::filesystem::path mDir;
    std::string mFolder;
    StandaloneQuestHost mHost;
    std::unique_ptr<Quest> mQuest;
    std::vector<RecordedBox> mBoxes;
    int mAnswer = IDOK;
    MessageBoxHook mPreviousHook;
};

} // namespace VellTest
