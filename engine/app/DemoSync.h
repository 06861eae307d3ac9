#pragma once
// The demo stream as the synchronised operations see it: while recording each operation reports its answer, while
// playing it takes the recorded answer instead of asking the outside world. The demo recorder implements this.
#include <cstdint>
#include <vector>

namespace Vell {

enum DemoEventId {
    DEMO_REGISTRY_READ = 11,
    DEMO_REGISTRY_WRITE = 12,
    DEMO_FILE_EXISTS = 14,
    DEMO_FILE_READ = 15,
    DEMO_FILE_WRITE = 16,
    DEMO_SYNC_DATA = 18,
    DEMO_DISPLAY_MODE = 23,
};

class DemoSync {
public:
    virtual ~DemoSync() = default;
    virtual bool IsRecording() const = 0;
    virtual bool IsPlaying() const = 0;
    // After a close nothing more is replayed; the operations answer with their defaults.
    virtual bool PlaybackEnded() const = 0;
    virtual void Record(DemoEventId id, bool success, const std::vector<std::uint8_t>& data) = 0;
    // The next recorded answer; false when the stream has none.
    virtual bool Replay(DemoEventId id, bool& success, std::vector<std::uint8_t>& data) = 0;
};

} // namespace Vell
