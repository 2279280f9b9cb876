#pragma once
// Art-Net on UDP 6454: the engine-side state, the per-tick output pass, the receive handler that
// follows it, node discovery with the node list, timecode and the console's private packets.
#include "core/output/artnet_codec.h"
#include "core/output/output_seams.h"
#include "core/output/reply_rate_limit.h"

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <mutex>

struct ArtnetStatistics {
    uint32_t receive_total[256];
    uint32_t receive_this_second[256];
    uint32_t receive_last_second[256];
    uint32_t conflicts_this_period[256];
    uint32_t conflicts_last_period[256];
    uint32_t conflicts_total[256];
    uint32_t last_source[256];
    uint32_t last_receive_tick[256];
    uint32_t reset_tick;
};

struct ArtnetState {
    int socket = 0;
    bool open_pending = true;       // nothing is sent or taken until the socket opened once
    uint32_t own_address = 0;       // network byte order
    uint32_t broadcast_address = 0;
    uint8_t sequence[256] = {};
    uint32_t pass_counter = 0;
    uint32_t second_timer = 0;
    uint32_t period_timer = 0;
    uint32_t dropped_datagrams = 0; // malformed or too short to read
    uint32_t refused_address = 0;   // the address last reported as held by no interface
};

constexpr int artnet_node_capacity = 100;
struct ArtnetNode {
    uint8_t reply[artnet_poll_reply_size];   // the latest ArtPollReply as received
};

extern ArtnetState artnet_state;
// ArtPollReplies: at most a few a second to each polling host.
extern ReplyRateLimit artnet_poll_reply_limit;
extern ArtnetStatistics artnet_statistics;
// Whether any port-address holds a conflict this period or the last: set by the engine as it
// counts one, read by the status line on the GUI thread.
extern std::atomic<bool> artnet_conflict_recorded;
// Counts a conflict on a port-address (0-255) and raises the flag.
void count_artnet_conflict(uint16_t port_address);
// The node list is written where the Art-Net replies are read and read by the console's views:
// both sides hold artnet_node_lock, and code off the receiving side reads a node through
// artnet_node_copy (or the accessors below, which take the lock themselves).
extern ArtnetNode artnet_node_list[artnet_node_capacity];
extern uint32_t artnet_node_seen_tick[artnet_node_capacity];
extern std::mutex artnet_node_lock;
// Node index (from 0) as it stands; an empty node outside the list.
ArtnetNode artnet_node_copy(int index);

// Back to the state at program start; closes the socket (tests).
void reset_artnet_state();

int open_artnet_socket();
int artnet_output(const uint8_t* output_frames, uint8_t* input_frames, uint32_t output_rate_mode);
int artnet_output_universe(int universe, const uint8_t* output_frames, uint8_t* input_frames, uint32_t output_rate_mode);
int send_artnet_dmx(const uint8_t* data, uint32_t destination, uint16_t port_address, uint8_t physical, bool sequence_flag);
int send_artnet_dmx_universe(const uint8_t* data, uint32_t destination, uint16_t port_address, uint8_t physical,
                             bool sequence_flag);
// The universes flagged for show-data sync to the engine's sync peer; 0 while there is none.
int artnet_secondary_feed(const uint8_t* output_frames);

int send_artnet_poll();
int send_artnet_poll_reply();
int poll_artnet_nodes();
int clear_artnet_nodes();
int clear_and_poll_artnet_nodes();
int send_artnet_timecode(uint32_t time, int type);
int send_artnet_command(uint16_t command, uint32_t value, const char* text);
int send_artnet_console_request(const uint32_t (&words)[5]);
int send_artnet_console_reply(uint32_t destination, const uint8_t (&reply)[248]);

// Receiving.
int artnet_receive(uint8_t* input_frames);
int poll_artnet_input(uint8_t* input_frames);
void reset_artnet_conflicts();
// One datagram as artnet_receive examines it (no socket involved).
void handle_artnet_datagram(const uint8_t* data, size_t length, uint32_t source, uint8_t* input_frames);
// The statistics periods, rolled after each drain of the socket.
void roll_artnet_periods();
// The node list update for one ArtPollReply.
void update_artnet_node_list(const uint8_t* data, size_t length);

// Node list accessors.
bool artnet_node_in_use(const ArtnetNode& node);
uint32_t artnet_node_address(const ArtnetNode& node);
// The port-address a node's port j carries.
uint16_t artnet_node_port_address(const ArtnetNode& node, int port);
int find_artnet_node_by_name(const char* name, uint32_t* address);
int find_artnet_node_for_address(uint16_t port_address, uint32_t* address, int index);
int count_artnet_nodes(bool skip_own);
int count_artnet_nodes_with_ip(uint32_t address);
const ArtnetNode* find_artnet_node_by_ip(uint32_t address);
int describe_artnet_node(int index, char* text, size_t capacity);
uint32_t latest_artnet_node_tick();
