#pragma once
// The settings the formatting helpers read. The settings record of the console shell will fill
// these; until then they hold the defaults and tests set them directly.
#include <cstdint>

#include "core/input/tick_seconds.h"

struct FormattingSettings {
    uint32_t speed_display = 0;          // "Speed display": 0 Normal, 1 BPM, 2 Seconds, 3 Frames 24, 4 Frames 30
    uint32_t big_text_mode = 0;          // "Big text mode": 0 No, 1 ALL CAPS, 2 First Letter, 3 Large
    uint32_t timecode_frame_type = 0;    // "Timecode frame type": 0 EBU 25, 1 SMPTE 30, 2 NTSC 30, 3 Film 24
};
extern FormattingSettings formatting_settings;

// "Big text mode" on a display text: ALL CAPS (and Large) upper-cases it, First Letter each word's
// first letter; 1, or 0 for no text.
int apply_text_case_option(char* text);

// Frames per second of the selected timecode type: 25, 30, 30 or 24.
uint32_t timecode_frame_rate();
// engine_ticks_per_second and ticks_to_seconds: core/input/tick_seconds.h.
// The size every formatter below may write, terminator included.
constexpr int format_text_capacity = 48;
