/*
 * Turns taps into a beat period by averaging over up to four stored tick stamps. A steady fifth
 * tap pushes out the oldest stamp, while an irregular one starts a new measurement from the last
 * two taps. expire_tap_tempo empties a record after a pause, judged against its latest gap.
 */
#include "core/programmer/tap_tempo.h"

#include "core/engine/engine_clock.h"
#include "core/input/formatting_settings.h"

uint32_t last_tap_period_ms = 0;
TapTempo playback_tap_records[tap_playback_count];

namespace {

// The taps of a steady beat: no equal stamps and neither gap twice the other.
bool irregular(uint32_t gap_now, uint32_t gap_prev) {
    // The zero tests come first because both gaps are divided by. After a gap of 20 ticks, 39
    // still passes and 40 does not.
    return gap_now == 0 || gap_prev == 0 || gap_now / gap_prev >= 2 || gap_prev / gap_now >= 2;
}

// The divisor is 33.3333 per gap: taps 20 ticks apart give 600 ms, and so do four taps spanning
// 60.
uint32_t period_over(uint32_t span_ticks, double ticks) { return uint32_t(span_ticks * 1000.0 / ticks); }

}  // namespace

uint32_t tap_tempo(TapTempo& r) {
    const uint32_t now = engine::engine_tick.load();
    const uint16_t n = r.count > 4 ? 4 : r.count;
    uint32_t period = 0;
    if (n >= 2 && irregular(now - r.stamps[n - 1], r.stamps[n - 1] - r.stamps[n - 2])) {
        const uint32_t last = r.stamps[n - 1];
        r.stamps[0] = last;
        r.stamps[1] = now;
        r.stamps[2] = r.stamps[3] = 0;
        r.count = 2;
        period = period_over(now - last, 33.3333);
    } else if (n == 4) {
        r.stamps[0] = r.stamps[1];
        r.stamps[1] = r.stamps[2];
        r.stamps[2] = r.stamps[3];
        r.stamps[3] = now;
        period = period_over(r.stamps[3] - r.stamps[0], 99.9999);
    } else {
        r.stamps[n] = now;
        r.count = uint16_t(n + 1);
        if (r.count == 4) period = period_over(r.stamps[3] - r.stamps[0], 99.9999);
        else if (r.count == 3) period = period_over(r.stamps[2] - r.stamps[0], 66.6666);
        else if (r.count == 2) period = period_over(r.stamps[1] - r.stamps[0], 33.3333);
    }
    if (period >= 1 && period <= 9999) {
        last_tap_period_ms = period;
        return period;
    }
    return 0;
}

int expire_tap_tempo(TapTempo& r) {
    if (r.count >= 2 && r.count <= 4) {
        const uint32_t last = r.stamps[r.count - 1], prev = r.stamps[r.count - 2];
        const uint32_t now = engine::engine_tick.load();
        // With the last gap at 20 ticks, the record is cleared from 40 ticks after the last tap.
        if (last == prev || (now - last) / (last - prev) >= 2) r = TapTempo{};
    }
    return 1;
}
