#pragma once
// Keys held while a command key is pressed: attribute keys limit a record, copy or include to their
// attributes, the keypad signs pick merge, remove or cue only, THRU takes what is live first; with
// REMOVE, SET or MOVE they take attributes out of the programmer, make them active or hard.
#include <cstdint>

// COPY, INCLUDE or RECORD starting without SHIFT (copying: COPY). Returns 1.
int apply_held_keys_to_record(bool copying);
// REMOVE, SET and MOVE with an attribute chord held; 0 when nothing was held that acts.
int remove_held_attributes();
int activate_held_attributes();
int harden_held_attributes();
// The FX the playbacks run on the selected heads come into the programmer (an FX-only snapshot).
int activate_fx_in_programmer();
// The held key's attributes, the first held in the chord order; 0 when none is held.
uint64_t held_chord_attribute_mask();
// Whether a record, copy or include may take the attribute under the held-key restriction (none
// while only FX are taken).
bool record_attribute_allowed(uint32_t attribute);
// The kind the RECORD prompt names: record_mode (0, 1, 2) with 4 for cue only.
int record_prompt_kind();
// A command mode ended: the kind and cue-only choice go with it, the restriction unless kept.
void end_record_command();
