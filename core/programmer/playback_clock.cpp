/*
 * Derives a playback's timecode from the engine clock, its stored start and its offset; setting a
 * time rewrites only the offset, leaving the start alone.
 */
#include "core/programmer/playback_clock.h"

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/programmer/playback_tables.h"

namespace {

// Hundredths since the playback's start, without the offset.
int64_t elapsed(uint16_t p) {
    const PlaybackStateTable& ps = playback_state;
    // The hundredths difference may be negative: start 10.90 and now 12.10 give 200 + 10 - 90 =
    // 120.
    return (int64_t(engine::engine_clock_seconds.load()) - ps.start_seconds[p]) * 100 +
           int64_t(engine::engine_clock_hundredths.load()) - ps.start_hundredths[p];
}

}  // namespace

int playback_elapsed_time(uint16_t p) {
    if (p >= playback_count) return 0;
    const PlaybackStateTable& ps = playback_state;
    const int64_t t = elapsed(p) + int64_t(ps.time_offset_seconds[p]) * 100 + ps.time_offset_hundredths[p];
    return t < 0 ? 0 : t > 0x7fffffff ? 0x7fffffff : int(t);
}

void set_playback_internal_timecode(uint16_t p, uint32_t t) {
    if (p >= playback_count) return;
    const int64_t w = int64_t(t) - elapsed(p);
    PlaybackStateTable& ps = playback_state;
    // Division truncates toward zero, so both parts carry the sign of w and add back to it: -750
    // becomes -7 and -50.
    ps.time_offset_seconds[p] = int32_t(w / 100);
    ps.time_offset_hundredths[p] = int32_t(w % 100);
    engine::engine_post_playback_time_offset(p, uint32_t(ps.time_offset_seconds[p]),
                                             uint32_t(ps.time_offset_hundredths[p]));
}
