#pragma once
// The comic-scene player: plays a scripted dialogue scene over the game scene. Characters slide in and out, speech is
// typed into bubbles letter by letter, pictures and buttons appear, fade and move, and the player answers questions
// with buttons. The player reaches the application only through UCDHost, so its time is the application's clock and
// a whole comic replays exactly from a recorded demo (and runs in tests on a fake clock).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/widgets/Widget.h"
#include "game/scene/ToldOnce.h"

namespace Vell {

class Font;
class Graphics;
class MemoryImage;

// What the player needs of the game application. The game application implements it over its files, images,
// sounds, music, fonts, fade overlay and current scene.
class UCDHost {
public:
    virtual ~UCDHost() = default;
    // The application's millisecond clock (advances with the main loop's updates, never the wall clock).
    virtual uint32_t Now() = 0;
    virtual bool IsMuted() { return false; }
    virtual bool FileExists(const std::string& name) = 0;
    // The file through the archive-aware file layer, its first `limit` bytes at most; false when it cannot be read.
    virtual bool ReadFileUpTo(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) = 0;
    // A message box without owner (caption "" or "Scene error").
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
    // A comic's error as one line, "FILE, line N: message", on the standard error stream.
    virtual void EchoError(const std::string& line);
    // A note for the comic's author about something the player goes on without (a command that matches nothing), as
    // one line "FILE, line N: message". The game shows nothing; the tools print it.
    virtual void Warn(const std::string& /*line*/) {}
    // Loads a picture for the cache, which then owns it; null when it is missing.
    virtual std::unique_ptr<MemoryImage> LoadImage(const std::string& name) = 0;
    // Height of a text word-wrapped into width with the default font and the font's own line spacing.
    virtual int MeasureWrappedHeight(const std::string& text, int width) = 0;
    // The font speech is drawn with; null draws no text.
    virtual Font* DefaultFont() { return nullptr; }
    // Level of the game's fade overlay: above 0 while it is not fully clear.
    virtual double FadeOverlayLevel() { return 0; }
    virtual bool SceneVisible() = 0;
    virtual void PostToScene(const std::string& message) = 0;
    // A pointer move (or drag) handed on to the game scene under the comic.
    virtual void SceneMouseMove(int /*x*/, int /*y*/, bool /*drag*/) {}
    // Sounds: load into an id; play an id once on the effect channel; start an instance (0 = none). A host without
    // sound and music (tools, benchmarks) keeps these silent defaults.
    virtual void LoadSound(int /*id*/, const std::string& /*file*/) {}
    virtual void PlaySoundEffect(int /*id*/) {}
    virtual int StartSound(int /*id*/) { return 0; }
    virtual bool SoundPlaying(int /*instance*/) { return false; }
    virtual void StopSound(int /*instance*/) {}
    virtual void RestartSound(int /*instance*/) {}
    virtual void ReleaseSound(int /*instance*/) {}
    virtual void LoadMusic(int /*id*/, const std::string& /*file*/) {}
    virtual void PlayMusic(int /*id*/) {}
    virtual void FadeOutAllMusic() {}
};

// A full-screen widget: while visible it takes every click; pointer moves reach the game scene below.
class UCD : public Widget {
public:
    static constexpr int kMaxCharacters = 32;
    static constexpr int kMaxPictures = 32;
    static constexpr int kMaxButtons = 32;
    static constexpr int kMaxFrames = 256;
    static constexpr int kMaxImages = 2048;
    static constexpr int kVariables = 1024;
    // Sounds started by one scene and not yet ended; a "p_sound" beyond it is ignored, as with the other tables.
    static constexpr int kMaxSounds = 256;
    static constexpr int kScreenWidth = 800;
    // The longest speech line the typing looks back over when it breaks lines.
    static constexpr size_t kLongestLine = kScreenWidth;
    // Commands and characters a single update may handle before it yields to the next one: a comic whose jumps loop
    // without a wait, or a long speech typed at once, can never hang an update.
    static constexpr int kMaxStepsPerUpdate = 20000;
    // Coordinates, times and speeds are read within this many units either way, so that every conversion of them
    // to whole pixels, and the sums made of them, stay within an int.
    static constexpr double kLargestNumber = 1e9;

    struct CachedImage {
        std::string name;
        std::unique_ptr<MemoryImage> picture;
        int width = 0, height = 0;
        bool temporary = false;
    };
    struct AnimFrame {
        std::string animation;
        int image = -1;
        int dx = 0, dy = 0, index = 0, period = 0;
    };
    struct Character {
        std::string name;
        int image = -1;
        int homeX = 0, homeY = 0;
        double direction = 0;
        double x = 0, y = 0;
        std::vector<AnimFrame> frames;
        std::string animation = ":-|";
        std::string speech;
        int textX = 100, textY = 100, textWidth = 180;
        std::array<int, 4> color{255, 50, 50, 50};
        int lineSpacing = -1;
        bool mirrored = false;
        int targetX = 0, targetY = 0;
        double speedX = 0, speedY = 0;
        double turnLength = 0, turnTime = 0;
    };
    struct Picture {
        int image = -1;
        double x = 0, y = 0;
        int wobbleX = 0, wobbleY = 0, wobblePeriod = 1000;
        int bubbleWidth = 0, bubbleHeight = 0;
        int targetX = 0, targetY = 0;
        double speedX = 0, speedY = 0;
        std::string name;
        double opacity = 1, targetOpacity = 1, opacitySpeed = 0;
    };
    struct Button {
        int image = -1;
        std::string label = "ok";
        int x = 0, y = 0, width = 0, height = 0;
        int pressedDx = 1, pressedDy = 1;
    };
    struct SoundRecord {
        int id = 0;
        int instance = 0;
    };

