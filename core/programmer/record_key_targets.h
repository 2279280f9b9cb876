#pragma once
// Where RECORD, UPDATE and INCLUDE put the programmer when their key knows the target already:
// the next cue of a sequence recorded cue after cue, the selected playback's current step, the cue
// or palette entry last included, and the live input or output taken in first. GUI thread only.
#include <cstdint>

// Recording cues in sequence ("MULTI STEP"): where the next cue goes: -1 not chosen yet, 0 a
// playback, or the window (13 STACK STORE, 14 CUE STACK) whose stack takes it.
int record_multiple_step();
// The next cue of the sequence into its playback, with the record's message; a refused record
// forgets the playback, so the next press asks for one again. 1 when recorded.
int record_to_multiple_playback();
void forget_record_multiple_target();
// The selected playback's current step id goes on an empty command line ("%2.2f", or "%f" for
// UPDATE), the record merges, and the playback's button 3 starts it. 0 without a selected
// playback holding a cue stack.
int merge_into_current_playback(bool update);
// UPDATE of the pending cue or palette entry, with its message; -1 when none is pending.
int update_pending_item();
// The DMX input of every patched channel asked from the engine; 1 when asked.
int read_dmx_input_for_capture();
