#pragma once
// Programmer sync (message type 45): a slave and its master exchange their programmers channel
// by channel, and the master passes a slave's changes on to its other slaves.
#include <cstdint>

// Sync code bits.
constexpr uint16_t prog_sync_records = 0x1, prog_sync_request = 0x2, prog_sync_all = 0x4, prog_sync_cue = 0x8,
                   prog_sync_selection = 0x10, prog_sync_ownership = 0x20;
constexpr uint32_t prog_sync_record_version = 85;
// Programmer flags of a channel: its value-set bits, and the two ownership requests.
constexpr uint32_t prog_value_set_bits = 0x2f0048;
constexpr uint32_t prog_request_bits = 0x4000000 | 0x8000000;

// The slave whose programmer owns a channel is kept in its slot's prog_owner.
extern uint16_t prog_sync_links;
// Raised by every programmer-sync message applied here (the show-sync stage reads it).
extern bool prog_sync_changed;

int send_programmer_sync(int link, uint16_t code);
// On every open console link: with ip 0 the links to slaves or the master (0x0080), else the link
// to ip; the code gets 0x10 while heads are selected here. The number of links that took it.
int send_programmer_sync_to(uint32_t ip, uint16_t code);
void receive_programmer_sync(int link, const uint8_t* message, uint32_t length);

void reset_programmer_sync();
