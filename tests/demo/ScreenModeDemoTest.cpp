// A player who switches between full screen and a window with Alt+Enter while a demo is recorded: the playback
// makes the same switches at the same updates, with everything they ask of the outside world, and ends where the
// recording ended.
#include "engine/platform/WindowMessages.h"
#include "tests/demo/DemoPlaySupport.h"

#include <vector>

using namespace DemoPlay;

namespace {
namespace screenmodedemo {

// Alt pressed, Enter pressed and released with it, Alt released: what a keyboard sends.
void PressAltEnter(Player& p) {
    const WindowHandle window = p.mApp.GetMainWindow()->GetHandle();
    PushTestKey(window, "Left Alt", true, {.mAlt = true});
    PushTestKey(window, "Return", true, {.mAlt = true});
    PushTestKey(window, "Return", false, {.mAlt = true});
    PushTestKey(window, "Left Alt", false);
}

} // namespace screenmodedemo
} // namespace

using DemoScreenMode = DemoGameTest;

TEST_F(DemoScreenMode, AltEnterRecordedThenReplayed) {
    using screenmodedemo::PressAltEnter;
    EnterDirectly("scenes/study/");
    const std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"study, full screen", [](Player& p) { return p.InScene("study") && p.Object("key") && !p.mApp.mIsWindowed; },
         PressAltEnter},
        {"windowed", [](Player& p) { return p.mApp.mIsWindowed; }, [](Player&) {}},
        {"key", After(10), [](Player& p) { p.ClickObject("key"); }},
        {"key in inventory", [](Player& p) { return p.Object("key")->mInInventory && p.AtRest("key"); },
         PressAltEnter},
        {"full screen again", [](Player& p) { return !p.mApp.mIsWindowed; },
         [](Player& p) { p.ClickObject("key"); }},
        {"key on door", After(8), [](Player& p) { p.ClickObject("door"); }},
        {"garden", [](Player& p) { return p.InScene("garden"); }, [](Player&) {}},
        {"end", After(20), [](Player& p) { p.mApp.StopApplication(); }},
    };
    const Played played = PlayRecordedThenReplayed(steps);
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("door_open"));
}
