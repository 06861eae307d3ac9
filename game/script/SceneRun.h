#pragma once
// A scene run without window or application, the way the game runs it: the game's configuration from the current
// folder, the scene's pictures and sounds from their files (sounds onto a device that plays nowhere), particle effects,
// and each update the scene's own UpdateF, so that waits, timers, delayed statements, motion, flights, hover and texts
// happen in the game's order. The scriptrun tool prints what the script did, update by update (RunSceneTranscript);
// scene_render draws the frame after the last update. The run hosts what the game hosts around a scene: the mini-games,
// the fade overlay, the comic player and the game's fonts. "switch_to" is followed as in the game (the save set, the
// overlay and the comic carry over); "switch" is checked and noted only, the run keeping where the game's stack would
// stand: a "switch_back" where the game's current scene is its first is the error there too, and one from the scene the
// run runs goes on in the game's first scene. A scene a "switch_to" opened and a later change of the same pass left
// ("switch_back", or another "switch_to") is opened all the same, its init.scr run, and kept hidden as the game keeps
// it until another scene opens.
#include "engine/display/DisplayHost.h"
#include "engine/foundation/StandaloneResourceHost.h"
#include "engine/graphics/ParticleKestrunAPI.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/Cover.h"
#include "game/scene/GameConfig.h"
#include "game/scene/UCD.h"
#include "game/script/QuestHost.h"
#include "game/script/SceneChecks.h"
#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Vell {

class DDInterface;
class MemoryImage;
class Quest;
class ResourceManager;
struct MessageBoxRequest;
class SoundManager;
class SysFont;

// The standalone host with the game's readers behind it: pictures decoded as the game decodes them, the particle
// adapter, and one system font for every text.
class SceneFolderHost : public StandaloneQuestHost, public ParticleHost {
public:
    SceneFolderHost();
    ~SceneFolderHost() override;

    std::unique_ptr<MemoryImage> LoadSceneImage(const std::string& path) override;
    ParticleKestrunAPI* ParticleApi() override { return &mParticles; }
    Font* GetFont(int index) override;

    bool FileExists(const std::string& path) override { return SceneFileExists(path); }
    std::unique_ptr<Image> LoadImageFile(const std::string& path) override;
    std::vector<uint32_t> LoadImagePixels(const std::string& path, int& width, int& height) override;
    void ShowMessage(const std::string& text, const std::string& caption) override { ShowBox(text, caption, 0); }
    void EchoScriptError(const std::string& text) override;
    // A box that has not said its place itself (a mini-game's complaint, a particle file's), counted and echoed as
    // an error at the place of the statement being run.
    void ReportBox(const MessageBoxRequest& request);
    int ShowEchoedBox(const std::string& text, const std::string& caption, unsigned flags) override;
    Cover* FadeCover() override { return &mCover; }
    double CoverLevel() override { return mCover.mLevel; }
    UCD* ComicPlayer() override { return mComic.get(); }
    void PlayComicScene(const std::string& name) override;
    bool NoteSceneChange(const std::string& command, const std::string& folder) override;
    bool CurrentQuestIsChild() override { return mStackPlace > 0; }
    bool ReturnToParentQuest() override;

    // A new image of the kind the scene's pictures are.
    std::unique_ptr<MemoryImage> MakeImage() const;
    // Reads the game's fonts as the game does (properties/resources.xml, group "Common"); without them every text
    // uses one system font.
    void LoadGameFonts();

    ParticleKestrunAPI mParticles{this};
    DDInterface* mDisplay = nullptr;  // the display the pictures draw through; null: plain images in memory
    Cover mCover;
    std::unique_ptr<UCD> mComic;
    // Every error as its one line "FILE, line N: message"; null: the standard error stream (when echoes are on).
    std::function<void(const std::string&)> mErrorSink;
    int mErrorCount = 0;
    // What the run did that leaves the scene or goes beyond it: "switch_to scenes/garden/", "play_scene ...".
    std::vector<std::string> mEvents;
    std::string mNextScene;  // the folder "switch_to" asked for, loaded at the end of the update
    // The folders "switch_to" asked for that a later change of the same pass left: the game has opened each (its
    // scripts run up to game.scr); the run opens and leaves each at the end of the update.
    std::vector<std::string> mScenesLeft;
    // Places in the game's scene stack, 0 at its bottom, where the game runs its entry scene with no scene under it
    // for "switch_back" to return to: that of the scene the run runs (any other scene the game opens above the
    // entry scene), that of the stack's current scene, which the scene changes of a pass move as the game moves it
    // (from the running scene's at the start of each update), and that of the scene "switch_to" asked for.
    int mRunPlace = 1;
    int mStackPlace = 1;
    int mNextScenePlace = 0;
    const Quest* mScene = nullptr;  // the scene whose statement a box is blamed on
    bool mBoxEchoed = false;        // the box being shown has said its place already

private:
    std::unique_ptr<SysFont> mFont;  // made when a text first asks for it and the game has no font of its own
    StandaloneResourceHost mResourceHost;
    std::unique_ptr<ResourceManager> mResources;
    std::array<Font*, 17> mGameFonts{};  // FONT_DEFAULT and FONT_GAME_1..16 as the game binds them
};

