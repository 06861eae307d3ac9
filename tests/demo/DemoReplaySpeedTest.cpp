// The demo game runs in smooth update mode: between whole updates come catch-up and fractional ones. A recorded
// demo must replay exactly at every playback speed, or the clicks land on a scene that is not there.
#include "tests/demo/DemoPlaySupport.h"

using namespace DemoPlay;

using DemoReplaySpeed = DemoGameTest;

// One recorded run serves as the reference: the route is played once, then its demo is replayed at
// three speed settings, and each replay is compared with the recording rather than with fixed
// numbers.
TEST_F(DemoReplaySpeed, EverySpeedFollowsTheRecordedPath) {
    EnterDirectly("scenes/study/");
    // The key is clicked twice: first where it lies in the study, then, once it rests in the
    // inventory, to use it on the door. The last wait runs on into the garden, so the compared
    // path includes a scene switch.
    const std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"study", [](Player& p) { return p.InScene("study") && p.Object("key"); }, [](Player&) {}},
        {"cup", After(8), [](Player& p) { p.ClickObject("cup"); }},
        {"key", After(10), [](Player& p) { p.ClickObject("key"); }},
        {"key in inventory", [](Player& p) { return p.Object("key")->mInInventory && p.AtRest("key"); },
         [](Player& p) { p.ClickObject("key"); }},
        {"key on door", After(8), [](Player& p) { p.ClickObject("door"); }},
        {"garden", [](Player& p) { return p.InScene("garden") && p.Object("shell"); }, [](Player&) {}},
        {"end", After(20), [](Player& p) { p.mApp.StopApplication(); }},
    };
    const Played played = PlayRecordedThenReplayed(steps);
    const RunResult& recorded = played.mRecorded;
    // Without this stop, a recording that never got the door open could still match its replays
    // and prove nothing.
    ASSERT_TRUE(recorded.mSaveSet.count("door_open"));
    struct Speed {
        const char* mName;
        std::function<void(PlayedGame&)> mSet;
    };
    const Speed speeds[] = {
        {"fast-forward", [](PlayedGame& app) { app.DemoPlaybackKey('0'); }},
        {"unlimited", [](PlayedGame& app) { app.DemoPlaybackKey('m'); }},
        {"faster", [](PlayedGame& app) { app.DemoPlaybackKey('+'); app.DemoPlaybackKey('+'); }},
    };
    // The checks are EXPECT, not ASSERT, so a speed that strays is reported by name and the
    // remaining speeds still run.
    for (const Speed& speed : speeds) {
        const RunResult replayed = ReplayAtSpeed(speed.mSet, recorded.mEndUpdate);
        EXPECT_TRUE(replayed.mDemoFailure.empty()) << speed.mName << ": " << replayed.mDemoFailure;
        EXPECT_EQ(replayed.mEndUpdate, recorded.mEndUpdate) << speed.mName;
        EXPECT_EQ(replayed.mTraceHash, recorded.mTraceHash) << speed.mName;
        EXPECT_EQ(replayed.mSaveSet, recorded.mSaveSet) << speed.mName;
    }
    EXPECT_TRUE(mBoxes.empty()) << "first box: " << (mBoxes.empty() ? "" : mBoxes.front());
}
