// The window system's message box on a real X server (the CTest message_box_x11 runs these under Xvfb with a window
// manager; the dummy driver shows no box). The box runs in a process of its own: a termination request closes it
// with its Cancel answer and reaches the application as a close, and the box's process never outlives the program.
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/WindowMessages.h"
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// What xwininfo tells of a window: the first it lists with this name, or the root window for an empty name. Empty
// while there is none.
struct ShownWindow {
    std::string mId;
    int mWidth = 0;
};
ShownWindow FindWindow(const std::string& name) {
    ShownWindow found;
    const std::string command = name.empty() ? "xwininfo -root 2>/dev/null" : "xwininfo -root -tree 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return found;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream words(line);
        std::string word;
        if (name.empty()) {
            int width = 0;
            if (found.mWidth == 0 && std::sscanf(line, " Width: %d", &width) == 1) found.mWidth = width;
        } else if (found.mId.empty() && std::string(line).find("\"" + name + "\":") != std::string::npos &&
                   words >> found.mId) {
            // "0x400002 "name": ()  WIDTHxHEIGHT+X+Y  +X+Y"
            while (words >> word && found.mWidth == 0)
                if (std::isdigit(static_cast<unsigned char>(word[0])) && word.find('x') != std::string::npos)
                    found.mWidth = std::atoi(word.c_str());
        }
    }
    ::pclose(pipe);
    return found;
}

} // namespace

// A box whose text has lines longer than the screen is wide (a folder's path, a long sentence, a run of wide letters)
// comes up no wider than the screen: its lines are broken to fit, none cut off at the screen's edge. The box is the
// program's, in a process of its own, and looked at from outside it as a person would see it.
TEST(MessageBoxOnX11, LongBoxesFitTheScreen) {
    const int screen = FindWindow("").mWidth;
    ASSERT_GT(screen, 0) << "run on an X server";
    const pid_t program = fork();
    if (program == 0) {
        auto window = CreateSdlWindow();
        if (!window->Create(WindowDesc{}) || !HasVisibleDisplay()) _exit(3);
        const std::string folder = "/home/" + std::string(screen / 8, 'p') +
                                   "/.local/share/Vell/Vell Demo/players/" + std::string(40, 'W') + "/";
        const std::string text = "Your saved game in the folder\n" + folder +
                                 "\n\nis damaged: 1 bytes after the last name.\n\nIts bytes are kept there as "
                                 "save.dat.bad. You play on with what could be read from it, and your progress is "
                                 "saved again from now on. " + std::string(200, 'w') + " and so on, and on.";
        _exit(ShowMessageBox(window->GetNativeWindow(), text, "Saved game damaged", MB_OK | MB_ICONWARNING) == IDOK
                  ? 0
                  : 4);
    }
    ASSERT_GT(program, 0);
    ShownWindow box;
    const bool shown = WaitFor([&box] { return !(box = FindWindow("Saved game damaged")).mId.empty(); }, 20);
    if (shown) std::system(("xdotool key --window " + box.mId + " Return").c_str());
    int status = 0;
    if (!WaitFor([&] { return waitpid(program, &status, WNOHANG) == program; }, 10)) {
        kill(program, SIGKILL);
        waitpid(program, &status, 0);
    }
    ASSERT_TRUE(shown) << "no box came up";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GT(box.mWidth, 0);
    EXPECT_LE(box.mWidth, screen);
}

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