// One scene folder, loaded and updated as the game does it. Scene paths in scripts are relative to the game's data
// folder, which must be the current folder.
class HeadlessScene {
public:
    HeadlessScene();
    ~HeadlessScene();
    HeadlessScene(const HeadlessScene&) = delete;
    HeadlessScene& operator=(const HeadlessScene&) = delete;

    // Reads the configuration; false, with the reason, when a configuration file is there but broken.
    bool ReadConfig(std::string& problem);
    // Loads the folder (ending with a separator) as the entry scene; false when it has no game script.
    bool Load(const std::string& folder);
    // One update of the game's loop: the mini-games, the scene's UpdateF with a step of 1, the comic and the fade
    // overlay; then the scene "switch_to" asked for takes this one's place (above it, when this one is the game's
    // first scene), or the game's first scene this one returned to does.
    void Update();
    // The scene as the game draws it, on black, in a frame of the scene's size, with the comic and the fade overlay
    // over it; null when it cannot be made.
    std::unique_ptr<MemoryImage> DrawFrame();
    // A left click at a point: to the comic while it plays, else to the scene (the pointer moves there first).
    void Click(int x, int y);
    // Stops the running mini-games and discards the scene.
    void Unload();
    // Opens a scene a "switch_to" asked for and a later change of the same pass left, as the game opens it (its local
    // script, init.scr and local.scr run, game.scr compiled, the load's checks), then leaves it: the run goes on in
    // the scene it runs, or opens the scene the last "switch_to" asked for. As the game, it keeps the scene left,
    // hidden, until it opens another (a mini-game bound to it, the die, stays bound to it till then).
    void OpenAndLeave(const std::string& folder);
    // Plays a comic file (its name without extension) over an empty scene.
    bool LoadComic(const std::string& name);

    SceneFolderHost mHost;
    DisplayHost mDisplayHost;
    std::unique_ptr<DDInterface> mDisplay;
    GameConfig mConfig;
    std::unique_ptr<SoundManager> mSounds;
    MiniGameSet mGames;
    std::unique_ptr<UCDHost> mComicHost;
    std::unique_ptr<Quest> mSceneLeft;  // the scene OpenAndLeave left, while the game would keep it
    // The game's first scene, which a "switch_to" leaves below the scene it opens: the game keeps it, hidden, for a
    // "switch_back" to come back to, and so does the run (a die it threw stays its own and waits for it).
    std::unique_ptr<Quest> mFirstSceneBelow;
    std::unique_ptr<Quest> mQuest;  // last, so it goes first: it releases its sounds and effects through the others
    int mUpdateCount = 0;

private:
    // The scene folders whose scripts the load's checks have read: a scene loaded again tells nothing new.
    std::set<std::string> mFoldersChecked;
    StringScenesCheck mStringScenes;

    // Sets the scene up as the game's current scene and loads the folder into it; false when it has no game script.
    bool Open(Quest& quest, const std::string& folder);
    // The scene the host, the mini-games and the fade overlay work on.
    void MakeCurrent(Quest& quest);
    // A "switch_back" (or a "switch_to" that opened nothing) returned from the scene the run runs, above the game's
    // first scene: as the game, the run lets it go and goes on in the first scene, which it opens when it did not
    // begin there.
    void ReturnToFirstScene();
};

// A text on one line: line breaks become blanks.
std::string OneLine(std::string text);

// Arguments: SCENE_FOLDER --updates N [--post U:NAME]... [--click U:X,Y]... [--seed S]; a comic file (.ucd) in the
// folder's place plays that comic alone. Prints, per update, the message set as the script's pass left it, the notes,
// the save set and the scene changes and comics started; every error goes to err as "FILE, line N: message". Returns the
// process exit code: 0 after a run without errors, 1 when the scene did not load or raised an error, 2 for bad
// arguments.
int RunSceneTranscript(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The options scriptrun and scene_render share: the scene (or comic), the update count, and what is posted or
// clicked before which update. ParseSceneRunOptions takes the words it knows and hands the others to `other`,
// which answers whether it took them; false, with the reason, when an argument fits nowhere.
struct SceneRunOptions {
    std::string mFolder;
    int mUpdates = -1;
    std::vector<std::pair<int, std::string>> mPosts;
    struct Click {
        int mUpdate, mX, mY;
    };
    std::vector<Click> mClicks;
    bool mSeeded = false;
    uint32_t mSeed = 0;
};
bool ParseSceneRunOptions(const std::vector<std::string>& args, SceneRunOptions& options, std::string& problem,
                          const std::function<bool(const std::string&)>& other = nullptr);
// Loads the scene folder, or plays the comic file (.ucd or .scx) over an empty scene; false when it is not there.
// The folder stands where the game opens its entry scene when it is that scene ("Common/Entry"), or when the
// configuration names none.
bool LoadSceneOrComic(HeadlessScene& scene, const std::string& folder);
// Runs update `update` of the scene: the names and clicks due before it, then the update.
void RunSceneUpdate(HeadlessScene& scene, const SceneRunOptions& options, int update);

} // namespace Vell
