#pragma once
// The demo game played by the real game program on SDL's dummy drivers: once with clicks and typing pushed into SDL's
// event queue, recording a demo; once more by replaying that demo. Time is the main loop's own: a manual tick source
// that only sleeping moves, so every update is 10 ms of game time however long it takes to compute.
//
// A room of the demo game is played the same way from its own scene: EnterDirectly names it as the game's entry, and
// PlayRecordedThenReplayed runs a list of steps, then the recording, checking that both runs end alike.
#include "engine/graphics/ImageLib.h"
#include "engine/platform/Clock.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/sdl/SdlTestEvents.h"
#include "game/scene/GameApp.h"
#include "game/scene/Loading.h"
#include "game/scene/UCD.h"
#include "game/minigames/MiniGameSet.h"
#include "game/script/Quest.h"
#include "tests/demo/DemoTextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace DemoPlay {

using namespace Vell;
namespace fs = std::filesystem;

struct Step;


inline const fs::path kGoldenFrames = fs::path(VELL_DEMO_GOLDEN_DIR) / "frames";

// The game program as game/main.cpp runs it, with a hook after every update for the player and the checks.
class PlayedGame : public GameApp {
public:
    void UpdateFrame() override {
        GameApp::UpdateFrame();
        // The trace also carries the game's state, so a replay that loses a click cannot still match.
        AddToDemoTrace(mCurrentQuestIndex);
        AddToDemoTrace(static_cast<std::int64_t>(mSaveSet.size()));
        AddToDemoTrace(mFlightCount);
        if (mOnUpdate) mOnUpdate();
        WatchCursor();
    }
    std::function<void()> mOnUpdate;
    // Every pass of the main loop, also those of a game that is idle and makes no updates.
    bool RunTimedStep(bool maySleep) override {
        if (mOnPass) mOnPass();
        return GameApp::RunTimedStep(maySleep);
    }
    std::function<void()> mOnPass;

    // Two updates after every scene change and every step of the comic (time for the scene to pick its cursor), the
    // player must see a pointer, and the application must show the kind the scene last asked for.
    void WatchCursor() {
        Quest* q = GetCurrentQuest();
        const bool comic = mUCD && mUCD->mVisible;
        const std::string where = (q ? q->mSceneName : "") + (comic ? " comic " + mUCD->State() : "");
        if (where != mCursorWhere) {
            mCursorWhere = where;
            mCursorCheckAt = mUpdateCount + 2;
        }
        if (mUpdateCount != mCursorCheckAt) return;
        const std::string at = "update " + std::to_string(mUpdateCount) + " in " + where + ": ";
        const int kind = GetCursorKind();
        const bool sceneDrawsIt = q && q->mVisible && q->mCursorKind == CURSOR_NONE &&
                                  ((q->mCursorAnimating && q->mCursorAnimImage) || q->mHideCursor);
        if (mMouseIn && !sceneDrawsIt) {
            if (kind == CURSOR_NONE) mCursorFaults.push_back(at + "the cursor kind is \"none\"");
            else if (mSystemCursorInUse && mCurrentCursor == 0) mCursorFaults.push_back(at + "the pointer is hidden");
        }
        // Whether the kind shown is the one the scene asked for is not checked here: a hand shown over a button
        // stays until the pointer moves after a scene change, which the demo's route does not do.
    }
    std::string mCursorWhere;
    int mCursorCheckAt = -1;
    std::vector<std::string> mCursorFaults;
};

struct Frame {
    std::string mName;
    int mUpdate = 0;
};

struct RunResult {
    int mEndUpdate = 0;
    std::uint64_t mTraceHash = 0;
    std::vector<Frame> mFrames;
    std::set<std::string> mSaveSet;
    std::string mSaveFile;  // the bytes of save.dat after the run (empty when there is none)
    std::string mDemoFailure;
    std::vector<std::string> mCursorFaults;
};

// Two pixels differ when a channel differs by more than a small amount: the dummy display may run at 16 bits.
inline bool PixelsDiffer(std::uint32_t p, std::uint32_t q) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF)) > 24) return true;
    return false;
}

// Share of pixels that differ: the software cursor may also sit a few pixels apart, so frames are compared with a
// tolerance, not byte for byte.
inline double DifferingShare(const ImageLib::Image& a, const ImageLib::Image& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 1.0;
    const size_t count = static_cast<size_t>(a.GetWidth()) * static_cast<size_t>(a.GetHeight());
    size_t differing = 0;
    for (size_t i = 0; i < count; ++i) differing += PixelsDiffer(a.GetBits()[i], b.GetBits()[i]);
    return static_cast<double>(differing) / static_cast<double>(count);
}

class DemoGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        mRoot = fs::temp_directory_path() / ("vell_playthrough_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(mRoot);
        fs::copy(VELL_GAME_DATA_DIR, mRoot / "game", fs::copy_options::recursive);
        mDemoFile = (mRoot / "playthrough.dmo").string();
        mOldHook = SetMessageBoxHook([this](const MessageBoxRequest& r) {
            mBoxes.push_back(r.mCaption + ": " + r.mText);
            return IDOK;
        });
        SetTickSource(&mClock);
        mOldFolder = fs::current_path();
    }
    void TearDown() override {
        SetTickSource(nullptr);
        SetMessageBoxHook(mOldHook);
        // The game ran inside the copy: the next test must not start in a folder that is about to be gone.
        std::error_code ec;
        fs::current_path(mOldFolder, ec);
        fs::remove_all(mRoot, ec);
    }

    // Each run gets its own application-data, settings and run-time folders: a fresh player every time.
    void FreshUserFolders(const std::string& run) {
        const fs::path home = mRoot / run;
        for (const char* sub : {"data", "config", "runtime"}) fs::create_directories(home / sub);
        ::chmod((home / "runtime").c_str(), 0700);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    }

    // Starts the game program on the copied data the way game/main.cpp does, runs it until the driver stops it,
    // and keeps what the checks need before the game goes.
    RunResult Run(const std::string& demoOption, const std::function<void(PlayedGame&, RunResult&)>& driver) {
        FreshUserFolders(demoOption.substr(1));
        const std::string changeDir = "-changedir=" + (mRoot / "game").string();
        const std::string demoFile = "-demofile=" + mDemoFile;
        const char* argv[] = {"vellgame", changeDir.c_str(), demoOption.c_str(), demoFile.c_str()};
        RunResult result;
        auto* app = new PlayedGame();
        app->EnableDemoTrace(true);
        app->mOnUpdate = [&] { driver(*app, result); };
        app->SetCommandLine(4, argv);
        app->InitializeApplication();
        EXPECT_FALSE(app->mShutdown) << "the game did not start";
        // The loading thread is the one thing here on the machine's time, not the loop's: left to run alongside, it
        // finished before the first update on one core and after it on several, and every later frame moved by an
        // update. It finishes first, so the loading-completed hook always runs with the first update.
        app->mAutoStartLoadingThread = false;
        app->StartLoadingThread();
        app->WaitForLoadingThread();
        app->RunApplication();
        result.mEndUpdate = app->mUpdateCount;
        result.mTraceHash = app->GetDemoTraceHash();
        result.mSaveSet = app->mSaveSet;
        result.mDemoFailure = app->GetDemoFailure();
        result.mCursorFaults = app->mCursorFaults;
        std::ifstream save(app->SaveFilePath(), std::ios::binary);
        result.mSaveFile.assign(std::istreambuf_iterator<char>(save), {});
        delete app;  // saves the profile, and the demo when recording
        return result;
    }

    // Writes the presented frame and compares it with the committed one (VELL_UPDATE_GOLDEN rewrites those). The
    // committed frames are the dummy display's. On a real display, smooth updates follow its refresh, so moving
    // things (sparkles, the hint's ring) stand elsewhere: there the replay's frame is compared with the recording's.
    void CheckFrame(PlayedGame& app, const std::string& name, const std::string& run) {
        const fs::path shot = mRoot / (run + "_" + name + ".png");
        ASSERT_TRUE(app.GetDisplay()->WriteScreenshot(shot.string())) << name;
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        const bool committed = driver && std::string(driver) == "dummy";
        if (!committed && run == "record") return;
        const fs::path golden = committed ? kGoldenFrames / (name + ".png") : mRoot / ("record_" + name + ".png");
        if (std::getenv("VELL_UPDATE_GOLDEN") && run == "record") {
            fs::create_directories(kGoldenFrames);
            fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
            return;
        }
        ImageLib::ImagePtr got = ImageLib::LoadImageFile(shot.string(), false);
        ImageLib::ImagePtr want = ImageLib::LoadImageFile(golden.string(), false);
        ASSERT_TRUE(got && want) << name;
        // The frames do not depend on the machine's cores or speed: a recording matches its golden bit for bit here.
        // The allowance is for rounding on another processor or compiler (an edge pixel falling the other way), and
        // for the replay's own mark at the top left (up to about a hundred pixels), which the recording does not show.
        EXPECT_LT(DifferingShare(*got, *want), 0.0005) << run << ": frame " << name << " differs from " << golden;
    }

    // Makes SCENE (a folder such as "scenes/cellar/") the copied game's entry, so a room is played without the story
    // before it.
    void EnterDirectly(const std::string& scene) {
        const fs::path config = mRoot / "game" / "properties" / "config.xml";
        std::ifstream in(config, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        in.close();
        const size_t open = text.find("<Entry>"), close = text.find("</Entry>");
        ASSERT_TRUE(open != std::string::npos && close != std::string::npos && open < close);
        text.replace(open + 7, close - open - 7, scene);
        std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
    }

    // Plays STEPS with input while recording a demo, then replays the demo: every step must be reached, no message
    // box may open, and the replay must end on the same update with the same trace and the same golden frames.
    // The recorded run's result comes back for the caller's own checks. Frames are named by their step's mWhat when
    // the step's action calls Frame(p, name).
    struct Played {
        RunResult mRecorded, mReplayed;
    };
    Played PlayRecordedThenReplayed(const std::vector<Step>& steps, int stuckLimit = 3000);

    // Replays the demo recorded last, with SPEED applied on the first update (playback keys such as '0' or 'm'),
    // until the update count reaches END.
    RunResult ReplayAtSpeed(const std::function<void(PlayedGame&)>& speed, int end) {
        return Run("-play", [&](PlayedGame& app, RunResult&) {
            if (app.mUpdateCount == 1) speed(app);
            if (app.mUpdateCount >= end) app.StopApplication();
        });
    }

    // For a step's action: compares the frame now presented with the golden frame NAME and replays the check.
    void Frame(PlayedGame& app, const std::string& name) {
        mFrames.push_back({name, app.mUpdateCount});
        CheckFrame(app, name, "record");
    }

    fs::path mRoot;
    fs::path mOldFolder;  // where the test program stood before the game moved into its copy
    std::vector<DemoPlay::Frame> mFrames;
    std::string mDemoFile;
    ManualTickSource mClock;
    MessageBoxHook mOldHook;
    std::vector<std::string> mBoxes;
};

