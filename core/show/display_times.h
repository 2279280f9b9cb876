#pragma once
// Time and level conversions for display: engine ticks and milliseconds
// as seconds, DMX levels as percentages and the date text of file headers.
#include <cstddef>
#include <cstdint>

#include "core/input/tick_seconds.h"

// engine_ticks_per_second and ticks_to_seconds: core/input/tick_seconds.h.

extern uint8_t dmx_percent_table[256];
void build_dmx_percent_table();

// The timecode frame rate lives with the shell's formatting settings
// (core/input/formatting_settings.cpp); declared here for the show's displays.
uint32_t timecode_frame_rate();
double ms_to_seconds(uint32_t ms);
// Writes "Sat Dec 19 04:10:52 2026" (ctime without the newline); the buffer holds 26 or more.
int current_time_text(char* buffer, size_t size);
