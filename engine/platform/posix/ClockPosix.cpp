// The clock service on POSIX: CLOCK_MONOTONIC in nanoseconds, the time-stamp counter on x86.
#include "engine/platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <time.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define VELL_HAVE_RDTSC 1
#endif

namespace Vell {
namespace {

// Serves time from a replaceable source: each call goes through Current(), which gives the source
// held in gSource, or the CLOCK_MONOTONIC one while that is null. CpuCycles reads the processor's
// counter only when no replacement is set, so a substituted clock governs it too.
class MonotonicTickSource : public TickSource {
public:
    uint64_t Ticks() override {
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
    }
    uint64_t TicksPerSecond() override { return 1000000000ull; }
    void Sleep(uint32_t milliseconds) override {
        timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
        // An interrupted sleep leaves the remaining time in wait, so the loop continues with the
        // rest instead of starting over.
        while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }
};

MonotonicTickSource gMonotonic;
std::atomic<TickSource*> gSource{nullptr};

TickSource& Current() {
    TickSource* source = gSource.load(std::memory_order_acquire);
    return source ? *source : gMonotonic;
}

} // namespace

void SetTickSource(TickSource* source) { gSource.store(source, std::memory_order_release); }
bool IsRealTickSource() { return gSource.load(std::memory_order_acquire) == nullptr; }

uint64_t ClockTicks() { return Current().Ticks(); }
uint64_t ClockTicksPerSecond() { return Current().TicksPerSecond(); }

uint32_t ClockMillis() {
    TickSource& source = Current();
    // The product needs 128 bits: nanoseconds times 1000 pass 64 bits after about 213 days. The
    // narrowed result wraps every 49.7 days.
    unsigned __int128 ms = static_cast<unsigned __int128>(source.Ticks()) * 1000u / source.TicksPerSecond();
    return static_cast<uint32_t>(ms);
}

uint64_t CpuCycles() {
#ifdef VELL_HAVE_RDTSC
    if (IsRealTickSource()) return __rdtsc();
#endif
    return ClockTicks();
}

void SleepMillis(uint32_t milliseconds) { Current().Sleep(milliseconds); }

} // namespace Vell