// The player: a list of steps, each waiting for the game to be ready for it and then acting through SDL's queue.
class Player {
public:
    explicit Player(PlayedGame& app) : mApp(app) {}

    Quest* Scene() const { return mApp.GetCurrentQuest(); }
    bool InScene(const char* name) const {
        Quest* q = Scene();
        return q && q->mSceneName.find(name) != std::string::npos;
    }
    const QuestObject* Object(const char* name) const {
        Quest* q = Scene();
        if (!q) return nullptr;
        for (int i = 1; i < q->mObjectCount; ++i)
            if (q->mObjects[static_cast<size_t>(i)].mName == name) return &q->mObjects[static_cast<size_t>(i)];
        return nullptr;
    }
    // Resting: visible, not flying, not sliding back.
    bool AtRest(const char* name) const {
        const QuestObject* o = Object(name);
        return o && o->mVisible && o->mFlightTime <= 0 && o->mReturnTime <= 0;
    }
    // A point of the game's 800 x 600 screen in window pixels, at the middle of its pixel block. SDL's events are in
    // window pixels, and the window may be bigger (a full-screen first start): the screen is scaled to fit and
    // centred, with bars on the long side when the desktop is not 4:3 (1280 x 1024 under a virtual X server).
    struct WindowPoint {
        int mX, mY;
    };
    WindowPoint ToWindow(int x, int y) const {
        const WindowRect rect = mApp.GetMainWindow()->GetWindowRect();
        const double scale = std::min(static_cast<double>(rect.mWidth) / mApp.mWidth,
                                      static_cast<double>(rect.mHeight) / mApp.mHeight);
        const double left = (rect.mWidth - mApp.mWidth * scale) / 2, top = (rect.mHeight - mApp.mHeight * scale) / 2;
        return {static_cast<int>(left + (x + 0.5) * scale), static_cast<int>(top + (y + 0.5) * scale)};
    }
    void Click(int x, int y) {
        const WindowHandle window = mApp.GetMainWindow()->GetHandle();
        const WindowPoint at = ToWindow(x, y);
        PushTestMouseMove(window, at.mX, at.mY);
        PushTestMouseButton(window, 1, true, 1, at.mX, at.mY);
        PushTestMouseButton(window, 1, false, 1, at.mX, at.mY);
    }
    // The pointer moved to a point of the game's screen, without a click: hover labels and cursors.
    void MoveTo(int x, int y) {
        const WindowPoint at = ToWindow(x, y);
        PushTestMouseMove(mApp.GetMainWindow()->GetHandle(), at.mX, at.mY);
    }
    // The left button pressed or released at a point of the game's screen, the pointer moved there first.
    void Press(int x, int y, bool down) {
        MoveTo(x, y);
        const WindowPoint at = ToWindow(x, y);
        PushTestMouseButton(mApp.GetMainWindow()->GetHandle(), 1, down, 1, at.mX, at.mY);
    }
    // Press at one point, move to another in equal steps with the button held, release there.
    void Drag(int x0, int y0, int x1, int y1, int steps) {
        Press(x0, y0, true);
        for (int k = 1; k <= steps; ++k) MoveTo(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps);
        const WindowPoint at = ToWindow(x1, y1);
        PushTestMouseButton(mApp.GetMainWindow()->GetHandle(), 1, false, 1, at.mX, at.mY);
    }
    bool Saved(const char* flag) const { return mApp.mSaveSet.count(flag) != 0; }
    // The screen now shown, written to FILE and read back.
    ImageLib::ImagePtr Screenshot(const fs::path& file) const {
        EXPECT_TRUE(mApp.GetDisplay()->WriteScreenshot(file.string()));
        return ImageLib::LoadImageFile(file.string(), false);
    }
    // The mini-game of that kind while it runs, else null.
    template <typename Game> Game* Running(MiniGameKind kind) const {
        Game* game = mApp.mMiniGames ? mApp.mMiniGames->Get<Game>(kind) : nullptr;
        return game && game->IsRunning() ? game : nullptr;
    }
    bool Running(MiniGameKind kind) const { return mApp.mMiniGames && mApp.mMiniGames->Running(kind); }
    void MoveToObject(const char* name) {
        const QuestObject* o = Object(name);
        ASSERT_NE(o, nullptr) << name;
        MoveTo(static_cast<int>((o->mCorners[0].mX + o->mCorners[2].mX) / 2),
               static_cast<int>((o->mCorners[0].mY + o->mCorners[2].mY) / 2));
    }
    // A click at the middle of an object's box as it is on the screen now.
    void ClickObject(const char* name) {
        const QuestObject* o = Object(name);
        ASSERT_NE(o, nullptr) << name;
        Click(static_cast<int>((o->mCorners[0].mX + o->mCorners[2].mX) / 2),
              static_cast<int>((o->mCorners[0].mY + o->mCorners[2].mY) / 2));
    }
    // The text of the scene's string NAME ("$title"), or nothing.
    std::string Text(const char* name) const {
        for (int i = 0; Scene() && i < Scene()->mStringCount; ++i)
            if (Scene()->mStrings[static_cast<size_t>(i)].mName == name) return Scene()->mStrings[size_t(i)].mText;
        return "";
    }
    bool ComicIs(const char* state) const { return mApp.mUCD && mApp.mUCD->mVisible && mApp.mUCD->State() == state; }
    void ClickComicButton(const char* label) {
        for (const UCD::Button& b : mApp.mUCD->Buttons())
            if (b.label == label) return Click(b.x + b.width / 2, b.y + b.height / 2);
        ADD_FAILURE() << "no comic button " << label;
    }
    void Type(const char* text) {
        const WindowHandle window = mApp.GetMainWindow()->GetHandle();
        PushTestText(window, text);
        PushTestKey(window, "Return", true);
        PushTestKey(window, "Return", false);
    }
    void PressEscape() {
        const WindowHandle window = mApp.GetMainWindow()->GetHandle();
        PushTestKey(window, "Escape", true);
        PushTestKey(window, "Escape", false);
    }
    // Alt pressed, Enter pressed and released with it, Alt released: what a keyboard sends.
    void PressAltEnter() {
        const WindowHandle window = mApp.GetMainWindow()->GetHandle();
        PushTestKey(window, "Left Alt", true, {.mAlt = true});
        PushTestKey(window, "Return", true, {.mAlt = true});
        PushTestKey(window, "Return", false, {.mAlt = true});
        PushTestKey(window, "Left Alt", false);
    }

