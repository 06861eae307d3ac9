// Runs a whole scene folder made from the input through the real scene update: "init.scr", then after a 0xFF byte
// "game.scr" (and after another "local.scr"), loaded as a scene opens and stepped for a bounded number of updates,
// with a click and a drag among them, then drawn once. Every script error box is answered with OK.
#include "FuzzSceneFolder.h"
#include "fuzz/FuzzQuietScene.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr int kUpdates = 12;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool hooked = [] {
        Vell::SetMessageBoxHook([](const Vell::MessageBoxRequest&) { return Vell::IDOK; });
        return true;
    }();
    (void)hooked;
    static Vell::Fuzz::SceneFolder folder({"init.scr", "game.scr", "local.scr"});
    static Vell::StandaloneQuestHost host;
    static const auto canvas = [] {
        auto image = std::make_unique<Vell::MemoryImage>();
        image->Create(400, 300);
        return image;
    }();
    // One scene for every input, unloaded and put back as it was made after each: making the scene's tables anew
    // would cost more than running the input.
    static Vell::Fuzz::SceneSnapshot made;
    static auto quest = [] {
        host.mLogPath.clear();
        host.mEchoErrors = false;  // the boxes are answered at once; echoing each would cost more than the run
        auto q = std::make_unique<Vell::Quest>(nullptr, 0, &host);
        made.Take(*q);
        return q;
    }();
    // What the input made is let go of before it returns, the records and script tables a load would only clear
    // at the next load included: libFuzzer runs an input again whenever it allocated more than it freed.
    const auto unload = [] {
        host.mSaveSet.clear();
        quest->StopAllSounds(false);
        quest->UnloadScene();
        made.Restore(*quest);
        quest->mScript = std::string();
        quest->mLabels.clear();
        quest->mJumps.clear();
        quest->mDialogs.clear();
        quest->mIncludeStack.clear();
        quest->mTold.Forget();
    };
    folder.Fill(data, size);
    quest->mShutdownRequested = false;
    quest->mLeftScene = false;
    quest->mQuestion.clear();
    quest->mQuestionStack.clear();
    quest->mJumpBudget = 2000;
    quest->mScriptByteLimit = 256 * 1024;
    if (quest->LoadScene(nullptr, folder.Path())) {
        for (int update = 0; update < kUpdates && !quest->mShutdownRequested; ++update) {
            if (update == 3) quest->MouseDown(400, 300, 0, 1);
            if (update == 4) quest->MouseDrag(420, 310);
            if (update == 5) quest->MouseUp(420, 310, 0, 1);
            quest->UpdateF(1.0f);
        }
        Vell::Graphics g(canvas.get());
        quest->Draw(&g);
    }
    unload();
    return 0;
}
