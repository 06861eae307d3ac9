// tesk [--define 'STATEMENTS']... EXPR: evaluates one expression against an empty scene. Prints the compiled postfix
// text, then the value ("%.9g" of the float the evaluator returns). Every box the evaluator raises prints as a line
// of its own where it happens: "error: TEXT" for errors, "CAPTION: TEXT" for other boxes.
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "game/script/TeSk.h"
#include "tools/ToolArgs.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class ToolHost : public Vell::StandaloneQuestHost {
public:
    int ShowBox(const std::string& text, const std::string& caption, unsigned) override {
        static const char kContinue[] = "\n\nContinue?";
        std::string message = text;
        const bool scriptError = caption.rfind("Error on line ", 0) == 0;
        if (scriptError && message.size() >= std::strlen(kContinue) &&
            message.compare(message.size() - std::strlen(kContinue), std::string::npos, kContinue) == 0)
            message.resize(message.size() - std::strlen(kContinue));
        const bool error = scriptError || caption == "TeSk error";
        std::printf("%s: %s\n", error ? "error" : caption.c_str(), message.c_str());
        return Vell::IDOK;
    }
};

int Usage(std::FILE* out = stderr) {
    std::fprintf(out, "usage: tesk [--define 'STATEMENTS']... EXPR\n");
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (ToolArgs::AsksForHelp(argc, argv)) return Usage(stdout);
    std::vector<std::string> defines;
    int i = 1;
    for (; i + 1 < argc && std::strcmp(argv[i], "--define") == 0; i += 2) defines.emplace_back(argv[i + 1]);
    // An expression never starts with "--" in practice, while a mistyped option does.
    if (i != argc - 1 || std::strncmp(argv[i], "--", 2) == 0) return Usage();
    const std::string expression = argv[i];

    ToolHost host;
    host.mEchoErrors = false;  // each error is printed once, as an "error:" line in its place
    auto quest = std::make_unique<Vell::Quest>(nullptr, 0, &host);
    quest->ResetScene();
    Vell::TeSk& tesk = *quest->mTeSk;
    for (const std::string& statements : defines) tesk.Evaluate(tesk.Compile(statements));
    const std::string compiled = tesk.Compile(expression);
    std::printf("%s\n", compiled.c_str());
    const float value = tesk.Evaluate(compiled);
    std::printf("%.9g\n", static_cast<double>(value));
    return 0;
}
