#pragma once
// The control universe of a media server (the console's own player or a stelmar-server): the
// output and layer 1 at full, centred and unscaled, the keystone at the unit corners, layer 1
// playing folder 1, the given file, at speed 1 in a loop.
#include <array>
#include <cstdint>

std::array<uint8_t, 512> control_universe(uint8_t file);
// Puts that universe into the programmer from first_channel on (channel numbers of the console).
void program_universe(uint8_t file, uint32_t first_channel = 1);