    PlayedGame& mApp;
};


// One step of a play-through: wait until Ready, then Act once.
struct Step {
    const char* mWhat;
    std::function<bool(Player&)> mReady;
    std::function<void(Player&)> mAct;
};

// Ready after N updates from the step before.
inline std::function<bool(Player&)> After(int updates) {
    return [updates, count = 0](Player&) mutable { return ++count > updates; };
}

// A stage's reward held in sight: from the moment FLAG is saved, the scene SCENE stays for a second and a half with
// TITLE as its line, so that the player sees what was won and reads the word; SHOWN, when given, says that the solved
// board is still drawn.
inline Step RewardHeld(const char* flag, const char* scene, const char* title,
                       std::function<bool(Player&)> shown = nullptr) {
    return {flag,
            [flag, scene, title, shown, since = -1](Player& p) mutable {
                if (!p.mApp.mSaveSet.count(flag)) return false;
                if (since < 0) since = p.mApp.mUpdateCount;
                EXPECT_TRUE(p.InScene(scene) && p.Text("$title") == title)
                    << "update " << p.mApp.mUpdateCount - since << " after " << flag << ": " << p.Text("$title");
                EXPECT_TRUE(!shown || shown(p))
                    << "update " << p.mApp.mUpdateCount - since << " after " << flag << ": the solved board is gone";
                return p.mApp.mUpdateCount - since >= 150 || !p.InScene(scene);
            },
            [](Player&) {}};
}

