/*
 * Checks that an installed manual clock supplies both readings until null removes it.
 */
#include "core/platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, InstalledManualClockIsUsedAndRemovedAgain) {
    platform::ManualClock fake;
    fake.wall_base_s = 1000;
    fake.advance_ms(2500);
    platform::set_clock(&fake);
    EXPECT_EQ(platform::monotonic_ms(), 2500u);
    // 1000 s plus 2500 ms, cut to whole seconds.
    EXPECT_EQ(platform::wall_time_s(), 1002);
    platform::set_clock(nullptr);
    EXPECT_GT(platform::wall_time_s(), 1600000000);
}
