// Text-input and developer commands.
#include "ObjectCmdTestSupport.h"
#include "engine/platform/DebugChannel.h"
#include "engine/widgets/EditWidget.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/WInput.h"
#include <chrono>
#include <cstdlib>
#include <future>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace VellTest {
namespace {

using DebugTest = ObjectCmdTest;

TEST_F(DebugTest, TextInputRoundTrip) {
    WidgetManager manager(nullptr);
    manager.Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    manager.AddWidget(mQuest.get());
    Run("tport_w_input 10 20");
    Run("resize_w_input 200 30");
    ASSERT_NE(mQuest->mInput, nullptr);
    EXPECT_EQ(mQuest->mInput->mBoxX, 10);
    EXPECT_EQ(mQuest->mInput->mBoxHeight, 30);
    Run("forbid_w_input 0123456789");
    EXPECT_EQ(mQuest->mInput->mForbidden, "0123456789");
    mQuest->SetString("$name", "Ann");
    Run("set_w_input $name");
    mQuest->SetString("$out", "");
    Run("get_w_input $out");
    EXPECT_EQ(String("$out").mText, "Ann");
    EXPECT_TRUE(Boxes().empty());
    // Colour slots are the edit field's five; a huge slot number neither overflows nor grows its table.
    ASSERT_NE(mQuest->mInput->mEdit, nullptr);
    const size_t slots = mQuest->mInput->mEdit->mColors.size();
    Run("set_color_w_input 1 2 3 4");
    EXPECT_EQ(mQuest->mInput->mEdit->GetColorOr(4, Color()), Color(1, 2, 3, 255));
    Run("set_color_w_input 1 2 3 2147483647");
    Run("set_color_w_input 1 2 3 200000000");
    Run("set_color_w_input 1 2 3 -1");
    EXPECT_EQ(mQuest->mInput->mEdit->mColors.size(), std::max<size_t>(slots, 5));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Colour slot 2147483647 of 'set_color_w_input' must be from 0 to 4",
                                                 "Colour slot 200000000 of 'set_color_w_input' must be from 0 to 4",
                                                 "Colour slot -1 of 'set_color_w_input' must be from 0 to 4"}));
    manager.RemoveWidget(mQuest.get());
}

TEST_F(DebugTest, MonitorCommandsOnlyLogInDebugMode) {
    mHost.mCalls.clear();
    Run("spy! 1234 3");
    Run("log! 1234 hello");
    EXPECT_TRUE(mHost.mCalls.empty());
    mHost.mDebugMode = true;
    Run("spy! 1234 3");
    Run("spy! 1234 3 0.257");
    Run("log! 1234 hello");
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"log spy! 1234: 13 100", "log spy! 1234: 3 25",
                                                       "log log! 1234: hello"}));
}

// On a real X server, the monitoring window is another client's: spy! sends it the two values, log! sets its title.
using DebugChannelOnX11 = ObjectCmdTest;

TEST_F(DebugChannelOnX11, SpyAndLogReachAnotherClientsWindow) {
    DebugChannelProbe monitor;
    ASSERT_NE(monitor.WindowId(), 0) << "run on an X server";
    const std::string id = std::to_string(monitor.WindowId());
    std::int32_t first = 0, second = 0;
    Run("spy! " + id + " 3");
    ASSERT_TRUE(monitor.NextValues(first, second));
    EXPECT_EQ(first, 13);
    EXPECT_EQ(second, 100);
    Run("spy! " + id + " 3 0.257");
    ASSERT_TRUE(monitor.NextValues(first, second));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 25);
    Run("log! " + id + " Caf\xe9_open");
    ASSERT_TRUE(WaitForDebugChannel(5000));
    EXPECT_EQ(monitor.Title(), "Caf\xc3\xa9_open");
    // Ids that name no window are ignored, and the channel goes on working.
    for (const char* bad : {"0", "-7", "536870910", "536870912"}) {
        Run(std::string("spy! ") + bad + " 1");
        Run(std::string("log! ") + bad + " lost");
    }
    Run("spy! " + id + " 4");
    ASSERT_TRUE(monitor.NextValues(first, second));
    EXPECT_EQ(first, 14);
    ASSERT_TRUE(WaitForDebugChannel(5000));
    EXPECT_EQ(monitor.Title(), "Caf\xc3\xa9_open");
    EXPECT_TRUE(Boxes().empty());
}

