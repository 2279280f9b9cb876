#pragma once
// ShowNet on UDP 2501: every selected universe on every output pass to the subnet broadcast
// address, and DMX input from every sender but the console itself.
#include "core/output/output_seams.h"
#include "core/output/shownet_codec.h"

#include <cstddef>
#include <cstdint>

struct ShownetState {
    int socket = 0;
    bool open_pending = true;
    uint16_t sequence = 0;
    uint32_t refused_universes = 0;   // output addresses the layout cannot carry, per pass
    uint32_t dropped_datagrams = 0;
};
extern ShownetState shownet_state;

void reset_shownet_state();   // closes the socket (tests)

// With even_unused the socket opens while no universe uses ShowNet (a receiver that listens from its start).
int open_shownet_socket(bool even_unused = false);
int shownet_output(const uint8_t* output_frames, uint8_t* input_frames);
int poll_shownet_input(uint8_t* input_frames);
int shownet_receive(uint8_t* input_frames);
// One datagram as shownet_receive examines it; source is the sender's socket address.
void handle_shownet_datagram(const uint8_t* data, size_t length, uint32_t source, uint8_t* input_frames);
int send_shownet_dmx(const uint8_t* values, uint16_t port_address);
