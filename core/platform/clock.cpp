/*
 * Keeps the process-wide clock in two atomic pointers, the source in use and the one a reset
 * returns to. Sources are not owned, so an installed one must outlive its use.
 */
#include "core/platform/clock.h"

#include <atomic>
#include <chrono>

namespace platform {
namespace {

struct SystemClock : ClockSource {
    uint64_t monotonic_ms() override {
        using namespace std::chrono;
        return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    int64_t wall_time_s() override { return int64_t(std::time(nullptr)); }
};

SystemClock system_clock;
std::atomic<ClockSource*> default_source{&system_clock};
std::atomic<ClockSource*> current{&system_clock};

}  // namespace

ClockSource& clock() { return *current.load(std::memory_order_acquire); }

void set_clock(ClockSource* source) {
    current.store(source ? source : default_source.load(std::memory_order_acquire), std::memory_order_release);
}

// Changes only the fallback; the source in use stays until set_clock(nullptr) runs.
void set_default_clock(ClockSource* source) {
    default_source.store(source ? source : &system_clock, std::memory_order_release);
}

}  // namespace platform
