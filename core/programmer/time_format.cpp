/*
 * Formats periods, fades, times of day and timecode into the caller's text buffers, and reads a
 * typed speed back into milliseconds. Speeds pass through one formatter, which picks seconds, BPM
 * or frames by the speed_display setting; the parser switches on the same setting, so a typed
 * number is taken in the units on show. Times of day and timecode are split from counts of
 * hundredths of a second.
 */
#include "core/programmer/time_format.h"

#include "core/input/formatting_settings.h"
#include "core/input/tick_seconds.h"

#include <cstdio>

int format_speed(uint32_t period_ms, char* out, uint32_t flags) {
    if (!out) return 0;
    const double secs = period_ms / 1000.0;
    // A zero period has no tempo, so it counts as 1000 BPM instead of dividing by zero.
    const double bpm = secs > 0 ? 60 / secs : 1000;
    const int n = format_text_capacity;
    switch (formatting_settings.speed_display) {
        case 0:
            if (flags & 1)
                std::snprintf(out, n, "%i BPM", int(bpm));
            else
                std::snprintf(out, n, "%.2fs", secs);
            // Overwrites the text chosen above, so bit 0 of flags matters only outside this range.
            // A period of 500 ms shows "0.50s    120 BPM".
            if (secs >= 0.01 && secs < 3.0) std::snprintf(out, n, "%.2fs    %i BPM", secs, int(bpm));
            break;
        case 1:
            // Slow periods switch to seconds: 6000 ms is exactly 10 BPM and shows "6.00s".
            if (bpm > 10)
                std::snprintf(out, n, "%i BPM", int(bpm));
            else
                std::snprintf(out, n, "%.2fs", secs);
            break;
        case 2: std::snprintf(out, n, "%.2fs", secs); break;
        case 3: std::snprintf(out, n, "%i frms", int(secs * 24)); break;
        case 4: std::snprintf(out, n, "%i frms", int(secs * 30)); break;
        default: out[0] = 0; break;
    }
    return 1;
}

// Each unit of fraction adds six hundredths of a tick: 10 ticks and fraction 5 make 10.3 ticks.
// The part of a millisecond left over is dropped.
int format_tick_speed(uint16_t ticks, uint16_t fraction, char* out, uint32_t flags) {
    const double ms = (ticks * 100.0 + fraction * 6.0) / engine_ticks_per_second / 100 * 1000;
    return format_speed(uint32_t(ms), out, flags);
}

uint32_t parse_speed_entry(const char* typed) {
    float x = 0;
    if (!typed || std::sscanf(typed, "%f", &x) != 1) x = 0;
    if (x < 0) x = 0;   // a period is never negative
    switch (formatting_settings.speed_display) {
        case 0:
        case 1:
            // Numbers above 10 and up to 1000 are read as BPM, others as seconds: 120 gives 500
            // ms, while 10 gives 10000 ms.
            if (x > 10 && x <= 1000) return uint32_t(60 / x * 1000);
            return uint32_t(x * 1000);
        case 2: return uint32_t(x * 1000);
        case 3: return uint32_t(x / 24 * 1000);
        case 4: return uint32_t(x / 30 * 1000);
        default: return 0;
    }
}

// Below 300 ms, or in fine mode, the value moves by 1 whatever the size of delta. Above that a
// delta of one still moves by 1, and larger ones by 16 per unit up to a fiftieth of the value:
// 1000 with delta 3 asks for 48 and gets 20. The result is never 0.
void adjust_speed_value(uint32_t* value, int delta, bool fine) {
    uint32_t v = *value;
    if (delta == 0) {
        // unchanged, apart from the 0 below
    } else if (v < 300 || fine) {
        v = delta > 0 ? v + 1 : (v > 0 ? v - 1 : 0);
    } else {
        const int64_t limit = v / 50;
        int64_t step = (delta == 1 || delta == -1) ? delta : int64_t(16) * delta;
        if (step > limit) step = limit;
        if (step < -limit) step = -limit;
        v = uint32_t(int64_t(v) + step);
    }
    *value = v == 0 ? 1 : v;
}

void format_time_change(char* out, float old_ticks, float new_ticks, bool present) {
    if (!present) std::snprintf(out, format_text_capacity, "%s", "None");
    else if (old_ticks == new_ticks) std::snprintf(out, format_text_capacity, "%.2fs", ticks_to_seconds(uint32_t(old_ticks)));
    else
        std::snprintf(out, format_text_capacity, "%.2fs > %.2fs", ticks_to_seconds(uint32_t(old_ticks)),
                      ticks_to_seconds(uint32_t(new_ticks)));
}

// A first time of 0 is left out: 1.5 and 2 give "1.50/2.00s", 0 and 2 give "2.00s".
void format_delay_fade_time(char* out, float first_seconds, float second_seconds) {
    if (first_seconds != 0)
        std::snprintf(out, format_text_capacity, "%.2f/%.2fs", first_seconds, second_seconds);
    else
        std::snprintf(out, format_text_capacity, "%.2fs", second_seconds);
}

void format_fade_type(char* out, uint32_t type, bool present) {
    // Stays for a type that matches none of the values below.
    const char* text = "User";
    if (!present) text = "None";
    else if (type == 0) text = "Default";
    else if (type == 0x10000) text = "Fade";
    else if (type == 0x20000) text = "Snap at start";
    else if (type == 0x30000) text = "Snap at end";
    else if (type == 0x40000) text = "Damped";
    else if (type == 0x50000) text = "Slow start";
    else if (type == 0x60000) text = "Slow end";
    else if (type == 0xFFFFFFFF) text = "Mixed";
    std::snprintf(out, format_text_capacity, "%s", text);
}

// The word uses the trigger bits of timed_triggers.h: 24 bits of hundredths with the sun and
// wildcard flags above them. An offset of 180000 after sunset gives "S+00/30/00"; an offset of 0
// gives just "Sunset".
int format_time_of_day(char* out, uint32_t word) {
    const uint32_t t = word & 0xFFFFFF;
    // The 24-bit time reaches at most 46 hours, so two digits and the terminator fit.
    char parts[3][8];
    const uint32_t values[3] = {t / 360000, (t % 360000) / 6000, (t % 6000) / 100};
    const uint32_t wildcards[3] = {1u << 31, 1u << 30, 1u << 29};
    for (int i = 0; i < 3; ++i) {
        if (word & wildcards[i])
            std::snprintf(parts[i], sizeof parts[i], "*");
        else
            std::snprintf(parts[i], sizeof parts[i], "%02i", int(values[i]));
    }
    const bool sun = word & (1u << 28);
    const bool sunset = word & (1u << 27);
    if (!sun)
        std::snprintf(out, format_text_capacity, "%s/%s/%s", parts[0], parts[1], parts[2]);
    else if (t != 0)
        std::snprintf(out, format_text_capacity, "%c%c%s/%s/%s", sunset ? 'S' : 'R', (word & (1u << 26)) ? '+' : '-',
                      parts[0], parts[1], parts[2]);
    else
        std::snprintf(out, format_text_capacity, "%s", sunset ? "Sunset" : "Sunrise");
    return 1;
}

// 366150 hundredths give "1/01/01.50". A length of 0 or less writes nothing, though the result is
// still 1.
int format_timecode(char* out, int length, uint32_t t) {
    if (length > 0)
        std::snprintf(out, size_t(length), "%i/%02i/%02i.%02i", int(t / 360000), int(t % 360000 / 6000),
                      int(t % 6000 / 100), int(t % 100));
    return 1;
}
