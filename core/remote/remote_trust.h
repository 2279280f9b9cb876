#pragma once
// Whom the remote listeners obey: the one question every remote input (the remote text port, OSC,
// TCNet) asks before it acts on a datagram. Nobody is obeyed until the operator sets an address up:
// the configured remote target ("Playback sync IP"), the show data sync address, the OSC transmit
// address, or an entry of "Remote allow list" (addresses separated by blanks or commas).
#include <cstdint>

// True when a datagram from this IPv4 source (network byte order) may command the console.
bool remote_source_trusted(uint32_t source);
