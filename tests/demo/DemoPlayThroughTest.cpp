// The demo game played from the splash to the finish by the real game program on SDL's dummy drivers: once with
// clicks and typing pushed into SDL's event queue at the objects' positions, recording a demo; once more by replaying
// that demo. Time is the main loop's own: a manual tick source that only sleeping moves, so every update is 10 ms of
// game time however long it takes to compute.
#include "tests/demo/DemoPlaySupport.h"

using namespace DemoPlay;

using DemoPlayThrough = DemoGameTest;

TEST_F(DemoPlayThrough, PlayedWithInputThenReplayedFromItsDemo) {
    // ----- first run: a player at the keyboard and mouse, recorded
    const auto after = [](int updates) { return After(updates); };
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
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
        {"hub", [](Player& p) { return p.InScene("hub") && p.AtRest("door_story"); }, [](Player&) {}},
        {"hub frame", after(20), frame("hub")},
        {"front door", after(1), [](Player& p) { p.ClickObject("front_door"); }},
        {"ending", [](Player& p) { return p.InScene("ending") && p.Object("back_button"); }, [](Player&) {}},
        {"ending frame", after(20), frame("ending")},
        {"end", after(10), [](Player& p) { p.mApp.StopApplication(); }},
    };

    const Played played = PlayRecordedThenReplayed(steps);
    const RunResult& recorded = played.mRecorded;
    for (const char* flag : {"named", "got_key", "door_open", "got_shell", "got_coin", "lamp_seen", "finished", "place_3", "ended"})
        EXPECT_TRUE(recorded.mSaveSet.count(flag)) << flag;
    EXPECT_NE(recorded.mSaveFile.find("finished"), std::string::npos) << "save.dat: " << recorded.mSaveFile;
    RecordProperty("updates", recorded.mEndUpdate);
    EXPECT_TRUE(played.mReplayed.mSaveSet.count("finished"));
}
