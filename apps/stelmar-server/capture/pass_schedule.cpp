/*
 * Advances the due time by one period: due 100, period 50, ended 120 waits 30.
 */
#include "apps/stelmar-server/capture/pass_schedule.h"

#include <algorithm>

int64_t pass_wait_ms(PassSchedule& s, int64_t now_ms) {
    if (s.next_ms < 0) s.next_ms = now_ms;
    s.next_ms += s.period_ms;
    if (s.next_ms + s.period_ms <= now_ms) s.next_ms = now_ms;
    return std::max<int64_t>(0, s.next_ms - now_ms);
}
