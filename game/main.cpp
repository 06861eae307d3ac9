// The game program: one GameApp on the data folder given with "-changedir" (or the current folder).
#include "engine/app/CrashWindow.h"
#include "engine/foundation/CrashReport.h"
#include "game/scene/GameApp.h"
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A crash starts this program again as its report window.
    if (int exitCode = 0; Vell::RunCrashWindowIfAsked(argc, argv, exitCode)) return exitCode;
    Vell::InstallCrashHandler();

    // "-changedir folder" is taken as "-changedir=folder", the form the command line reader knows.
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-changedir" && i + 1 < argc) args.push_back(arg + "=" + argv[++i]);
        else args.push_back(arg);
    }
    std::vector<const char*> pointers;
    for (const std::string& arg : args) pointers.push_back(arg.c_str());

    auto* app = new Vell::GameApp();
    app->SetCommandLine(static_cast<int>(pointers.size()), pointers.data());
    app->InitializeApplication();
    app->RunApplication();
    // A game that could not start, and a demo played back off its recorded path, are failed runs.
    const bool failed = app->mStartFailed || !app->GetDemoFailure().empty();
    delete app;
    return failed ? 1 : 0;
}
