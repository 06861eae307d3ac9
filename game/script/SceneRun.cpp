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
#include "engine/foundation/PakInterface.h"
#include "engine/foundation/ResourceManager.h"
#include "game/scene/GameApp.h"
#include "game/scene/GameResources.h"
#include "game/scene/Scramble.h"
#include "game/script/Quest.h"
#include "game/script/SceneChecks.h"
#include <algorithm>
#include <iostream>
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

Font* SceneFolderHost::GetFont(int index) {
    if (index >= 0 && index < static_cast<int>(mGameFonts.size()) && mGameFonts[static_cast<size_t>(index)])
        return mGameFonts[static_cast<size_t>(index)];
    if (!mFont) mFont = std::make_unique<SysFont>("DejaVu Sans", 12);
    return mFont.get();
}

void SceneFolderHost::LoadGameFonts() {
    mResources = std::make_unique<ResourceManager>(&mResourceHost);
    GameResources bound;
    std::string error;
    if (!mResources->ParseResourcesFile("properties/resources.xml") || !mResources->LoadResources("Common") ||
        !ExtractCommonResources(*mResources, bound, error))
        return;
    mGameFonts[FONT_DEFAULT] = bound.mFontDefault;
    for (size_t k = 1; k < mGameFonts.size(); ++k) mGameFonts[k] = bound.mGameFonts[k];
}

std::string OneLine(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

void SceneFolderHost::ReportBox(const MessageBoxRequest& request) {
    if (mBoxEchoed) return;
    const std::string message = OneLine(BoxEchoLine(request.mCaption, request.mText));
    const std::string place = mScene ? mScene->RunPlace() : std::string();
    EchoScriptError(place.empty() ? message : place + ": " + message);
}

int SceneFolderHost::ShowEchoedBox(const std::string& text, const std::string& caption, unsigned flags) {
    mBoxEchoed = true;
    const int answer = ShowBox(text, caption, flags);
    mBoxEchoed = false;
    return answer;
}

void SceneFolderHost::EchoScriptError(const std::string& text) {
    ++mErrorCount;
    if (mErrorSink) mErrorSink(text);
    else StandaloneQuestHost::EchoScriptError(text);
}

void SceneFolderHost::PlayComicScene(const std::string& name) {
    mEvents.push_back("play_scene " + name);
    if (!mComic) return;
    mComic->PlayScene(name);
    // Said at once, for the branches a run's clicks never take as for those they do.
    if (mComic->State() == "Reading") mComic->WarnDeadBranches();
}

bool SceneFolderHost::NoteSceneChange(const std::string& command, const std::string& folder) {
    const bool back = command == "switch_back";
    if (!back && !SceneFileExists(folder + "game.scr") && !SceneFileExists(folder + "game.scx")) return false;
    mEvents.push_back(folder.empty() ? command : command + " " + folder);
    if (back) return true;
    // The scene opens above the current one; "switch_to" has returned from a child first.
    ++mStackPlace;
    if (command == "switch_to") {
        mNextScene = folder;
        mNextScenePlace = mStackPlace;
    }
    return true;
}

bool SceneFolderHost::ReturnToParentQuest() {
    if (mStackPlace == 0) return false;
    // Below the scene "switch_to" opened, the game goes on in a scene the run already has, or opens another above
    // it: either way it has opened the scene left, which ran its scripts up to game.scr.
    if (--mStackPlace < mNextScenePlace) {
        mScenesLeft.push_back(std::move(mNextScene));
        mNextScene.clear();
        mNextScenePlace = 0;
    }
    return true;
}

// ----- the comic player's host

namespace {

// The comic player over a headless scene: the update count is its clock, files and pictures come as the scene's
// do, and its errors join the scene's.
class SceneComicHost : public UCDHost {
public:
    explicit SceneComicHost(HeadlessScene& scene) : mScene(scene) {}

    uint32_t Now() override { return static_cast<uint32_t>(mScene.mUpdateCount) * 10u; }
    bool FileExists(const std::string& name) override { return mScene.mHost.SceneFileExists(name); }
    bool ReadFileUpTo(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) override {
        return PakReadFileUpTo(name, bytes, limit);
    }
    void ShowMessage(const std::string& caption, const std::string& text) override {
        // The player's boxes without a place ("There's no such dialog") still count as errors of the run.
        if (caption.empty()) EchoError(text);
    }
    void EchoError(const std::string& line) override { mScene.mHost.EchoScriptError(line); }
    void Warn(const std::string& line) override { mScene.mHost.ScriptWarning(line); }
    std::unique_ptr<MemoryImage> LoadImage(const std::string& name) override {
        std::unique_ptr<MemoryImage> image = mScene.mHost.LoadSceneImage(name);
        if (image) image->ConvertToPalette();
        return image;
    }
    int MeasureWrappedHeight(const std::string& text, int width) override {
        Font* font = DefaultFont();
        if (!font) return 0;
        Graphics g;
        g.SetFont(font);
        return g.MeasureWrappedHeight(width, text, -1);
    }
    Font* DefaultFont() override { return mScene.mHost.GetFont(FONT_DEFAULT); }
    double FadeOverlayLevel() override { return mScene.mHost.mCover.mLevel; }
    bool SceneVisible() override { return mScene.mQuest != nullptr; }
    void PostToScene(const std::string& message) override {
        if (mScene.mQuest) mScene.mQuest->Post(message);
    }

private:
    HeadlessScene& mScene;
};

} // namespace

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
    // The overlay, the comic player and the mini-games as the game sets them up, at the logical screen's size.
    mHost.mCover.Resize(0, 0, mHost.mWidth, mHost.mHeight);
    mHost.mCover.SetVisible(false);
    mHost.mCover.mReport = true;
    mComicHost = std::make_unique<SceneComicHost>(*this);
    mHost.mComic = std::make_unique<UCD>(*mComicHost);
    mHost.mComic->Resize(0, 0, mHost.mWidth, mHost.mHeight);
    mHost.mComic->SetVisible(false);
    mGames.Build(BuiltInMiniGames(), nullptr, mHost.mWidth, mHost.mHeight);
}

