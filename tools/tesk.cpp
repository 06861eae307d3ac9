// tesk [--define 'STATEMENTS']... EXPR: evaluates one expression against an empty scene. Prints the compiled postfix
// text, then the value ("%.9g" of the float the evaluator returns). Every error goes to the standard error stream
// where it happens, as "command line, line N: message", N counting the --define texts first and the expression
// last; a name that stands for nothing is an error here, since an empty scene has nothing it could be, and so is an
// operator short of an operand (judged as the scene tools judge a script's expressions). Any error makes the exit
// status 1. Boxes that are no errors print as "CAPTION: TEXT" on the standard output.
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
        if (!(flags & Vell::MB_ICONERROR)) std::printf("%s\n", Vell::OneLine(Vell::BoxEchoLine(caption, text)).c_str());
        return Vell::IDOK;
    }
    // An error's box has said its words through EchoScriptError already.
    int ShowEchoedBox(const std::string&, const std::string&, unsigned) override { return Vell::IDOK; }
    void Error(const std::string& message) {
        ++mErrors;
        std::fflush(stdout);
        std::fprintf(stderr, "command line, line %d: %s\n", mLine, message.c_str());
        std::fflush(stderr);
    }

    int mLine = 0;
    int mErrors = 0;
};

// Runs the texts in order on a scene of their own; the last one's value. The compiled form of the last is printed.
float RunTexts(ToolHost& host, const std::vector<std::string>& texts) {
    Vell::SeedRandom(1);
    auto quest = std::make_unique<Vell::Quest>(nullptr, 0, &host);
    quest->ResetScene();
    Vell::TeSk& tesk = *quest->mTeSk;
    tesk.mCollectUnknownNames = true;
    float value = 0;
    for (const std::string& text : texts) {
        ++host.mLine;
        const unsigned compileErrors = tesk.mCompileErrors;
        const std::string compiled = tesk.Compile(text);
        // A text that did not compile keeps its written order, where a '(' is no sign of a missing ')'.
        const bool compiledWell = tesk.mCompileErrors == compileErrors;
        const Vell::TeSk::Faults faults = tesk.FindFaults(compiled);
        if (host.mLine == static_cast<int>(texts.size())) {
            std::printf("%s\n", compiled.c_str());
            std::fflush(stdout);
        }
        value = tesk.Evaluate(compiled);
        // The stray tokens of the text are among its unknown names, and so is an unclosed '(', which says itself.
        for (const std::string& name : tesk.mUnknownNames)
            if (!(compiledWell && name == "(")) host.Error(Vell::TeSk::NoNameMessage(name));
        tesk.mUnknownNames.clear();
        if (compiledWell && faults.mUnclosed) host.Error(Vell::TeSk::kUnclosedMessage);
        if (faults.mLacksOperand) host.Error(Vell::TeSk::kLacksOperandMessage);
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
    const float value = RunTexts(host, texts);
    std::printf("%.9g\n", static_cast<double>(value));
    return host.mErrors == 0 ? 0 : ToolArgs::kFailed;
}
