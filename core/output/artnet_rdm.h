#pragma once
// Art-Net node configuration and the RDM transport: ArtIpProg, ArtAddress, ArtTodRequest,
// ArtTodControl and ArtRdm, sent unicast to a node on the Art-Net socket, and the handling of the
// ArtTodData and ArtRdm packets the nodes send back.
#include <cstddef>
#include <cstdint>

constexpr uint16_t artnet_op_ip_prog = 0xF800;
constexpr uint16_t artnet_op_address = 0x6000;
constexpr uint16_t artnet_op_tod_request = 0x8000;
constexpr uint16_t artnet_op_tod_control = 0x8200;
constexpr size_t artnet_ip_prog_size = 34;
constexpr size_t artnet_address_size = 108;
constexpr size_t artnet_tod_request_size = 56;
constexpr size_t artnet_tod_control_size = 24;

size_t build_artnet_ip_prog(uint8_t* out, uint8_t command, uint32_t address, uint32_t mask);
size_t build_artnet_tod_request(uint8_t* out, uint16_t first_port_address, int count);
size_t build_artnet_tod_control(uint8_t* out, uint16_t port_address);
// The RDM packet starts with its start code, which ArtRdm leaves out.
size_t build_artnet_rdm(uint8_t* out, size_t capacity, uint16_t port_address, const uint8_t* rdm, size_t length);

struct ArtnetAddressFields {
    uint8_t net_switch = 0x7F;
    uint8_t bind_index = 0;
    const char* short_name = nullptr;
    const char* long_name = nullptr;
    uint8_t output_switch[4] = {0x7F, 0x7F, 0x7F, 0x7F};
    uint8_t sub_switch = 0x7F;
    uint8_t command = 0;
};
size_t build_artnet_address(uint8_t* out, const ArtnetAddressFields& fields);

int send_artnet_ip_prog(uint32_t node, uint8_t command, uint32_t address, uint32_t mask);
// kind: 1 program output addresses, 3 locate, 4 normal, 5 ports to Art-Net, 6 ports to sACN,
// others only the names.
int send_artnet_address(uint32_t node, int kind, uint16_t start, const char* short_name, const char* long_name,
                        int step);
int send_artnet_tod_request(uint32_t node, uint16_t first_port_address, int count);
int send_artnet_tod_control(uint32_t node, uint16_t port_address);
int send_artnet_tod_flush(uint32_t node, uint16_t first_port_address, int count);
int send_artnet_rdm(uint32_t node, uint16_t port_address, const uint8_t* rdm, size_t length);

// From the Art-Net receive handler (engine thread).
void handle_artnet_tod_data(const uint8_t* data, size_t length, uint32_t source);
void handle_artnet_rdm(const uint8_t* data, size_t length);
