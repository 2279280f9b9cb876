#pragma once
// Wings driven by DMX input: the engine watches each one's input channels (the start channel,
// channel count and sensitivity of its settings entry) and reports the values that changed; the
// report drives the wing's faders on the control surface. GUI thread.
#include <cstdint>

// The words of a wing's settings entry that the DMX input uses.
constexpr int wing_entry_start = 3, wing_entry_count = 4, wing_entry_sensitivity = 5;

// Arms the engine's watch of the wing with its current settings; a wing that is not a DMX-input
// wing gets an empty watch. 1 when the command was queued.
int post_dmx_input_watch(uint32_t wing);
// After a show load: the watch (engine command 5) of every DMX-input wing from its settings.
void post_wing_sources_to_engine();
// The engine's report of a watch: count (value, changed) pairs go to the wing's input block and
// the wing's faders act on them.
void take_dmx_input_report(uint32_t wing, const uint8_t* pairs, uint32_t count);
