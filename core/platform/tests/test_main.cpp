// The main() of every test program: before any test runs it puts the process on a clock, a time
// zone, a locale and a core count of its own, so no test sees how long the machine has been up,
// the time of day, the zone or language the machine is set to, how many cores it has or its display.
#include "core/platform/clock.h"
#include "core/platform/processors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

// A clock that starts at fixed readings and then runs at the real rate, so waits still end:
// the monotonic reading starts far from zero (as on a machine up for days) and the wall clock
// at midday, far from a change of date.
struct TestProgramClock : platform::ClockSource {
    static constexpr uint64_t start_ms = 1'000'000'000;   // about 11.5 days
    static constexpr int64_t wall_start_s = 1718452800;    // Sat 15 Jun 2024 12:00:00 UTC
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    uint64_t elapsed_ms() const {
        using namespace std::chrono;
        return uint64_t(duration_cast<milliseconds>(steady_clock::now() - started).count());
    }
    uint64_t monotonic_ms() override { return start_ms + elapsed_ms(); }
    int64_t wall_time_s() override { return wall_start_s + int64_t(elapsed_ms() / 1000); }
};

TestProgramClock test_program_clock;

void settle_machine_dependent_state() {
    // Programs the tests start inherit these too.
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    // Widgets draw offscreen unless a test asks for a display of its own (its own Xvfb).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "C");
    platform::set_default_clock(&test_program_clock);
    platform::set_clock(nullptr);
    platform::set_processor_count(8);
}

}  // namespace

int main(int argc, char** argv) {
    settle_machine_dependent_state();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
