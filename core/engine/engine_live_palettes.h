#pragma once
// Live palettes: the palettes of the engine's palette list (command 56) whose flags have 0x2.
// A channel set from one holds its level as an offset about 128 (0x800000 in 16.8 units) and
// its output adds the channel's tracking input byte (with its fine byte): the position tracker
// writes there the pan and tilt that aim the head at a tracked position, so a live palette of 128
// follows the tracker exactly. Engine thread only.
#include <cstdint>

namespace engine {

struct EngineChannel;

constexpr uint16_t live_palette_flag = 0x2;

// The level (16.8) a live palette holds for "no offset": 128, but 0 on the fine channel of a
// 16-bit pair, whose byte carries on below its coarse channel's (so a palette of 128 and 0 gives
// the tracked value to the last bit).
uint32_t live_offset_centre(const EngineChannel& c);

// The flags the palette list gives palette `reference`; 0 when it is not listed.
uint16_t live_palette_flags(uint16_t reference);
// The tracker (0-9, bits 12-15 of its palette's flags) channel record c follows; -1 when its
// palette is not a live palette of the list.
int channel_tracker_index(const EngineChannel& c);
// Channel n's tracking input byte (bits 16-23) and, for a 16-bit channel, its fine channel's
// (bits 8-15).
uint32_t tracking_input_value(uint32_t n);
// A fade's start point (8.8) of LTP channel n in the terms of its palette: in a live palette's
// offset form (flags2 0x80 set), or back in plain levels when it left one (0x80 cleared).
uint32_t apply_live_palette(EngineChannel& c, uint32_t n, uint32_t start);
// Value v (16.8) of LTP channel n back in plain levels when a live palette's offset is applied
// (flags2 0x80, then cleared): what the channel shows now.
uint32_t leave_live_offset(EngineChannel& c, uint32_t n, uint32_t v);

}  // namespace engine
