// The demo game played from the splash to the finish by the real game program on SDL's dummy drivers: once with
// clicks and typing pushed into SDL's event queue at the objects' positions, recording a demo; once more by replaying
// that demo. Time is the main loop's own: a manual tick source that only sleeping moves, so every update is 10 ms of
// game time however long it takes to compute.
#include "engine/graphics/ImageLib.h"
#include "engine/platform/Clock.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/sdl/SdlTestEvents.h"
#include "game/scene/GameApp.h"
#include "game/scene/Loading.h"
#include "game/scene/UCD.h"
#include "game/script/Quest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Vell;
namespace fs = std::filesystem;

namespace {

const fs::path kGoldenFrames = fs::path(VELL_DEMO_GOLDEN_DIR) / "frames";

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
    }
    std::function<void()> mOnUpdate;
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
};

// Share of pixels whose channels differ by more than a small amount: the dummy display may run at 16 bits and the
// software cursor may sit a few pixels apart, so frames are compared with a tolerance, not byte for byte.
double DifferingShare(const ImageLib::Image& a, const ImageLib::Image& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 1.0;
    const size_t count = static_cast<size_t>(a.GetWidth()) * static_cast<size_t>(a.GetHeight());
    size_t differing = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::uint32_t p = a.GetBits()[i], q = b.GetBits()[i];
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF)) > 24) {
                ++differing;
                break;
            }
        }
    }
    return static_cast<double>(differing) / static_cast<double>(count);
}

class DemoPlayThrough : public ::testing::Test {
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
    }
    void TearDown() override {
        SetTickSource(nullptr);
        SetMessageBoxHook(mOldHook);
        std::error_code ec;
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
        app->RunApplication();
        result.mEndUpdate = app->mUpdateCount;
        result.mTraceHash = app->GetDemoTraceHash();
        result.mSaveSet = app->mSaveSet;
        result.mDemoFailure = app->GetDemoFailure();
        std::ifstream save(app->SaveFilePath(), std::ios::binary);
        result.mSaveFile.assign(std::istreambuf_iterator<char>(save), {});
        delete app;  // saves the profile, and the demo when recording
        return result;
    }

    // Writes the presented frame and compares it with the committed one (VELL_UPDATE_GOLDEN rewrites those).
    void CheckFrame(PlayedGame& app, const std::string& name, const std::string& run) {
        const fs::path shot = mRoot / (run + "_" + name + ".png");
        ASSERT_TRUE(app.GetDisplay()->WriteScreenshot(shot.string())) << name;
        const fs::path golden = kGoldenFrames / (name + ".png");
        if (std::getenv("VELL_UPDATE_GOLDEN") && run == "record") {
            fs::create_directories(kGoldenFrames);
            fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
            return;
        }
        ImageLib::ImagePtr got = ImageLib::LoadImageFile(shot.string(), false);
        ImageLib::ImagePtr want = ImageLib::LoadImageFile(golden.string(), false);
        ASSERT_TRUE(got && want) << name;
        EXPECT_LT(DifferingShare(*got, *want), 0.005) << run << ": frame " << name << " differs from " << golden;
    }

    fs::path mRoot;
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
    // A click at a point of the game's 800 x 600 screen. SDL's events are in window pixels, and the window may be
    // bigger (a full-screen first start), so the point is taken to the middle of its pixel block in the window.
    void Click(int x, int y) {
        PlatformWindow* window = mApp.GetMainWindow();
        const WindowRect rect = window->GetWindowRect();
        const int wx = (2 * x + 1) * rect.mWidth / (2 * mApp.mWidth);
        const int wy = (2 * y + 1) * rect.mHeight / (2 * mApp.mHeight);
        PushTestMouseMove(window->GetHandle(), wx, wy);
        PushTestMouseButton(window->GetHandle(), 1, true, 1, wx, wy);
        PushTestMouseButton(window->GetHandle(), 1, false, 1, wx, wy);
    }
    // A click at the middle of an object's box as it is on the screen now.
    void ClickObject(const char* name) {
        const QuestObject* o = Object(name);
        ASSERT_NE(o, nullptr) << name;
        Click(static_cast<int>((o->mCorners[0].mX + o->mCorners[2].mX) / 2),
              static_cast<int>((o->mCorners[0].mY + o->mCorners[2].mY) / 2));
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

    PlayedGame& mApp;
};

} // namespace

