#pragma once
// The one list of peers the console obeys. Every listener that can change the show, the patch,
// the output or the selection (console links, remote text, OSC, web, wand, visualiser links)
// asks peer_is_trusted before acting on what a peer sent. Trusted are: the "Show data sync IP"
// and "Playback sync IP" addresses, the configured remote target, and an allow list that is empty
// unless the operator fills it. A console hello proves nothing (anyone can send one with the
// session id it heard), so the other consoles of a net session are trusted only when the operator
// lists them in "Remote allow list". Addresses are IPv4 words in network byte order.
// Safe to call from any thread.
#include <cstdint>

constexpr int peer_allow_capacity = 16;

bool peer_is_trusted(uint32_t address);

// The address this console works as a remote client (0 = none).
void set_remote_target_ip(uint32_t address);
uint32_t remote_target_ip();

// The operator's allow list, also filled from the setup option "Remote allow list" (addresses
// separated by blanks, commas or semicolons): take_setup_allow_list reads the option when it has
// changed, on the GUI thread, which owns the setup options. False when the list is full.
void take_setup_allow_list();
bool allow_peer(uint32_t address);
void disallow_peer(uint32_t address);

// Logs "Refused <what> from untrusted a.b.c.d" once per address and listener, also without
// extended logging.
void log_refused_peer(uint32_t address, const char* what);
// Logs "Refused <what> from a.b.c.d: <reason>" once per address, listener and reason, for a sender
// refused for another reason than trust.
void log_refused_sender(uint32_t address, const char* what, const char* reason);

void reset_peer_trust();
