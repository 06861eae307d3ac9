#include "game/script/SceneRun.h"
#include "engine/audio/DSoundManager.h"
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/SoundDevice.h"
#include "engine/platform/SurfacePresenter.h"
#include "game/script/Quest.h"
#include <algorithm>
#include <utility>

namespace Vell {

// ----- the host

SceneFolderHost::SceneFolderHost() = default;
SceneFolderHost::~SceneFolderHost() = default;

// The game's pictures are the display's images, which draw colourised fast stretches (particles) where a plain
// image in memory draws nothing.
std::unique_ptr<MemoryImage> SceneFolderHost::MakeImage() const {
    if (mDisplay) return std::make_unique<DDImage>(mDisplay);
    return std::make_unique<MemoryImage>();
}

std::unique_ptr<MemoryImage> SceneFolderHost::LoadSceneImage(const std::string& path) {
    return LoadMemoryImage(path, true, [this] { return MakeImage(); });
}

std::unique_ptr<Image> SceneFolderHost::LoadImageFile(const std::string& path) { return LoadSceneImage(path); }

std::vector<uint32_t> SceneFolderHost::LoadImagePixels(const std::string& path, int& width, int& height) {
    const ImageLib::ImagePtr decoded = ImageLib::LoadImageFile(path);
    if (!decoded) return {};
    width = decoded->GetWidth();
    height = decoded->GetHeight();
    return std::vector<uint32_t>(decoded->GetBits(), decoded->GetBits() + static_cast<size_t>(width) * height);
}

Font* SceneFolderHost::GetFont(int) {
    if (!mFont) mFont = std::make_unique<SysFont>("DejaVu Sans", 12);
    return mFont.get();
}

// ----- the scene

HeadlessScene::HeadlessScene() {
    // The software display, presenting nowhere: the game's images draw through it.
    mDisplayHost.mWidth = mHost.mWidth;
    mDisplayHost.mHeight = mHost.mHeight;
    mDisplay = std::make_unique<DDInterface>(&mDisplayHost);
    mDisplay->SetPresenter(CreateNullSurfacePresenter());
    if (mDisplay->Init(nullptr, true) != RESULT_OK) mDisplay.reset();
    mHost.mDisplay = mDisplay.get();
    // A device that plays nowhere still decodes every file, so a sound that cannot be read is reported as in the
    // game. No cache folder: a run leaves nothing behind.
    auto sounds = std::make_unique<DSoundManager>(CreateNullSoundDevice(), WindowHandle(1), false);
    sounds->SetCacheFolder("");
    mSounds = std::move(sounds);
    ValidateConfig(mConfig);
}

HeadlessScene::~HeadlessScene() = default;

bool HeadlessScene::ReadConfig(std::string& problem) {
    mConfig = GameConfig();
    const bool ok = LoadGameConfig(mConfig, problem);
    mHost.mLocalScript = mConfig.mLocalScript;
    mHost.mDefaultPause = mConfig.mDefaultPause;
    mHost.mDebugMode = mConfig.mDebugMode;
    return ok;
}

bool HeadlessScene::Load(const std::string& folder) {
    mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
    mQuest->mConfig = &mConfig;
    mQuest->mSoundManager = mSounds.get();
    mQuest->Resize(0, 0, mHost.mWidth, mHost.mHeight);
    mQuest->ResetScene();
    // There is no pointer: it rests outside the scene, so that nothing is hovered that no player pointed at.
    mQuest->mMouseX = mQuest->mMouseY = -1;
    return mQuest->LoadScene(nullptr, folder);
}

void HeadlessScene::Update() { mQuest->UpdateF(1.0f); }

std::unique_ptr<MemoryImage> HeadlessScene::DrawFrame() {
    const int width = mHost.mWidth, height = mHost.mHeight;
    std::unique_ptr<MemoryImage> frame = mHost.MakeImage();
    if (!frame->Create(width, height)) return nullptr;
    std::fill_n(frame->GetPixels(), static_cast<size_t>(width) * height, 0xFF000000u);
    frame->MarkPixelsChanged();
    Graphics g(frame.get());
    mQuest->Draw(&g);
    return frame;
}

// ----- the transcript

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
    int boxCount = 0;
    const MessageBoxHook previous = SetMessageBoxHook([&boxes, &boxCount](const MessageBoxRequest& request) {
        boxes.push_back(BoxLine(request));
        ++boxCount;
        return IDOK;
    });
    const auto flushBoxes = [&] {
        for (const std::string& line : boxes) out << "error: " << line << "\n";
        boxes.clear();
    };

    HeadlessScene scene;
    scene.mHost.mLogPath.clear();    // a run writes no log
    scene.mHost.mEchoErrors = false;  // the transcript shows each error in its place
    if (!scene.ReadConfig(problem)) {
        SetMessageBoxHook(previous);
        err << "scriptrun: " << problem << "\n";
        return 1;
    }
    const bool loaded = scene.Load(options.mFolder);
    flushBoxes();
    if (!loaded) {
        scene.mQuest.reset();
        SetMessageBoxHook(previous);
        err << "scriptrun: the scene in " << options.mFolder << " did not load\n";
        return 1;
    }
    Quest& quest = *scene.mQuest;
    std::set<std::string> read;
    quest.mPassWatch = [&read](const std::set<std::string>& messages) { read = messages; };
    for (int update = 1; update <= options.mUpdates && !scene.mHost.mStopRequested; ++update) {
        for (const auto& [when, name] : options.mPosts)
            if (when == update) quest.Post(name);
        read.clear();
        scene.Update();
        out << "update " << update << "\n";
        for (const std::string& name : read) out << "message " << name << "\n";
        for (const std::string& name : quest.mNotes) out << "note " << name << "\n";
        for (const std::string& name : scene.mHost.mSaveSet) out << "save " << name << "\n";
        flushBoxes();
    }
    if (scene.mHost.mStopRequested) out << "stop\n";
    for (int i = 1; i < quest.mCounterCount; ++i) {
        const QuestCounter& counter = quest.mCounters[static_cast<size_t>(i)];
        out << "counter " << counter.mName << " " << StrFormat("%.9g", counter.mDouble) << "\n";
    }
    scene.mQuest.reset();
    flushBoxes();
    SetMessageBoxHook(previous);
    return boxCount == 0 ? 0 : 1;
}

} // namespace Vell
