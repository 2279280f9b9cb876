/*
 * Holds the shared formatting settings and the helpers that read them or turn ticks into time. The
 * settings are read on each call, so a change takes effect at once.
 */
#include "core/input/formatting_settings.h"
#include "core/input/tick_seconds.h"

FormattingSettings formatting_settings;

uint32_t timecode_frame_rate() {
    switch (formatting_settings.timecode_frame_type) {
        case 1:
        case 2: return 30;
        case 3: return 24;
        default: return 25;
    }
}

uint32_t ticks_to_hundredths(uint32_t ticks) {
    const float exact = static_cast<float>(uint64_t(ticks) * 100) / engine_ticks_per_second;
    // The cap keeps the float within what uint32_t can hold.
    uint32_t h = exact < 4.0e9f ? static_cast<uint32_t>(exact) : 4000000000u;
    if (static_cast<float>(ticks) >= (engine_ticks_per_second - 1) / 11) {
        // From 3 ticks on, the result is raised to a multiple of 5: 4 ticks are 12 hundredths and
        // become 15.
        static const uint32_t up[10] = {0, 4, 3, 2, 1, 0, 4, 3, 2, 1};
        h += up[h % 10];
    }
    return h;
}

// Counts the low 16 bits, so 65536 ticks give 0.
double ticks_to_seconds(uint32_t ticks) { return ticks_to_hundredths(ticks & 0xffff) / 100.0; }

int apply_text_case_option(char* text) {
    if (!text) return 0;
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    const uint32_t mode = formatting_settings.big_text_mode;
    if (mode == 1 || mode == 3) {
        for (char* p = text; *p; ++p) *p = upper(*p);
    } else if (mode == 2) {
        for (char* p = text; *p; ++p)
            if (p == text || p[-1] == ' ') *p = upper(*p);
    }
    return 1;
}
