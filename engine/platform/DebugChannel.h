#pragma once
// The script debugger's channel to an outside monitoring window, named by its window id on the X server that DISPLAY
// names: a client message of type "_VELL_SPY" (format 32, the two values in its first two words), and the window's
// title. An id that names no window, or no X server to reach, makes both do nothing. A thread of their own sends
// them: while the server answers everything is sent, every title too (a burst beyond the backlog waits for room); a
// server that has not answered for a second holds the caller no longer, the oldest waiting requests give way to new
// ones, and a title not sent yet gives way to a newer one for the same window. What is waiting when the program ends
// is sent first, for at most a second, and not at all to a server that does not answer.
#include <cstdint>
#include <memory>
#include <string>

namespace Vell {

void SendDebugChannelValues(std::int64_t window, std::int32_t first, std::int32_t second);
// The text is Windows-1252, as the scripts are.
void SetDebugChannelTitle(std::int64_t window, const std::string& text);

// For tests: waits at most timeoutMs until everything sent so far has reached the server; false when it has not.
bool WaitForDebugChannel(int timeoutMs);

// For tests: a window of a client of its own on the same X server, receiving what the two calls send.
class DebugChannelProbe {
public:
    DebugChannelProbe();
    ~DebugChannelProbe();
    DebugChannelProbe(const DebugChannelProbe&) = delete;
    DebugChannelProbe& operator=(const DebugChannelProbe&) = delete;

    // 0 when no X server could be reached.
    std::int64_t WindowId() const;
    // The next message's values; false when none arrives within a few seconds.
    bool NextValues(std::int32_t& first, std::int32_t& second);
    // The window's title, in UTF-8.
    std::string Title();
    // How many times the title was set so far, waiting a few seconds at most for it to reach `atLeast`.
    int TitleChanges(int atLeast);

private:
    struct State;
    std::unique_ptr<State> mState;
};

} // namespace Vell
