#pragma once
// CITP discovery: the console listens on UDP 4809 (and the CITP group 224.0.0.180 on its own
// interface) for PINF/PLoc announcements and keeps the peers it heard, so the MSEX link connects
// to the port a media server announced. Called from the GUI base task and before every MSEX
// connection attempt on the media thread; the table has its own lock.
#include <cstdint>

inline constexpr int citp_peer_slots = 100;
enum CitpPeerKind : uint16_t { citp_media_server = 0, citp_visualiser = 1, citp_console = 2 };

struct CitpPeer {
    uint32_t address = 0;   // network byte order, 0 free
    uint16_t port = 0;
    uint16_t kind = 0;
};

// Opens or re-joins the socket when needed, then reads every waiting datagram; 1.
int citp_receive_ploc();
// The socket is open: a feature that needs discovery (an MSEX connection attempt, the Capture
// link) opened it. The base task keeps reading it from then on.
bool citp_listening();
// An enabled media server speaks MSEX (its ports come from the announcements), or the socket is
// open already.
bool citp_needed();
// Closes the socket and empties the table (core start; the MSEX tables are the link's).
void citp_reset();
// The announced TCP ports of media servers at the address, at most max; the count.
int citp_media_server_ports(uint32_t address, uint16_t* ports, int max);
// Forgets the peer at address:port (a connection through it failed).
void citp_forget_peer(uint32_t address, uint16_t port);
// A copy of one slot (tests and the MEDIA window).
CitpPeer citp_peer(int slot);
// Handles one received datagram as the reader does (fuzzing and tests).
void citp_handle_datagram(const uint8_t* data, int length, uint32_t source);
