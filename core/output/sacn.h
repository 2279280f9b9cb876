#pragma once
// sACN (E1.31) on UDP 5568: output of the universes that select it, to their multicast group or
// unicast targets, and input with per-source priority and an optional merge of equal sources.
#include "core/output/output_seams.h"
#include "core/output/sacn_codec.h"

#include <cstddef>
#include <cstdint>

struct SacnStatistics {
    uint32_t receive_total[max_universes];
    uint32_t receive_this_second[max_universes];
    uint32_t receive_last_second[max_universes];
    uint32_t conflicts_this_period[max_universes];
    uint32_t conflicts_last_period[max_universes];
    uint32_t conflicts_total[max_universes];
    uint32_t last_source[max_universes];
    uint32_t last_receive_tick[max_universes];
    uint32_t reset_tick;
};

constexpr int sacn_sources_per_universe = 5;
// A source is gone two seconds (66.6666 ticks) after its last packet.
constexpr uint32_t sacn_source_expiry_ticks = 66;
struct SacnSource {
    bool active;
    uint32_t expiry;          // engine tick after which the source counts as gone
    uint8_t cid[16];
    uint8_t priority;
    uint32_t count;           // slots kept in buffer; 0 when the buffer is not part of the merge
    bool has_buffer;          // the merge is on and the source keeps its last values
    uint8_t buffer[dmx_slots];
};

struct SacnState {
    int socket = 0;
    uint32_t own_address = 0;
    uint32_t pass_counter = 0;
    uint8_t sequence[max_universes] = {};
    uint32_t second_timer = 0;
    uint32_t period_timer = 0;
    bool merge_setting_read = false;
    bool merge_on = false;
    uint32_t cid_address = 0;        // the address acn_component_id was built from
    uint32_t dropped_datagrams = 0;  // malformed, or carrying no levels
};

extern SacnState sacn_state;
extern SacnStatistics sacn_statistics;
extern SacnSource sacn_source_table[max_universes][sacn_sources_per_universe];
extern uint8_t acn_component_id[16];

void reset_sacn_state();   // closes the socket (tests)
// Rebuilds acn_component_id when the "IP address" changed.
void refresh_acn_component_id();

// With even_unused the socket opens while no universe uses sACN (a receiver that listens from its start).
// The socket joins the multicast group of every universe with sACN input (open_requested_multicast,
// also after the universes changed; the number of groups joined).
int open_requested_multicast();
int open_sacn_socket(bool even_unused = false);
int sacn_output(const uint8_t* output_frames, uint8_t* input_frames, uint32_t output_rate_mode);
int sacn_send_universe(int universe, const uint8_t* output_frames, uint8_t* input_frames, uint32_t output_rate_mode);
int poll_sacn_input(uint8_t* input_frames);
int sacn_receive(uint8_t* input_frames);
void reset_sacn_conflicts();
// One datagram as sacn_receive examines it (no socket involved).
void handle_sacn_datagram(const uint8_t* data, size_t length, uint32_t source, uint8_t* input_frames);
void roll_sacn_periods();
