#pragma once
// The hand-held wand on UDP 4920: a wand says hello first, with the "Wireless key" of SETUP when
// "Wireless encryption" is the console's own mode (3), and only a wand
// whose hello was accepted, from a trusted peer, is registered and obeyed. Registered wands press
// console keys and exec buttons, ask for the exec page, and get the command line's status pushed.
// GUI thread only.
#include <cstddef>
#include <cstdint>

#include "core/remote/wand_message.h"

// Wands are kept in the console's wand remote table (core/programmer/wand_remotes.h), by address.

constexpr uint32_t wand_present_ticks = 10000;   // about 5 minutes
constexpr uint16_t wand_max_grid_side = 20;

// The cell word of an exec grid cell as the wand shows it (level, value or state bits); the
// console installs it, since the item states are its EXECUTE window's.
void set_wand_cell_word_source(uint16_t (*cell_word)(uint16_t grid, uint32_t cell));

// Base-task stage "wand": opens the socket the first time remote control is enabled, then
// handles what the wands sent. 0 when remote control is off.
int wand_tick();
// The UDP socket on port 4920; 1 when open.
int open_wand_socket();
// Reads the waiting datagrams and acts on each; 1.
int receive_wand_messages();
// The exec page (0x8003) and its item names (0x8004) to the wand at address: with use_stored
// the grid the wand shows, else the grid the message being handled asks for (1: the wand's own
// grid when it shows one); no grid gives the empty page. 1.
int send_wand_exec_page(uint32_t address, bool use_stored);
// The payload area of the one send buffer, cleared so that no message carries an earlier one's
// bytes; send_wand_message sends the payload of that length to the wand at address.
uint8_t* wand_payload();
int send_wand_message(uint32_t address, uint16_t type, uint16_t length);
// Handles one received datagram from source (network byte order).
void handle_wand_datagram(uint8_t* bytes, size_t n, uint32_t source);
// Pushes the status to every wand heard lately when it changed (or always with force).
int send_wand_status(bool force);
// 1 when a wand was heard lately (and the status was pushed).
int wand_remote_recently_seen();
// An exec grid changed: every wand heard lately gets its own grid's page and names again (a wand
// without a grid the empty page); how many wands were sent it.
int send_wand_exec_pages();

// The open socket, 0 while none is open.
int wand_socket_handle();

void reset_wand_remote();
void close_wand_socket();
