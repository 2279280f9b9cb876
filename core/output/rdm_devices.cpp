/*
 * Keeps the table of RDM devices found on the network or the direct port, along with the details
 * last read for a device, and turns those details into a status line. The functions here take one
 * recursive lock, so they can call each other and a caller can hold it across several calls.
 * Lookups return pointers into the tables, so a caller should hold the lock for as long as it uses
 * one.
 */
#include "core/output/rdm_devices.h"

#include "core/input/console_log.h"
#include "core/output/rdm_queue.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <cstring>

std::vector<RdmDevice> rdm_device_table;
uint32_t rdm_devices_refused = 0;
RdmLampInfo rdm_lamp_info;
RdmPersonality rdm_personality_table[rdm_personality_capacity];
RdmUid rdm_personality_owner;
RdmSlot rdm_slot_table[rdm_slot_capacity];
uint32_t rdm_bad_checksums = 0;
RdmSensorTable rdm_sensor_table;
RdmUid rdm_sensor_owner;
RdmParameterTable rdm_parameter_table;

std::recursive_mutex& rdm_data_lock() {
    // Created at the first call, so code that runs during start-up can already lock it. Recursive
    // because rdm_add_device calls rdm_find_device while holding it.
    static std::recursive_mutex lock;
    return lock;
}

// A known device keeps its place but its record is rebuilt from defaults, so details gathered
// earlier are lost. A new device that meets a full table is counted in rdm_devices_refused and
// gives 0.
int rdm_add_device(uint32_t flags, uint32_t universe, uint32_t port_address, const RdmUid& uid, uint32_t node_address,
                   uint32_t port_id) {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    RdmDevice* d = rdm_find_device(uid);
    if (!d) {
        if (rdm_device_table.size() >= rdm_device_capacity) {
            ++rdm_devices_refused;
            return 0;
        }
        rdm_device_table.push_back(RdmDevice{});
        // Taken after the insertion, which may move the whole table and leave older pointers
        // dangling.
        d = &rdm_device_table.back();
        rdm_note_new_device();
    }
    *d = RdmDevice{};
    d->device_id = uid.device;
    d->manufacturer_id = uid.manufacturer;
    d->flags = flags;
    d->universe = universe;
    d->port_address = port_address;
    d->node_address = node_address;
    d->port_id = port_id;
    log_printf(port_id != 0 ? "RDM Direct found device uni %d %llx total %d\n" : "RDM Art-Net found device uni %d %llx total %d\n",
               int(universe), static_cast<unsigned long long>(rdm_uid_number(uid)), int(rdm_device_table.size()));
    return 1;
}

RdmDevice* rdm_find_device(const RdmUid& uid) {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    for (RdmDevice& d : rdm_device_table)
        if (d.uid() == uid) return &d;
    return nullptr;
}

// A known device is returned as it stands, without taking over the given flags, universe or
// address. The result is null when the device is new and the table is full.
RdmDevice* rdm_find_or_add_device(uint32_t flags, const RdmUid& uid, uint32_t universe, uint32_t port_address) {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    if (RdmDevice* d = rdm_find_device(uid)) return d;
    rdm_add_device(flags, universe, port_address, uid, 0, 0);
    return rdm_find_device(uid);
}

// Sorting moves the records, so a pointer taken earlier may then name another device. The
// manufacturer is not compared; devices equal in universe and device number keep their order.
void rdm_sort_device_table() {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    std::stable_sort(rdm_device_table.begin(), rdm_device_table.end(), [](const RdmDevice& a, const RdmDevice& b) {
        return a.universe != b.universe ? a.universe < b.universe : a.device_id < b.device_id;
    });
}

void rdm_reset_device_table() {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    rdm_device_table.clear();
    // Set to its defaults and not zeroed, because 0 is a real reading to the status text: 0 hours
    // are printed and lamp state 0 means off.
    rdm_lamp_info = RdmLampInfo{};
    std::memset(rdm_slot_table, 0, sizeof rdm_slot_table);
    std::memset(&rdm_sensor_table, 0, sizeof rdm_sensor_table);
    std::memset(&rdm_parameter_table, 0, sizeof rdm_parameter_table);
}

