/*
 * Finds out which renderer and graphics driver the machine offers by trying them in a forked
 * child, so a driver that crashes or hangs does not take the game with it. AdapterProbe::Start
 * forks; the child creates a render device, queries its identity and writes three lines to a pipe.
 * The parent calls Take, which reads to the end of the pipe, reaps the child and splits the
 * answer. Start must run before SDL's video system is up.
 */
#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <cstring>

#include "engine/platform/AdapterIdentity.h"
#include "engine/platform/RenderDevice.h"

namespace Vell {

namespace {

std::string LibraryOf(const void* symbol) {
    Dl_info info{};
    if (!symbol || dladdr(symbol, &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

bool IsHeadless(const char* driver) {
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// The answer travels as three lines; a name with a line break in it is cut there.
std::string Line(const std::string& text) { return text.substr(0, text.find('\n')) + '\n'; }

class ForkedAdapterProbe final : public AdapterProbe {
public:
    ForkedAdapterProbe(pid_t child, int pipe) : mChild(child), mPipe(pipe) {}
    ~ForkedAdapterProbe() override { Reap(true); }

    // Blocks until the child closes its end of the pipe or 20 seconds have passed. A second call
    // finds the pipe closed and returns false.
    bool Take(std::string& renderer, AdapterIdentity& identity) override {
        std::string answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char buffer[512];
        while (mPipe >= 0) {
            // Recomputed on each pass, so interrupted or partial reads do not extend the deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            pollfd fd{mPipe, POLLIN, 0};
            const int ready = left.count() > 0 ? poll(&fd, 1, int(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break; // no answer in time: the child is ended below
            const ssize_t got = read(mPipe, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR) continue;
            // Zero is the normal end: the child has exited and its write end is closed. The size
            // test comes before the append, so the answer stays within 65536 + 512 bytes.
            if (got <= 0 || answer.size() > 64 * 1024) break;
            answer.append(buffer, size_t(got));
        }
        // Three line breaks mark a whole answer. A child that crashed, ran out of time or got no
        // device leaves fewer.
        const bool complete = mPipe >= 0 && std::count(answer.begin(), answer.end(), '\n') == 3;
        Reap(!complete);
        if (!complete) return false;
        const size_t a = answer.find('\n'), b = answer.find('\n', a + 1);
        renderer = answer.substr(0, a);
        identity.driver = answer.substr(a + 1, b - a - 1);
        // Drops the last line break. For "r\nd\nx\n" the size is 6 and b is 3, so one character is
        // taken from position 4: "x".
        identity.description = answer.substr(b + 1, answer.size() - b - 2);
        return !renderer.empty();
    }

private:
    // Both fields become -1 here, so the destructor does nothing more after Take. Without the
    // kill, waitpid relies on the child ending by itself, which it does soon after sending a
    // complete answer.
    void Reap(bool kill) {
        if (mPipe >= 0) close(mPipe);
        mPipe = -1;
        if (mChild <= 0) return;
        if (kill) ::kill(mChild, SIGKILL);
        while (waitpid(mChild, nullptr, 0) < 0 && errno == EINTR) {}
        mChild = -1;
    }

    pid_t mChild;
    int mPipe;
};

} // namespace

bool IsSoftwareRenderer(const std::string& description) {
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (description.find(software) != std::string::npos) return true;
    return false;
}

std::unique_ptr<AdapterProbe> AdapterProbe::Start() {
    // A child of a process whose video system is up would talk to the window system over the parent's connection.
    if (SDL_WasInit(SDL_INIT_VIDEO) || IsHeadless(SDL_getenv("SDL_VIDEODRIVER"))) return nullptr;
    int fds[2];
    // O_CLOEXEC keeps both ends out of any program started later; an inherited write end would
    // hold back the end of file that Take waits for.
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    if (child == 0) {
        close(fds[0]);
        // A driver that crashes here ends the child alone, not in the game's crash report.
        for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) signal(sig, SIG_DFL);
        std::string answer;
        if (auto device = CreateRenderDevice(nullptr, 100, 100)) {
            const std::string renderer = device->Caps().name;
            const AdapterIdentity identity = QueryAdapterIdentity(renderer);
            answer = Line(renderer) + Line(identity.driver) + Line(identity.description);
        }
        // write may accept only part of the answer, so the loop goes on from what was sent.
        for (size_t sent = 0; sent < answer.size();) {
            const ssize_t n = write(fds[1], answer.data() + sent, answer.size() - sent);
            if (n <= 0) break;
            sent += size_t(n);
        }
        // Nothing of the parent's is torn down here: its windows, files and exit handlers are not the child's.
        _exit(0);
    }
    // The parent has to drop its copy of the write end, or read would never report the end of
    // file.
    close(fds[1]);
    return std::make_unique<ForkedAdapterProbe>(child, fds[0]);
}

AdapterIdentity QueryAdapterIdentity(const std::string& rendererName) {
    AdapterIdentity identity;
    // A prefix test, so "opengles2" passes as well as "opengl". The GL string can be asked for
    // only while a context is current.
    if (rendererName.rfind("opengl", 0) == 0 && SDL_GL_GetCurrentContext()) {
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned kRenderer = 0x1F01; // GL_RENDERER
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (getString) {
            if (const unsigned char* name = getString(kRenderer))
                identity.description = reinterpret_cast<const char*>(name);
            identity.driver = LibraryOf(reinterpret_cast<const void*>(getString));
        }
    }
    // Without a GL description, the renderer's name stands in, and the driver becomes the path of
    // the library that holds SDL_CreateRenderer.
    if (identity.description.empty()) {
        identity.description = rendererName;
        identity.driver = LibraryOf(reinterpret_cast<const void*>(&SDL_CreateRenderer));
    }
    return identity;
}

} // namespace Vell
