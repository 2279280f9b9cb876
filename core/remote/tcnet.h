#pragma once
// TCNet timecode in: the console announces itself on UDP 60000, keeps the last 20 nodes it heard
// there, and takes time packets on UDP 60002 from trusted senders as its timecode while
// "Timecode decode" is TCNet. Base-task stage "tcnet", GUI thread.
#include <cstddef>
#include <cstdint>

constexpr uint16_t tcnet_broadcast_port = 60000, tcnet_data_port = 60002;
constexpr int tcnet_node_max = 20;
constexpr size_t tcnet_announcement_size = 25;
constexpr size_t tcnet_time_packet_min = 56;   // through the frames byte at 55

struct TcnetNode {
    uint32_t last_seen = 0;   // engine tick, 0 = free
    uint32_t address = 0;
    uint8_t version[2] = {};
    char name[8] = {};
    char second_name[8] = {};
};

struct TcnetState {
    int broadcast_socket = 0;
    int data_socket = 0;
    TcnetNode nodes[tcnet_node_max];
    uint32_t last_announcement = 0;
};
extern TcnetState tcnet;

int tcnet_tick();
bool open_tcnet_sockets();
void close_tcnet_sockets();
int known_tcnet_nodes();
// The 25-byte announcement to the console network's broadcast address on port 60000.
void send_tcnet_announcement();
// Drain their socket; true when it was drained (or nothing waited), false on another error.
bool receive_tcnet_broadcast();
bool receive_tcnet_data();
// The announcement packet (25 bytes) into out.
void build_tcnet_announcement(uint8_t* out, uint16_t milliseconds);
// One datagram of each socket (the tests feed them directly too).
void take_tcnet_broadcast(const uint8_t* data, size_t length, uint32_t source);
void take_tcnet_data(const uint8_t* data, size_t length, uint32_t source);
