#pragma once
// The control universe of a media server (the console's own player or a stelmar-server): the
// output and layer 1 at full, centred and unscaled, the keystone at the unit corners, layer 1
// playing folder 1, the given file, at speed 1 in a loop.
#include <array>
#include <cstdint>

std::array<uint8_t, 512> control_universe(uint8_t file);
// Puts that universe into the programmer from first_channel on (channel numbers of the console).
void program_universe(uint8_t file, uint32_t first_channel = 1);

// An embedded-player entry of the media-server table, which the player takes as its own.
// Its ten heads start at head 1: the player's control block starts at the channel of its ninth.
void add_player_entry();
// Where the player's control universe starts in the console's output: the channel of head 8 of
// its own entry (0 without one).
uint32_t player_control_start();
// The control universe playing file on the player's own control block; says where it starts.
void program_player(uint8_t file);
