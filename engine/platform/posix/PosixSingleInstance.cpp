#include "engine/platform/SingleInstance.h"
#include "engine/platform/CrashSignals.h"
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace Vell {

namespace {

// Gives the owner of the entry at path the access a strict umask took away from it when it was made (a lock file of
// mode 0000 under a umask of 0777, a folder of 0500 under 0277), leaving the other bits as they are. Only an entry of
// this user's is changed, reached through a handle on the entry itself, never through a link in its place. True when
// the entry is ours and has the access afterwards.
bool GiveOwnerAccess(const std::string& path, mode_t access) {
    const int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && !S_ISLNK(st.st_mode) && st.st_uid == geteuid();
    if (ok && (st.st_mode & access) != access)
        ok = chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), (st.st_mode & 07777) | access) == 0;
    close(fd);
    return ok;
}

// A folder the lock and socket may live in: a real folder (not a link), this user's, closed to everyone else. One of
// ours that only a strict umask keeps from its owner is closed to everyone else as well: it is given back to its
// owner first, or no copy could ever make its lock there and each would take a folder of its own.
bool IsPrivateFolder(const std::string& folder) {
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    if ((st.st_mode & 0077) == 0 && (st.st_mode & 0700) != 0700) {
        if (!GiveOwnerAccess(folder, S_IRWXU) || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != getuid())
            return false;
    }
    return (st.st_mode & 0777) == 0700;
}

// $XDG_RUNTIME_DIR, else vell-UID in the temporary folder, taken only when it passes the checks above: in a folder
// every local user can write to, anyone may have made that name first to block the start, take the raise messages
// or plant a link. Then a private folder of our own is made instead (sets ownFolder), at the cost of not finding a
// copy started before. "" when even that fails.
std::string DefaultRuntimeFolder(bool& ownFolder) {
    ownFolder = false;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* tmp = std::getenv("TMPDIR");
    const std::string shared = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vell-" +
                               std::to_string(getuid());
    mkdir(shared.c_str(), 0700);
    if (IsPrivateFolder(shared)) return shared;
    std::string own = shared + "-XXXXXX";
    if (mkdtemp(own.data()) == nullptr) return {};
    GiveOwnerAccess(own, S_IRWXU);
    ownFolder = true;
    return own;
}

// Names tried for the lock before giving up on it: its own and the fallbacks after it.
constexpr int kLockNames = 8;

// The lock file at the path, made when missing: only a file of this user's, a plain one or a FIFO (which opens at once
// without waiting for a writer), is taken; anything else gives -1. The lock is taken on a file opened for reading
// only, which needs no right to write it, so a umask that takes the owner's writing away changes nothing. One that
// takes the reading too (0777 makes the file 0000) is given its reading back, by whichever copy meets it first: the
// copy that made it, or another one that came between that copy's making and mending it.
int OpenLockFile(const std::string& path) {
    constexpr int kFlags = O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(path.c_str(), kFlags, 0600);
    if (fd < 0 && errno == EACCES && GiveOwnerAccess(path, S_IRUSR)) fd = open(path.c_str(), kFlags, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    if ((st.st_mode & S_IRUSR) == 0) fchmod(fd, (st.st_mode & 07777) | S_IRUSR);
    return fd;
}

bool Occupied(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Socket and lock names: the product name with anything unusual replaced, so no name can leave the folder.
std::string SafeName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        out += plain ? c : '_';
    }
    return out.empty() ? "app" : out;
}

class PosixSingleInstance final : public SingleInstance {
public:
    explicit PosixSingleInstance(const std::string& folder)
        : mFolder(folder.empty() ? DefaultRuntimeFolder(mOwnFolder) : folder) {}

    ~PosixSingleInstance() override {
        WatchRequests(nullptr);
        if (mListen >= 0) {
            close(mListen);
            unlink(mSocketPath.c_str());
        }
        if (mLock >= 0) close(mLock);
        // A private folder made for this process alone goes with it.
        if (mOwnFolder) {
            if (!mLockPath.empty()) unlink(mLockPath.c_str());
            rmdir(mFolder.c_str());
        }
    }

