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
// Reads discovery, then offers the external-visualiser link each announced visualiser in turn:
// 1 at the first that connects; each that fails is forgotten.
int citp_offer_visualisers();
// Core start: closes the socket, asks the next read to empty the table and clears the MSEX link's
// per-server tables.
void citp_reset();
// The announced TCP ports of media servers at the address, at most max; the count.
int citp_media_server_ports(uint32_t address, uint16_t* ports, int max);
// Forgets the peer at address:port (a connection through it failed).
void citp_forget_peer(uint32_t address, uint16_t port);
// A copy of one slot (tests and the MEDIA window).
CitpPeer citp_peer(int slot);
// Handles one received datagram as the reader does (fuzzing and tests).
void citp_handle_datagram(const uint8_t* data, int length, uint32_t source);
