/*
 * Converts between fine units (milliseconds, thousandths, per-mille) and the coarser ticks, step
 * fractions and 8.8 values. Conversion to the coarse unit truncates, so the reverse functions
 * nudge their result up, or test it by converting it back, to land on a value that yields the same
 * coarse number.
 */
#include "core/engine/time_conversions.h"

namespace {
constexpr double ticks_per_second = 33.3333;
uint32_t single(double v) { return uint32_t(float(v)); }
}  // namespace

int32_t engine_ms_to_ticks(uint32_t ms) {
    uint32_t ticks = single(double(ms) * ticks_per_second / 1000.0);
    return ticks > 65535 ? -1 : int32_t(ticks);
}

// Truncates, then adds one so that the result lies inside its tick: tick 1 is 30.00003 ms and
// becomes 31, which converts back to 1, whereas 30 would give 0.
uint32_t engine_ticks_to_ms(uint16_t ticks) {
    if (ticks == 0) return 0;
    return single(double(ticks) * 1000.0 / ticks_per_second) + 1;
}

uint32_t engine_ms_to_sixteenth_ticks(uint32_t ms) { return single(double(ms) * ticks_per_second * 16.0 / 1000.0); }

uint32_t engine_sixteenth_ticks_to_ms(uint32_t n) {
    if (n == 0) return 0;
    return single(double(n) * 1000.0 / 533.3328) + 1;
}

void permille_to_fraction(uint16_t* whole, uint16_t* part, uint16_t count, uint16_t parts, uint16_t value) {
    if (count == 0 || parts == 0) {
        *whole = 0;
        *part = 0;
        return;
    }
    *whole = uint16_t(uint64_t(double(value) * count / 1000.0) % count);
    *part = uint16_t(uint64_t(double(value) * count * parts / 1000.0) % parts);
}

uint16_t fraction_to_permille(uint16_t whole, uint16_t part, uint16_t count, uint16_t parts) {
    if (count == 0 || parts == 0) return 0;
    double r = (double(whole) + double(part) / parts) * 1000.0 / count;
    int64_t result = int64_t(r);
    double x = double(count) * double(result);
    // Whole 1, part 0 with count 3 and parts 10 truncates to 333, which reads back as part 9, so
    // the result is raised to 334.
    uint64_t back_part = uint64_t(x * parts / 1000.0) % parts;
    uint64_t back_whole = uint64_t(x / 1000.0) % count;
    if (back_part != part || back_whole < whole)
        ++result;
    else if (back_whole > whole)
        --result;
    if (result >= 65536) return 20000;
    return uint16_t(result < 0 ? 0 : result);
}

uint32_t fixed_to_thousandths(uint16_t whole, uint16_t fraction) {
    uint32_t value = uint32_t((double(whole) + double(fraction) / 256.0) * 1000.0);
    uint16_t w, f;
    thousandths_to_fixed(&w, &f, uint16_t(value));
    if (w != whole || f != fraction) ++value;
    return value;
}

void thousandths_to_fixed(uint16_t* whole, uint16_t* fraction, uint16_t value) {
    *whole = uint16_t(value / 1000);
    *fraction = uint16_t((double(value) / 1000.0 - *whole) * 256.0);
}

// Needs permille at most 1000, since the unsigned subtraction would wrap.
uint16_t remaining_permille_to_span(uint16_t permille, uint16_t span) {
    return uint16_t((uint32_t(1000u - permille) * span) / 1000u);
}

uint16_t span_to_remaining_permille(uint16_t offset, uint16_t span) {
    if (span == 0 || offset == 0) return 1000;
    if (offset >= span) return 0;
    uint32_t e = uint32_t(offset) * 1000u / span;
    // Offset 1 of span 3 gives e 333, but 667 maps back to 0, so 666 is returned.
    if (remaining_permille_to_span(uint16_t(1000 - e), span) == offset) return uint16_t(1000 - e);
    return e == 1000 ? 0 : uint16_t(999 - e);
}
