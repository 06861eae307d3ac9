#pragma once
// What the tests of the board logics share: a fixture scene with counters, texts and objects made in one line each,
// a click as the scene receives it, and a look at the script's answer boxes and references.
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vell::Test {

class LogicBoardTest : public ::testing::Test, public SceneFixture {
protected:
    void Run(const std::string& statement) { mQuest->Execute(statement); }
    void Counter(const std::string& name, double value) {
        const char* command = mQuest->FindCounterQuiet(name) > 0 ? "set_counter " : "make_counter ";
        Run(command + name + " " + std::to_string(value));
    }
    int CounterValue(const std::string& name) {
        return mQuest->mCounters[static_cast<size_t>(mQuest->FindCounter(name))].mValue;
    }
    void Text(const std::string& name, const std::string& text) { mQuest->SetString(name, text); }

    // A press and release of the left button at a point, as the scene's input handlers get it; the logic sees it at
    // its next step.
    void Click(int x, int y) {
        mQuest->mMouseX = x;
        mQuest->mMouseY = y;
        mQuest->MouseDown(x, y, 0, 1);
        mQuest->MouseUp(x, y, 0, 1);
    }
    void Point(int x, int y) {
        mQuest->mMouseX = x;
        mQuest->mMouseY = y;
    }

    // One step by "mg_logic", as within one scene update: the messages of the step before are gone, and the pressed
    // button is cleared after it. What the step posted stays to be read.
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            mQuest->mMessages.clear();
            Run("mg_logic");
            mQuest->mButtonPressed = {};
        }
    }

    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const std::string& box : mHost.mBoxes)
            out.push_back(BoxText(box));
        return out;
    }
    std::vector<std::string> TakeBoxes() {
        std::vector<std::string> out = Boxes();
        mHost.mBoxes.clear();
        return out;
    }

    // The name of the object a reference is bound to; empty when the reference does not exist.
    std::string RefersTo(const std::string& reference) {
        const int index = mQuest->FindReference(reference, false);
        if (index < 0)
            return std::string();
        return mQuest->mObjects[static_cast<size_t>(mQuest->mReferences[static_cast<size_t>(index)].mObject)].mName;
    }

    QuestObject& Obj(const std::string& name) {
        return mQuest->mObjects[static_cast<size_t>(mQuest->FindObjectQuiet(name))];
    }
    bool HasNote(const std::string& name) const { return mQuest->mNotes.count(name) != 0; }

    template <typename T> T* Logic() { return dynamic_cast<T*>(mQuest->mLogicGame); }
};

} // namespace Vell::Test
