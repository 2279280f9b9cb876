#pragma once
// Derived times of chases, cue stack steps and cues, in engine ticks. GUI thread; each function
// changes only the record it is given.
#include <cstdint>

struct Cue;
struct CueStack;

constexpr int time_group_count = 5;   // Int In, Int Out, Colour, Beam, Pos

// The chase block of a stack (the same layout serves FX timing).
struct ChaseTimingBlock {
    uint32_t step_ms;   // chase step time; tap tempo writes the tapped interval here
    uint16_t delays[time_group_count];
    uint16_t fx_delays[2];
    uint16_t fades[time_group_count];
    uint16_t fx_fades[2];
    uint16_t wait_ticks;    // derived: step ticks - crossfade ticks
    uint16_t xfade_ticks;   // derived
    uint32_t flags;         // bit k: group k keeps its delay and its fade fills the rest of the step
    uint16_t step_ticks;    // derived
    uint16_t spare;
    uint16_t xfade_fraction;   // crossfade as 1/256 of the step
};

void recalc_chase_timing(ChaseTimingBlock* chase);
// The same for a stack's chase: its delays and fades from its speed and "Xfade" share (every group
// fades over the crossfade at the end of the step; a fade equal to the old crossfade follows it).
void recalc_stack_chase_timing(CueStack* stack);
// A stack read from a show file: its derived crossfade, wait and step ticks for its stored speed
// and Xfade, its stored fades and delays untouched.
void adopt_loaded_chase_timing(CueStack* stack);
// Bits of CueStack::chase_flags a chase delay sets by being nonzero, in time-group order.
constexpr uint32_t chase_flag_bits = 0x1f;
// The low bits of the chase flags that an Xfade change clears.
constexpr uint32_t chase_flags_derived_mask = 0x3fff;
// Whether the stack's chase times were worked out for its present speed and Xfade; a time set by
// hand marks them so.
bool chase_times_current(const CueStack& stack);
void note_chase_times_current(CueStack* stack);
// recalc_cue_max_times (cue_table.h) is defined beside these; a channel with its own times counts
// in the time group of its patched attribute.