HeadlessScene::~HeadlessScene() {
    Unload();
    mHost.mComic.reset();
    mGames.Clear();
}

void HeadlessScene::Unload() {
    for (int k = 0; k < kMiniGameCount; ++k)
        if (mGames.Running(static_cast<MiniGameKind>(k))) mGames.Game(static_cast<MiniGameKind>(k))->Stop();
    mSceneLeft.reset();
    mFirstSceneBelow.reset();
    mQuest.reset();
    mHost.mScene = nullptr;
    mGames.mScene = nullptr;
    mHost.mCover.mScene = nullptr;
}

bool HeadlessScene::ReadConfig(std::string& problem) {
    mConfig = GameConfig();
    const bool ok = LoadGameConfig(mConfig, problem);
    mHost.mLocalScript = mConfig.mLocalScript;
    mHost.mDefaultPause = mConfig.mDefaultPause;
    mHost.mDebugMode = mConfig.mDebugMode;
    // As at the game's first start: one player, of the configuration's default name, who is the current one.
    mHost.mHasPlayers = true;
    mHost.mPlayers.mCurrent = mConfig.mDefaultPlayerName;
    mHost.mPlayers.mNames.assign(mConfig.mDefaultPlayerName.empty() ? 0 : 1, mConfig.mDefaultPlayerName);
    mHost.LoadGameFonts();
    return ok;
}

bool HeadlessScene::Load(const std::string& folder) {
    // As on a scene change in the game, the loupe and the die go on into the new scene.
    mGames.StopForSceneChange();
    mSceneLeft.reset();
    mQuest.reset();
    mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
    return Open(*mQuest, folder);
}

void HeadlessScene::MakeCurrent(Quest& quest) {
    mHost.mScene = &quest;
    mGames.mScene = &quest;
    mHost.mCover.mScene = &quest;
}

