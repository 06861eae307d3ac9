#include "engine/platform/MessageBox.h"
#include "engine/platform/TextEncoding.h"
#include <SDL.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace Vell {

// Only a real video driver can show a box; SDL would otherwise try to reach a display on its own and could wait for
// a click nobody will give.
bool HasVisibleDisplay() {
    const char* headless = std::getenv("VELL_HEADLESS");
    if (headless != nullptr && std::strcmp(headless, "1") == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        const char* wanted = std::getenv("SDL_VIDEODRIVER");
        if (wanted != nullptr && (std::strcmp(wanted, "dummy") == 0 || std::strcmp(wanted, "offscreen") == 0))
            return false;
        return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    }
    return std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

namespace {

// The window system's box runs in a process of its own that SDL forks. While a box is up, that process dies with
// this one (however this one ends), and a termination request ends it at once, so the box closes with its Cancel
// answer and the request goes on to the application (SDL's own handler turns it into a quit). From then on no box is
// shown: every box queued behind it (a chain of errors, or one per update) answers Cancel at once, so the
// application reaches its loop, takes the quit and saves.
struct BoxWatch {
    // Shared with the box's process: whichever of the two sees the other's mark first acts, so a request that comes
    // while SDL is still forking is not lost.
    std::atomic<int> mTerminated{0};
};

std::atomic<bool> gBoxOpen{false};
std::atomic<bool> gTerminationRequested{false};
BoxWatch* gBoxWatch = nullptr;
int gBoxPids[2] = {-1, -1};  // the box process tells its id through this pipe
pid_t gBoxOwner = 0;
// The termination requests watched, and the handlers they had before. Ours stays on a signal once it has a handler
// to pass requests on to, so that a request that comes between two boxes also keeps the next one from showing;
// before the application's handler exists it is put back after each box.
struct WatchedSignal {
    int mSignal;
    struct sigaction mPrevious;
    bool mKept;
};
WatchedSignal gWatched[] = {{SIGTERM, {}, false}, {SIGINT, {}, false}};

void OnBoxProcessForked() {
    if (!gBoxOpen.load() || !gBoxWatch) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != gBoxOwner) ::_exit(1);
    const pid_t self = ::getpid();
    if (::write(gBoxPids[1], &self, sizeof self) != static_cast<ssize_t>(sizeof self)) ::_exit(1);
    if (gBoxWatch->mTerminated.load() != 0) ::_exit(1);
}

void EndBoxProcesses() {
    pid_t pid = 0;
    while (::read(gBoxPids[0], &pid, sizeof pid) == static_cast<ssize_t>(sizeof pid))
        if (pid > 0) ::kill(pid, SIGKILL);
}

void OnTermination(int signal) {
    gTerminationRequested.store(true);
    if (gBoxOpen.load() && gBoxWatch) {
        gBoxWatch->mTerminated.store(1);
        EndBoxProcesses();
    }
    const struct sigaction& previous = signal == SIGTERM ? gWatched[0].mPrevious : gWatched[1].mPrevious;
    if (previous.sa_handler == SIG_IGN) return;
    if (previous.sa_handler == SIG_DFL) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    if (previous.sa_flags & SA_SIGINFO) previous.sa_sigaction(signal, nullptr, nullptr);
    else previous.sa_handler(signal);
}

// Watches one box: set up before SDL shows it, taken down after.
class BoxGuard {
public:
    BoxGuard() {
        static const bool registered = ::pthread_atfork(nullptr, nullptr, OnBoxProcessForked) == 0;
        if (!registered) return;
        if (!gBoxWatch) {
            void* shared = ::mmap(nullptr, sizeof(BoxWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
            if (shared == MAP_FAILED) return;
            gBoxWatch = new (shared) BoxWatch();
        }
        if (::pipe2(gBoxPids, O_CLOEXEC | O_NONBLOCK) != 0) return;
        gBoxWatch->mTerminated.store(gTerminationRequested.load() ? 1 : 0);
        gBoxOwner = ::getpid();
        struct sigaction action {};
        action.sa_handler = OnTermination;
        sigemptyset(&action.sa_mask);
        for (WatchedSignal& watched : gWatched)
            if (!watched.mKept) ::sigaction(watched.mSignal, &action, &watched.mPrevious);
        gBoxOpen = true;
        mActive = true;
    }
    ~BoxGuard() {
        if (!mActive) return;
        gBoxOpen = false;
        for (WatchedSignal& watched : gWatched) {
            watched.mKept = watched.mPrevious.sa_handler != SIG_DFL && watched.mPrevious.sa_handler != SIG_IGN;
            if (!watched.mKept) ::sigaction(watched.mSignal, &watched.mPrevious, nullptr);
        }
        ::close(gBoxPids[0]);
        ::close(gBoxPids[1]);
        gBoxPids[0] = gBoxPids[1] = -1;
    }
    bool Terminated() const { return mActive && gBoxWatch->mTerminated.load() != 0; }

private:
    bool mActive = false;
};

// SDL's box lays each line of its text out as it stands and grows as wide as the longest one: a long line (a path, a
// reason) would run past a small screen, its end cut off. The lines are broken to three quarters of the screen's
// width, so that a larger font than the estimate below still fits. A box shown before any window counts on the
// game's own 800 pixels.
size_t BoxTextWidth(SDL_Window* owner) {
    int width = 800;
    SDL_Rect bounds{};
    const int display = owner ? SDL_GetWindowDisplayIndex(owner) : 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) && display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0 &&
        bounds.w > 0)
        width = bounds.w;
    return static_cast<size_t>(width) * 3 / 4;
}

// The pixels a character of the box takes: the font is the window system's (a 12-point one) and unknown here, so
// each kind of character counts as wide as the widest of its kind is in the wide fonts such boxes get.
size_t BoxGlyphWidth(char c) {
    static constexpr std::string_view kNarrow = " !'(),.:;I[]`fijlrt|";
    static constexpr std::string_view kWide = "%@MWmw";
    if (kNarrow.find(c) != std::string_view::npos) return 6;
    if (kWide.find(c) != std::string_view::npos) return 16;
    return c >= 'A' && c <= 'Z' ? 13 : 11;
}

} // namespace

