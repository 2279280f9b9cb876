#pragma once
// RDM discovery on the console's own DMX ports: each (port, universe) pair runs one E1.20 search
// that halves UID ranges until every responder answered alone and was muted. A search advances
// with each outcome its port reports, and one whose port stays silent is given up after a while.
#include "core/output/rdm_devices.h"

#include <cstddef>
#include <cstdint>

// Called with a packet (starting with the start code): queue it and later report exactly one
// outcome through rdm_port_response. Called with no packet: whether the port carries RDM now.
using RdmPortSend = bool (*)(uint32_t universe, const uint8_t* packet, size_t length, bool expect_reply);

void rdm_register_port(int port_id, RdmPortSend send, uint32_t first_universe, uint32_t last_universe);
void rdm_port_send(int port_id, uint32_t universe, const uint8_t* packet, size_t length);
// One outcome of a port: reply null (or length 0) when no reply came. now is the engine tick.
void rdm_port_response(int port_id, uint32_t universe, const uint8_t* reply, size_t length, uint32_t now);

// Starts a search on every pair that answers its probe and has none; true when any answered.
bool rdm_start_port_discovery(uint32_t universe_count, uint32_t now);
bool rdm_discovery_running();
int rdm_discovery_search_count();
// A search whose port reported nothing for this long ends (5 s).
constexpr double rdm_search_timeout_ticks = 166.6665;
void rdm_expire_discovery_searches(uint32_t now);
void reset_rdm_discovery();   // forgets ports and searches (tests)

int rdm_send_unique_branch(int port_id, uint32_t universe, uint64_t lower, uint64_t upper);
int rdm_send_mute(int port_id, uint32_t universe, const RdmUid& uid, bool un_mute);

// A DISC_UNIQUE_BRANCH reply; false for a collision or garbage.
bool rdm_decode_branch_reply(const uint8_t* reply, size_t length, RdmUid& uid);
