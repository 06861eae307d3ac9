// Loads an arbitrary script through the preprocessor (brackets, braces, includes, label and block pairing) and
// runs one pass over the result. The input fills a real scene folder: "game.scr", then after each 0xFF byte
// "inc.scr" and "sub/deep.scr", which the scripts may include under any spelling, as folders, in cycles or deep
// chains; files are read through the file layer as in a game.
#include "FuzzSceneFolder.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool hooked = [] {
        Vell::SetMessageBoxHook([](const Vell::MessageBoxRequest&) { return Vell::IDOK; });
        return true;
    }();
    (void)hooked;
    static Vell::Fuzz::SceneFolder folder({"game.scr", "inc.scr", "sub/deep.scr"});
    static Vell::StandaloneQuestHost host;
    static auto quest = [] {
        host.mLogPath.clear();
        return std::make_unique<Vell::Quest>(nullptr, 0, &host);
    }();
    folder.Fill(data, size);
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
    quest->mSceneFolder = folder.Path();
    // A loop without end or a file included over and over costs little time per input.
    quest->mJumpBudget = 200;
    quest->mScriptByteLimit = 256 * 1024;
    quest->LoadScript(folder.Path() + "game.scr");
    quest->Process();
    return 0;
}