inline DemoGameTest::Played DemoGameTest::PlayRecordedThenReplayed(const std::vector<Step>& steps, int stuckLimit) {
    Played played;
    // Both runs read the texts alike (drawing a scene off-screen touches nothing the game keeps, but the runs stay
    // step for step the same even so); the recording reports what it found.
    TextCheck recordedTexts, replayedTexts;
    size_t next = 0;
    int stuckSince = 0;
    mFrames.clear();
    played.mRecorded = Run("-record", [&](PlayedGame& app, RunResult&) {
        recordedTexts.Watch(app.GetCurrentQuest(), app.mUpdateCount);
        Player player(app);
        if (next >= steps.size()) {
            app.StopApplication();
            return;
        }
        if (steps[next].mReady(player)) {
            steps[next].mAct(player);
            ++next;
            stuckSince = app.mUpdateCount;
        } else if (app.mUpdateCount - stuckSince > stuckLimit) {
            ADD_FAILURE() << "the play-through got stuck waiting for: " << steps[next].mWhat;
            app.StopApplication();
        }
    });
    for (const std::string& fault : played.mRecorded.mCursorFaults) ADD_FAILURE() << fault;
    for (const std::string& fault : recordedTexts.mFaults) ADD_FAILURE() << "text: " << fault;
    EXPECT_GT(recordedTexts.mMeasured, 0) << "no text was read";
    EXPECT_EQ(next, steps.size()) << "stopped before: " << steps[std::min(next, steps.size() - 1)].mWhat;
    EXPECT_TRUE(mBoxes.empty()) << "first box: " << (mBoxes.empty() ? "" : mBoxes.front());
    EXPECT_TRUE(fs::exists(mDemoFile));
    if (next != steps.size() || !fs::exists(mDemoFile))
        return played;

    size_t frameIndex = 0;
    const RunResult& recorded = played.mRecorded;
    played.mReplayed = Run("-play", [&](PlayedGame& app, RunResult&) {
        replayedTexts.Watch(app.GetCurrentQuest(), app.mUpdateCount);
        if (frameIndex < mFrames.size() && app.mUpdateCount == mFrames[frameIndex].mUpdate)
            CheckFrame(app, mFrames[frameIndex++].mName, "replay");
        if (app.mUpdateCount >= recorded.mEndUpdate) app.StopApplication();
    });
    const RunResult& replayed = played.mReplayed;
    EXPECT_TRUE(replayed.mDemoFailure.empty()) << replayed.mDemoFailure;
    EXPECT_EQ(frameIndex, mFrames.size());
    EXPECT_EQ(replayed.mEndUpdate, recorded.mEndUpdate) << "updates";
    EXPECT_EQ(replayed.mTraceHash, recorded.mTraceHash);
    EXPECT_EQ(replayed.mSaveSet, recorded.mSaveSet);
    EXPECT_TRUE(mBoxes.empty()) << "first box: " << (mBoxes.empty() ? "" : mBoxes.front());
    return played;
}

} // namespace DemoPlay