bool HeadlessScene::Open(Quest& quest, const std::string& folder) {
    MakeCurrent(quest);
    quest.mConfig = &mConfig;
    quest.mSoundManager = mSounds.get();
    quest.mMiniGames = &mGames;
    quest.Resize(0, 0, mHost.mWidth, mHost.mHeight);
    quest.ResetScene();
    // There is no pointer: it rests outside the scene, so that nothing is hovered that no player pointed at.
    quest.mMouseX = quest.mMouseY = -1;
    if (folder.empty()) return true;
    quest.mNotingStringWrites = true;
    quest.mNotingMoves = true;
    const bool loaded = quest.LoadScene(nullptr, folder);
    if (mFoldersChecked.insert(folder).second) quest.WarnRivalSceneChanges();
    if (&quest == mQuest.get()) mStringScenes.Begin(quest);
    return loaded;
}

void HeadlessScene::OpenAndLeave(const std::string& folder) {
    // The game lets a scene left before go as it opens the next.
    mSceneLeft.reset();
    mSceneLeft = std::make_unique<Quest>(nullptr, 0, &mHost);
    Open(*mSceneLeft, folder);
    mSceneLeft->SetVisible(false);
    MakeCurrent(*mQuest);
}

bool HeadlessScene::LoadComic(const std::string& name) {
    Load(std::string());
    if (!mComicHost->FileExists(name + ".ucd") && !mComicHost->FileExists(name + ".scx")) return false;
    mHost.PlayComicScene(name);
    return true;
}

// In the widget order of the game: the mini-games, the scene, the comic, the overlay.
void HeadlessScene::Update() {
    ++mUpdateCount;
    // A scene a "switch" opened is taken as returned from by now: the run goes on in the scene it runs.
    mHost.mStackPlace = mHost.mRunPlace;
    for (int k = 0; k < kMiniGameCount; ++k)
        if (MiniGame* game = mGames.Game(static_cast<MiniGameKind>(k))) {
            game->Update();
            game->UpdateF(1.0f);
        }
    const size_t events = mHost.mEvents.size();
    mQuest->UpdateF(1.0f);
    mStringScenes.Judge(*mQuest);
    if (mHost.mComic->Visible()) mHost.mComic->UpdateF(1.0f);
    mHost.mCover.UpdateF(1.0f);
    // A "switch" opens its scene in the game, which lets the scene left before go.
    if (std::any_of(mHost.mEvents.begin() + static_cast<std::ptrdiff_t>(events), mHost.mEvents.end(),
                    [](const std::string& event) { return event.rfind("switch ", 0) == 0; }))
        mSceneLeft.reset();
    for (const std::string& folder : mHost.mScenesLeft) OpenAndLeave(folder);
    mHost.mScenesLeft.clear();
    if (!mHost.mNextScene.empty()) {
        const std::string folder = std::move(mHost.mNextScene);
        mHost.mNextScene.clear();
        // The game's first scene is never replaced: it waits below, hidden, as the game keeps it.
        if (mHost.mRunPlace == 0) {
            mQuest->SetVisible(false);
            mFirstSceneBelow = std::move(mQuest);
        }
        mHost.mRunPlace = mHost.mStackPlace = mHost.mNextScenePlace;
        mHost.mNextScenePlace = 0;
        Load(folder);
    } else if (mHost.mStackPlace < mHost.mRunPlace) {
        ReturnToFirstScene();
    }
}

void HeadlessScene::ReturnToFirstScene() {
    // The game lets the scene returned from go at the end of its update, and a die it held goes on in the scene shown.
    std::unique_ptr<Quest> left = std::move(mQuest);
    mHost.mRunPlace = mHost.mStackPlace = 0;
    if (mFirstSceneBelow) {
        mQuest = std::move(mFirstSceneBelow);
        MakeCurrent(*mQuest);
    } else {
        // The run began above the first scene, which the game opened as it started: it opens it now.
        std::string entry = mConfig.mEntry;
        if (!entry.empty() && entry.back() != '/' && entry.back() != '\\') entry += '/';
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        if (!Open(*mQuest, entry)) mHost.EchoScriptError("Quest was not loaded. Check paths: " + entry);
    }
    mQuest->ReturnedTo(*left);
    mQuest->Post("switched_back");
}

