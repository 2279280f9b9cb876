#pragma once
// Whom the remote listeners obey: the one question every remote input (the remote text port, OSC,
// TCNet) asks before it acts on a datagram. It is the console's peer-trust registry's answer
// (the sync addresses, session consoles, the remote target and "Remote allow list"), or the OSC
// transmit address, the peer OSC feedback goes to. Nobody is obeyed until the operator sets one up.
#include <cstdint>

// True when a datagram from this IPv4 source (network byte order) may command the console.
bool remote_source_trusted(uint32_t source);
