/*
 * Replaces a whole file through a temporary one: the bytes are written beside the target, synced
 * and closed, and only then renamed over it. Another process opening the path therefore finds the
 * old content or the new, not a half-written mix. On a failure after the temporary file is made,
 * it is unlinked and the old target stays.
 */
#include "engine/platform/AtomicFile.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vell {

namespace {

// Bytes each WriteAll call may write before a simulated full disk; negative turns this off.
std::atomic<long long> gFaultAfter{-1};

void SetError(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return true;
    // Starting at 1 skips a leading slash: "/a/b" makes "/a", then "/a/b".
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        const std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Writes everything or reports failure; a short write is a failure, not a success.
bool WriteAll(int fd, const unsigned char* data, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        std::size_t chunk = length - done;
        const long long limit = gFaultAfter.load();
        if (limit >= 0) {
            if (static_cast<long long>(done) >= limit) {
                errno = ENOSPC;
                return false;
            }
            // With a limit of 10 and 25 bytes to write, at most 10 go out, then the next pass
            // fails with ENOSPC.
            chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(limit - static_cast<long long>(done)));
        }
        const ssize_t n = write(fd, data + done, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

void SetAtomicWriteFaultAfter(long long bytes) { gFaultAfter.store(bytes); }

bool WriteWholeFileAtomically(const std::string& path, const void* data, std::size_t length, std::string* error) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (!MakeFolders(folder)) {
        SetError(error, "cannot create " + folder);
        return false;
    }
    // Same folder as the target, because rename cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        SetError(error, "cannot create a temporary file beside " + path);
        return false;
    }
    // mkstemp creates the file as 0600, which the rename would carry over to the target.
    fchmod(fd, 0644);
    const bool written = WriteAll(fd, static_cast<const unsigned char*>(data), length) && fsync(fd) == 0;
    const int savedErrno = errno;
    const bool closed = close(fd) == 0;
    // Rename runs only after a good write and close, so the test below singles out its failure.
    if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
        if (written && closed) SetError(error, "cannot rename over " + path);
        else {
            errno = savedErrno;
            SetError(error, "cannot write " + path);
        }
        unlink(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

} // namespace Vell
