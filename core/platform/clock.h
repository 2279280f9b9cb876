#pragma once
// Monotonic and wall clocks behind one replaceable source, so timing code runs on a fake clock in tests.
#include <cstdint>
#include <ctime>

namespace platform {

struct ClockSource {
    virtual ~ClockSource() = default;
    virtual uint64_t monotonic_ms() = 0;   // milliseconds from an arbitrary start, never goes back
    virtual int64_t wall_time_s() = 0;     // seconds since 1970
};

// The clock every caller uses; the real one unless a test installed another.
ClockSource& clock();
void set_clock(ClockSource* source);   // null restores the default clock
// The clock set_clock(nullptr) goes back to: the real one unless a test program set its own.
void set_default_clock(ClockSource* source);   // null makes the real clock the default again

inline uint64_t monotonic_ms() { return clock().monotonic_ms(); }
inline int64_t wall_time_s() { return clock().wall_time_s(); }

// A clock that moves only when told to; its wall time follows its monotonic time.
struct ManualClock : ClockSource {
    uint64_t now_ms = 0;
    int64_t wall_base_s = 0;   // wall time at now_ms == 0
    uint64_t monotonic_ms() override { return now_ms; }
    int64_t wall_time_s() override { return wall_base_s + int64_t(now_ms / 1000); }
    void advance_ms(uint64_t ms) { now_ms += ms; }
};

}  // namespace platform