TEST_F(DemoPlayThrough, PlayedWithInputThenReplayedFromItsDemo) {
    // ----- first run: a player at the keyboard and mouse, recorded
    struct Step {
        const char* mWhat;
        std::function<bool(Player&)> mReady;
        std::function<void(Player&)> mAct;
    };
    const auto after = [](int updates) {
        return [updates, count = 0](Player&) mutable { return ++count > updates; };
    };
    std::vector<Frame> frames;
    const auto frame = [&](const char* name) {
        return [&, name](Player& p) {
            frames.push_back({name, p.mApp.mUpdateCount});
            CheckFrame(p.mApp, name, "record");
        };
    };
    const std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"name prompt", [](Player& p) { return p.InScene("study") && p.Object("note"); }, [](Player&) {}},
        {"typed name", after(10), [](Player& p) { p.Type("Robin"); }},
        {"named", [](Player& p) { return p.mApp.mSaveSet.count("named") > 0; }, [](Player&) {}},
        {"cup", after(8), [](Player& p) { p.ClickObject("cup"); }},
        {"feather", after(8), [](Player& p) { p.ClickObject("feather"); }},
        {"note", after(8), [](Player& p) { p.ClickObject("note"); }},
        {"door locked", after(8), [](Player& p) { p.ClickObject("door"); }},
        {"study frame", after(10), frame("study")},
        {"hint", [](Player& p) { return p.Scene()->mHint != -1 && p.Scene()->mHintTimer > 0; }, [](Player&) {}},
        {"hint frame", after(10), frame("hint")},
        {"key", after(10), [](Player& p) { p.ClickObject("key"); }},
        {"key in inventory", [](Player& p) { return p.Object("key")->mInInventory && p.AtRest("key"); },
         [](Player& p) { p.ClickObject("key"); }},
        {"key on door", after(8), [](Player& p) { p.ClickObject("door"); }},
        {"door open frame", after(20), frame("door_open")},
        {"garden", [](Player& p) { return p.InScene("garden") && p.Object("shell"); }, [](Player&) {}},
        {"shell", after(10), [](Player& p) { p.ClickObject("shell"); }},
        {"coin", after(8), [](Player& p) { p.ClickObject("coin"); }},
        {"garden frame", [](Player& p) { return p.AtRest("shell") && p.AtRest("coin"); }, frame("garden")},
        {"shed door", after(10), [](Player& p) { p.ClickObject("shed"); }},
        {"shed", [](Player& p) { return p.InScene("shed") && p.Object("lamp"); }, [](Player&) {}},
        {"lamp", after(10), [](Player& p) { p.ClickObject("lamp"); }},
        {"shed frame", after(40), frame("shed")},
        {"leave shed", after(10), [](Player& p) { p.ClickObject("door"); }},
        {"finished", [](Player& p) { return p.mApp.mSaveSet.count("finished") > 0; }, [](Player&) {}},
        // The comic: each speech waits for a click, the question for one of its two buttons.
        {"comic greeting", [](Player& p) { return p.ComicIs("Waiting"); }, [](Player& p) { p.Click(400, 300); }},
        {"comic question", [](Player& p) { return p.ComicIs("Asking"); }, [](Player&) {}},
        {"comic frame", after(10), frame("comic")},
        {"comic answer", after(1), [](Player& p) { p.ClickComicButton("yes"); }},
        {"comic farewell", [](Player& p) { return p.ComicIs("Waiting"); }, [](Player& p) { p.Click(400, 300); }},
        {"comic over", [](Player& p) { return p.mApp.mUCD && !p.mApp.mUCD->mVisible; }, [](Player&) {}},
        {"end", after(10), [](Player& p) { p.mApp.StopApplication(); }},
    };

    size_t next = 0;
    int stuckSince = 0;
    const RunResult recorded = Run("-record", [&](PlayedGame& app, RunResult&) {
        Player player(app);
        if (next >= steps.size()) return;
        if (steps[next].mReady(player)) {
            steps[next].mAct(player);
            ++next;
            stuckSince = app.mUpdateCount;
        } else if (app.mUpdateCount - stuckSince > 3000) {
            ADD_FAILURE() << "the play-through got stuck waiting for: " << steps[next].mWhat;
            app.StopApplication();
        }
    });
    ASSERT_EQ(next, steps.size()) << "stopped before: " << steps[std::min(next, steps.size() - 1)].mWhat;
    EXPECT_TRUE(mBoxes.empty()) << "first box: " << (mBoxes.empty() ? "" : mBoxes.front());
    for (const char* flag : {"named", "got_key", "door_open", "got_shell", "got_coin", "lamp_seen", "finished"})
        EXPECT_TRUE(recorded.mSaveSet.count(flag)) << flag;
    EXPECT_NE(recorded.mSaveFile.find("finished"), std::string::npos) << "save.dat: " << recorded.mSaveFile;
    ASSERT_TRUE(fs::exists(mDemoFile));

    // ----- second run: the demo replayed; live input is ignored, the frames and the trace must come out the same
    size_t frameIndex = 0;
    const RunResult replayed = Run("-play", [&](PlayedGame& app, RunResult&) {
        if (frameIndex < frames.size() && app.mUpdateCount == frames[frameIndex].mUpdate)
            CheckFrame(app, frames[frameIndex++].mName, "replay");
        if (app.mUpdateCount >= recorded.mEndUpdate) app.StopApplication();
    });
    EXPECT_TRUE(replayed.mDemoFailure.empty()) << replayed.mDemoFailure;
    EXPECT_EQ(frameIndex, frames.size());
    EXPECT_EQ(replayed.mEndUpdate, recorded.mEndUpdate) << "updates";
    RecordProperty("updates", recorded.mEndUpdate);
    EXPECT_EQ(replayed.mTraceHash, recorded.mTraceHash);
    EXPECT_TRUE(replayed.mSaveSet.count("finished"));
    EXPECT_TRUE(mBoxes.empty()) << "first box: " << (mBoxes.empty() ? "" : mBoxes.front());
}