    bool Acquire(const std::string& name) override {
        // Without a folder nothing can be decided: run rather than refuse to start.
        if (mFolder.empty()) return true;
        // Made here, it is its owner's to write and search whatever the umask took away.
        if (mkdir(mFolder.c_str(), 0700) == 0) GiveOwnerAccess(mFolder, S_IRWXU);
        const std::string base = mFolder + "/" + SafeName(name);
        mSocketPath = base + ".sock";
        // Something other than our own lock file in the lock's place (a folder, a link, a socket, another user's
        // file) cannot hold the lock, and skipping the lock for it would let every copy run. Every copy passes over
        // the same unusable names in the same order, so all of them meet on the first name that can hold it.
        for (int n = 0; n < kLockNames && mLock < 0; ++n) {
            std::string path = base + ".lock";
            if (n > 0) path.append("-").append(std::to_string(n));
            mLock = OpenLockFile(path);
            if (mLock >= 0) mLockPath = path;
            // Nothing in the way and still no file: the folder cannot be written, nothing can be decided; run
            // rather than refuse to start.
            else if (!Occupied(path)) return true;
        }
        // Every name taken by something else: as undecided as an unwritable folder.
        if (mLock < 0) return true;
        if (flock(mLock, LOCK_EX | LOCK_NB) != 0) {
            close(mLock);
            mLock = -1;
            return false;
        }
        Listen();
        return true;
    }

    bool NotifyFirst() override {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        if (!FillAddress(address)) {
            close(fd);
            return false;
        }
        // The connection is the request: a first copy that watches wakes on it and may take it and hang up before
        // the byte below arrives, so a failed send does not undo a request already made.
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        const char request = 'R';
        if (ok) (void)!send(fd, &request, 1, MSG_NOSIGNAL);
        close(fd);
        return ok;
    }

    bool PollRaiseRequest() override {
        if (mWatcher.joinable()) return mRaised.exchange(false);
        return AcceptRequests();
    }

    void WatchRequests(std::function<void()> wake) override {
        if (mWatcher.joinable()) {
            const char stop = 0;
            (void)!write(mStopPipe[1], &stop, 1);
            mWatcher.join();
            close(mStopPipe[0]);
            close(mStopPipe[1]);
        }
        if (!wake || mListen < 0 || pipe2(mStopPipe, O_CLOEXEC) != 0) return;
        // Asleep in poll until a copy connects: nothing is asked of the kernel while nobody does.
        mWatcher = StartThread([this, wake = std::move(wake)] {
            pollfd fds[2] = {{mListen, POLLIN, 0}, {mStopPipe[0], POLLIN, 0}};
            for (;;) {
                if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
                if (fds[1].revents != 0) return;
                if ((fds[0].revents & POLLIN) != 0 && AcceptRequests()) {
                    mRaised = true;
                    wake();
                }
            }
        });
    }

private:
    bool AcceptRequests() {
        if (mListen < 0) return false;
        bool raised = false;
        for (;;) {
            const int client = accept4(mListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0) break;
            // The request is one byte; a client that connects and says nothing still counts as a request.
            char request = 0;
            (void)recv(client, &request, 1, 0);
            close(client);
            raised = true;
        }
        return raised;
    }

    bool FillAddress(sockaddr_un& address) const {
        address.sun_family = AF_UNIX;
        if (mSocketPath.size() >= sizeof(address.sun_path)) return false;
        std::memcpy(address.sun_path, mSocketPath.c_str(), mSocketPath.size() + 1);
        return true;
    }

    void Listen() {
        sockaddr_un address{};
        if (!FillAddress(address)) return;
        // We hold the lock, so a socket file left here belongs to a copy that died.
        unlink(mSocketPath.c_str());
        mListen = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (mListen < 0) return;
        const mode_t old = umask(0077);
        const bool bound = bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        umask(old);
        if (!bound || listen(mListen, 4) != 0) {
            close(mListen);
            mListen = -1;
            return;
        }
        chmod(mSocketPath.c_str(), 0700);
    }

    bool mOwnFolder = false;  // declared before mFolder, which its initialiser sets
    std::string mFolder;
    std::string mSocketPath;
    std::string mLockPath;
    int mLock = -1;
    int mListen = -1;
    int mStopPipe[2] = {-1, -1};
    std::thread mWatcher;
    std::atomic<bool> mRaised{false};
};

} // namespace

std::unique_ptr<SingleInstance> CreateSingleInstance(const std::string& runtimeFolder) {
    return std::make_unique<PosixSingleInstance>(runtimeFolder);
}

} // namespace Vell
