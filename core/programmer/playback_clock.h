#pragma once
// A playback's own timecode: hundredths since it was activated, moved by its offset. The console
// keeps the start and offset beside the engine's copy, so windows read the clock without asking
// the engine thread.
#include <cstdint>

// The playback's own timecode now, in hundredths: the time since its start plus its offset (0
// for a clock not yet started or before 0, which the windows' time texts cannot show).
int playback_elapsed_time(uint16_t p);
// Sets the offset so that the clock reads t now, and tells the engine.
void set_playback_internal_timecode(uint16_t p, uint32_t t);