// A burst in one pass reaches a server that answers whole and in order: every value, and every title, the newest
// last.
TEST_F(DebugChannelOnX11, ABurstReachesAnAnsweringServerWhole) {
    DebugChannelProbe monitor;
    ASSERT_NE(monitor.WindowId(), 0) << "run on an X server";
    const std::string id = std::to_string(monitor.WindowId());
    constexpr int kValues = 2000, kTitles = 1000;
    for (int k = 1; k <= kValues; ++k) Run("spy! " + id + " 1 " + std::to_string(k));
    for (int k = 1; k <= kTitles; ++k) Run("log! " + id + " title_" + std::to_string(k));
    int received = 0;
    std::int32_t first = 0, second = 0;
    while (received < kValues && monitor.NextValues(first, second)) {
        ++received;
        ASSERT_EQ(second, received * 100) << "out of order or lost before it";
    }
    EXPECT_EQ(received, kValues);
    EXPECT_EQ(monitor.TitleChanges(kTitles), kTitles);
    ASSERT_TRUE(WaitForDebugChannel(5000));
    EXPECT_EQ(monitor.Title(), "title_" + std::to_string(kTitles));
}

// A scene that sets the title once a pass shows the monitor each of them.
TEST_F(DebugChannelOnX11, ATitleEachPassReachesAnAnsweringServerEachTime) {
    DebugChannelProbe monitor;
    ASSERT_NE(monitor.WindowId(), 0) << "run on an X server";
    const std::string id = std::to_string(monitor.WindowId());
    mHost.mFiles["game.scr"] = "[let {k = k + 1}][log! " + id + " pass_{k}]";
    mQuest->LoadScript("game.scr");
    constexpr int kPasses = 50;
    for (int pass = 0; pass < kPasses; ++pass) mQuest->Process();
    EXPECT_EQ(monitor.TitleChanges(kPasses), kPasses);
    ASSERT_TRUE(WaitForDebugChannel(5000));
    EXPECT_EQ(monitor.Title(), "pass_50");
    EXPECT_TRUE(Boxes().empty());
}

// A server that stops answering (stopped, as a debugger or a suspended session leaves it) holds neither command:
// the scene goes on past any backlog, titles waiting for it give way to the newest, and once the server runs the
// monitor hears from it again and shows the newest title.
TEST_F(DebugChannelOnX11, AStoppedServerNeverHoldsTheScene) {
    const char* server = std::getenv("VELL_XVFB_PID");
    ASSERT_NE(server, nullptr) << "run under WithXvfb.sh";
    DebugChannelProbe monitor;
    ASSERT_NE(monitor.WindowId(), 0);
    const std::string id = std::to_string(monitor.WindowId());
    ASSERT_EQ(std::system(("kill -STOP " + std::string(server)).c_str()), 0);
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread scene([&] {
        for (int i = 1; i <= 3000; ++i) {
            Run("spy! " + id + " 3");
            Run("log! " + id + " busy_" + std::to_string(i));
        }
        done.set_value();
    });
    // Only a guard against hanging for ever: a held scene is let go by continuing the server.
    const bool returned = finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_EQ(std::system(("kill -CONT " + std::string(server)).c_str()), 0);
    scene.join();
    EXPECT_TRUE(returned) << "the commands waited for the stopped server";
    ASSERT_TRUE(WaitForDebugChannel(30000));
    Run("spy! " + id + " 9");
    std::int32_t first = 0, second = 0;
    while (monitor.NextValues(first, second) && first != 19) {
    }
    EXPECT_EQ(first, 19);
    EXPECT_LT(monitor.TitleChanges(0), 3000);
    EXPECT_EQ(monitor.Title(), "busy_3000");
    EXPECT_TRUE(Boxes().empty());
}

// What a program sent just before it ends still reaches the monitor. The sender runs in a child of its own, as the
// channel is made once per process.
using DebugChannelExitOnX11 = ObjectCmdTest;

TEST_F(DebugChannelExitOnX11, WhatIsQueuedAtExitIsSent) {
    DebugChannelProbe monitor;
    ASSERT_NE(monitor.WindowId(), 0) << "run on an X server";
    const std::string id = std::to_string(monitor.WindowId());
    constexpr int kValues = 200, kTitles = 50;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int k = 1; k <= kValues; ++k) Run("spy! " + id + " 1 " + std::to_string(k));
        for (int k = 1; k <= kTitles; ++k) Run("log! " + id + " title_" + std::to_string(k));
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int received = 0;
    std::int32_t first = 0, second = 0;
    while (received < kValues && monitor.NextValues(first, second)) ++received;
    EXPECT_EQ(received, kValues);
    EXPECT_EQ(monitor.TitleChanges(kTitles), kTitles);
    EXPECT_EQ(monitor.Title(), "title_50");
}

TEST_F(DebugTest, HaltShowsItsTextAndTeskEvaluates) {
    Run("halt!");
    Run("halt! here");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Stopped by halt!", "here"}));
    Run("tesk! n=5");
    ASSERT_NE(mQuest->mTeSk->FindVariable("n"), nullptr);
    EXPECT_EQ(mQuest->mTeSk->FindVariable("n")->mValue, 5);
}

} // namespace
} // namespace VellTest
