#include <gtest/gtest.h>

#include "framework/rtl/Clock.h"
#include "framework/rtl/Timers.h"

using namespace rtl;

TEST(TimerLimitTest, NewTimersPastTheLimitAreRefusedAndRestartsStillWork) {
    TScopedManualClock clock{46000.0, 5000};
    TTimerService timers;
    EXPECT_EQ(timers.MaxTimers(), TTimerService::DefaultMaxTimers);
    int owner = 0;
    int fired = 0;
    timers.SetMaxTimers(2);
    EXPECT_EQ(timers.SetTimer(&owner, 1, 100, [&] { ++fired; }), 1u);
    EXPECT_EQ(timers.SetTimer(nullptr, 0, 100, [&] { ++fired; }), 1u);
    // Full: a new timer is refused and nothing is registered for it.
    EXPECT_EQ(timers.SetTimer(&owner, 2, 100, [&] { ++fired; }), 0u);
    EXPECT_EQ(timers.SetTimer(nullptr, 0, 100, [&] { ++fired; }), 0u);
    EXPECT_FALSE(timers.TimerExists(&owner, 2));
    EXPECT_EQ(timers.TimerCount(), 2);
    // An existing timer restarts at the limit.
    EXPECT_EQ(timers.SetTimer(&owner, 1, 50, [&] { fired += 10; }), 1u);
    clock.Advance(50);
    EXPECT_EQ(timers.ProcessTimers(), 1);
    EXPECT_EQ(fired, 10);
    // A killed timer frees its place.
    timers.KillTimer(&owner, 1);
    EXPECT_EQ(timers.SetTimer(&owner, 2, 100, [] {}), 2u);
}
