#pragma once
// OSC heads: patched heads of the type "Generic" "cvosc" whose first channel's output level goes
// out as an OSC message whenever it changes. The message is the head's patch text, with a float
// (mode "Float (f)", level / 255) or int (mode "Integer (i)", the level) argument. The levels are
// the output the engine last sent (core/heads/control_heads.h). GUI thread.
#include <cstddef>
#include <cstdint>

constexpr int osc_heads_per_pass = 100;

// Rebuilt after every patch change (the show's rebuild of its patch indexes calls it).
void rebuild_osc_head_list();
size_t osc_head_count();
// Stage "osc", last step: sends the changed heads among the next 100 and asks the engine for the
// levels of the next pass.
void send_osc_heads();
