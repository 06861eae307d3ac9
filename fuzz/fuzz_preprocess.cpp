// Loads an arbitrary script through the preprocessor (brackets, braces, includes, label and block pairing) and
// runs one pass over the result. The input is the scene's "game.scr"; bytes after the first 0xFF form "inc.scr",
// which the script may include (and which may include itself or the main file).
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

class MemoryHost : public Vell::StandaloneQuestHost {
public:
    bool SceneFileExists(const std::string& path) override { return path == "s/game.scr" || path == "s/inc.scr"; }
    bool ReadSceneFile(const std::string& path, std::string& out) override {
        if (!SceneFileExists(path)) return false;
        out = path == "s/game.scr" ? mMain : mInclude;
        return true;
    }
    bool ReadScrambledSceneFile(const std::string&, std::string& out) override {
        out.clear();
        return false;
    }
    std::string mMain;
    std::string mInclude;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool hooked = [] {
        Vell::SetMessageBoxHook([](const Vell::MessageBoxRequest&) { return Vell::IDOK; });
        return true;
    }();
    (void)hooked;
    static MemoryHost host;
    static auto quest = std::make_unique<Vell::Quest>(nullptr, 0, &host);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\xFF');
    host.mMain = input.substr(0, split);
    host.mInclude = split == std::string::npos ? std::string() : input.substr(split + 1);
    quest->ResetScene();
    quest->mMessages.clear();
    quest->mNotes.clear();
    host.mSaveSet.clear();
    quest->mTimerCount = quest->mCounterCount = quest->mListCount = 1;
    quest->mTimerMap.clear();
    quest->mCounterMap.clear();
    quest->mListMap.clear();
    quest->mQuestion.clear();
    quest->mQuestionStack.clear();
    quest->mSceneFolder = "s/";
    quest->mJumpBudget = 200;  // a loop without end costs little time per input
    quest->LoadScript("s/game.scr");
    quest->Process();
    return 0;
}