bool ShowSystemMessageBox(void* nativeOwner, const MessageBoxRequest& request, int& answer) {
    if (!HasVisibleDisplay()) return false;
    std::vector<SDL_MessageBoxButtonData> buttons;
    switch (request.mFlags & 0x0F) {
    case MB_OKCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNO:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDRETRY, "Retry"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                   {0, IDNO, "No"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    default:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
        break;
    }
    const unsigned icon = request.mFlags & 0xF0;
    const Uint32 kind = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                        : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
    const std::string title = Utf8From1252(request.mCaption);
    SDL_Window* const owner = static_cast<SDL_Window*>(nativeOwner);
    const std::string text = Utf8From1252(WrapBoxText(request.mText, BoxTextWidth(owner), BoxGlyphWidth));
    SDL_MessageBoxData data{};
    data.flags = kind;
    data.window = owner;
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    // Closing the box without a button, or a termination request while it was up, counts as the escape button.
    const int escape = buttons.size() > 1 ? buttons.back().buttonid : IDOK;
    if (gTerminationRequested.load()) {
        answer = escape;
        return true;
    }
    int pressed = -1;
    BoxGuard guard;
    const bool shown = SDL_ShowMessageBox(&data, &pressed) == 0;
    if (guard.Terminated()) {
        answer = escape;
        return true;
    }
    if (!shown) return false;
    answer = pressed >= 0 ? pressed : escape;
    return true;
}

void ForgetTerminationRequest() { gTerminationRequested.store(false); }

} // namespace Vell
