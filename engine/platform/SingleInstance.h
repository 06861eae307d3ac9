#pragma once
// One running copy per user and product: the first copy holds a lock on a lock file and listens on a private local
// socket; a later copy finds the lock taken, asks the first one (through the socket) to raise its window, and ends.
#include <functional>
#include <memory>
#include <string>

namespace Vell {

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // True when this process is the first copy (and now holds the lock).
    virtual bool Acquire(const std::string& name) = 0;
    // From a later copy: asks the first one to raise its window; false when it could not be reached.
    virtual bool NotifyFirst() = 0;
    // In the first copy: true once for every raise request that arrived since the last call (non-blocking).
    virtual bool PollRaiseRequest() = 0;
    // Watches for requests on a thread of its own, which calls `wake` when one arrives, so that the caller may sleep
    // in its own wait and poll only when woken. An empty `wake` stops the watch (it has ended on return).
    virtual void WatchRequests(std::function<void()> wake) = 0;
};

// Lock file and socket live in runtimeFolder. Empty: $XDG_RUNTIME_DIR, else vell-UID in $TMPDIR (or /tmp) when that
// is a real folder of this user's with mode 0700 (one closed to everyone else but lacking some of its owner's rights,
// as a strict umask makes it, is given them first), else a folder made for this process alone (removed with it).
// Whatever the umask, what is made here is its owner's to use, so every copy finds the same lock.
std::unique_ptr<SingleInstance> CreateSingleInstance(const std::string& runtimeFolder = std::string());

} // namespace Vell
