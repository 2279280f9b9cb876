#pragma once
// The output levels of the console's control heads (OSC heads, the lamp head) as the engine last
// reported them: each pass asks the engine for the channels up to the last control head's, and its
// answer is kept by channel. GUI thread.
#include <cstdint>

// The request tag of the engine's answers.
constexpr uint32_t control_head_levels_request = 0x4f534800;

// The engine's answer: output levels from channel first (1-based).
void store_control_head_levels(uint32_t first, const uint8_t* bytes, uint32_t count);
// A channel's last reported level; 0 before any answer and for channels beyond the patch.
uint8_t control_head_level(uint32_t channel);
// Asks for channels 1 .. last_channel (nothing for 0).
void request_control_head_levels(uint32_t last_channel);
