#pragma once
// Pathport on UDP 3792: every selected universe on every output pass to the DMX group, a device
// reply every two seconds and on request, and DMX input into the engine's input frames.
#include "core/output/output_seams.h"
#include "core/output/pathport_codec.h"
#include "core/output/reply_rate_limit.h"

#include <cstddef>
#include <cstdint>

// What the device replies announce: own address of the first use.
struct PathportDeviceRecord {
    bool built = false;
    uint32_t address = 0;
};

struct PathportState {
    int socket = 0;
    bool open_pending = true;
    PathportDeviceRecord pathport_device_record;
    uint16_t sequence = 0;
    uint32_t last_reply_tick = 0;
    uint32_t refused_universes = 0;  // output addresses the layout cannot carry, per pass
    uint32_t dropped_datagrams = 0;
};
extern PathportState pathport_state;
// Device replies to queries: one per query datagram, at most a few a second to each host.
extern ReplyRateLimit pathport_query_reply_limit;

void reset_pathport_state();   // closes the socket (tests)

// With even_unused the socket opens while no universe uses Pathport (a receiver that listens from its start).
int open_pathport_socket(bool even_unused = false);
int pathport_output(const uint8_t* output_frames, uint8_t* input_frames);
int poll_pathport_input(uint8_t* input_frames);
int pathport_receive(uint8_t* input_frames);
// One datagram as pathport_receive examines it (no socket needed unless it asks for a reply).
void handle_pathport_datagram(const uint8_t* data, size_t length, uint32_t source, uint8_t* input_frames);
int send_pathport_dmx(const uint8_t* values, uint16_t port_address, uint16_t count);
int send_pathport_device_reply();
