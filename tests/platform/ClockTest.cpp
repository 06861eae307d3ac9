#include "engine/platform/Clock.h"

#include <gtest/gtest.h>

using namespace Vell;

TEST(Clock, RealClockNeverGoesBack) {
    ASSERT_TRUE(IsRealTickSource());
    uint64_t a = ClockTicks();
    SleepMillis(1);
    uint64_t b = ClockTicks();
    EXPECT_GE(b, a);
    EXPECT_GT(ClockTicksPerSecond(), 0u);
}

TEST(Clock, ManualSourceDrivesEveryReading) {
    ManualTickSource manual;
    SetTickSource(&manual);
    EXPECT_FALSE(IsRealTickSource());
    EXPECT_EQ(ClockMillis(), 0u);
    manual.AdvanceMillis(250);
    EXPECT_EQ(ClockMillis(), 250u);
    SleepMillis(50); // sleeping moves manual time instead of waiting
    EXPECT_EQ(ClockMillis(), 300u);
    EXPECT_EQ(CpuCycles(), ClockTicks());
    // The millisecond clock wraps at 32 bits like the frame clock.
    manual.AdvanceMillis(4294967296.0);
    EXPECT_EQ(ClockMillis(), 300u);
    SetTickSource(nullptr);
    EXPECT_TRUE(IsRealTickSource());
}
