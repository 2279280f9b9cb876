#pragma once
// The times of a pass that runs every period on the clock: each pass is due one period after the
// last one was due, however long the pass took, so the rate is the period's and not the period's
// plus the work's. A pass found a whole period late starts the count afresh from then, so a stall
// is not followed by a burst of passes.
#include <cstdint>

struct PassSchedule {
    int64_t period_ms = 50;
    int64_t next_ms = -1;   // when the next pass is due; -1 before the first
};

// After a pass that ended at now_ms: how long to wait before the next one (0: at once).
int64_t pass_wait_ms(PassSchedule& schedule, int64_t now_ms);
