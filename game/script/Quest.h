#pragma once
// One scene: a widget with two sides around one class.
//
// The interpreter side (game/script) loads the scene's scripts, compiles them to one text with line markers and
// precomputed jumps, runs one pass over that text per update, keeps the message and note sets, converts arguments
// and reports script errors. The scene side (game/scene) owns the fixed-capacity tables the script works on
// (objects, images, sounds, timers, counters, lists, texts, references) and moves, draws and hit-tests them.
//
// Every table lives inside the Quest itself with a fixed capacity; entries are addressed by slot index, slot 0 of
// the object, timer, counter, list and text tables is a null entry that no name maps to, and index 0 read from a
// name map always means "unknown name".
//
// Source layout (one file per area, so that each side can grow without touching the others):
//   game/script/QuestLoad.cpp        script files, preprocessor, labels and jumps, dialogs.info, scene loading
//   game/script/QuestEngine.cpp      Process, Execute, the tokenizer, one-shot and inline repeat forms
//   game/script/QuestConditions.cpp  the name sets and condition words and lists
//   game/script/QuestArgs.cpp        argument conversions, lookups by name, error boxes, shared helpers
//   game/script/QuestCommands.h/.cpp the keyword table (see there how a command family plugs in)
//   game/script/QuestCmd*.cpp        one command family per file
//   game/script/QuestStep.cpp        the script's share of a scene update (waits, timers, delayed, pass)
//   game/script/SceneRun.cpp         a scene folder run headless as the game runs it (scriptrun, scene_render)
//   game/scene/QuestTables.cpp       construction, destruction and the small records
//   game/scene/QuestObjects.cpp, QuestImages.cpp   making objects, the image table
//   game/scene/...                   update, motion, drawing, input, collisions, ambient sounds (scene runtime)
//
// The interpreter never needs a window or a GameApp: everything it asks of the program goes through mHost
// (QuestHost.h); mApp is the game application when there is one, null in tools and tests.
#include "engine/graphics/Color.h"
#include "engine/graphics/Image.h"
#include "engine/widgets/FlashListener.h"
#include "engine/widgets/ListListener.h"
#include "engine/widgets/Widget.h"
#include "game/scene/AmbientIni.h"
#include "game/scene/QICurve.h"
#include "game/scene/QuestObject.h"
#include "game/scene/ToldOnce.h"
#include "game/script/QuestHost.h"
#include "game/script/ScriptFiles.h"
#include "game/script/TeSk.h"
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Vell {

class DrawnAreaImage;
class Font;
class GameApp;
class Graphics;
class MemoryImage;
class SoundManager;
class WidgetManager;
struct GameConfig;
class SoundInstance;
class WInput;
class c_MgLogicBase;
class MiniGameSet;

// ----- records of the scene tables

struct QuestImage {
    std::unique_ptr<Image> mImage;  // owned by the scene
    std::string mName;              // the path it was loaded from, scene folder included
};

struct QuestSound {
    int mId = -1;
    std::string mName;
    bool mScheduled = false;  // the ambient scheduler plays it
    float mStartDelay = 0;
    float mLoop = 0;  // 1 = loop
    std::vector<double> mVolumes;  // ranges or lists the ambient loader reads, picked at random
    std::vector<double> mPauses;
    std::vector<double> mDelays;
    std::vector<double> mPlayTimes;
    std::vector<double> mFades;
    SoundInstance* mInstance = nullptr;
    bool mLimitPlayTime = false;
    float mPlayTime = 0;
    // The ambient scheduler's state (mScheduled: the record is active; mStartDelay: the delay countdown, -1 once
    // started; mPlayTime with mLimitPlayTime: the play-time countdown).
    RangeList mVolumeList{{1, 1}};
    RangeList mPanList{{0, 0}};
    RangeList mPauseList{{-1, -1}};
    RangeList mDelayList{{0, 0}};
    RangeList mPlayTimeList{{-1, -1}};
    float mFade = 0;
    float mPauseCountdown = -1;
    bool mPauseRunning = false;
    float mVolume = 1;
    float mTargetVolume = 0;
    float mFadeStep = 0;
    int mGroup = 0;
    // Back to a fresh record: everything but the id and the name; the delay and volume picked from the defaults.
    void Clear();
};

struct QuestTimer {
    std::string mName;
    double mTime = 0;
};

struct QuestCounter {
    std::string mName;
    int mValue = 0;
    double mDouble = 0;
    void Assign(const QuestCounter& other) { *this = other; }
    // The double, and the int truncated toward zero.
    void SetValue(double value);
};

struct QuestList {
    std::string mName;
    std::vector<std::string> mItems;
};

struct QuestReference {
    std::string mName;  // begins with '_'
    int mObject = 1023;
};

struct QuestString {
    std::string mName;  // begins with '$'
    std::string mText;
    int mX = 0;
    int mY = 0;
    int mTargetX = 0;
    int mTargetY = 0;
    double mSpeedX = 0;
    double mSpeedY = 0;
    int mWrapWidth = 800;
    int mJustify = -1;  // -1 left, 0 centre, 1 right
    int mLineSpacing = -1;
    double mOpacity = 0;
    double mFadeSpeed = 0;
    int mFontNumber = 0;
    int mSoundId = -1;
    Color mColor;
    double mShownChars = 0;
    double mTypingRate = 0;
    Image* mPadImage = nullptr;
    char mAnchor = 'N';
    int mMargin = 0;
    int mParentObject = -1;
    int mParentOffsetX = 0;
    int mParentOffsetY = 0;
    int mTimeToLive = -1;  // kept for the script; drawing does not use it
};

struct DelayedStatement {
    double mTime = 0;
    std::string mText;
    std::string mFile;
    std::string mLine;
    int mStatement = -1;  // the statement that queued it, whose warnings it tells as its own
};

using DialogsInfoEntry = std::pair<const std::string, std::string>;

struct HintMatrixRow {
    std::string mName;
    std::vector<bool> mDone;
    std::vector<bool> mSeparated;
    std::vector<std::vector<int>> mCells;
};

struct InvSlot {
    int mX = 0;
    int mY = 0;
};

// ----- the scene

class Quest : public Widget, public FlashListener, public ListListener {
public:
    static constexpr int kMaxObjects = 1024;
    static constexpr int kMaxImages = 1024;
    static constexpr int kMaxSounds = 1024;
    static constexpr int kMaxTimers = 512;
    static constexpr int kMaxCounters = 1024;
    static constexpr int kMaxLists = 1024;
    static constexpr int kMaxStrings = 4096;
    static constexpr int kMaxReferences = 100;
    static constexpr int kInvSlots = 32;
    static constexpr int kMaxWords = 24;
    static constexpr int kCommandCounters = 1024;
    static constexpr int kLoggedCounters = 148;
    // Fallback slots of the lookups.
    static constexpr int kNoCounter = 1023;
    static constexpr int kNoList = 1023;
    static constexpr int kNoScanObject = 1023;
    static constexpr int kNoReference = 99;
    static constexpr int kNoItString = 4095;
    // Jumps one pass may take before it is taken to be running in circles (a block whose end is missing).
    static constexpr int kJumpBudget = 100000;

    // app may be null (tools, tests); host null means the application's, or a standalone one without it.
    Quest(GameApp* app, int stackIndex, QuestHost* host = nullptr);
    ~Quest() override;
    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;

    // ===== interpreter: loading (QuestLoad.cpp)
    bool LoadScene(Quest* parent, const std::string& folder);
    void LoadScript(const std::string& file);
    void PreprocessScript(const std::string& file, std::string& output);
    // The preprocessor over text already read (a plain file, or a twin unscrambled in memory). A text cut at the
    // load's ceiling ends the load once its lines are compiled.
    void PreprocessText(const std::string& file, const std::string& text, std::string& output, bool cut = false);
    // Reads a script file, or its scrambled twin when the plain file is missing; false when neither can be read.
    // Only what is left of the load's ceiling is read: a file larger than that is cut after its last whole line
    // within it, and `cut` says so.
    bool ReadScriptSource(const std::string& file, std::string& text, bool& cut);
    // Ends the load in progress at the ceiling, telling it once.
    void CutLoad();
    void ExtractStatements(const std::string& line, int lineNumber, std::string& output);
    void WarnExpressionFaults(const std::string& expression, const std::string& compiled);
    void LoadDialogsInfo(const std::string& file);
    void CheckDuplicateNames();
    void CopyNotesFrom(const Quest* parent);
    void BuildLabels();
    void BuildJumps();
    // Warns where the loaded script sends the scene to two folders with "switch_to" under the same [if] conditions,
    // as two rooms sharing a Continue place number do in the main menu's lines: when both run, the game goes on in
    // the last. The game goes on without a word; the tools run this check on every scene they load.
    void WarnRivalSceneChanges();

    // ===== interpreter: statements (QuestEngine.cpp)
    void Process();
    void RunForEachBody(int position);
    // Scans mScript from a position, running each bracketed statement; stops at the end, after a statement that
    // ends the pass, when the script is emptied or replaced, and (when asked) after the statement "endfe".
    void RunStatements(size_t position, bool stopAfterEndfe);
    bool Execute(const std::string& statement);
    // Execute, with the statement's warnings told as those of the script's statement that begins at `start` (-1: of
    // its line).
    bool ExecuteTold(const std::string& statement, int start);
    // Runs a command whose words are already separate (object names may hold blanks, '?' or braces): nothing is
    // split or substituted again.
    bool ExecuteWords(const std::vector<std::string>& words);
    // Counts one turn of a loop against the pass's budget; false, reported once per pass, when it is spent.
    bool SpendLoopTurn();
    // The count of a repeat statement ("3x", "-1x"): its first word without the 'x'. A count below 0 runs nothing
    // and is reported once per statement of the loaded script, not on every pass or turn of an enclosing loop.
    int RepeatCount(const std::string& first);
    // Word i of the statement being run; empty beyond its word count. Reading it marks it as taken by the command.
    const std::string& Word(int i) const {
        if (i >= mWordsRead) mWordsRead = i + 1;
        return i < mWordCount ? mWords[i] : mEmptyWord;
    }
    // Runs a row's handler on the statement in the word buffer; words it never read are reported as ignored.
    bool RunCommand(int row);
    // Jump entry of a position; an entry never made reads 0 (and is made).
    int JumpAt(int position) { return mJumps[position]; }

    // ===== interpreter: name sets and conditions (QuestConditions.cpp)
    void Post(const std::string& name);
    void AddNote(const std::string& name);
    void RemoveNote(const std::string& name);
    bool EvalCondition(const std::string& word);
    bool EvalLoopCondition(const std::string& word);
    // Evaluates the words from `first` on as a condition list; errorText is reported for two conditions without a
    // join word between them.
    bool EvalConditionList(int first, bool shortCircuit, const char* errorText);

    // ===== interpreter: arguments, lookups, errors (QuestArgs.cpp)
    void ArgToInt(const std::string& word, int& out);
    void ArgToDouble(const std::string& word, double& out);
    void ArgToBool(const std::string& word, bool& out);
    void ArgToText(const std::string& word, std::string& out);
    void SubstituteBraces(std::string& word);
    int find_obj(const std::string& name);
    int FindObjectQuiet(const std::string& name);
    QuestObject& FindObjectRecord(const std::string& name);
    int FindReference(const std::string& name, bool report);
    int FindObjectByScan(const std::string& name);
    int FindSound(const std::string& name);
    int FindCounter(const std::string& name);
    int FindCounterQuiet(const std::string& name);
    int FindList(const std::string& name);
    int FindListQuiet(const std::string& name);
    int FindTimerQuiet(const std::string& name);
    int FindString(const std::string& name);
    int FindStringQuiet(const std::string& name);
    void SetString(const std::string& name, const std::string& text);
    void ReportError(const std::string& message);
    // The same box with what the message is about (a scene's folder) after the message, in the box and on the standard
    // error stream alike.
    void ReportError(const std::string& message, const std::string& subject);
    // The same box with the message alone, while its line on the standard error stream, and one in the log, give the
    // reason after it (when there is one): a reason the box's words leave out.
    void ReportErrorBecause(const std::string& message, const std::string& reason);
    void ReportLoadError(const std::string& message);
    // The same box, its line on the standard error stream naming the place given (a file the statement there read).
    void ReportLoadError(const std::string& message, const std::string& echoPlace);
    // Where a fault is written: the line being read while a script file is compiled, else the statement being run
    // ("FILE, line N"); empty outside any script.
    std::string ErrorPlace() const;
    std::string RunPlace() const;
    std::string LoadPlace() const;
    // The statement a warning is told for, once per text: the place and the start of the statement in the script.
    std::pair<std::string, int> WarningPlace() const { return {RunPlace(), mWarningStatement}; }
    // A box in the system's own words that reports a fault: "place: line" also goes to the standard error stream.
    int ShowPlacedBox(const std::string& place, const std::string& line, const std::string& text,
                      const std::string& caption, unsigned flags);
    // The box of an error in the statement being run, with its own line for the standard error stream.
    void ReportRunError(const std::string& boxLine, const std::string& echoLine);
    // Notes where a name of the objects', counters' and lists' name space is made, while the scene's folder loads.
    void NoteNameMade(const std::string& name);
    // What the game goes on without and only the author needs to hear of: no box, a line for the tools (at the
    // statement being run, or at the line being loaded), once for each place and text until the next load.
    void ReportWarning(const std::string& message);
    // The same at a statement's place taken before (WarningPlace), for what comes of that statement later.
    void ReportWarningAt(const std::pair<std::string, int>& place, const std::string& message);
    void ReportLoadWarning(const std::string& message);
    // A warning about the running statement, which it quotes after the message.
    void WarnOfStatement(const std::string& message);
    // The warning for the running statement's words from `from` on (or that word alone), which its command does
    // not use.
    void WarnIgnoredWords(int from, bool onward = true);
    bool CheckParamCount(int count, int minimum, int maximum);
    // Every file a script names passes here: false, after a report, for a name that would leave the game's data
    // (a parent step, an absolute path or a drive, or a symbolic link that resolves outside); else the path below the
    // scene's folder or the game's. A loader that adds an ending to the name (a sound's) gives its endings: the files
    // it may open are what must stay inside.
    enum class FileRoot { Scene, Game };
    bool ScriptFilePath(const std::string& name, FileRoot root, std::string& path,
                        std::span<const char* const> endings = {});
    void HideMiniGames();
    // The sound manager the scene plays through: the one given to it, else the application's; null without either.
    SoundManager* ActiveSoundManager();

    // ===== the script's share of a scene update (QuestStep.cpp), run by UpdateF in its place among the rest
    void CountDownWaits(double step);
    void CountDownTimers(double step);
    void RunDelayedStatements(double step);
    // One pass when neither wait time runs; then the pass watch sees the message set the pass read.
    void RunPassIfIdle();

    // ===== logic games and widget mini-games (game/minigames/SceneBridge.cpp)
    // The logic becomes the current one; the one it replaces is retired.
    void SetLogic(c_MgLogicBase* logic);
    // The current logic leaves the scene: deleted now when no logic code runs, else once the running one returns.
    void RetireLogic();
    // A logic's step or Init has returned; the last one to return deletes the retired logics.
    void LogicFinished();
    // The auto-updated logic's share of a scene update (not while "PAUSE_CPP_LOGIC" holds).
    void StepLogic(float step);

    // ===== scene side (game/scene)
    virtual void ResetScene();
    int MakeObject(const std::string& imageFile, const std::string& name, bool bit32, bool privateImage);
    void SliceObject(int object, int rows, int columns);
    QuestImage* LoadImage(const std::string& path, bool textureHint);
    QuestImage* LoadPrivateImage(const std::string& path, bool textureHint);
    QuestImage* LoadImageEntry(const std::string& path, bool textureHint, const std::string& name);
    // An image file that gave no picture, said with why (not found, too large, damaged).
    void ReportImageNotLoaded(const std::string& path);
    // Appends an image the scene made itself (sliced pieces); null, with the table-full report, when it is full.
    QuestImage* AddImageEntry(std::unique_ptr<Image> image, const std::string& name);
    // A new image holding part of another, on the display when there is an application.
    std::unique_ptr<MemoryImage> CopyImagePart(Image* source, const Rect& rect);
    void PostGroupStates(int group);
    void PostStateMessage(const std::string& objectName, const std::string& property, double value,
                          bool hasReference, double reference);
    bool IsOverBy(const QuestObject& a, const QuestObject& b, double percent);
    bool CollideBound(QuestObject& a, QuestObject& b);
    bool CollidePixel(QuestObject& a, QuestObject& b);
    bool CollidePrimitive(QuestObject& a, QuestObject& b);
    void ApplyParentTransform(QuestObject& object);
    void LayOutInventory();
    void LoadAmbients(const std::string& iniName);
    void UpdateAmbients(double step);
    void StopAllSounds(bool fade);
    void PauseAllSounds();
    void UnloadScene();
    void UpdateFlight(QuestObject& object, double step);
    void UpdateMotion(double step);
    void UpdateObjectParticles(QuestObject& object, double step);
    void UpdateTransformations(QuestObject& object, double step);
    void UpdateHover();

    // ===== scene runtime: update, motion, drawing, input, ambient sounds (game/scene/Quest*.cpp)
    void UpdateF(float step) override;
    int QuietUpdates() const override;
    void Draw(Graphics* g) override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;
    // The runtime share of ResetScene: clocks, counters, hover, cursor, lock, delayed statements, sounds.
    void ResetRuntimeState();
    void ResetHoverState();
    // The scene below comes back on top as `child` returns to it: shown, its sounds resumed, its hover begun afresh
    // at the child's pointer and its cursor sent again on its next update (the child's unloading set another).
    void ReturnedTo(const Quest& child);
    void RemoveTimer(int index);
    // One object's return to its inventory slot.
    void UpdateObjectMotion(QuestObject& object);
    void UpdateHover(int x, int y);
    bool OutsideLockZone(int x, int y) const;
    bool HitTestObject(int index, int x, int y, int excluded);
    bool HitTestPixel(const QuestObject& object, int x, int y);
    void HandleOver(int x, int y);
    bool HandleClick(int x, int y, int button);
    void HandleDrop(int x, int y, int button);
    void WarpCursor(int x, int y);
    void DrawObject(Graphics* g, QuestObject& object);
    void DrawObjectImage(Graphics* g, QuestObject& object, float dx, float dy);
    void DrawObjectPicture(Graphics* g, QuestObject& object, float dx, float dy);
    void DrawObjectParticles(Graphics* g, QuestObject& object);
    void DrawText(Graphics* g, int index);
    void DrawTextBox(Graphics* g, int index, int height);
    int WrappedHeight(Graphics* g, int index);
    void DrawHint(Graphics* g);
    void ResumeAllSounds();
    void ClearAmbients();
    // The game's tunable values: the application's, else those given to the scene, else the validated defaults.
    const GameConfig& Config() const;

    // ===== developer tools (game/scene/QuestDevTools.cpp): the function-key dumps and reloads of the update, and
    // the scene editor driven by Quest::KeyDown, the mouse handlers and the drawing
    void ResetEditor();
    void DeleteEditorList();
    void HandleReloadKeys();
    void HandleDumpKeys();
    void HandleDeveloperKey(int key);
    bool EditorMouseDown(int x, int y, int button);
    bool EditorCollect(int objectIndex);
    void EditorDrag(int x, int y);
    void PickEditorObject();
    void DrawEditorOverlay(Graphics* g);
    // Modal choices; virtual so that a headless run can answer them.
    virtual int ShowChoiceMenu(int x, int y, const std::vector<std::string>& names);
    virtual std::string ShowInputBox(int x, int y, int width, const std::string& caption, const std::string& text);
    void SetListEditMode(bool on);
    void OnListClick(int id, int line, int count) override;

    // ===== members
    GameApp* mApp = nullptr;
    QuestHost* mHost = nullptr;
    std::unique_ptr<QuestHost> mOwnHost;  // when no host was given and there is no application

    // --- scene tables
    std::array<QuestObject, kMaxObjects> mObjects;
    int mObjectCount = 0;
    std::map<std::string, int> mObjectMap;
    std::array<QuestObject*, kMaxObjects> mInventory{};
    int mInventoryCount = 0;
    std::array<QuestObject*, kMaxObjects> mObjZBuf{};  // drawing order, bottom first; mObjectCount entries
    std::array<QuestImage, kMaxImages> mImages;
    int mImageCount = 0;
    std::array<QuestSound, kMaxSounds> mSounds;
    int mSoundCount = 0;
    std::array<QuestTimer, kMaxTimers> mTimers;
    int mTimerCount = 1;
    std::map<std::string, int> mTimerMap;
    std::array<QuestCounter, kMaxCounters> mCounters;
    int mCounterCount = 1;
    std::map<std::string, int> mCounterMap;
    std::array<QuestList, kMaxLists> mLists;
    int mListCount = 1;
    std::map<std::string, int> mListMap;
    std::array<QuestString, kMaxStrings> mStrings;
    int mStringCount = 0;
    std::map<std::string, int> mStringMap;
    std::array<QuestReference, kMaxReferences> mReferences;
    int mReferenceCount = 0;

    // --- name sets
    std::set<std::string> mMessages;
    // Called once per update, right after the script's pass, with the message set it read (what a headless run
    // reports: the set is emptied again before the update ends).
    std::function<void(const std::set<std::string>&)> mPassWatch;
    std::set<std::string> mNotes;
    int mJoinMode = 0;  // 0 none yet, 1 "and", 2 "or"

    // --- "it"
    int mItObject = -1;
    int mItString = -1;
    bool mItUsed = false;

    // --- scene state
    std::string mSceneName;
    std::string mSceneFolder;  // ends with a separator
    int mMusicTrack = -1;
    std::string mMusicFile;  // the music this scene plays, so that a child scene playing the same file shares it
    int mStackIndex = 0;
    Quest* mParentQuest = nullptr;
    double mSceneTime = 0;  // the scene clock, in update steps
    int mUpdateCount = 0;
    int mMouseX = 0;
    int mMouseY = 0;
    std::array<InvSlot, kInvSlots> mInvSlots{};
    int mHeldObject = -1;
    int mTakenObject = -1;
    int mGrabOffsetX = 0;
    int mGrabOffsetY = 0;
    double mHeldScale = 1;
    int mDraggedObject = -1;
    bool mInventoryShown = false;
    char mCursorLetter = ' ';
    bool mCursorHidden = false;
    int mHoverObject = -1;
    std::string mHoverName;
    int mBackground = 0;  // image table slot + 1 (slot 0 is a real image), 0 none
    int mLockX = -10000;  // -10000: no lock zone
    int mLockY = 0;
    int mLockWidth = 0;
    int mLockHeight = 0;
    double mLockTime = 0;
    double mLabelTimer = 0;
    double mPauseTimer = 0;
    int mHint = -1;
    int mHintTarget = -1;
    double mHintTimer = 0;
    double mHintTime = 1000;
    double mHintParticleTime = 1000;
    int mHintMode = 0;  // 1 all, 0 any
    int mHintChosen = -1;
    int mHintPrevious = -1;
    std::vector<HintMatrixRow> mHintMatrix;
    std::vector<DelayedStatement> mDelayed;
    bool mInSceneCursor = false;
    bool mScreenshotMode = false;
    bool mHaltMiniGames = false;
    bool mHaltTimers = false;
    bool mSudokuStopped = false;  // "stop_sudoku"; kept across scene loads and resets
    bool mLeftScene = false;
    bool mShutdownRequested = false;
    bool mLoaded = false;
    Color mDefaultColor = Color(255, 255, 255);
    int mDefaultJustify = -1;
    std::array<int, kCommandCounters> mCommandUsage{};
    std::unique_ptr<TeSk> mTeSk;
    c_MgLogicBase* mLogicGame = nullptr;  // owned
    std::vector<c_MgLogicBase*> mRetiredLogics;  // owned; replaced or dropped, deleted once no logic code runs
    int mLogicRunning = 0;                       // logic steps and Inits on the stack
    MiniGameSet* mMiniGames = nullptr;           // the application's widget mini-games; null: none
    WInput* mInput = nullptr;             // owned

    // --- scene runtime state (update, input, drawing, sounds)
    const GameConfig* mConfig = nullptr;  // the values a scene without application reads; null: defaults
    bool mSceneReady = false;              // "scene_is_ready" was posted since the last reset
    std::uint32_t mSceneStartTick = 0;     // application clock at the reset, moved on by muted stretches
    std::uint32_t mPauseStartTick = 0;     // 0: not paused
    double mCursorFrame = 0;
    bool mCursorAnimating = false;
    bool mHideCursor = false;
    int mCursorKind = -1;
    int mWantedCursorKind = -1;
    float mLastStep = 0;
    std::array<bool, 3> mButtonPressed{};  // 0 left, 1 right, 2 middle; cleared at the end of each update
    std::array<bool, 3> mButtonDown{};
    int mPickedObject = -1;
    std::string mLabelText;
    double mLabelDelay = 0;
    double mLabelTime = 0;
    bool mLabelOnRight = true;
    int mHoveredInvObject = -1;
    int mHoveredSlot = -2;
    int mLeftNeighbourSlot = -2;
    int mRightNeighbourSlot = -2;
    bool mFirstDraw = true;
    // What the last update left for the screen, to tell a frame that would come out as the one shown.
    std::uint64_t mShownState = 0;
    bool mShownStateKnown = false;
    bool mLastUpdateStill = false;  // the last update left the frame as it was
    bool mClockRead = false;        // the last pass read the scene clock, a random number or the cover's level
    std::array<double, kInvSlots> mOwnSlotShift{};  // the slot shifts of a scene without application
    bool mSoundsStopping = false;
    bool mSoundsPaused = false;
    SoundManager* mSoundManager = nullptr;  // null: the application's
    // Resources the game hands over (null: that layer is not drawn): the hover label font, the animated cursor and
    // the interface overlay.
    Font* mLabelFont = nullptr;
    Image* mCursorAnimImage = nullptr;
    Image* mCandyImage = nullptr;
    std::vector<std::string> mCarriedMessages;  // posted after the script pass: kept for the next update's pass
    std::string mLabelShown;  // the typed-in part of the label, kept so that drawing it allocates nothing
    // The texts of each object, in text order, built once a frame so that an object finds its own texts without
    // walking all of them: mObjectTexts[mObjectTextStart[i] .. mObjectTextStart[i + 1]) are object i's.
    std::vector<int> mObjectTextStart, mObjectTexts;
    bool mObjectTextsBuilt = false;
    void IndexObjectTexts();
    // A digest of everything the scene's drawing reads; 0 when something is under way whose frames no digest can
    // tell apart (a mini-game, a movie, particles, a flight, the cursor's animation, the editor). With
    // `particlesApart` live particles are left out but for their systems' places: frames that differ in their
    // particles alone digest alike.
    std::uint64_t DrawnStateDigest(bool particlesApart = false) const;
    // The parts of the scene to draw again when only particles changed since the scene was last drawn and the
    // screen still holds that drawing: where the particles were and where they are now. False when the whole scene
    // must be drawn.
    bool FindChangedParts(std::vector<Rect>& parts);
    void DrawScene(Graphics* g);
    std::uint64_t mPartsState = 0;  // the last drawing's digest with particles apart; 0 when it was not known
    std::vector<Rect> mParticleRects, mMeasuredRects, mChangedParts;
    // The texts' wrapped heights, measured once a frame while Draw draws the scene several times (once a part);
    // empty otherwise.
    std::vector<int> mWrappedHeights;
    static constexpr int kNotMeasured = std::numeric_limits<int>::min();
    // Where each text, picture and particle system lands, in the order the scene draws them: noted while the parts
    // are found, so that a part leaves out what misses it. `mKey` tells the drawings apart should the order differ.
    struct DrawnUnit {
        const void* mKey;
        Rect mBounds;
    };
    std::vector<DrawnUnit> mUnits;
    DrawnAreaImage* mMeasuring = nullptr; // while the scene is drawn to find where it draws
    const Rect* mDrawingPart = nullptr;   // while a part is drawn
    size_t mNextUnit = 0;
    bool UnitMisses(const void* key);
    size_t UnitStart() const;
    void UnitEnd(const void* key, size_t start);
    // The hover label as drawn: the characters typed so far, and the fading copy's alpha; -1 when not drawn.
    int LabelCharsTyped() const;
    int LabelFadeAlpha() const;

    // --- developer editor
    int mEditorMode = 0;  // 0 off, 1 move, 2 path, 3 list edit
    QuestObject* mEditorObject = nullptr;
    std::vector<int> mEditorPicks;
    QICurve mEditorCurve;
    int mEditorPoint = -1;
    int mEditorSegment = -1;
    bool mEditorLabels = true;
    bool mEditorTimes = false;
    int mEditorTimesY = -1000;
    bool mEditorBoxes = false;
    bool mEditorLocks = false;
    Widget* mEditorList = nullptr;  // owned
    int mDevWindowsOpen = 0;  // developer windows and menus this scene has open; its update waits while any is

    // --- compiled script
    std::string mScript;
    std::map<std::string, int> mLabels;
    std::map<int, int> mJumps;
    std::map<std::string, std::string> mDialogs;
    std::string mLoadingFile;  // the file being read (an included one while it is read), which load errors name
    int mLoadingLine = 0;      // its line being read; 0 once the reading is over
    std::vector<std::string> mIncludeStack;  // files being read, to refuse include cycles
    static constexpr size_t kMaxIncludeDepth = 32;
    // Files included by one load, every copy counted: a few files that each include the next twice would otherwise
    // be read millions of times without the text growing much.
    static constexpr size_t kMaxIncludeExpansions = 2000;
    size_t mScriptByteLimit = kMaxScriptBytes;  // for the script's text and for dialogs.info
    size_t mExpandedBytes = 0;   // compiled text made by the load in progress, includes counted once
    size_t mSourceBytes = 0;     // script text read by the load in progress, each include read counted
    size_t mIncludeExpansions = 0;  // includes read by the load in progress
    bool mExpansionCut = false;  // the ceiling was reached: the rest of the load is left out
    unsigned mScriptGeneration = 0;          // counts loads of mScript, so that runners notice a replaced script
    // While the scene's folder loads: where each object, counter and list name was last made, for the duplicates.
    bool mNotingNames = false;
    std::map<std::string, std::string> mNamePlaces;
    // The statement that gave a string its text, for the tools' checks of what a scene change will read.
    struct StringWrite {
        std::string mPlace;      // "FILE, line N"
        std::string mStatement;  // as written, in its brackets
        int mUpdate = 0;         // the scene's update it ran in; 0 while the folder loads
        bool mBeforePass = false;  // run by the folder's load or as a delayed statement, not by game.scr's pass
        std::string mText;         // the text it gave
    };
    struct StringWrites {
        StringWrite mLast;
        StringWrite mLastFolder;  // the last one that gave a text that is not empty
    };
    // Kept only where the tools ask for them (the game keeps none), by string slot.
    bool mNotingStringWrites = false;
    std::map<int, StringWrites> mStringWrites;
    void NoteStringWrite(int index);
    // The last statement that changed where an object stands, its size, turn or motion (the object its first word
    // names), for the tools' checks of what the flashlight game copied; by object slot, kept only where they ask.
    struct ObjectMove {
        std::string mPlace;      // "FILE, line N"
        std::string mStatement;  // as written, in its brackets
        unsigned mSerial = 0;    // the statement's serial, to tell the later of two moves
    };
    bool mNotingMoves = false;
    std::map<int, ObjectMove> mObjectMoves;

    // --- statement engine
    std::array<std::string, kMaxWords> mWords;
    int mWordCount = 0;
    mutable int mWordsRead = 0;    // the words the running command has read (Word)
    unsigned mStatementSerial = 0;  // counts dispatched statements, so that a command that ran others is told apart
    unsigned mErrorSerial = 0;      // counts ReportError calls: a command that reported needs no word warning too
    int mStatementStart = 0;
    int mJumpTo = -1;
    int mJumpsThisPass = 0;
    int mJumpBudget = kJumpBudget;
    int mRunnerStart = -1;  // start of the statement a runner hands to Execute; -1 for nested and other calls
    std::vector<int> mReturnStack;
    std::string mQuestion;
    std::vector<std::string> mQuestionStack;
    bool mLoopReentry = false;
    // Negative repeat counts and warnings told already, by statement and text, until the next load.
    ToldOnce<std::pair<std::string, int>> mTold;
    // The start in mScript of the statement being run, or of the one that queued a delayed statement; -1 for one
    // from elsewhere, which its line stands for.
    int mWarningStatement = -1;
    const std::string* mToldStatement = nullptr;  // the words of the statement ExecuteTold runs, as written
    bool mRunningDelayed = false;
    std::string mCurrentLine;
    std::string mCurrentFile;
    std::string mScratch;
    std::string mEmptyWord;
};

// ----- shared helpers
// Separators between script words: blank, ',', ';', '|', the double quote and every control byte.
inline bool IsScriptSeparator(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || c == ',' || c == ';' || c == '|' || c == '"';
}
double Clamp(double value, double lo, double hi);
float ClampFloat(float value, float lo, float hi);
int RoundToInt(double value);  // ties to even
// Truncation toward zero; NaN and values outside the int range give INT_MIN, as the expression language's "//".
int TruncToInt(double value);
bool StringsEqual(const std::string& a, const std::string& b);
void RestartParticleSystem(QuestObject& object);
// The direction from the pointer to an object's centre in whole degrees, 0 <= value < 360 ("_mrot", "mrot").
int PointerDirection(const Quest& quest, const QuestObject& object);
// The path editor's bridge between an object's knots and a curve whose point values are the times between knots.
void LoadObjectPath(const QuestObject& object, QICurve& curve);
void StoreCurveAsPath(QuestObject& object, const QICurve& curve);
// The curve as "add_path_dot" statements, one per knot; the object's name only on the first line when useIt.
std::string PathAsScript(const QuestObject& object, const QICurve& curve, bool useIt);

} // namespace Vell