void HeadlessScene::Click(int x, int y) {
    UCD& comic = *mHost.mComic;
    if (comic.Visible()) {
        comic.MouseDown(x, y, 0, 1);
        comic.MouseUp(x, y, 0, 1);
        return;
    }
    // The game's scene reads the pointer from the recorded input every update; here the click is the only input,
    // so it records the pointer itself, for the words `x` and `y`, `mouse_x` and the hover.
    mQuest->WarpCursor(x, y);
    mQuest->MouseMove(x, y);
    mQuest->MouseDown(x, y, 0, 1);
    mQuest->MouseUp(x, y, 0, 1);
}

std::unique_ptr<MemoryImage> HeadlessScene::DrawFrame() {
    const int width = mHost.mWidth, height = mHost.mHeight;
    std::unique_ptr<MemoryImage> frame = mHost.MakeImage();
    if (!frame->Create(width, height)) return nullptr;
    std::fill_n(frame->GetPixels(), static_cast<size_t>(width) * height, 0xFF000000u);
    frame->MarkPixelsChanged();
    Graphics g(frame.get());
    mQuest->Draw(&g);
    if (mHost.mComic->Visible()) mHost.mComic->Draw(&g);
    if (mHost.mCover.mVisible) mHost.mCover.Draw(&g);
    return frame;
}

// ----- the options both tools take

namespace {

bool ParseCount(const std::string& text, int& value) { return StringToInt(text, value) && value >= 0; }

// "U:REST" with U an update from 1.
bool SplitUpdate(const std::string& value, int& update, std::string& rest) {
    const size_t colon = value.find(':');
    if (colon == std::string::npos || colon + 1 == value.size() || !ParseCount(value.substr(0, colon), update) ||
        update < 1)
        return false;
    rest = value.substr(colon + 1);
    return true;
}

bool IsComicFile(const std::string& path) {
    return path.size() > 4 && (path.compare(path.size() - 4, 4, ".ucd") == 0 || path.compare(path.size() - 4, 4, ".scx") == 0);
}

} // namespace

bool ParseSceneRunOptions(const std::vector<std::string>& args, SceneRunOptions& options, std::string& problem,
                          const std::function<bool(const std::string&)>& other) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        std::string rest;
        int update = 0;
        if (arg == "--updates" && hasValue) {
            if (!ParseCount(args[++i], options.mUpdates) || options.mUpdates > 10000000)
                return problem = "bad update count: " + args[i], false;
        } else if (arg == "--post" && hasValue) {
            if (!SplitUpdate(args[++i], update, rest)) return problem = "bad --post value (U:NAME): " + args[i], false;
            options.mPosts.emplace_back(update, rest);
        } else if (arg == "--click" && hasValue) {
            const size_t comma = SplitUpdate(args[++i], update, rest) ? rest.find(',') : std::string::npos;
            int x = 0, y = 0;
            if (comma == std::string::npos || !StringToInt(rest.substr(0, comma), x) ||
                !StringToInt(rest.substr(comma + 1), y))
                return problem = "bad --click value (U:X,Y): " + args[i], false;
            options.mClicks.push_back({update, x, y});
        } else if (arg == "--seed" && hasValue) {
            int seed = 0;
            if (!ParseCount(args[++i], seed)) return problem = "bad seed: " + args[i], false;
            options.mSeeded = true;
            options.mSeed = static_cast<uint32_t>(seed);
        } else if (!arg.empty() && arg[0] != '-' && options.mFolder.empty()) {
            options.mFolder = arg;
        } else if (!other || !other(arg)) {
            return problem = "unexpected argument: " + arg, false;
        }
    }
    if (options.mFolder.empty() || options.mUpdates < 0) return problem = "a scene folder and --updates N are needed", false;
    const char last = options.mFolder.back();
    if (last != '/' && last != '\\' && !IsComicFile(options.mFolder)) options.mFolder += '/';
    return true;
}

