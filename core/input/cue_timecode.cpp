/*
 * Converts cue ids between floats and packed integers, and does arithmetic on timecodes held as
 * whole seconds x 100 plus a remainder. The remainder counts either frames or hundredths, so the
 * caller has to say which; frame counts follow the rate in the formatting settings. The
 * conversions truncate, which is why the nudge is added before scaling.
 */
#include "core/input/cue_timecode.h"

#include "core/input/formatting_settings.h"

#include <cmath>

namespace {
// The same small nudge round_cue_id uses, so 1.15 held as 1.1499999 packs as 1.15.
constexpr double cue_id_nudge = 0.0011;
}  // namespace

int cue_id_equal(float a, float b) { return std::fabs(a - b) < 0.005f ? 1 : 0; }

float round_cue_id(float id) { return float(int64_t((id + cue_id_nudge) * 100)) / 100; }

float unpack_cue_id(uint32_t packed) { return float(packed & 0xFF) / 100 + float(packed >> 8); }

uint32_t pack_cue_id(float id) {
    const double nudged = id + cue_id_nudge;
    return uint32_t(int64_t(nudged)) * 256 + uint32_t(int64_t(nudged * 100) % 100);
}

uint32_t timecode_add_sub(uint32_t a, uint32_t b, char operation, bool hundredths) {
    const uint32_t fps = hundredths ? 100 : uint32_t(timecode_frame_rate());
    if (operation == '+') {
        // At 25 frames a second, 120 + 110 gives 30 frames, which carries over to 305.
        const uint32_t g = a % 100 + b % 100;
        if (g < fps) return a + b;
        return (a / 100 + b / 100 + 1) * 100 + (g - fps);
    }
    if (operation == '-') {
        if (b >= a) return 0;
        // Borrows a second: at 25 frames, 305 - 110 gives 120.
        if (a % 100 < b % 100) return (a / 100 - b / 100 - 1) * 100 + (a % 100 + fps - b % 100);
        return a - b;
    }
    return b;
}

int32_t timecode_difference_ticks(uint32_t a, uint32_t b, uint32_t mode_flags) {
    if (mode_flags & 4) return int32_t(timecode_add_sub(a, b, '-', true) * engine_ticks_per_second / 100);
    if (mode_flags & 2) {
        const uint32_t c = timecode_add_sub(a, b, '-', false);
        return int32_t((c % 100) * engine_ticks_per_second / timecode_frame_rate() + (c / 100) * engine_ticks_per_second);
    }
    // Without either flag the result may be negative; the branches above stop at 0.
    return int32_t(a - b);
}

uint32_t frames_from_hundredths(uint32_t t) {
    return t / 100 * 100 + uint32_t(timecode_frame_rate()) * (t % 100) / 100;
}

uint32_t hundredths_from_frames(uint32_t t) { return t / 100 * 100 + (t % 100) * 100 / uint32_t(timecode_frame_rate()); }
