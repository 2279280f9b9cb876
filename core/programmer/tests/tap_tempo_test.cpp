/*
 * Taps are made by setting the global engine tick by hand, so periods come out exact without
 * waiting. One tick counts as 30 ms: taps 20 ticks apart give 600.
 */
#include "core/programmer/tap_tempo.h"

#include "core/engine/engine_clock.h"

#include <gtest/gtest.h>

namespace {

struct TapTempoTest : ::testing::Test {
    TapTempo record{};
    void SetUp() override {
        last_tap_period_ms = 0;
    }
    uint32_t tap(uint32_t at) {
        engine::engine_tick = at;
        return tap_tempo(record);
    }
};

TEST_F(TapTempoTest, SteadyTapsThenARestart) {
    EXPECT_EQ(tap(100), 0u);
    EXPECT_EQ(tap(120), 600u);
    EXPECT_EQ(tap(140), 600u);
    EXPECT_EQ(tap(160), 600u);
    EXPECT_EQ(record.count, 4);
    EXPECT_EQ(tap(300), 4200u);   // gap 140 is at least twice 20: a new tempo
    EXPECT_EQ(record.count, 2);
    EXPECT_EQ(record.stamps[0], 160u);
    EXPECT_EQ(last_tap_period_ms, 4200u);
}

TEST_F(TapTempoTest, AFullRecordDropsItsOldestTap) {
    // The record holds four stamps, so the fifth tap at 220 pushes out the one at 100.
    for (uint32_t t : {100u, 130u, 160u, 190u}) tap(t);
    EXPECT_EQ(tap(220), 900u);
    EXPECT_EQ(record.stamps[0], 130u);
    EXPECT_EQ(record.stamps[3], 220u);
}

TEST_F(TapTempoTest, OutOfRangePeriodsAreNotKept) {
    tap(100);
    EXPECT_EQ(tap(100 + 400), 0u);   // 12 s: longer than 9999 ms
    EXPECT_EQ(last_tap_period_ms, 0u);
}

TEST_F(TapTempoTest, APauseOfTwoBeatsExpiresTheRecord) {
    tap(100);
    tap(120);
    // 19 ticks after the last tap is under two beats of 20, so the record stays; at 160 the pause
    // is 40 and it empties.
    engine::engine_tick = 139;
    expire_tap_tempo(record);
    EXPECT_EQ(record.count, 2);
    engine::engine_tick = 160;
    expire_tap_tempo(record);
    EXPECT_EQ(record.count, 0);
}

}  // namespace
