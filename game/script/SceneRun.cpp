#include "game/script/SceneRun.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include <memory>
#include <utility>

namespace Vell {

namespace {

struct Options {
    std::string mFolder;
    int mUpdates = -1;
    std::vector<std::pair<int, std::string>> mPosts;
    bool mSeeded = false;
    uint32_t mSeed = 0;
};

bool ParseCount(const std::string& text, int& value) { return StringToInt(text, value) && value >= 0; }

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& problem) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--updates" && hasValue) {
            if (!ParseCount(args[++i], options.mUpdates)) return problem = "bad update count: " + args[i], false;
        } else if (arg == "--post" && hasValue) {
            const std::string& value = args[++i];
            const size_t colon = value.find(':');
            int update = 0;
            if (colon == std::string::npos || colon + 1 == value.size() || !ParseCount(value.substr(0, colon), update))
                return problem = "bad --post value (U:NAME): " + value, false;
            options.mPosts.emplace_back(update, value.substr(colon + 1));
        } else if (arg == "--seed" && hasValue) {
            int seed = 0;
            if (!ParseCount(args[++i], seed)) return problem = "bad seed: " + args[i], false;
            options.mSeeded = true;
            options.mSeed = static_cast<uint32_t>(seed);
        } else if (!arg.empty() && arg[0] != '-' && options.mFolder.empty()) {
            options.mFolder = arg;
        } else {
            return problem = "unexpected argument: " + arg, false;
        }
    }
    if (options.mFolder.empty() || options.mUpdates < 0) return problem = "a scene folder and --updates N are needed", false;
    const char last = options.mFolder.back();
    if (last != '/' && last != '\\') options.mFolder += '/';
    return true;
}

// One line per box: the message a script error box reports, or the caption and text of another box.
std::string BoxLine(const MessageBoxRequest& request) {
    static const std::string kTail = "\n\nContinue?";
    std::string text = request.mText;
    const bool scriptBox = text.size() >= kTail.size() && text.compare(text.size() - kTail.size(), kTail.size(), kTail) == 0;
    if (scriptBox) text.resize(text.size() - kTail.size());
    else text = request.mCaption + ": " + text;
    std::string line;
    for (const char c : text) {
        if (c == '\n') line += "\\n";
        else if (c != '\r') line += c;
    }
    return line;
}

} // namespace

int RunSceneTranscript(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    static const char* const kUsage = "usage: scriptrun SCENE_FOLDER --updates N [--post U:NAME]... [--seed S]\n";
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
    Options options;
    std::string problem;
    if (!ParseOptions(args, options, problem)) {
        err << "scriptrun: " << problem << "\n" << kUsage;
        return 2;
    }
    if (options.mSeeded) SeedRandom(options.mSeed);

    std::vector<std::string> boxes;
    const MessageBoxHook previous = SetMessageBoxHook([&boxes](const MessageBoxRequest& request) {
        boxes.push_back(BoxLine(request));
        return IDOK;
    });
    const auto flushBoxes = [&] {
        for (const std::string& line : boxes) out << "error: " << line << "\n";
        boxes.clear();
    };

    StandaloneQuestHost host;
    host.mLogPath.clear();  // a run writes no log
    auto quest = std::make_unique<Quest>(nullptr, 0, &host);
    quest->ResetScene();
    const bool loaded = quest->LoadScene(nullptr, options.mFolder);
    flushBoxes();
    if (!loaded) {
        SetMessageBoxHook(previous);
        err << "scriptrun: the scene in " << options.mFolder << " did not load\n";
        return 1;
    }
    for (int update = 1; update <= options.mUpdates; ++update) {
        for (const auto& [when, name] : options.mPosts)
            if (when == update) quest->Post(name);
        quest->StepScript(1.0, false);
        out << "update " << update << "\n";
        for (const std::string& name : quest->mMessages) out << "message " << name << "\n";
        for (const std::string& name : quest->mNotes) out << "note " << name << "\n";
        for (const std::string& name : host.mSaveSet) out << "save " << name << "\n";
        flushBoxes();
        quest->mMessages.clear();
    }
    for (int i = 1; i < quest->mCounterCount; ++i) {
        const QuestCounter& counter = quest->mCounters[static_cast<size_t>(i)];
        out << "counter " << counter.mName << " " << StrFormat("%.9g", counter.mDouble) << "\n";
    }
    quest.reset();
    flushBoxes();
    SetMessageBoxHook(previous);
    return 0;
}

} // namespace Vell
