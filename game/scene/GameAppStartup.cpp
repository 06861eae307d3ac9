// The game application's start-up, loading and shutdown: shared resources and cursors, music, configuration and
// profile, and every game widget built once in a fixed order.
#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundManager.h"
#include "engine/foundation/Buffer.h"
#include "engine/foundation/ResourceManager.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ParticleKestrunAPI.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/Cover.h"
#include "game/scene/GameApp.h"
#include "game/scene/GameAppComic.h"
#include "game/scene/GameProfile.h"
#include "game/scene/Loading.h"
#include "game/scene/Scramble.h"
#include "game/scene/Spot.h"
#include "game/scene/UCD.h"
#include "game/script/Quest.h"

namespace Vell {

namespace {

constexpr const char* kManifest = "properties/resources.xml";
constexpr const char* kScrambledManifest = "properties/resources.xmx";

template <typename T>
void RemoveAndDelete(WidgetManager* manager, T*& widget) {
    if (!widget) return;
    if (manager) manager->RemoveWidget(widget);
    delete widget;
    widget = nullptr;
}

} // namespace

GameApp::~GameApp() {
    SaveProfile();
    WidgetManager* manager = GetWidgetManager();
    if (mMiniGames) mMiniGames->Clear();
    RemoveAndDelete(manager, mUCD);
    delete mComicHost;
    mComicHost = nullptr;
    RemoveAndDelete(manager, mLoading);
    for (Quest*& quest : mQuests) RemoveAndDelete(manager, quest);
    mCurrentQuest = nullptr;
    RemoveAndDelete(manager, mCover);
    delete mSpot;
    mSpot = nullptr;
    // Scenes report to the game as their host while they are deleted, so they go now, while it is still whole.
    ProcessDeferredDeletes();
    delete mMiniGames;  // after the scenes, which keep a pointer to the set
    mMiniGames = nullptr;
    // After the scenes: their particle systems hold sprites loaded through the adapter.
    delete mParticleAPI;
    mParticleAPI = nullptr;
    if (ResourceManager* resources = GetResourceManager()) {
        resources->DeleteResources("Common");
        resources->DeleteResources("Interface");
    }
    // The base's cursor table points into the groups just deleted.
    for (int k = 0; k < kCursorCount; ++k) mCursorImages[size_t(k)] = nullptr;
}

bool GameApp::LoadGameManifest() {
    ResourceManager* resources = GetResourceManager();
    bool ok = false;
    if (FileExists(kManifest)) {
        ok = resources->ParseResourcesFile(kManifest);
    } else {
        // The twin is unscrambled in memory: nothing is written into the installation folder.
        std::vector<uint8_t> bytes;
        ok = ReadDescrambledFile(kScrambledManifest, bytes, this) &&
             resources->ParseResourcesBuffer(kManifest, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        if (!ok && resources->GetErrorText().empty()) {
            PopupError(StrFormat("Could not read \"%s\" or \"%s\"", kManifest, kScrambledManifest));
            mShutdown = true;
            return false;
        }
    }
    if (!ok) {
        PopupError(resources->GetErrorText());
        mShutdown = true;
    }
    return ok;
}

void GameApp::InitializeApplication() {
    VellAppBase::InitializeApplication();
    if (mShutdown) return;
    SetAmbientVolume(mAmbientVolume);
    LogLine("Init");
    mParticleAPI = new ParticleKestrunAPI(GetParticleHost());

    mLoading = new Loading(this);
    mLoading->Resize(0, 0, 800, 600);
    mLoading->SetVisible(true);
    if (WidgetManager* manager = GetWidgetManager()) manager->AddWidget(mLoading);
    mLoading->MarkDirty();

    if (FileExists("log.txt")) {
        Buffer line;
        line.WriteLine("New game");
        WriteBufferToFile("log.txt", line);
    }
    // The settings are read before the game's folder is the current one, where the log is.
    TellSettingsRead();

    // A start that cannot have its shared resources cannot run: the error is shown and the process ends with a
    // failure code, before anything reads a binding that is not there. The box comes first: the base shows none
    // once the shutdown flag is up.
    const auto fail = [this](const std::string& text) {
        PopupError(text);
        mShutdown = true;
        RestoreAndExit(1);
    };
    if (!LoadGameManifest()) RestoreAndExit(1);
    ResourceManager* resources = GetResourceManager();
    std::string error;
    if (!resources->LoadResources("Common")) fail(resources->GetErrorText());
    if (!ExtractCommonResources(*resources, mResources, error)) fail(error);

    EnableCustomCursors(mCustomCursorsEnabled);
    for (int k = 0; k < kCursorCount; ++k) {
        mCursorImages[size_t(k)] = mResources.mCursors[size_t(k)];
        SetCursorImage(k, mCursorImages[size_t(k)]);
    }
    SetCursorKind(CURSOR_HAND);

    if (!resources->LoadResources("Interface")) fail(resources->GetErrorText());
    if (!ExtractInterfaceResources(*resources, mResources, error)) fail(error);

    mFonts[0] = mResources.mFontDefault;
    for (int k = 1; k < NUM_GAME_FONTS; ++k) mFonts[size_t(k)] = mResources.mGameFonts[size_t(k)];
}

void GameApp::LoadInBackground() {
    MusicInterface* music = GetMusicInterface();
    if (!music) return;
    music->LoadMusic(1, "sounds/intro.ogg");
    music->LoadMusic(2, "sounds/Game_Theme_1.ogg");
    music->LoadMusic(3, "sounds/Game_Theme_2.ogg");
    music->LoadMusic(4, "sounds/Magazine_Theme.ogg");
    music->LoadMusic(5, "sounds/Dialog_Theme.ogg");
}

void GameApp::FinishBackgroundLoad() {
    if (mShutdown) return;
    if (MusicInterface* music = GetMusicInterface()) {
        music->LoadMusic(1, "music/menu.ogg");
        music->LoadMusic(3, "music/comix.ogg");
    }
    LogLine("Loading config");
    // A configuration that cannot be read, or names no entry scene, stops the game (its box is shown) instead of
    // starting a blank scene.
    if (!LoadConfig()) {
        mStartFailed = true;
        return;
    }
    LogLine("Config loaded");
    if (mLoading) {
        if (mConfig.mLoadingTime) mLoading->mMinimumTime = *mConfig.mLoadingTime;
        if (mConfig.mLoadingFade) mLoading->mFadeDuration = *mConfig.mLoadingFade;
    }
    CreateScaledCursors();
    RescaleCursors();
    LogLine("Creating widgets");
    CreateGameWidgets();
    if (mLoading) mLoading->mProgress = Loading::kReady;
    if (SoundManager* sound = GetSoundManager()) sound->SetMasterVolume(1.0);
    LogLine("Widgets created");
}

Quest* GameApp::MakeQuest(int slot) {
    auto* quest = new Quest(this, slot);
    quest->mConfig = &mConfig;
    quest->mMiniGames = mMiniGames;
    quest->mLabelFont = mResources.mFontHighlight;
    quest->mCursorAnimImage = mResources.mCursorAnis[0];
    quest->mCandyImage = mResources.mCandy;
    return quest;
}

void GameApp::CreateGameWidgets() {
    WidgetManager* manager = GetWidgetManager();
    // The eighteen widget mini-games come first in the building order; a game not part of this build is absent, and
    // the scripts' commands for it take their error path.
    if (!mMiniGames) mMiniGames = new MiniGameSet(this);
    mMiniGames->Build(BuiltInMiniGames(), manager, mWidth, mHeight);
    Quest* root = MakeQuest(0);
    root->Resize(0, 0, mWidth, mHeight);
    root->SetVisible(false);
    if (manager) manager->AddWidget(root);
    mQuests[0] = root;
    mCurrentQuestIndex = 0;
    mCurrentQuest = root;
    root->mParentQuest = nullptr;
    mComicHost = new GameComicHost(*this);
    mUCD = new UCD(*mComicHost);
    mUCD->Resize(0, 0, mWidth, mHeight);
    mUCD->SetVisible(false);
    if (manager) manager->AddWidget(mUCD);

    mCover = new Cover(this);
    mCover->Resize(0, 0, mWidth, mHeight);
    mCover->SetVisible(false);
    mCover->mReport = true;
    mCover->mZOrder = 6001;
    if (manager) manager->AddWidget(mCover);

    mSpot = new c_Spot(this);
    mSpot->Resize(0, 0, mWidth, mHeight);
}

void GameApp::SetSfxVolume(double volume) {
    mSfxVolume = volume;
    if (SoundManager* sound = GetSoundManager()) sound->SetGroupVolume(0, IsMuted() ? 0 : volume);
}

Image* GameApp::PauseImage() {
    if (!mPauseImageRead) {
        mPauseImageRead = true;
        mPauseImageStore = LoadImageFile("images/pause", true);
    }
    return mPauseImageStore.get();
}

void GameApp::Mute(bool automatic) {
    VellAppBase::Mute(automatic);
    SetAmbientVolume(mAmbientVolume);
}

void GameApp::Unmute(bool automatic) {
    VellAppBase::Unmute(automatic);
    SetAmbientVolume(mAmbientVolume);
}

void GameApp::SwitchScreenMode(bool windowed, bool want3D, bool force) {
    LogLine("Switch screen");
    const int kind = GetCursorKind();
    SetCursorKind(11);
    VellAppBase::SwitchScreenMode(windowed, want3D, force);
    RescaleCursors();
    SetCursorKind(kind);
}

void GameApp::AddDialog(Dialog* dialog) {
    VellAppBase::AddDialog(dialog);
    if (mCurrentQuest) mCurrentQuest->mCursorKind = mCurrentQuest->mWantedCursorKind = -1;
}

void GameApp::AddDialogWithId(int id, Dialog* dialog) {
    VellAppBase::AddDialogWithId(id, dialog);
    if (mCurrentQuest) mCurrentQuest->mCursorKind = mCurrentQuest->mWantedCursorKind = -1;
}

void GameApp::CreateScaledCursors() {
    for (int k = 0; k < kCursorCount; ++k) {
        Image* cursor = mCursorImages[size_t(k)];
        if (!mConfig.mRescaleCursor[size_t(k)] || !cursor || mCursorCopies[size_t(k)]) continue;
        auto copy = NewDisplayImage();
        copy->Create(cursor->GetWidth(), cursor->GetHeight());
        Graphics g(copy.get());
        g.DrawImage(cursor, 0, 0);
        mCursorCopies[size_t(k)] = copy.get();
        mCursorCopyStore[size_t(k)] = std::move(copy);
    }
}

void GameApp::RescaleCursors() {
    LogLine("Cursor change started");
    const int height = GetDisplay() ? GetDisplay()->GetHeight() : mHeight;
    for (int k = 0; k < kCursorCount; ++k) {
        Image* copy = mCursorCopies[size_t(k)];
        auto* cursor = dynamic_cast<MemoryImage*>(mCursorImages[size_t(k)]);
        if (!mConfig.mRescaleCursor[size_t(k)] || !copy || !cursor) continue;
        const int w = copy->GetWidth() * height / 600, h = copy->GetHeight() * height / 600;
        if (w <= 0 || h <= 0) continue;
        cursor->Create(w, h);
        Graphics g(cursor);
        g.DrawImageStretched(copy, 0, 0, w, h);
        SetCursorImage(k, cursor);
    }
}

} // namespace Vell
