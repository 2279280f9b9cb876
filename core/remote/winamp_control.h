#pragma once
// The Winamp player on the same computer, driven by up to four patched "winamp" heads: volume,
// pan, transport, position and track go to the player's window as window messages, and the first
// player's play position comes back as the console's timecode while "Timecode decode" is Winamp.
// GUI thread only (base-task stage "audio sync").
#include <cstdint>

// The read-back tag of the heads' DMX input channels (engine_post_read_dmx_input).
constexpr uint32_t winamp_dmx_request = 0x57410000;
constexpr uint32_t timecode_from_winamp = 4;

void winamp_tick();
// Each entry's eight channel levels, sent to its window as the changes ask; 1.
int winamp_apply_channels();
// The engine's answer to the input read of a head's channels.
void store_winamp_dmx_input(uint32_t first, const uint8_t* bytes, uint32_t count);
void reset_winamp_control();
