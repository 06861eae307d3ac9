/*
 * Checks a stopwatch and a section profiler against exact times by replacing the tick source with
 * a hand-advanced clock. The fixture installs that clock before each test and removes it
 * afterwards, because the tick source and the profiling run are shared by the whole process.
 * Profiler tests open a run, bracket sections, end the run and then check the report text. The
 * last test runs on the real clock.
 */
#include "engine/foundation/PerfTimer.h"

#include "engine/platform/Clock.h"

#include <gtest/gtest.h>

using namespace Vell;

namespace {

// Every reading in these tests comes from a manual clock: one tick per microsecond.
class PerfTest : public ::testing::Test {
protected:
    void SetUp() override { SetTickSource(&mClock); }
    void TearDown() override {
        // A run left open would carry over into the next test, and the clock pointer must be
        // dropped before mClock is destroyed with the fixture.
        if (PerfIsProfiling()) PerfEndProfile();
        SetTickSource(nullptr);
    }
    ManualTickSource mClock;
};

} // namespace

TEST_F(PerfTest, StopwatchKeepsItsLastDuration) {
    PerfTimer timer;
    EXPECT_EQ(timer.GetDuration(), 0.0);
    timer.Start();
    mClock.AdvanceMillis(5);
    EXPECT_DOUBLE_EQ(timer.GetDuration(), 5.0);
    mClock.AdvanceMillis(2);
    EXPECT_DOUBLE_EQ(timer.GetDuration(), 7.0); // still running
    timer.Stop();
    mClock.AdvanceMillis(100);
    EXPECT_DOUBLE_EQ(timer.GetDuration(), 7.0);
    EXPECT_FALSE(timer.IsRunning());
}

TEST_F(PerfTest, ProfilerTotalsSectionsAcrossCase) {
    PerfBeginProfile();
    for (int i = 0; i < 2; ++i) {
        PerfStartTiming("Quest::Execute");
        mClock.AdvanceMillis(10);
        PerfStopTiming("quest::execute"); // another spelling of the same label
    }
    // Time outside any section counts only towards the total: 2 x 10 + 20 = 40 ms, of which the
    // section's 20 ms are 50%.
    mClock.AdvanceMillis(20);
    PerfEndProfile();
    EXPECT_EQ(PerfGetResults(),
              "Total Time: 40.00\n"
              "Quest::Execute (2 calls, %50.00 time): 20.00 (10.00 avg, 10.00 longest)\n");
}

TEST_F(PerfTest, RecursionCountsCallsAndMeasuresTheOutermostSpan) {
    PerfBeginProfile();
    PerfStartTiming("A");
    mClock.AdvanceMillis(1);
    {
        PerfScope inner("A");
        mClock.AdvanceMillis(3);
    }
    // The outer span is 1 + 3 + 1 = 5 ms. The nested call adds to the count but not to the time,
    // so the average is 5 / 2 = 2.50 and the longest is 5.00.
    mClock.AdvanceMillis(1);
    PerfStopTiming("A");
    PerfStopTiming("B"); // nothing open: ignored
    PerfEndProfile();
    EXPECT_EQ(PerfGetResults(), "Total Time: 5.00\nA (2 calls, %100.00 time): 5.00 (2.50 avg, 5.00 longest)\n");
}

TEST_F(PerfTest, IdleBracketsChangeNothing) {
    PerfBeginProfile();
    PerfStartTiming("Kept");
    mClock.AdvanceMillis(4);
    PerfStopTiming("Kept");
    PerfEndProfile();
    const std::string report = PerfGetResults();
    PerfStartTiming("Ignored");
    mClock.AdvanceMillis(4);
    PerfStopTiming("Ignored");
    EXPECT_EQ(PerfGetResults(), report);
}

TEST_F(PerfTest, RunStartedInsideOpenBracketsStaysBalanced) {
    PerfScope outer("Outer"); // opened before the run
    PerfBeginProfile();
    outer.End(); // its stop arrives at depth 0 and must not drive the depth negative
    PerfStartTiming("Inner");
    mClock.AdvanceMillis(2);
    PerfStopTiming("Inner");
    PerfEndProfile();
    EXPECT_EQ(PerfGetResults(), "Total Time: 2.00\nInner (1 calls, %100.00 time): 2.00 (2.00 avg, 2.00 longest)\n");
}

TEST_F(PerfTest, ScopesCloseOnExceptions) {
    PerfBeginProfile();
    try {
        PerfScope scope("Throws");
        mClock.AdvanceMillis(1);
        throw 1;
    } catch (int) {
    }
    PerfEndProfile();
    EXPECT_NE(PerfGetResults().find("Throws (1 calls"), std::string::npos);
    EXPECT_NE(PerfGetResults().find(": 1.00 ("), std::string::npos);
}

TEST(PerfCalibration, RealClockRateIsPositive) {
    ASSERT_TRUE(IsRealTickSource());
    EXPECT_GE(GetCpuTicksPerSecond(), 1u);
    EXPECT_EQ(GetCpuTicksPerSecond(), GetCpuTicksPerSecond()); // measured once, then kept
}
