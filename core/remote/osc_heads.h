#pragma once
// OSC heads: patched heads of the type "Generic" "cvosc" whose first channel's output level goes
// out as an OSC message whenever it changes. The message is the head's patch text, with a float
// (mode "Float (f)", level / 255) or int (mode "Integer (i)", the level) argument. GUI thread.
#include <cstddef>
#include <cstdint>

// The request tag of the engine's output-level answers the heads are fed from.
constexpr uint32_t osc_heads_levels_request = 0x4f534800;
constexpr int osc_heads_per_pass = 100;

// Rebuilt after every patch change (the show's rebuild of its patch indexes calls it).
void rebuild_osc_head_list();
size_t osc_head_count();
// The engine's answer to osc_heads_levels_request: output levels from channel first (1-based).
void store_osc_head_levels(uint32_t first, const uint8_t* bytes, uint32_t count);
// Stage "osc", last step: sends the changed heads among the next 100 and asks the engine for the
// levels of the next pass.
void send_osc_heads();
