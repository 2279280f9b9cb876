#include "core/output/rdm_packets.h"

#include <atomic>
#include <cstring>

RdmUid rdm_controller_uid{rdm_console_manufacturer, 0};

namespace {

// Counted across threads: whichever thread builds a packet takes its own number.
std::atomic<uint8_t> transaction{0};

struct PidName {
    uint16_t pid;
    const char* name;
};
const PidName pid_names[] = {
    {0x0001, "Disc unique branch"}, {0x0002, "Disc mute"}, {0x0003, "Disc unmute"}, {0x0010, "Procised devices"},
    {0x0011, "Proxied device count"}, {0x0015, "Comms status"}, {0x0020, "Queued message"},
    {0x0030, "Status message"}, {0x0031, "Status ID Description"}, {0x0032, "Clear status ID"},
    {0x0033, "Sub device status report"}, {0x0050, "Supported paramters"}, {0x0051, "Parameter description"},
    {0x0060, "Device info"}, {0x0070, "Product detail ID list"}, {0x0080, "Device model description"},
    {0x0081, "Manufacturer label"}, {0x0082, "Device label"}, {0x0090, "Factory defaults"},
    {0x00A0, "Language capability"}, {0x00B0, "Language"}, {0x00C0, "Software version"},
    {0x00C1, "Boot software version ID"}, {0x00C2, "Boot software version label"}, {0x00E0, "DMX personality"},
    {0x00E1, "DMX personality description"}, {0x00F0, "DMX start address"}, {0x0120, "Slot info"},
    {0x0121, "Slot description"}, {0x0122, "Default slot value"}, {0x0140, "DMX block address"},
    {0x0141, "DMX fail mode"}, {0x0142, "DMX startup mode"}, {0x0200, "Sensor definition"},
    {0x0201, "Sensor value"}, {0x0202, "Record sensors"}, {0x0340, "Dimmer info"}, {0x0341, "Minimum level"},
    {0x0342, "Maximum level"}, {0x0343, "Curve"}, {0x0344, "Curve description"}, {0x0345, "Output response time"},
    {0x0346, "Output response desc"}, {0x0347, "DMX block address"}, {0x0348, "Modulation freq desc"},
    {0x0400, "Device hours"}, {0x0401, "Lamp hours"}, {0x0402, "Lamp strikes"}, {0x0403, "Lamp state"},
    {0x0404, "Lamp on mode"}, {0x0405, "Device power cycles"}, {0x0440, "Burn in"}, {0x0500, "Display invert"},
    {0x0501, "Display level"}, {0x0600, "Pan invert"}, {0x0601, "Tilt invert"}, {0x0602, "Pan tilt swap"},
    {0x0603, "Real time clock"}, {0x0640, "Lock pin"}, {0x0641, "Lock state"}, {0x0642, "Lock state description"},
    {0x1000, "Identify device"}, {0x1001, "Reset device"}, {0x1010, "Power state"}, {0x1020, "Perfrom selftest"},
    {0x1021, "Self test description"}, {0x1030, "Capture preset"}, {0x1031, "Preset playback"},
    {0x1040, "Identify mode"}, {0x1041, "Preset info"}, {0x1042, "Preset status"}, {0x1043, "Preset mergemode"},
    {0x1044, "Power on self test"},
};

const char* const data_type_names[] = {"Not defined", "Bit field", "ASCII", "Bytes", "Signed bytes",
                                       "16 bit", "Signed 16 bit", "32 bit", "Signed 32 bit"};

uint16_t sum(const uint8_t* p, size_t n) {
    uint16_t s = 0;
    for (size_t i = 0; i < n; ++i) s = uint16_t(s + p[i]);
    return s;
}

}  // namespace

void write_rdm_uid(uint8_t* out, const RdmUid& uid) {
    out[0] = uint8_t(uid.manufacturer >> 8);
    out[1] = uint8_t(uid.manufacturer);
    for (int i = 0; i < 4; ++i) out[2 + i] = uint8_t(uid.device >> (24 - 8 * i));
}

RdmUid read_rdm_uid(const uint8_t* in) {
    RdmUid u;
    u.manufacturer = uint16_t(in[0] << 8 | in[1]);
    u.device = uint32_t(in[2]) << 24 | uint32_t(in[3]) << 16 | uint32_t(in[4]) << 8 | in[5];
    return u;
}

// The address a.b.c.d lies in memory as a, b, c, d; read as a number and sent most significant
// byte first it goes out as d, c, b, a.
void refresh_rdm_controller_uid(uint32_t own_address) { rdm_controller_uid = RdmUid{rdm_console_manufacturer, own_address}; }

size_t rdm_build_header(uint8_t* p, const RdmUid& source, const RdmUid& destination, uint8_t command_class,
                        uint16_t pid) {
    std::memset(p, 0, 26);
    p[0] = rdm_start_code;
    p[1] = rdm_sub_start_code;
    p[2] = 24;
    write_rdm_uid(p + 3, destination);
    write_rdm_uid(p + 9, source);
    p[15] = transaction.fetch_add(1, std::memory_order_relaxed);
    p[16] = 1;
    p[20] = command_class;
    p[21] = uint8_t(pid >> 8);
    p[22] = uint8_t(pid);
    return 26;
}

size_t rdm_set_parameter_data(uint8_t* p, const uint8_t* data, uint8_t length) {
    if (length > rdm_max_packet - 26) length = uint8_t(rdm_max_packet - 26);
    p[23] = length;
    p[2] = uint8_t(24 + length);
    if (length) std::memcpy(p + 24, data, length);
    return size_t(26 + length);
}

uint16_t rdm_checksum(uint8_t* p) {
    const size_t n = p[2];
    const uint16_t s = sum(p, n);
    p[n] = uint8_t(s >> 8);
    p[n + 1] = uint8_t(s);
    return s;
}

bool rdm_checksum_matches(const uint8_t* p, size_t length) {
    if (length < 2) return false;
    return sum(p, length - 2) == uint16_t(p[length - 2] << 8 | p[length - 1]);
}

const char* rdm_pid_name(uint16_t pid) {
    for (const PidName& n : pid_names)
        if (n.pid == pid) return n.name;
    return rdm_manufacturer_pid(pid) ? "Manufacturer specific" : "Unknown PID";
}

const char* rdm_data_type_name(uint8_t type) { return type <= 8 ? data_type_names[type] : "Unknown"; }

void clean_rdm_text(char* out, size_t capacity, const uint8_t* in, size_t max) {
    size_t o = 0;
    for (size_t i = 0; i < max && in[i] != 0 && o + 1 < capacity; ++i)
        if (in[i] >= 0x20 && in[i] < 0x7F) out[o++] = char(in[i]);
    if (capacity) out[o] = 0;
}