RdmParameter* rdm_find_parameter(uint16_t pid) {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    // The count is limited to the table's capacity so that a larger one cannot lead the search
    // past the end.
    const int n = std::min<int>(rdm_parameter_table.count, rdm_parameter_capacity);
    for (int i = 0; i < n; ++i)
        if (rdm_parameter_table.entries[i].description.pid == pid) return &rdm_parameter_table.entries[i];
    return nullptr;
}

namespace {

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...) {
    // A piece is cut at 63 characters, while the whole text may grow beyond that.
    char piece[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    out += piece;
}

const char* unit_text(uint8_t unit) {
    static const char* const units[] = {" ",     "degC ", "V ",   "V ",   "V ",  "A ",  "A ",   "A ",   "Hz ", "Ohm ",
                                        "W ",    "Kg ",   "m ",   "m2 ",  "m3 ", "d ",  "ms ",  "ms2 ", "N ",  "J ",
                                        "P ",    "deg ",  "rad ", " ",    "can ", "lum ", "lux ", "ire ", "rad ", "b "};
    // The unit code is the index, so the bound must follow the table: 30 entries, codes 0 to 29.
    // Higher codes print a blank.
    return unit <= 29 ? units[unit] : " ";
}

// Prefixes 1 and 2 are worked into the number, so 235 prints as 23.50 or 2.35. The other listed
// prefixes add a letter, as in 235K for 19, which ends up directly before the unit.
void append_value(std::string& out, uint8_t prefix, uint16_t v) {
    switch (prefix) {
        case 1: append(out, "%2.2f", v / 10.0); break;
        case 2: append(out, "%2.2f", v / 100.0); break;
        case 3: append(out, "%im", int(v)); break;
        case 4: append(out, "%iu", int(v)); break;
        case 5: append(out, "%ip", int(v)); break;
        case 6: append(out, "%if", int(v)); break;
        case 19: append(out, "%iK", int(v)); break;
        case 20: append(out, "%iM", int(v)); break;
        case 21: append(out, "%iG", int(v)); break;
        case 22: append(out, "%iT", int(v)); break;
        default: append(out, "%i", int(v)); break;
    }
}

}  // namespace

// The lamp and sensor tables hold one device's details at a time, so for a device other than
// rdm_sensor_owner the text is empty and the result 0. A sensor named Temp with prefix 1, unit 1
// and a present value of 235 adds "Temp=23.50degC ".
int rdm_device_status_text(char* text, size_t capacity, const RdmDevice& device) {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    if (capacity) text[0] = 0;
    if (device.uid() != rdm_sensor_owner) return 0;
    std::string out;
    const RdmLampInfo& l = rdm_lamp_info;
    // A value of -1 marks a reading that is not known and is left out; lamp state 255 likewise
    // prints neither on nor off.
    if (l.device_hours != -1) append(out, "Devhrs %i ", l.device_hours);
    if (l.lamp_hours != -1) append(out, "Lamphrs %i ", l.lamp_hours);
    if (l.lamp_strikes != -1) append(out, "Strikes %i ", l.lamp_strikes);
    if (l.lamp_state != 0 && l.lamp_state != 255) out += "LOn ";
    else if (l.lamp_state == 0) out += "LOff ";
    for (int k = 0; k < device.sensor_count && k < rdm_sensor_capacity; ++k) {
        const RdmSensorValue& v = rdm_sensor_table.values[k];
        // A sensor whose present, lowest and highest values are all 0 is treated as having no
        // reading.
        if (v.present == 0 && v.lowest == 0 && v.highest == 0) continue;
        const RdmSensorDefinition& d = rdm_sensor_table.definitions[k];
        if (d.description[0]) append(out, "%s=", d.description);
        else append(out, "S%i=", k + 1);
        append_value(out, d.prefix, v.present);
        out += unit_text(d.unit);
    }
    if (capacity) {
        // One byte is kept for the terminator: with a capacity of 16, a text of 20 characters is
        // cut to 15. A capacity of 0 leaves the buffer untouched.
        const size_t n = std::min(out.size(), capacity - 1);
        std::memcpy(text, out.data(), n);
        text[n] = 0;
    }
    return 1;
}
