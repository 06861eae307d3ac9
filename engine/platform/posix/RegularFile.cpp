/*
 * Opens a file without blocking, then checks on the open descriptor that it is a regular file.
 */
#include "engine/platform/posix/RegularFile.h"
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Vell {

int OpenRegularFileAt(int folder, const char* name, int flags, mode_t mode) {
    const int fd = ::openat(folder, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may itself change errno.
        errno = EINVAL;
        return -1;
    }
    // A caller that asked for O_NONBLOCK itself keeps it.
    if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OpenRegularFile(const char* path, int flags, mode_t mode) { return OpenRegularFileAt(AT_FDCWD, path, flags, mode); }

} // namespace Vell
