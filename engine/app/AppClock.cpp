#include "engine/app/AppClock.h"
#include <chrono>
#include <thread>

namespace Vell {

namespace {

class RealAppClock final : public AppClock {
public:
    std::uint32_t GetTime() override {
        const auto since = std::chrono::steady_clock::now() - mStart;
        // Starts at 1 so that 0 can mean "not sampled yet" to callers that keep times.
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) + 1;
    }
    void Sleep(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

private:
    const std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

} // namespace

AppClock& GetRealAppClock() {
    static RealAppClock clock;
    return clock;
}

} // namespace Vell
