// The main() of every test program: before any test runs it puts the process on a clock, a time
// zone, a locale and a core count of its own, so no test sees how long the machine has been up,
// the time of day, the zone or language the machine is set to, how many cores it has or its display.
#include "core/platform/clock.h"
#include "core/platform/processors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <string>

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

// CI installs every tool the tests need, so there a test that skipped did not test what it names:
// it fails the program. A test that skips because it runs in a process of its own says so with
// "runs elsewhere:" and stays a skip.
int fail_skipped_tests_in_ci(int status) {
    const char* ci = std::getenv("CI");
    if (status != 0 || ci == nullptr || std::string(ci) != "true") return status;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    int failed = 0;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            const testing::TestResult& result = *info.result();
            if (!result.Skipped()) continue;
            std::string why;
            for (int p = 0; p < result.total_part_count(); ++p)
                if (result.GetTestPartResult(p).skipped()) why = result.GetTestPartResult(p).message();
            if (why.find("runs elsewhere:") != std::string::npos) continue;
            std::fprintf(stderr, "Skipped in CI (a failure there): %s.%s: %s\n", suite.name(), info.name(),
                         why.c_str());
            ++failed;
        }
    }
    return failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    settle_machine_dependent_state();
    testing::InitGoogleTest(&argc, argv);
    return fail_skipped_tests_in_ci(RUN_ALL_TESTS());
}
