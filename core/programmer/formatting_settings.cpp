/*
 * Holds the shared formatting settings, two replaceable functions whose defaults can be called
 * before real ones are installed, and the conversions from timecode type to frame rate and from
 * ticks to seconds.
 */
#include "core/programmer/formatting_settings.h"

FormattingSettings formatting_settings;

namespace {
uint32_t no_ticks() { return 0; }
const char* no_short_name(int) { return ""; }
}  // namespace

uint32_t (*formatting_engine_tick)() = &no_ticks;
const char* (*attribute_short_name)(int) = &no_short_name;

uint32_t timecode_frame_rate() {
    switch (formatting_settings.timecode_frame_type) {
        case 1:
        case 2: return 30;
        case 3: return 24;
        default: return 25;
    }
}

float ticks_to_seconds(float ticks) { return float(ticks / engine_ticks_per_second); }
