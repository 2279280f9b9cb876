#pragma once
// RDM (E1.20) packets as the console builds and reads them: the 24-byte header, the checksum,
// unique IDs, and the names the NETWORK window shows for parameters and data types.
#include <cstddef>
#include <cstdint>

struct RdmUid {
    uint16_t manufacturer = 0;
    uint32_t device = 0;
    bool operator==(const RdmUid& o) const { return manufacturer == o.manufacturer && device == o.device; }
    bool operator!=(const RdmUid& o) const { return !(*this == o); }
};
constexpr RdmUid rdm_broadcast_uid{0xFFFF, 0xFFFFFFFF};
// The 48-bit number manufacturer × 2^32 + device.
inline uint64_t rdm_uid_number(const RdmUid& u) { return uint64_t(u.manufacturer) << 32 | u.device; }
void write_rdm_uid(uint8_t* out, const RdmUid& uid);
RdmUid read_rdm_uid(const uint8_t* in);

constexpr uint8_t rdm_start_code = 0xCC;
constexpr uint8_t rdm_sub_start_code = 0x01;
constexpr uint8_t rdm_discovery_command = 0x10;
constexpr uint8_t rdm_get_command = 0x20;
constexpr uint8_t rdm_get_response = 0x21;
constexpr uint8_t rdm_set_command = 0x30;
constexpr uint8_t rdm_set_response = 0x31;

constexpr uint8_t rdm_ack = 0;
constexpr uint8_t rdm_ack_timer = 1;
constexpr uint8_t rdm_nack_reason = 2;
constexpr uint8_t rdm_ack_overflow = 3;

namespace rdm_pid {
constexpr uint16_t disc_unique_branch = 0x0001, disc_mute = 0x0002, disc_un_mute = 0x0003;
constexpr uint16_t supported_parameters = 0x0050, parameter_description = 0x0051, device_info = 0x0060;
constexpr uint16_t device_model_description = 0x0080, manufacturer_label = 0x0081, factory_defaults = 0x0090;
constexpr uint16_t dmx_personality = 0x00E0, dmx_personality_description = 0x00E1, dmx_start_address = 0x00F0;
constexpr uint16_t slot_info = 0x0120, slot_description = 0x0121, default_slot_value = 0x0122;
constexpr uint16_t sensor_definition = 0x0200, sensor_value = 0x0201;
constexpr uint16_t curve = 0x0343, modulation_frequency = 0x0347;
constexpr uint16_t device_hours = 0x0400, lamp_hours = 0x0401, lamp_strikes = 0x0402, lamp_state = 0x0403;
constexpr uint16_t identify_device = 0x1000;
}  // namespace rdm_pid
inline bool rdm_manufacturer_pid(uint16_t pid) { return pid >= 0x8000 && pid <= 0xFFDF; }

// The console's own UID: the maker's manufacturer ID and the IPv4 address (network byte order
// word) as device ID.
constexpr uint16_t rdm_console_manufacturer = 0x7FF0;
extern RdmUid rdm_controller_uid;
void refresh_rdm_controller_uid(uint32_t own_address);

constexpr size_t rdm_max_packet = 257;
// The most parameter data one message carries beside its header and checksum.
constexpr size_t rdm_max_parameter_data = rdm_max_packet - 26;
// Clears 26 bytes and writes the header with PDL 0; returns 26.
size_t rdm_build_header(uint8_t* packet, const RdmUid& source, const RdmUid& destination, uint8_t command_class,
                        uint16_t pid);
// Sets the parameter data (PDL bytes at 24) and the message length; returns the packet length
// with its checksum.
size_t rdm_set_parameter_data(uint8_t* packet, const uint8_t* data, uint8_t length);
// Writes the checksum behind the message (length from byte 2) and returns it.
uint16_t rdm_checksum(uint8_t* packet);
// True when the two bytes behind the message are the sum of the message.
bool rdm_checksum_matches(const uint8_t* packet, size_t length);

const char* rdm_pid_name(uint16_t pid);
const char* rdm_data_type_name(uint8_t type);
// Text from a device: at most max bytes, cut at a zero, without control characters or bytes
// from 0x80 up.
void clean_rdm_text(char* out, size_t capacity, const uint8_t* in, size_t max);
