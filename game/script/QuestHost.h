#pragma once
// What a scene asks of the program around it. The game application answers in a real run; tools and tests run
// scenes with a StandaloneQuestHost, which needs no window: files come through the archive-aware file layer,
// message boxes go through the platform's box (and so through its answer hook), and the game state the script
// reads (configuration values, the save set, overlay level, flags) is plain data the caller fills in.
#include "engine/graphics/Rect.h"
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vell {

class Cover;
class Font;
class MemoryImage;
class MusicInterface;
class ParticleKestrunAPI;
class UCD;

class QuestHost {
public:
    virtual ~QuestHost() = default;

    // ----- files (demo-synchronised in the application)
    virtual bool SceneFileExists(const std::string& path) = 0;
    // Keeps at most limit bytes and reads no further: a reader with a size bound asks for one byte more than it
    // takes, so an oversized file costs it no more than the bound.
    virtual bool ReadSceneFileUpTo(const std::string& path, std::string& out, size_t limit) = 0;
    // Reads a scrambled twin (".scx") and unscrambles it in memory, keeping at most limit bytes and reading no
    // further, as above; false when it cannot be read.
    virtual bool ReadScrambledSceneFile(const std::string& path, std::string& out, size_t limit) = 0;
    // Decoded image file, or null when it cannot be read.
    virtual std::unique_ptr<MemoryImage> LoadSceneImage(const std::string& path) = 0;

    // ----- message boxes and stopping
    // Flags and answers as in engine/platform/MessageBox.h.
    virtual int ShowBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // A box whose fault has already gone to the standard error stream as a line naming its place.
    virtual int ShowEchoedBox(const std::string& text, const std::string& caption, unsigned flags) {
        return ShowBox(text, caption, flags);
    }
    virtual void RequestStop() = 0;
    // Appends a line to "log.txt" when that file exists.
    virtual void LogLine(const std::string& text) = 0;
    // A script error as one line on the standard error stream, for when no box shows or its title is cut off.
    virtual void EchoScriptError(const std::string& text);
    // A note for the script's author about something the game goes on without (words a command never reads, an
    // expression short of an operand), as one line "FILE, line N: message". The game shows nothing; the tools print
    // it like an error.
    virtual void ScriptWarning(const std::string& /*line*/) {}

    // ----- game state the script reads
    virtual std::string LocalScriptName() = 0;  // "Common/Local", without extension; empty: none
    virtual int DefaultPause() = 0;             // "Common/def_pause"
    virtual bool DebugMode() = 0;
    virtual std::set<std::string>& SaveSet() = 0;
    virtual double CoverLevel() = 0;  // fade overlay, 0 clear .. 255 covered
    virtual bool IsWindowed() = 0;
    virtual bool IsFirstLaunch() = 0;
    virtual bool CustomCursorsOn() = 0;
    virtual double MusicVolume() = 0;
    virtual double SfxVolume() = 0;
    virtual double AmbientVolume() = 0;
    // The button state as the input queue last fed it (0 left, 1 right), so that demos replay it.
    virtual bool IsMouseButtonDown(int button) = 0;
    virtual int LogicalWidth() = 0;
    virtual int LogicalHeight() = 0;
    // Entry of the font table (0 FONT_DEFAULT, 1..16 FONT_GAME_n); null when there is none.
    virtual Font* GetFont(int index) = 0;
    // The players where no game application keeps them, for the player commands that only read or add names: a
    // tool gives those of the game's first start (one player of the configuration's default name, the current
    // one); null, none.
    struct Players {
        std::vector<std::string> mNames;
        std::string mCurrent;
    };
    virtual Players* StandInPlayers() { return nullptr; }

    // ----- the application's services the script commands drive; a host without an application ignores them
    enum class Volume { Master, Sfx, Music, Ambient };
    virtual MusicInterface* Music() { return nullptr; }
    // The particle adapter: effects load their sprites through it and the scene draws them with it.
    virtual ParticleKestrunAPI* ParticleApi() { return nullptr; }
    virtual void PlayEffect(int /*soundId*/) {}
    virtual void ChangeVolume(Volume /*which*/, double /*volume*/) {}
    virtual void ChangeCursorKind(int /*kind*/) {}
    // Moves the system pointer to a scene point; a host without a pointer ignores it.
    virtual void WarpCursor(int /*x*/, int /*y*/) {}
    virtual void ChangeCustomCursors(bool /*on*/) {}
    virtual void ChangeScreenMode(bool /*windowed*/) {}
    // A Flash movie shown in an object's place, keyed by the object's slot; false when none could be made.
    virtual bool AddFlashMovie(int /*object*/, const std::string& /*file*/, const Rect& /*place*/, bool /*transparent*/) {
        return false;
    }
    virtual void RestartFlashMovie(int /*object*/) {}

    // ----- developer tools
    // A key's state as the input queue last fed it (virtual-key codes), read by the developer keys every update.
    virtual bool IsKeyDown(int /*key*/) { return false; }
    // Whether the developer switched the engine's developer keys on (enabled from the start is not enough): the
    // editor keys need it besides the debug mode.
    virtual bool DeveloperKeysOn() { return false; }
    // A long text for the developer to read; the plain form shows it in a message box.
    virtual void ShowTextWindow(const std::string& text, const std::string& caption) { ShowBox(text, caption, 0); }
    virtual void WriteClipboard(const std::string& /*text*/) {}
    // Reads the game configuration again; false when there is none to read.
    virtual bool ReloadConfig() { return false; }
    // Starts the comic scene of that name (its file without extension) over the scene.
    virtual void PlayComicScene(const std::string& /*name*/) {}
    // The fade overlay and the comic player over the scene; null where the host has none.
    virtual Cover* FadeCover() { return nullptr; }
    virtual UCD* ComicPlayer() { return nullptr; }
    // A scene change a host without a scene stack only takes note of ("switch_to", "switch" or "switch_back" and
    // the folder); false when the folder holds no scene, which the script reports as in the game. A "switch_back"
    // is noted once its return is made.
    virtual bool NoteSceneChange(const std::string& /*command*/, const std::string& /*folder*/) { return true; }

    // ----- the scene stack: the game's own; a host that does not follow every change keeps where it would stand
    // The current scene of the stack is a child, above the first scene.
    virtual bool CurrentQuestIsChild() { return false; }
    // Makes the current scene's parent current; false when it has none. A host without a stack takes every return
    // as made.
    virtual bool ReturnToParentQuest() { return true; }
};

// A host with no application behind it: for tools, tests and benchmarks.
class StandaloneQuestHost : public QuestHost {
public:
    bool SceneFileExists(const std::string& path) override;
    bool ReadSceneFileUpTo(const std::string& path, std::string& out, size_t limit) override;
    bool ReadScrambledSceneFile(const std::string& path, std::string& out, size_t limit) override;
    std::unique_ptr<MemoryImage> LoadSceneImage(const std::string& path) override;
    int ShowBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void RequestStop() override { mStopRequested = true; }
    void LogLine(const std::string& text) override;
    void EchoScriptError(const std::string& text) override;
    void ScriptWarning(const std::string& line) override;
    std::string LocalScriptName() override { return mLocalScript; }
    int DefaultPause() override { return mDefaultPause; }
    bool DebugMode() override { return mDebugMode; }
    std::set<std::string>& SaveSet() override { return mSaveSet; }
    double CoverLevel() override { return mCoverLevel; }
    bool IsWindowed() override { return mWindowed; }
    bool IsFirstLaunch() override { return mFirstLaunch; }
    bool CustomCursorsOn() override { return mCustomCursors; }
    double MusicVolume() override { return mMusicVolume; }
    double SfxVolume() override { return mSfxVolume; }
    double AmbientVolume() override { return mAmbientVolume; }
    bool IsMouseButtonDown(int button) override { return button >= 0 && button < 2 && mButtons[button]; }
    int LogicalWidth() override { return mWidth; }
    int LogicalHeight() override { return mHeight; }
    Font* GetFont(int) override { return nullptr; }
    Players* StandInPlayers() override { return mHasPlayers ? &mPlayers : nullptr; }
    bool IsKeyDown(int key) override { return mKeysDown.count(key) != 0; }
    bool DeveloperKeysOn() override { return mDeveloperKeys; }
    void WriteClipboard(const std::string& text) override { mClipboard = text; }

    std::set<int> mKeysDown;
    bool mDeveloperKeys = false;
    std::string mClipboard;
    std::string mLocalScript;
    int mDefaultPause = 1;
    bool mDebugMode = false;
    std::set<std::string> mSaveSet;
    double mCoverLevel = 0;
    bool mWindowed = true;
    bool mFirstLaunch = false;
    bool mCustomCursors = false;
    double mMusicVolume = 0.5;
    double mSfxVolume = 0.5;
    double mAmbientVolume = 0.85;
    bool mButtons[2] = {false, false};
    bool mHasPlayers = false;
    Players mPlayers;
    int mWidth = 800;
    int mHeight = 600;
    bool mStopRequested = false;
    std::string mLogPath = "log.txt";
    bool mEchoErrors = true;  // false where the caller shows each error itself
    std::vector<std::string> mWarnings;  // every script warning, in order
};

// Appends the text and CR LF to an existing log file; nothing when it is missing, is not a regular file or is a
// symbolic link (whose target is never written).
void AppendLogLine(const std::string& path, const std::string& text);

} // namespace Vell
