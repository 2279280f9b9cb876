#pragma once
// Lookups and small whole-record operations on the cue and stack tables. GUI thread.
#include <cstdint>

struct Cue;
struct CueStack;

// Null outside 1-5000 (1-2000 for stacks) or for an empty slot.
Cue* cue_by_number(uint32_t number);
CueStack* cue_stack_by_number(uint32_t number);
// Names keep at most 15 characters and always end with a NUL.
void set_record_name(char (&name)[16], const char* text);
// Frees the cue in the slot and stores the replacement there (a cue is replaced, never resized).
// 0 for a number outside 1-5000 (the replacement then stays the caller's).
int replace_cue(uint32_t number, Cue* replacement);
// A cue of the same contents with a time array (all times unset), built and stored in the cue's
// slot; the cue itself when it already has one; null when memory runs out (the cue is kept).
Cue* cue_with_time_array(uint32_t number);
// Two records of one cue joined: the first's entries and settings, then the second's entries (with
// their channel times) on channels the first lacks; the second's FX lose the channels the first's
// FX drive, an FX left without channels goes, and at most max_fx_per_cue stay. Both inputs are
// freed and the joined cue is marked changed. When memory runs out the first comes back (the
// second freed); with one input missing the other comes back as it is.
constexpr uint16_t max_fx_per_cue = 15;
Cue* merge_cue_records(Cue* first, Cue* second);
// After a stored cue changed: marks it for the engine push and multi-console sync, then pushes.
void note_cue_changed(Cue* cue);
// "Normal", "Above Programmer", "High", "Mid" or "Programmer" from the two stack option words.
const char* playback_priority_name(uint32_t option_a, uint32_t option_b);
