// Compiles and evaluates arbitrary expression text against a small scene. The input's lines alternate between
// statements run through the compiler and text handed to the evaluator as it stands, so the evaluator also sees
// text that no compilation would produce.
#include "fuzz/FuzzQuietScene.h"
#include "game/script/Quest.h"
#include "game/script/TeSk.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

Vell::Quest& Scene() {
    static Vell::Fuzz::QuietHost host;
    static std::unique_ptr<Vell::Quest> quest = [] {
        auto made = std::make_unique<Vell::Quest>(nullptr, 0, &host);
        made->MakeObject(std::string(), "door", false, false);
        made->MakeObject(std::string(), "door_07", false, false);
        made->SetString("$msg", "hello");
        made->mTimers[1] = Vell::QuestTimer{"wait", 12.5};
        made->mTimerMap["wait"] = 1;
        made->mTimerCount = 2;
        made->mCounters[1].mName = "coins";
        made->mCounters[1].SetValue(3);
        made->mCounterMap["coins"] = 1;
        made->mCounterCount = 2;
        made->mLists[1] = Vell::QuestList{"items", {"1", "x", "-2.5"}};
        made->mListMap["items"] = 1;
        made->mListCount = 2;
        return made;
    }();
    return *quest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vell::Quest& quest = Scene();
    quest.ResetScene();
    Vell::TeSk& tesk = *quest.mTeSk;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int line = 0; start <= input.size(); ++line) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string text = input.substr(start, end - start);
        if (line % 2 == 0) tesk.Evaluate(tesk.Compile(text));
        else tesk.Evaluate(text);
        start = end + 1;
    }
    return 0;
}
