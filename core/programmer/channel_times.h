#pragma once
// Own fade and delay times of programmer channels and of cue entries, typed on the command line
// and fanned over the selected heads, their fade types, and clearing them. Attribute sets are
// 64-bit masks. GUI thread.
#include <cstdint>

struct Cue;

// The times a command line gives, with the FAN options at the time (engine ticks).
struct LevelTimes {
    uint16_t fade = 0, fade_start = 0, delay = 0, delay_start = 0;
    bool fade_given = false, delay_given = false;
    bool fan = false;        // spread over the heads
    bool fan_time = false;   // one typed time split over the fan
    bool fade_reverse = false, delay_reverse = false;
    uint16_t grouping = 0;   // 0 by head, 1 by position inside the selected groups, 2 by selected group
    uint16_t parts = 0, spread = 0;
    uint16_t spread_mode = 0;   // 1: mirrored from the middle
    uint32_t order = 0;         // the order the fan visits the heads in (a selection order mode 0-4)
};
// The command line's times and the programmer's FAN options.
LevelTimes read_level_times();

int set_programmer_fade_type(uint64_t mask, uint32_t fade_type);
int clear_programmer_times(uint64_t mask);
// A non-zero flag replaces which times count as given; a delay flag also gives the delay the
// typed fade.
int set_channel_times_from_command_line(uint64_t mask, int delay_flag, int fade_flag);

// 0 for a missing or empty cue or one without channel times.
int clear_cue_channel_times(uint64_t mask, Cue* cue);
int set_cue_channel_time_group(uint64_t mask, uint32_t group_value, Cue* cue);
// The cue (replaced when it needed a time array); null when memory ran out (the cue is kept).
Cue* set_cue_channel_times_from_command_line(uint64_t mask, int delay_flag, int fade_flag, Cue* cue);
Cue* ensure_cue_channel_times(uint32_t cue_number);