bool LoadSceneOrComic(HeadlessScene& scene, const std::string& folder) {
    if (IsComicFile(folder)) return scene.LoadComic(folder.substr(0, folder.size() - 4));
    std::string entry = scene.mConfig.mEntry;
    if (!entry.empty() && entry.back() != '/' && entry.back() != '\\') entry += '/';
    scene.mHost.mRunPlace = scene.mHost.mStackPlace = entry.empty() || entry == folder ? 0 : 1;
    return scene.Load(folder);
}

void RunSceneUpdate(HeadlessScene& scene, const SceneRunOptions& options, int update) {
    for (const auto& [when, name] : options.mPosts)
        if (when == update) scene.mQuest->Post(name);
    for (const SceneRunOptions::Click& click : options.mClicks)
        if (click.mUpdate == update) scene.Click(click.mX, click.mY);
    scene.Update();
}

// ----- the transcript

int RunSceneTranscript(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    static const char* const kUsage =
        "usage: scriptrun SCENE_FOLDER|COMIC.ucd --updates N [--post U:NAME]... [--click U:X,Y]... [--seed S]\n";
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
    SceneRunOptions options;
    std::string problem;
    if (!ParseSceneRunOptions(args, options, problem)) {
        err << "scriptrun: " << problem << "\n" << kUsage;
        return 2;
    }
    if (options.mSeeded) SeedRandom(options.mSeed);

    HeadlessScene scene;
    scene.mHost.mLogPath.clear();  // a run writes no log
    scene.mHost.mErrorSink = [&err](const std::string& line) { err << line << "\n"; };
    // Every box is answered "go on"; a script error's box has said its line already, any other box is one too.
    const MessageBoxHook previous = SetMessageBoxHook([&scene](const MessageBoxRequest& request) {
        if (!(request.mFlags & MB_ICONERROR)) scene.mHost.ReportBox(request);
        return IDOK;
    });
    const auto flush = [&] {
        for (const std::string& line : scene.mHost.mEvents) out << line << "\n";
        scene.mHost.mEvents.clear();
    };
    if (!scene.ReadConfig(problem)) {
        SetMessageBoxHook(previous);
        err << "scriptrun: " << problem << "\n";
        return 1;
    }
    const bool loaded = LoadSceneOrComic(scene, options.mFolder);
    flush();
    if (!loaded) {
        scene.Unload();
        SetMessageBoxHook(previous);
        err << "scriptrun: " << options.mFolder << " did not load\n";
        return 1;
    }
    std::set<std::string> read;
    Quest* watched = nullptr;
    for (int update = 1; update <= options.mUpdates && !scene.mHost.mStopRequested; ++update) {
        if (watched != scene.mQuest.get()) {
            watched = scene.mQuest.get();
            watched->mPassWatch = [&read](const std::set<std::string>& messages) { read = messages; };
        }
        read.clear();
        out << "update " << update << "\n";
        RunSceneUpdate(scene, options, update);
        const Quest& quest = *scene.mQuest;
        for (const std::string& name : read) out << "message " << name << "\n";
        for (const std::string& name : quest.mNotes) out << "note " << name << "\n";
        for (const std::string& name : scene.mHost.mSaveSet) out << "save " << name << "\n";
        flush();
    }
    if (scene.mHost.mStopRequested) out << "stop\n";
    const Quest& quest = *scene.mQuest;
    for (int i = 1; i < quest.mCounterCount; ++i) {
        const QuestCounter& counter = quest.mCounters[static_cast<size_t>(i)];
        out << "counter " << counter.mName << " " << StrFormat("%.9g", counter.mDouble) << "\n";
    }
    scene.Unload();
    flush();
    SetMessageBoxHook(previous);
    return scene.mHost.mErrorCount == 0 ? 0 : 1;
}

} // namespace Vell
