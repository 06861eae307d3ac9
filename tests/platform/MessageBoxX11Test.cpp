// The window system's message box on a real X server (the CTest message_box_x11 runs these under Xvfb with a window
// manager; the dummy driver shows no box). The box runs in a process of its own: a termination request closes it
// with its Cancel answer and reaches the application as a close, and the box's process never outlives the program.
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/WindowMessages.h"
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Vell;

namespace {

// The processes a process started, from every one of its threads.
std::vector<int> ChildrenOf(int pid) {
    std::vector<int> children;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "children");
        int child = 0;
        while (in >> child) children.push_back(child);
    }
    return children;
}

// Gone, or a zombie no one has reaped yet: either way the box is no longer on the screen.
bool ProcessEnded(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return true;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

template <class Condition> bool WaitFor(Condition condition, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

TEST(MessageBoxOnX11, TerminationClosesTheBoxWithCancelAndBecomesAClose) {
    auto window = CreateSdlWindow();
    ASSERT_TRUE(window->Create(WindowDesc{}));
    ASSERT_TRUE(HasVisibleDisplay()) << "run on an X server";
    std::vector<int> helpers;
    std::thread terminator([&helpers] {
        const int self = static_cast<int>(getpid());
        if (!WaitFor([&] { return !ChildrenOf(self).empty(); }, 20)) return;
        helpers = ChildrenOf(self);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the box is up and waiting for a click
        kill(self, SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    const int answer = ShowMessageBox(window->GetNativeWindow(), "Quit the game?", "Question", MB_OKCANCEL);
    terminator.join();
    ASSERT_FALSE(helpers.empty()) << "no process showed the box";
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    for (const int helper : helpers) EXPECT_TRUE(WaitFor([helper] { return ProcessEnded(helper); }, 5)) << helper;
    // The request goes on to the application as the window's close.
    bool closed = false;
    WaitFor(
        [&] {
            window->PumpMessages([&closed](const WindowMessage& message) { closed |= message.mMessage == WM_CLOSE; });
            return closed;
        },
        5);
    EXPECT_TRUE(closed);
    // Boxes queued behind it answer at once, without a process of their own: nothing holds the program's end.
    EXPECT_EQ(ShowMessageBox(window->GetNativeWindow(), "Continue?", "Error", MB_OKCANCEL), IDCANCEL);
    EXPECT_TRUE(ChildrenOf(static_cast<int>(getpid())).empty());
    ForgetTerminationRequest();
}

TEST(MessageBoxOnX11, TheBoxsProcessEndsWithAKilledProgram) {
    const pid_t program = fork();
    if (program == 0) {
        auto window = CreateSdlWindow();
        if (!window->Create(WindowDesc{})) _exit(3);
        ShowMessageBox(window->GetNativeWindow(), "Still here?", "Question", MB_OKCANCEL);
        _exit(0);
    }
    ASSERT_GT(program, 0);
    std::vector<int> helpers;
    const bool shown = WaitFor([&] { return !(helpers = ChildrenOf(program)).empty(); }, 20);
    if (shown) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(program, SIGKILL);
    int status = 0;
    waitpid(program, &status, 0);
    ASSERT_TRUE(shown) << "no process showed the box";
    for (const int helper : helpers) EXPECT_TRUE(WaitFor([helper] { return ProcessEnded(helper); }, 5)) << helper;
}
