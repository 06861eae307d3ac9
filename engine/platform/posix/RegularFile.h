#pragma once
// Opening a file by a name that a user's folder holds (a data file, a report, settings, a lock) for reading or
// writing, taking it only when it is a regular file. A FIFO there would block the open until a peer comes (for good,
// when none does), a device never ends or may do anything, and a folder reports a size it does not have; each is
// refused as a missing file would be, and the caller takes its own fallback. Safe inside a signal handler: plain
// system calls only.
#include <fcntl.h>

namespace Vell {

// open(2) with the flags and mode, plus O_NONBLOCK (for the open itself only: it is cleared again), O_CLOEXEC and
// O_NOCTTY. The descriptor, or -1: errno tells why, EINVAL for something other than a regular file.
int OpenRegularFile(const char* path, int flags, mode_t mode = 0);
// The same for a name inside an open folder (openat(2)).
int OpenRegularFileAt(int folder, const char* name, int flags, mode_t mode = 0);

} // namespace Vell
