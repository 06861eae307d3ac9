// tesk [--define 'STATEMENTS']... EXPR: evaluates one expression against an empty scene. Prints the compiled postfix
// text, then the value ("%.9g" of the float the evaluator returns). Every error goes to the standard error stream
// where it happens, as "command line, line N: message", N counting the --define texts first and the expression
// last; a name that stands for nothing is an error here, since an empty scene has nothing it could be, and so is an
// operator short of an operand. Any error makes the exit status 1. Boxes that are no errors print as "CAPTION: TEXT" on the standard output.
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "game/script/SceneRun.h"
#include "game/script/TeSk.h"
#include "engine/foundation/MersenneTwister.h"
#include "tools/ToolArgs.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class ToolHost : public Vell::StandaloneQuestHost {
public:
    void EchoScriptError(const std::string& text) override { Error(text); }
    int ShowBox(const std::string& text, const std::string& caption, unsigned flags) override {
        if (!(flags & Vell::MB_ICONERROR) && !mSilent) std::printf("%s\n", Vell::OneLine(caption + ": " + text).c_str());
        return Vell::IDOK;
    }
    // An error's box has said its words through EchoScriptError already.
    int ShowEchoedBox(const std::string&, const std::string&, unsigned) override { return Vell::IDOK; }
    void Error(const std::string& message) {
        ++mErrors;
        if (mSilent) return;
        std::fflush(stdout);
        std::fprintf(stderr, "command line, line %d: %s\n", mLine, message.c_str());
        std::fflush(stderr);
    }

    int mLine = 0;
    int mErrors = 0;
    bool mSilent = false;  // the second run, which only looks for a hidden operand
};

// Runs the texts in order on a scene of their own, with that value under the stack; the last one's value. The
// compiled form of the last is printed when asked.
float RunTexts(ToolHost& host, const std::vector<std::string>& texts, double base, bool print) {
    Vell::SeedRandom(1);
    auto quest = std::make_unique<Vell::Quest>(nullptr, 0, &host);
    quest->ResetScene();
    Vell::TeSk& tesk = *quest->mTeSk;
    tesk.mBase = base;
    float value = 0;
    for (const std::string& text : texts) {
        ++host.mLine;
        const std::string compiled = tesk.Compile(text);
        if (print && host.mLine == static_cast<int>(texts.size())) {
            std::printf("%s\n", compiled.c_str());
            std::fflush(stdout);
        }
        value = tesk.Evaluate(compiled);
        for (const std::string& name : tesk.mUnknownNames)
            host.Error("'" + name + "' is no variable, timer, counter, property, list or macro");
        tesk.mUnknownNames.clear();
    }
    return value;
}

int Usage(std::FILE* out = stderr) {
    std::fprintf(out, "usage: tesk [--define 'STATEMENTS']... EXPR\n");
    return out == stdout ? 0 : ToolArgs::kBadArguments;
}

} // namespace

int main(int argc, char** argv) {
    if (ToolArgs::AsksForHelp(argc, argv)) return Usage(stdout);
    std::vector<std::string> texts;
    int i = 1;
    for (; i + 1 < argc && std::strcmp(argv[i], "--define") == 0; i += 2) texts.emplace_back(argv[i + 1]);
    // An expression never starts with "--" in practice, while a mistyped option does.
    if (i != argc - 1 || std::strncmp(argv[i], "--", 2) == 0) return Usage();
    texts.emplace_back(argv[i]);

    ToolHost host;
    const float value = RunTexts(host, texts, 0, true);
    // An operator short of an operand takes the 0 under the stack ("1 +" is 1, "2 * -3" is -3): a second run with
    // another value there gives another result then. An expression whose value is that entry itself (an
    // assignment's 0) relies on nothing.
    constexpr double kProbe = 1000000;
    ToolHost probe;
    probe.mSilent = true;
    const float probed = RunTexts(probe, texts, kProbe, false);
    if (probed != value && !(value == 0 && probed == static_cast<float>(kProbe)))
        host.Error("an operator lacks an operand, and the evaluator takes 0 for it");
    std::printf("%.9g\n", static_cast<double>(value));
    return host.mErrors == 0 ? 0 : ToolArgs::kFailed;
}
