// One pass over a scene script of 5,000 idle statements: rules that wait for clicks and messages which have not
// come, as a scene spends most of its updates. The goal is a pass well under a millisecond. There is no library
// that runs this language, so the pass is measured on its own; the run stops when the pass does any work.
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

class ScriptHost : public Vell::StandaloneQuestHost {
public:
    bool SceneFileExists(const std::string& path) override { return path == "bench/game.scr"; }
    bool ReadSceneFileUpTo(const std::string& path, std::string& out, size_t limit) override {
        if (!SceneFileExists(path)) return false;
        out = mScript.substr(0, limit);
        return true;
    }
    std::string mScript;
};

// 1,250 lines, each a line marker and three statements: 5,000 statements in all.
std::string IdleScript() {
    std::string text;
    for (int i = 0; i < 1250; ++i) {
        const std::string n = std::to_string(i);
        if (i % 2 == 0) text += "[if item_" + n + "_is_clicked and not_taken_" + n + "] [post took_" + n + "] [endif]\n";
        else text += "[expect door_" + n + "_?] [note opened_?] [ende]\n";
    }
    return text;
}

void BM_IdlePass(benchmark::State& state) {
    Vell::SetMessageBoxHook([](const Vell::MessageBoxRequest&) { return Vell::IDCANCEL; });
    ScriptHost host;
    host.mScript = IdleScript();
    auto quest = std::make_unique<Vell::Quest>(nullptr, 0, &host);
    quest->ResetScene();
    quest->mSceneFolder = "bench/";
    quest->LoadScript("bench/game.scr");
    quest->Process();
    if (quest->mScript.empty() || !quest->mMessages.empty() || !quest->mNotes.empty()) {
        state.SkipWithError("the idle script did not run idle");
        return;
    }
    for (auto _ : state) {
        quest->Process();
        benchmark::DoNotOptimize(quest->mJumpTo);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
    Vell::SetMessageBoxHook({});
}
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
