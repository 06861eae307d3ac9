#pragma once
// Timing the engine itself: a stopwatch, and a section profiler whose brackets cost one flag test outside a
// profiling run. During a run each bracket only queues a time stamp; the queue is folded into per-label totals when
// the outermost bracket closes, and the folding time is left out of the run's total.
#include <cstdint>
#include <string>

namespace Vell {

class PerfTimer {
public:
    void Start();
    void Stop();
    // While running, measures up to now and keeps running.
    double GetDuration();
    bool IsRunning() const { return mRunning; }

private:
    void Measure();

    uint64_t mStart = 0;
    bool mRunning = false;
    double mDuration = 0;
};

// The stopwatch the developer overlays share.
PerfTimer& GetPerfTimer();

namespace PerfDetail {
extern bool gProfiling;
void QueueStart(const char* label);
void QueueStop(const char* label);
} // namespace PerfDetail

inline bool PerfIsProfiling() { return PerfDetail::gProfiling; }
// The label must outlive the run: a string literal naming the class and method.
inline void PerfStartTiming(const char* label) {
    if (PerfDetail::gProfiling) PerfDetail::QueueStart(label);
}
inline void PerfStopTiming(const char* label) {
    if (PerfDetail::gProfiling) PerfDetail::QueueStop(label);
}
void PerfBeginProfile();
void PerfEndProfile();
std::string PerfGetResults();
// Cycle-counter ticks per second, calibrated once; at least 1.
uint64_t GetCpuTicksPerSecond();

// Closes its bracket on every way out of a scope, exceptions included.
class PerfScope {
public:
    explicit PerfScope(const char* label) : mLabel(label) { PerfStartTiming(label); }
    ~PerfScope() { End(); }
    PerfScope(const PerfScope&) = delete;
    PerfScope& operator=(const PerfScope&) = delete;
    void End() {
        if (mActive) PerfStopTiming(mLabel);
        mActive = false;
    }

private:
    const char* mLabel;
    bool mActive = true;
};

} // namespace Vell
