#pragma once
// Who may feed a universe's network DMX input, and how long a frame holds once its sender stops.
// Input is taken only from hosts of the console's own subnet; a universe whose last frame is older
// than its protocol's source timeout is released (its input frame cleared), so a sender that
// stops, or one datagram, never holds a level. Engine thread only.
#include <cstdint>

#include "core/output/output_seams.h"

// Art-Net's own rule: a merge source is gone after 10 s without a packet. Pathport and ShowNet
// keep it.
constexpr uint64_t artnet_source_timeout_ms = 10000;

// True when source (network byte order) lies in the console's own subnet and is not the console.
bool dmx_input_source_allowed(uint32_t source);
// A frame from an allowed source was written into universe's input frame just now; it holds for
// timeout_ms.
void note_dmx_input_held(int universe, uint64_t timeout_ms);
// Clears the input frame of every universe whose hold has passed.
void expire_dmx_input(uint8_t* input_frames);
// Clears one universe's input frame now (its last sACN source ended its stream).
void release_dmx_input(int universe, uint8_t* input_frames);
// Forgets every hold (tests, a new universe table).
void reset_dmx_input_guard();
