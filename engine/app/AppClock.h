#pragma once
// The main loop's time source: a millisecond counter that wraps like a 32-bit tick count, and a sleep. Tests give the
// application a fake clock whose sleep only advances the counter.
#include <cstdint>

namespace Vell {

class AppClock {
public:
    virtual ~AppClock() = default;
    virtual std::uint32_t GetTime() = 0;
    virtual void Sleep(int ms) = 0;
};

// The process's monotonic clock.
AppClock& GetRealAppClock();

} // namespace Vell
