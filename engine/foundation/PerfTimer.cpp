#include "engine/foundation/PerfTimer.h"

#include "engine/foundation/Common.h"
#include "engine/platform/Clock.h"

#include <map>
#include <vector>

namespace Vell {
namespace {

struct PerfEvent {
    const char* mLabel;
    uint64_t mTicks;
    bool mStart;
};

struct PerfRecord {
    int mCalls = 0;
    int mOpenCount = 0;
    uint64_t mOpenedAt = 0;
    uint64_t mTotalTicks = 0;
    double mLongest = 0;   // ticks during the run, milliseconds after it
    double mTotalMs = 0;
};

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return StringLessNoCase(a, b); }
};

struct Profiler {
    uint64_t mRunStart = 0;
    int mDepth = 0;
    std::vector<PerfEvent> mEvents; // reused from fold to fold
    uint64_t mOverhead = 0;
    double mRunTotalMs = 0;
    std::map<std::string, PerfRecord, NoCaseLess> mRecords;
    // Labels are constant strings, so the same pointer always means the same record; this spares the map search
    // for the common case of one section opened over and over.
    const char* mLastLabel = nullptr;
    PerfRecord* mLastRecord = nullptr;

    PerfRecord* Find(const char* label, bool create) {
        if (label == mLastLabel) return mLastRecord;
        PerfRecord* record = nullptr;
        if (create) {
            record = &mRecords[label];
        } else if (auto it = mRecords.find(label); it != mRecords.end()) {
            record = &it->second;
        }
        if (record) {
            mLastLabel = label;
            mLastRecord = record;
        }
        return record;
    }

    void Fold() {
        const uint64_t began = CpuCycles();
        for (const PerfEvent& event : mEvents) {
            if (event.mStart) {
                PerfRecord& record = *Find(event.mLabel, true);
                ++record.mCalls;
                if (record.mOpenCount++ == 0) record.mOpenedAt = event.mTicks;
                continue;
            }
            PerfRecord* found = Find(event.mLabel, false);
            if (!found || found->mOpenCount == 0) continue;
            PerfRecord& record = *found;
            if (--record.mOpenCount == 0) {
                const uint64_t span = event.mTicks - record.mOpenedAt;
                record.mTotalTicks += span;
                if (static_cast<double>(span) > record.mLongest) record.mLongest = static_cast<double>(span);
            }
        }
        mEvents.clear();
        mOverhead += CpuCycles() - began;
    }
};

Profiler& GetProfiler() {
    static Profiler sProfiler;
    return sProfiler;
}

uint64_t MeasureCpuTicksPerSecond() {
    // A hundredth of a second of the monotonic clock, counted in cycle-counter ticks.
    const uint64_t frequency = ClockTicksPerSecond();
    if (frequency == 0) return 0;
    const uint64_t target = ClockTicks() + frequency / 100;
    const uint64_t before = CpuCycles();
    while (ClockTicks() < target) {
    }
    return (CpuCycles() - before) * 100;
}

} // namespace

void PerfTimer::Start() {
    mStart = ClockTicks();
    mRunning = true;
}

void PerfTimer::Stop() {
    if (!mRunning) return;
    Measure();
    mRunning = false;
}

double PerfTimer::GetDuration() {
    if (mRunning) Measure();
    return mDuration;
}

void PerfTimer::Measure() {
    mDuration = static_cast<double>(ClockTicks() - mStart) * 1000.0 / static_cast<double>(ClockTicksPerSecond());
}

PerfTimer& GetPerfTimer() {
    static PerfTimer sTimer;
    return sTimer;
}

namespace PerfDetail {

bool gProfiling = false;

void QueueStart(const char* label) {
    Profiler& profiler = GetProfiler();
    ++profiler.mDepth;
    profiler.mEvents.push_back({label, CpuCycles(), true});
}

void QueueStop(const char* label) {
    Profiler& profiler = GetProfiler();
    // A run started inside open brackets sees their stops with nothing open; counting them would drive the depth
    // negative and no fold would ever happen again.
    if (profiler.mDepth <= 0) return;
    profiler.mEvents.push_back({label, CpuCycles(), false});
    if (--profiler.mDepth == 0) profiler.Fold();
}

} // namespace PerfDetail

void PerfBeginProfile() {
    Profiler& profiler = GetProfiler();
    GetCpuTicksPerSecond(); // calibrate before the run, never inside it
    profiler.mRecords.clear();
    profiler.mLastLabel = nullptr;
    profiler.mLastRecord = nullptr;
    profiler.mEvents.clear();
    profiler.mDepth = 0;
    profiler.mOverhead = 0;
    PerfDetail::gProfiling = true;
    profiler.mRunStart = CpuCycles();
}

void PerfEndProfile() {
    Profiler& profiler = GetProfiler();
    if (!PerfDetail::gProfiling) return;
    const uint64_t end = CpuCycles();
    profiler.Fold();
    PerfDetail::gProfiling = false;
    const double rate = static_cast<double>(GetCpuTicksPerSecond());
    const uint64_t elapsed = end - profiler.mRunStart;
    const uint64_t measured = elapsed > profiler.mOverhead ? elapsed - profiler.mOverhead : 0;
    profiler.mRunTotalMs = static_cast<double>(measured) * 1000.0 / rate;
    for (auto& [label, record] : profiler.mRecords) {
        record.mTotalMs = static_cast<double>(record.mTotalTicks) * 1000.0 / rate;
        record.mLongest = record.mLongest * 1000.0 / rate;
    }
}

std::string PerfGetResults() {
    const Profiler& profiler = GetProfiler();
    std::string text = StrFormat("Total Time: %.2f\n", profiler.mRunTotalMs);
    for (const auto& [label, record] : profiler.mRecords) {
        const double share = profiler.mRunTotalMs > 0 ? record.mTotalMs / profiler.mRunTotalMs * 100.0 : 0.0;
        const double average = record.mCalls > 0 ? record.mTotalMs / record.mCalls : 0.0;
        text += StrFormat("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", label.c_str(), record.mCalls,
                          share, record.mTotalMs, average, record.mLongest);
    }
    return text;
}

uint64_t GetCpuTicksPerSecond() {
    // With a manual clock the cycle counter is the clock itself, and waiting on it would never end.
    if (!IsRealTickSource()) return ClockTicksPerSecond() > 0 ? ClockTicksPerSecond() : 1;
    static const uint64_t sRate = [] {
        const uint64_t rate = MeasureCpuTicksPerSecond();
        return rate > 0 ? rate : 1;
    }();
    return sRate;
}

} // namespace Vell

