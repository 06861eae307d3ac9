// A player who switches between full screen and a window with Alt+Enter while a demo is recorded: the playback
// makes the same switches at the same updates, with everything they ask of the outside world, and ends where the
// recording ended.
#include "engine/platform/WindowMessages.h"
#include "tests/demo/DemoPlaySupport.h"

#include <vector>

using namespace DemoPlay;

using DemoScreenMode = DemoGameTest;

TEST_F(DemoScreenMode, AltEnterRecordedThenReplayed) {
    EnterDirectly("scenes/study/");
    const std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"study, full screen", [](Player& p) { return p.InScene("study") && p.Object("key") && !p.mApp.mIsWindowed; },
         [](Player& p) { p.PressAltEnter(); }},
        {"windowed", [](Player& p) { return p.mApp.mIsWindowed; }, [](Player&) {}},
        {"key", After(10), [](Player& p) { p.ClickObject("key"); }},
        {"key in inventory", [](Player& p) { return p.Object("key")->mInInventory && p.AtRest("key"); },
         [](Player& p) { p.PressAltEnter(); }},
        {"full screen again", [](Player& p) { return !p.mApp.mIsWindowed; },
         [](Player& p) { p.ClickObject("key"); }},
        {"key on door", After(8), [](Player& p) { p.ClickObject("door"); }},
        {"garden", [](Player& p) { return p.InScene("garden"); }, [](Player&) {}},
        {"end", After(20), [](Player& p) { p.mApp.StopApplication(); }},
    };
    const Played played = PlayRecordedThenReplayed(steps);
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("door_open"));
}

// A playback that leaves its recording says so and ends by itself, where the recorded run went on: nothing after
// that point can follow the recording, and live input is not taken during a playback.
TEST_F(DemoScreenMode, APlaybackOffItsRecordingEnds) {
    EnterDirectly("scenes/study/");
    const RunResult recorded = Run("-record", [](PlayedGame& app, RunResult&) {
        if (app.mUpdateCount >= 300) app.StopApplication();
    });
    ASSERT_EQ(recorded.mEndUpdate, 300);
    const RunResult replayed = Run("-play", [](PlayedGame& app, RunResult&) {
        if (app.mUpdateCount == 100) app.FileExists("asked only by the playback");
        if (app.mUpdateCount >= 1000) app.StopApplication();  // the test's own guard
    });
    EXPECT_NE(replayed.mDemoFailure.find("out of step at update 100"), std::string::npos) << replayed.mDemoFailure;
    EXPECT_LE(replayed.mEndUpdate, 101);
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_NE(mBoxes.front().find("out of step"), std::string::npos) << mBoxes.front();
}
