#pragma once
// The game's application: the one VellAppBase of the process. It keeps the configuration values, the player list
// and the current player's save set, builds every game widget once, owns the stack of up to 32 scenes and answers
// what the scenes ask of the program (QuestHost).
#include "engine/app/VellAppBase.h"
#include "engine/graphics/Font.h"
#include "game/scene/GameConfig.h"
#include "game/scene/GameResources.h"
#include "game/scene/QuestObject.h"
#include "game/script/QuestHost.h"
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vell {

class Cover;
class Font;
class GameComicHost;
class Image;
class Loading;
class MemoryImage;
class ParticleKestrunAPI;
class Quest;
class UCD;
class XMLParser;
class c_Spot;
class MiniGameSet;

// Font table entries: FONT_DEFAULT, then FONT_GAME_1 .. FONT_GAME_16.
enum GameFont : int {
    FONT_DEFAULT = 0,
    FONT_GAME_1 = 1,
    FONT_GAME_16 = 16,
    NUM_GAME_FONTS = 17,
};

class GameApp : public VellAppBase, public QuestHost {
public:
    static constexpr int kMaxQuests = 32;
    static constexpr int kInvSlots = 32;
    static constexpr int kMaxFlights = 128;
    static constexpr int kCursorCount = 14;

    // The product this program is: a build constant of the demo game.
    static constexpr const char* kProductTitle = "Vell Demo";
    static constexpr const char* kProductVersion = "1.0";
    static constexpr const char* kCompany = "Vell";
    static constexpr const char* kSettingsKey = "Vell\\Vell Demo";
    // The window bears the game's own name; the product name above stays, as it names the folder of the players' data.
    static constexpr const char* kWindowTitle = "The Old House";

    GameApp();
    ~GameApp() override;

    // ----- start-up and the base's operations the game changes
    void InitializeApplication() override;
    void LoadInBackground() override;
    void FinishBackgroundLoad() override;
    void SetSfxVolume(double volume) override;
    void Mute(bool automatic) override;
    void Unmute(bool automatic) override;
    void SwitchScreenMode(bool windowed, bool want3D, bool force) override;
    void AddDialog(Dialog* dialog) override;
    void AddDialogWithId(int id, Dialog* dialog) override;
    // Reads "properties/resources.xml", or its scrambled twin unscrambled in memory; false with the error shown.
    bool LoadGameManifest();
    // Builds every game widget once, in the fixed order, after the configuration has been read.
    void CreateGameWidgets();
    // A new scene for a slot of the stack, handed the shared resources it draws with.
    Quest* MakeQuest(int slot);

    // ----- scene stack
    int OpenQuest(const std::string& sceneName);
    bool CurrentQuestIsChild() override { return mCurrentQuestIndex > 0; }
    bool ReturnToParentQuest() override;
    void CloseOtherQuests();
    // Takes a scene out of the stack: its slot is emptied, scenes that had it as parent lose that link, and the
    // widget goes to the application's deferred deletion. A scene left by its own script ("switch_back", or
    // "switch_to" from a child) is discarded this way at the end of its update, never while a statement runs.
    void DiscardQuest(Quest* quest);
    Quest* GetCurrentQuest() const { return mCurrentQuest; }

    // ----- configuration and profiles
    // Reads both configuration files (plain or scrambled twin, unscrambled in memory), then the player list and
    // the current player's save. False, with the shutdown flag set and the error shown, when a file is missing or
    // malformed.
    bool LoadConfig();
    // Take the values from mConfigParser; false when the parser stopped on an error.
    bool ExtractConfigData();
    bool ExtractLocalData();
    // Reads "players.lst" and decides the current player; a first run (no list at all) takes the default name and
    // saves. A list that is there but cannot be read, or is damaged, brings its players back from their folders. One
    // that the game may not read is kept as it is for the run, and the player is told.
    void LoadPlayers();
    // Appends a name to the player list unless it is empty or already listed.
    void AddPlayerOnce(const std::string& name);
    // After a damaged list: lists the player of every folder under "players/" that holds a save and whose name can
    // be read back from the folder's name and is one a player can have (CanBePlayerName), unless a listed player
    // already owns that folder.
    void AddPlayersFromFolders();
    // Reads the current player's save. One that is there but cannot be read is kept: the player is told, plays on
    // with an empty save set, and nothing is saved over it until a load reads it. A damaged one is kept aside and
    // replaced by what could be read (kept in place as an unreadable one when it cannot be kept aside) and told, and
    // the player plays on with what could be read.
    void LoadProfile();
    // Writes the save, then (only when that worked) the player list; each write replaces its file whole. False when
    // either write failed, or the save or the list was kept because it could not be read (only the other is written
    // then); true also while saving is forbidden (nothing is written).
    bool SaveProfile();
    bool SavePlayerList();
    // Says a failed save (of the profile or the options file) or a file kept unwritten on stderr and in the log; the
    // player is told in a box, naming what was lost, once for each file, and again only after that file has been
    // written since. The game goes on and the next save tries again.
    void ReportSaveFailure(const std::string& path, const std::string& reason, const char* what = "Your progress",
                           const char* outlook = "You can play on: the game tries again at its next save.");
    // A line about the player's files, on stderr and in the log.
    void SayProfileLine(const std::string& line);
    // The application's atomic write, with the folders it makes as private as the application-data folder.
    bool WriteProfileFile(const std::string& path, const Buffer& buffer);
    void ResetProfile();
    std::string ProfileFolderName() const;
    // "players/<folder>/save.dat" of the current player, in the application-data folder.
    std::string SaveFilePath() const;
    // What stands at a profile file's path: FileExists says only whether it opens.
    enum class ProfileFileState { Missing, Readable, Unreadable };
    ProfileFileState ProfileFile(const std::string& path);
    // Where the current player's save is read from: SaveFilePath, or the folder an earlier version named; and what
    // stands there.
    ProfileFileState SaveFileToRead(std::string& path);
    // Of a profile file that is there but did not read: why, and whether it is a file whose bytes the game may not
    // read (its mode, a read error), which a write over it would lose. What holds no bytes of its own (a FIFO, a
    // folder, a link to nowhere or in a loop) is not.
    bool KeptFromReading(const std::string& path, std::string& reason);
    // A save that did not read whole: its bytes are kept aside and the file is replaced by the names read, so that
    // they play on and are what every later load finds. While saving is forbidden the file is left as it is, and
    // the next save that is allowed replaces it.
    void KeepDamagedSave(const std::string& path, const std::string& damage);
    std::string AppDataPath(const std::string& name) const;
    void SaveSettings() override;
    // The picture over a paused scene, read the first time the game pauses; null when the file is missing.
    Image* PauseImage();
    void LoadSettings() override;
    // What reading the settings found that the log or the player must hear of, said once the log is at hand.
    void TellSettingsRead();
    virtual void SetAmbientVolume(double volume);
    // The pointer as the input queue last placed it (0, 0 before any), so that demos replay it.
    void GetMousePosition(int& x, int& y) const;
    void CreateScaledCursors();
    void RescaleCursors();

    // ----- what the scenes ask (QuestHost)
    bool SceneFileExists(const std::string& path) override;
    bool ReadSceneFileUpTo(const std::string& path, std::string& out, size_t limit) override;
    bool ReadScrambledSceneFile(const std::string& path, std::string& out, size_t limit) override;
    std::unique_ptr<MemoryImage> LoadSceneImage(const std::string& path) override;
    int ShowBox(const std::string& text, const std::string& caption, unsigned flags) override;
    // Refuses while the shutdown block is set; a cancelled load error box asks through RequestStop.
    void StopApplication() override;
    void RequestStop() override { StopApplication(); }
    void LogLine(const std::string& text) override;
    std::string LocalScriptName() override { return mConfig.mLocalScript; }
    int DefaultPause() override { return mConfig.mDefaultPause; }
    bool DebugMode() override { return mConfig.mDebugMode; }
    std::set<std::string>& SaveSet() override { return mSaveSet; }
    double CoverLevel() override;
    bool IsWindowed() override { return mIsWindowed; }
    bool IsFirstLaunch() override { return mFirstLaunch; }
    bool CustomCursorsOn() override { return mCustomCursorsEnabled; }
    double MusicVolume() override { return mMusicVolume; }
    double SfxVolume() override { return mSfxVolume; }
    double AmbientVolume() override { return mAmbientVolume; }
    bool IsMouseButtonDown(int button) override;
    int LogicalWidth() override { return mWidth; }
    int LogicalHeight() override { return mHeight; }
    Font* GetFont(int index) override;
    MusicInterface* Music() override;
    ParticleKestrunAPI* ParticleApi() override;
    // Movies in objects' places (GameAppFlash.cpp); the current scene owns them and hears of their ends.
    bool AddFlashMovie(int object, const std::string& file, const Rect& place, bool transparent) override;
    void RestartFlashMovie(int object) override;
    void PlayEffect(int soundId) override { PlaySoundEffect(soundId); }
    void ChangeVolume(Volume which, double volume) override;
    void ChangeCursorKind(int kind) override { SetCursorKind(kind); }
    void WarpCursor(int x, int y) override { VellAppBase::WarpCursor(x, y); }
    void ChangeCustomCursors(bool on) override { EnableCustomCursors(on); }
    void ChangeScreenMode(bool windowed) override { SwitchScreenMode(windowed, true, false); }
    // developer tools (GameAppDevTools.cpp)
    bool IsKeyDown(int key) override;
    // The game enables the engine's developer keys from the start; the scene's editor keys wait until the developer
    // switches them on.
    bool DeveloperKeysOn() override { return mDebugKeysEnabled && mDebugKeysSwitchedOn; }
    void WriteClipboard(const std::string& text) override;
    bool ReloadConfig() override;
    // A long text in the developer's text window; the update waits while it is open.
    void ShowTextWindow(const std::string& text, const std::string& caption) override;
    // The face of the developer windows, made on first use.
    Font* DeveloperFont();
    void PlayComicScene(const std::string& name) override;  // GameAppComic.cpp
    Cover* FadeCover() override { return mCover; }
    UCD* ComicPlayer() override { return mUCD; }

    // ----- members, in declaration order
    XMLParser* mConfigParser = nullptr;
    ParticleKestrunAPI* mParticleAPI = nullptr;
    UCD* mUCD = nullptr;
    MiniGameSet* mMiniGames = nullptr;  // the eighteen widget mini-games (absent kinds stay empty)
    Loading* mLoading = nullptr;
    std::array<Quest*, kMaxQuests> mQuests{};
    Quest* mCurrentQuest = nullptr;
    int mCurrentQuestIndex = -1;
    Cover* mCover = nullptr;
    c_Spot* mSpot = nullptr;
    double mAmbientVolume = 0.85;
    // configuration values (the configuration reader fills them): the one place every reader takes them from
    GameConfig mConfig;
    std::array<std::pair<int, int>, kInvSlots> mInvSlots{};
    std::array<double, kInvSlots> mInvSlotShift{};
    std::string mCurrentPlayer;
    std::vector<std::string> mPlayers;
    bool mPlayersRead = false;  // the player list was read: from then on a save that cannot be made is told
    std::set<std::string> mSaveSet;
    bool mSaveUnread = false;  // the current player's save is there but could not be read: it is never written over
    bool mListUnread = false;  // the player list is there but the game may not read it: not written over in the run
    std::string mSettingsUnread;  // why "options.bin", there, may not be read: not written over in the run
    std::array<QuestObject, kMaxFlights> mFlights;  // objects flying into the inventory; outlive scene switches
    int mFlightCount = 0;
    std::array<Image*, kCursorCount> mCursorCopies{};
    std::array<Image*, kCursorCount> mCursorImages{};
    std::string mScrambleKey;
    bool mSavingForbidden = false;
    bool mFirstLaunch = false;
    std::array<Font*, NUM_GAME_FONTS> mFonts{};
    GameResources mResources;
    std::array<std::unique_ptr<MemoryImage>, kCursorCount> mCursorCopyStore;  // owns what mCursorCopies points at
    std::unique_ptr<MemoryImage> mPauseImageStore;
    bool mPauseImageRead = false;
    std::string mTempPrefix;  // put in front of a plain path made from a scrambled file
    bool mShutdownBlocked = false;
    // The game stopped because it could not start (no usable configuration, no entry scene): the process's exit
    // status says so.
    bool mStartFailed = false;
    bool mMuteNotRestored = false;  // the options file was muted, which the game leaves out
    // The files whose failure the player has been told of, each until it is written again: a file that keeps failing
    // is told once, another file's failure still is.
    std::set<std::string> mSaveFailuresTold;
    std::string mPlayerLoaded;  // whose save the last load read: a player chosen anew hears again of a kept save
    // The damaged save whose box was shown while saving was forbidden, until it is written or another player is
    // chosen: a load of the same player in the meantime finds the same damage and is not told it again.
    std::string mDamageTold;
    bool mSettingsFailureToldAtExit = false;  // the exit's first settings write failed, and said so
    GameComicHost* mComicHost = nullptr;  // what the comic-scene player asks of the game; lives as long as mUCD
    std::unique_ptr<Font> mDeveloperFont;
};

} // namespace Vell