    explicit UCD(UCDHost& host);
    ~UCD() override;

    void PlayScene(const std::string& name);
    void Load(const std::string& source);
    void Start(const std::string& text);
    void UpdateF(float step) override;
    // A comic under way types, fades and waits on its own: it is stepped on every update.
    int QuietUpdates() const override { return mVisible ? 0 : kQuietForever; }
    void ExecuteCommand(const std::string& command);
    // Warns of the branches of the loaded text that can never play: an [if] on an answer that no button and no
    // [check_file] gives, and a [goto] (or a button's @label) to a label the text does not hold. The player goes past
    // them without a word; the tools run this check on every comic they play.
    void WarnDeadBranches();
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override;
    bool HitTest(int, int) override { return true; }
    void Draw(Graphics* g) override;
    // The characters' bodies and animation frames; the game scene calls it where its drawing order places them.
    void DrawCharacters(Graphics* g);
    void DrawCharacterBody(int character, bool flip, Graphics* g);
    void DrawCharacterFrames(int character, Graphics* g, bool flip);
    // Set by a draw of the player: from then on typing wraps words ahead of time.
    void SetDrawn(bool drawn) { mHasDrawContext = drawn; }

    int GetImage(const std::string& name);
    void PurgeTempImages();
    int ParseInt(const std::string& text);
    double ParseDouble(const std::string& text);

    // Offset of a wobbling picture at a clock time; no wobble for a period of 0 or below.
    static void WobbleOffset(const Picture& picture, uint32_t now, double& dx, double& dy);

    const std::string& State() const { return mState; }
    bool Visible() const { return mVisible; }
    const std::string& SceneName() const { return mSceneName; }
    const std::string& ScriptText() const { return mScript; }
    const std::string& Condition() const { return mCondition; }
    int TypingDelay() const { return mTypingDelay; }
    int CurrentCharacter() const { return mCurrent; }
    const std::vector<Character>& Characters() const { return mCharacters; }
    const std::vector<Picture>& Pictures() const { return mPictures; }
    const std::vector<Button>& Buttons() const { return mButtons; }
    const std::vector<CachedImage>& Images() const { return mImages; }
    const std::vector<SoundRecord>& Sounds() const { return mSounds; }
    double ScreenFadeLength() const { return mFadeLength; }
    double ScreenFadeTime() const { return mFadeTime; }
    const std::string& ScreenFadeMode() const { return mFadeMode; }
    const std::array<int, 4>& InputWindow() const { return mWindow; }
    bool IgnoreClicks() const { return mIgnoreClicks; }
    bool KeepSceneStill() const { return mKeepSceneStill; }

private:
    void Error(const std::string& text) { Error(text, mCommandAt); }
    void Error(const std::string& text, size_t at);
    // The path a file name of the comic leads to, for a loader that opens it with each of `endings` (none: as it
    // stands); false, told at the command, for a name that would leave the game's folder. Pictures are held so
    // through every file the picture loader may open for them.
    bool GameFile(const std::string& name, std::span<const char* const> endings, std::string& path);
    bool PictureFile(const std::string& name, std::string& path);
    void Warning(const std::string& text) { Warning(text, mCommandAt); }
    void Warning(const std::string& text, size_t at);
    // "FILE, line N: " of the command at a position of the text (by default the one being run).
    std::string Place() const { return Place(mCommandAt); }
    std::string Place(size_t at) const;
    bool FirstReport(const std::string& text) { return FirstReport(text, mCommandAt); }
    bool FirstReport(const std::string& text, size_t at);
    // Where "[goto label]" lands: the last "[" + label of the text, never at its very start; npos when none.
    size_t LabelPosition(const std::string& label) const;
    bool RunOnce(double step);
    bool UpdateSounds();
    void TypeStep(uint32_t now);
    void FinishScene();
    void Advance(double step);
    void SkipIf(const std::string& text);
    void Bubble(const std::vector<std::string>& words);
    int ImageWidth(int image) const;
    int ImageHeight(int image) const;
    MemoryImage* ImageOf(int image) const;
    Character* Current();
    void OffStage(Character& c);
    void PassMove(int x, int y, bool drag);

    UCDHost& mHost;
    int mLineColumn = 0;
    std::vector<SoundRecord> mSounds;
    bool mMuted = false;
    std::vector<int> mInts = std::vector<int>(kVariables, 0);
    std::vector<double> mReals = std::vector<double>(kVariables, 0.0);
    std::vector<std::string> mTexts = std::vector<std::string>(kVariables);
    std::string mState;
    std::string mScript;
    uint32_t mStepTime = 0;
    size_t mRead = 0;
    int mTypingDelay = 40;
    int mPauseLength = 0;
    std::string mSceneName;
    std::string mFileName = "comic";  // the file being played, for error places
    std::vector<CachedImage> mImages;
    std::vector<Picture> mPictures;
    std::vector<Button> mButtons;
    int mPressed = -1;
    std::string mCondition;
    std::vector<Character> mCharacters;
    int mCurrent = 0;
    int mAnimCounter = 0;
    bool mHasDrawContext = false;
    double mFadeLength = 0, mFadeTime = 0;
    std::string mFadeMode;
    std::array<int, 4> mWindow{0, 0, 0, 0};
    bool mIgnoreClicks = false, mKeepSceneStill = false, mDrawn = false;
    int mStepsLeft = 0;
    size_t mCommandAt = 0;  // the '[' of the command being run: where its errors are written
    // A mistake inside a loop is reported once, not every round; the place is the command's position.
    ToldOnce<size_t> mReported;
};

} // namespace Vell
