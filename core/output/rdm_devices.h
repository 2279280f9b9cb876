#pragma once
// The RDM responders the console knows, and the data it last read from the device the operator
// examines. The Art-Net receiver (engine thread) and the RDM stage and windows (GUI thread) both
// change these tables: every access holds rdm_data_lock.
#include "core/output/rdm_packets.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Held around every read or change of the tables below and of the request queue.
std::recursive_mutex& rdm_data_lock();

constexpr uint32_t rdm_transport_mask = 0x0F;
constexpr uint32_t rdm_transport_direct = 1;
constexpr uint32_t rdm_transport_artnet = 2;
constexpr uint32_t rdm_flag_identify = 0x20;
constexpr uint32_t rdm_flag_factory_defaults = 0x80;

struct RdmDevice {
    uint32_t device_id;
    uint32_t manufacturer_id;
    uint32_t flags;
    uint32_t port_id;
    uint32_t universe;
    uint32_t port_address;
    uint32_t node_address;
    uint16_t model_id;
    uint16_t product_category;
    uint32_t software_version;
    uint16_t footprint;
    uint8_t personality;
    uint8_t personality_count;
    uint16_t dmx_address;
    uint8_t sensor_count;
    uint8_t curve;
    uint8_t curve_count;
    uint8_t frequency;
    uint8_t frequency_count;
    char manufacturer_label[40];
    char model_description[40];
    char personality_description[43];

    RdmUid uid() const { return RdmUid{uint16_t(manufacturer_id), device_id}; }
};

extern std::vector<RdmDevice> rdm_device_table;
// Any node may report UIDs: the table stops growing here, and further new UIDs are dropped.
constexpr size_t rdm_device_capacity = 4096;
extern uint32_t rdm_devices_refused;

// 1, or 0 when the UID is new and the table is full.
int rdm_add_device(uint32_t flags, uint32_t universe, uint32_t port_address, const RdmUid& uid, uint32_t node_address,
                   uint32_t port_id);
// Null when the UID is not in the table. The pointer holds while rdm_data_lock is held.
RdmDevice* rdm_find_device(const RdmUid& uid);
RdmDevice* rdm_find_or_add_device(uint32_t flags, const RdmUid& uid, uint32_t universe, uint32_t port_address);
void rdm_sort_device_table();
void rdm_reset_device_table();

// The data tables of the device last asked about.
struct RdmLampInfo {
    int32_t device_hours = -1;
    int32_t lamp_hours = -1;
    int32_t lamp_strikes = -1;
    uint8_t lamp_state = 255;
};
extern RdmLampInfo rdm_lamp_info;

struct RdmPersonality {
    uint8_t number;
    uint16_t slots_required;
    char description[32];
};
constexpr int rdm_personality_capacity = 41;
extern RdmPersonality rdm_personality_table[rdm_personality_capacity];
extern RdmUid rdm_personality_owner;

struct RdmSlot {
    uint16_t label_id;
    uint8_t type;
    uint8_t default_value;
    char description[32];
};
constexpr int rdm_slot_capacity = 256;
extern RdmSlot rdm_slot_table[rdm_slot_capacity];

struct RdmSensorDefinition {
    uint8_t number, type, unit, prefix;
    int16_t range_low, range_high, normal_low, normal_high;
    uint8_t recorded_support;
    char description[33];
};
struct RdmSensorValue {
    uint8_t number;
    uint16_t present, lowest, highest, recorded;
};
constexpr int rdm_sensor_capacity = 30;
struct RdmSensorTable {
    RdmSensorDefinition definitions[rdm_sensor_capacity];
    RdmSensorValue values[rdm_sensor_capacity];
};
extern RdmSensorTable rdm_sensor_table;
extern RdmUid rdm_sensor_owner;   // also the owner of rdm_lamp_info

struct RdmParameterDescription {
    uint16_t pid;
    uint8_t pdl_size, data_type, command_class, type, unit, prefix;
    int32_t lowest, highest, default_value;
    char description[32];
};
struct RdmParameter {
    RdmParameterDescription description;
    uint8_t value[20];
};
constexpr int rdm_parameter_capacity = 150;
struct RdmParameterTable {
    uint16_t count;   // as the device reported; at most rdm_parameter_capacity entries are kept
    RdmParameter entries[rdm_parameter_capacity];
};
extern RdmParameterTable rdm_parameter_table;
// The entry of a PID among the first count entries, or null.
RdmParameter* rdm_find_parameter(uint16_t pid);

// The line the NETWORK window shows for the owner of the sensor table; 0 and an empty text for
// any other device.
int rdm_device_status_text(char* text, size_t capacity, const RdmDevice& device);

// Responses whose checksum did not match, dropped.
extern uint32_t rdm_bad_checksums;

// True once after a response changed what the NETWORK window shows.
bool rdm_take_network_window_dirty();

// Parses one response (the packet starts with its start code); 1, or 0 when it was rejected.
int rdm_handle_response(uint32_t flags, uint32_t universe, uint32_t port_address, const uint8_t* packet, size_t length);
