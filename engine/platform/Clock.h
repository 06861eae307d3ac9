#pragma once
// The clock service: a monotonic counter, the millisecond tick count, a cheap cycle counter for the profiler and
// sleeping. Everything reads time through the current tick source, so a test can install a manual one and step time
// by hand; sleeping on a manual source advances it instead of waiting.
#include <atomic>
#include <cstdint>

namespace Vell {

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual uint64_t Ticks() = 0;
    virtual uint64_t TicksPerSecond() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// A tick source that moves only when told to: one tick per microsecond.
class ManualTickSource : public TickSource {
public:
    ManualTickSource() = default;
    ManualTickSource(const ManualTickSource& other) : mTicks(other.mTicks.load()) {}
    ManualTickSource& operator=(const ManualTickSource& other) {
        mTicks.store(other.mTicks.load());
        return *this;
    }
    uint64_t Ticks() override { return mTicks.load(std::memory_order_relaxed); }
    uint64_t TicksPerSecond() override { return 1000000; }
    void Sleep(uint32_t milliseconds) override { AdvanceMillis(milliseconds); }
    void AdvanceMillis(double milliseconds) { AdvanceTicks(static_cast<uint64_t>(milliseconds * 1000.0)); }
    void AdvanceTicks(uint64_t ticks) { mTicks.fetch_add(ticks, std::memory_order_relaxed); }

private:
    // The cursor and loading threads read the clock while the main loop's sleeps advance it.
    std::atomic<uint64_t> mTicks{0};
};

// Installs a tick source (not owned); null goes back to the real monotonic clock.
void SetTickSource(TickSource* source);
bool IsRealTickSource();

uint64_t ClockTicks();
uint64_t ClockTicksPerSecond();
// Milliseconds since an arbitrary start, wrapping at 32 bits like the frame clock the game was written against.
uint32_t ClockMillis();
// The processor's cycle counter where there is one (the profiler's cheap time stamp); with a manual tick source, or on
// a processor without one, the tick count.
uint64_t CpuCycles();
void SleepMillis(uint32_t milliseconds);

} // namespace Vell
