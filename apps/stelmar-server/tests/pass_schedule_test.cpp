// The capture output's pass on its clock: a simulated thread that waits as the schedule says,
// wakes a little late and works a while each pass, run on a counted clock.
#include "apps/stelmar-server/capture/pass_schedule.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct PassRun {
    int passes = 0;
    std::vector<int64_t> starts;
};

// Passes started in the first duration_ms when each wake-up comes late_ms after the wait and
// each pass takes work_ms; stall_at (a pass number) takes stall_ms instead.
PassRun simulate(int64_t duration_ms, int64_t late_ms, int64_t work_ms, int stall_at = -1, int64_t stall_ms = 0) {
    PassSchedule schedule;
    PassRun run;
    int64_t now = 0;
    int64_t wait = pass_wait_ms(schedule, now);
    while (true) {
        now += wait + late_ms;
        if (now >= duration_ms) break;
        run.starts.push_back(now);
        now += run.passes == stall_at ? stall_ms : work_ms;
        ++run.passes;
        wait = pass_wait_ms(schedule, now);
    }
    return run;
}

}  // namespace

TEST(PassSchedule, TwentyPassesASecondWhateverThePassTakesAndHowLateTheWakeUp) {
    struct Case {
        int64_t late_ms, work_ms;
    };
    for (const Case c : {Case{0, 0}, Case{1, 4}, Case{2, 10}, Case{0, 45}}) {
        const PassRun run = simulate(10000, c.late_ms, c.work_ms);
        EXPECT_NEAR(run.passes, 200, 1) << "late " << c.late_ms << " ms, work " << c.work_ms << " ms";
    }
}

TEST(PassSchedule, AStallIsFollowedByOnePassAtOnceAndThenTheOldPeriodNoBurst) {
    const PassRun run = simulate(2000, 0, 5, 10, 300);
    ASSERT_GT(run.starts.size(), 14u);
    // Pass 10 started at 550 and held on till 850: pass 11 at once, then every 50 ms from there.
    EXPECT_EQ(run.starts[10], 550);
    EXPECT_EQ(run.starts[11], 850);
    EXPECT_EQ(run.starts[12], 900);
    EXPECT_EQ(run.starts[13], 950);
}
