#pragma once
// Timecode record mode of the CUE STACK window (14): while it is on, each step of a chosen run
// that the window's playback executes takes the timecode it ran at as its trigger time, so a
// show is timed by pressing GO along with the music.
#include <cstdint>

struct CueStack;

// SHIFT with button 207 in the cue list: the mode on (over the chosen rows, or all steps) or
// off again. 0 when it cannot start: no stack with steps loaded on the window's playback.
int cue_stack_toggle_tc_record(int id);
// True while window 14 records timecode into the stack.
bool cue_stack_tc_recording(const CueStack* s);
// The playback ran a step of the stack: a timecode step still to come in the recorded run
// takes the timecode now. 1 when the step took it.
int cue_stack_tc_record_step(uint16_t playback, const CueStack* s, uint32_t step);
// The playback was released: the mode ends, the stack is pushed. 1 when it ended the mode.
int cue_stack_end_tc_record(uint16_t playback, const CueStack* s);
// The Wait cell of a recorded row still to come shows "RECORD".
bool cue_stack_row_awaits_record(int id, uint32_t row);
