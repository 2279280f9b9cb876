/*
 * Checks received RDM packets and stores what they say in the sender's device record and the
 * shared tables. rdm_handle_response is the way in: it validates the packet, ends the reply wait,
 * finds or adds the device and passes the parameter data on by command class. GET answers are
 * stored, while SET answers mostly queue a GET, so that the tables show what the device reports
 * and not what was asked of it. Some GET answers queue the next request themselves. All of this
 * runs under rdm_data_lock.
 */
#include "core/input/console_log.h"
#include "core/output/rdm_devices.h"
#include "core/output/rdm_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the sign
// bit of int.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool network_window_dirty = false;

// The first byte is the sensor number, then up to four 16-bit values follow. The entry is cleared
// first and a value is taken only when both its bytes are there: with pdl 5, present and lowest
// are set and the other two stay cleared.
void store_sensor_value(const uint8_t* pd, int pdl) {
    if (pdl <= 1 || pd[0] >= rdm_sensor_capacity) return;
    RdmSensorValue& v = rdm_sensor_table.values[pd[0]];
    v = RdmSensorValue{};
    v.number = pd[0];
    uint16_t* fields[4] = {&v.present, &v.lowest, &v.highest, &v.recorded};
    for (int i = 0; i < 4 && 1 + 2 * i + 1 < std::min(pdl, 9); ++i) *fields[i] = be16(pd + 1 + 2 * i);
}

// Stores the value by the type the device described, so the description must have arrived first.
// Bytes are copied as they are, at most 19, which leaves a zero behind a text. Wider numbers are
// converted to host order, and an incomplete one at the end is ignored: 5 bytes of type 5 give two
// values.
void store_parameter_value(RdmParameter& e, const uint8_t* pd, int pdl) {
    std::memset(e.value, 0, sizeof e.value);
    const uint8_t t = e.description.data_type;
    if (t >= 1 && t <= 4) {
        std::memcpy(e.value, pd, size_t(std::min(pdl, 19)));
    } else if (t == 5 || t == 6) {
        for (int i = 0; i < 10 && 2 * i + 1 < pdl; ++i) {
            const uint16_t v = be16(pd + 2 * i);
            std::memcpy(e.value + 2 * i, &v, 2);
        }
    } else {
        for (int i = 0; i < 5 && 4 * i + 3 < pdl; ++i) {
            const uint32_t v = be32(pd + 4 * i);
            std::memcpy(e.value + 4 * i, &v, 4);
        }
    }
}

// Stores one GET answer. pdl counts the parameter bytes at pd and the checksum lies right behind
// them, so a case must test pdl before it reads a byte; answers too short for their PID change
// nothing.
void get_response(RdmDevice& d, uint8_t type, uint16_t pid, const uint8_t* pd, int pdl) {
    const RdmUid uid = d.uid();
    switch (pid) {
        case rdm_pid::device_info:
            // Byte 18, the sensor count, is the last one read, so at least 19 bytes are needed.
            // Bytes 0-1 and 16-17, the protocol version and the sub-device count, are not kept.
            if (pdl > 18) {
                d.model_id = be16(pd + 2);
                d.product_category = be16(pd + 4);
                d.software_version = be32(pd + 6);
                d.footprint = be16(pd + 10);
                d.personality = pd[12];
                d.personality_count = pd[13];
                d.dmx_address = be16(pd + 14);
                d.sensor_count = pd[18];
                network_window_dirty = true;
            }
            break;
        case rdm_pid::manufacturer_label:
            if (pdl > 1) clean_rdm_text(d.manufacturer_label, 33, pd, size_t(std::min(pdl, 32)));
            break;
        case rdm_pid::device_model_description:
            if (pdl > 1) clean_rdm_text(d.model_description, 33, pd, size_t(std::min(pdl, 32)));
            break;
        case rdm_pid::dmx_personality:
            if (pdl > 1) {
                d.personality = pd[0];
                d.personality_count = pd[1];
                network_window_dirty = true;
            }
            break;
        case rdm_pid::dmx_personality_description:
            if (pdl > 2) {
                // One byte of number, two of slot count and at most 32 of text make 35.
                pdl = std::min(pdl, 35);
                // Only the current personality's text belongs in the device record. That depends
                // on device_info having been stored before, which is why the sweep asks for it
                // first.
                if (pd[0] == d.personality) {
                    clean_rdm_text(d.personality_description, 33, pd + 3, size_t(pdl - 3));
                    log_printf("RDM got UID %04X-%08X %i %i, modes %i chs %i addr %i, %s %s %s", d.manufacturer_id,
                               d.device_id, d.model_id, d.personality, d.personality_count, d.footprint, d.dmx_address,
                               d.manufacturer_label, d.model_description, d.personality_description);
                }
                // Higher numbers get no table entry; the device record above may still have taken
                // the text.
                if (pd[0] <= 40) {
                    RdmPersonality& p = rdm_personality_table[pd[0]];
                    p.number = pd[0];
                    p.slots_required = be16(pd + 1);
                    clean_rdm_text(p.description, sizeof p.description, pd + 3, size_t(pdl - 3));
                }
            }
            break;
        case rdm_pid::dmx_start_address:
            if (pdl > 1) {
                d.dmx_address = be16(pd);
                network_window_dirty = true;
            }
            break;
        case rdm_pid::factory_defaults:
            if (pdl > 0) {
                // Changes this one bit and keeps the others, among them the transport and identify
                // bits.
                d.flags = pd[0] ? d.flags | rdm_flag_factory_defaults : d.flags & ~rdm_flag_factory_defaults;
                network_window_dirty = true;
            }
            break;
        case rdm_pid::curve:
            if (pdl > 0) {
                d.curve = pd[0];
                // A one-byte answer carries no count: the byte behind it is the checksum.
                if (pdl > 1) d.curve_count = pd[1];
                network_window_dirty = true;
            }
            break;
        case rdm_pid::modulation_frequency:
            if (pdl > 0) {
                d.frequency = pd[0];
                // A one-byte answer carries no count: the byte behind it is the checksum.
                if (pdl > 1) d.frequency_count = pd[1];
                network_window_dirty = true;
            }
            break;
        case rdm_pid::device_hours:
        case rdm_pid::lamp_hours:
        case rdm_pid::lamp_strikes:
            if (pdl > 3) {
                // The three counters share one layout; the conditional below yields the field
                // itself, so a single assignment serves all of them.
                const int32_t v = int32_t(be32(pd));
                (pid == rdm_pid::device_hours ? rdm_lamp_info.device_hours
                 : pid == rdm_pid::lamp_hours ? rdm_lamp_info.lamp_hours
                                              : rdm_lamp_info.lamp_strikes) = v;
                network_window_dirty = true;
            }
            break;
        case rdm_pid::lamp_state:
            if (pdl > 0) {
                rdm_lamp_info.lamp_state = pd[0];
                network_window_dirty = true;
            }
            break;
        case rdm_pid::slot_info:
            if (pdl > 4) {
                // Records of five bytes: offset, type, label. With pdl 12 the records at 0 and 5
                // are read and the last two bytes ignored.
                for (int at = 0; at + 5 <= pdl; at += 5) {
                    const uint16_t offset = be16(pd + at);
                    // Skips just this record, as the table ends at offset 255; later records may
                    // still fit.
                    if (offset > 255) continue;
                    rdm_slot_table[offset].type = pd[at + 2];
                    rdm_slot_table[offset].label_id = be16(pd + at + 3);
                }
                network_window_dirty = true;
            }
            // ACK_OVERFLOW means the device has more to send, and asking for the same PID again
            // fetches the next part. Each record names its slot, so the parts add up in the table.
            if (type == rdm_ack_overflow) rdm_queue_request(uid, rdm_get_command, rdm_pid::slot_info);
            break;
        case rdm_pid::slot_description:
            if (pdl > 1 && be16(pd) <= 255)
                clean_rdm_text(rdm_slot_table[be16(pd)].description, 32, pd + 2, size_t(std::min(pdl - 2, 32)));
            break;
        case rdm_pid::default_slot_value:
            if (pdl > 2) {
                // Records of three bytes: a 16-bit offset and the value.
                for (int at = 0; at + 3 <= pdl; at += 3)
                    if (be16(pd + at) <= 255) rdm_slot_table[be16(pd + at)].default_value = pd[at + 2];
                network_window_dirty = true;
            }
            break;
        case rdm_pid::sensor_definition:
            if (pdl > 1 && pd[0] < rdm_sensor_capacity) {
                RdmSensorDefinition& def = rdm_sensor_table.definitions[pd[0]];
                // Cleared first, because a short message fills only the fields it reaches. With
                // pdl 8 the loop below sets range_low and range_high and leaves the normal range
                // as cleared.
                def = RdmSensorDefinition{};
                // 13 bytes of fixed fields and at most 32 of text make 45.
                const int n = std::min(pdl, 45);
                def.number = pd[0];
                def.type = pd[1];
                if (n > 2) def.unit = pd[2];
                if (n > 3) def.prefix = pd[3];
                int16_t* ranges[4] = {&def.range_low, &def.range_high, &def.normal_low, &def.normal_high};
                for (int i = 0; i < 4 && 5 + 2 * i < n; ++i) *ranges[i] = int16_t(be16(pd + 4 + 2 * i));
                if (n > 12) def.recorded_support = pd[12];
                if (n > 13) clean_rdm_text(def.description, sizeof def.description, pd + 13, size_t(n - 13));
            }
            break;
        case rdm_pid::sensor_value: store_sensor_value(pd, pdl); break;
        case rdm_pid::supported_parameters:
            if (pdl > 1) {
                // Two bytes a PID, so pdl 6 gives 3. The count is not cut to the table size; code
                // that walks the entries has to test rdm_parameter_capacity as well.
                rdm_parameter_table.count = uint16_t(pdl / 2);
                for (int i = 0; i < rdm_parameter_table.count && i < rdm_parameter_capacity; ++i) {
                    RdmParameter& e = rdm_parameter_table.entries[i];
                    e = RdmParameter{};
                    e.description.pid = be16(pd + 2 * i);
                    // Only the device can describe a manufacturer PID; the others get their name
                    // from the console's own list.
                    if (rdm_manufacturer_pid(e.description.pid))
                        rdm_queue_request(uid, rdm_get_command, rdm_pid::parameter_description, e.description.pid);
                    else
                        std::snprintf(e.description.description, sizeof e.description.description, "%s",
                                      rdm_pid_name(e.description.pid));
                }
            }
            if (type == rdm_ack_overflow) rdm_queue_request(uid, rdm_get_command, rdm_pid::supported_parameters);
            break;
        case rdm_pid::parameter_description:
            if (pdl > 1) {
                RdmParameter* e = rdm_find_parameter(be16(pd));
                // A description for a PID that is not in the table has nowhere to go, for example
                // after the table was cleared for another device.
                if (!e) break;
                RdmParameterDescription& d = e->description;
                const int n = std::min(pdl, 52);
                // Padded with zeros, so the fixed offsets below can be read whatever the message
                // length. 20 bytes of fields and 32 of text make 52.
                uint8_t raw[52] = {};
                std::memcpy(raw, pd, size_t(n));
                d.pid = be16(raw);
                d.pdl_size = raw[2];
                d.data_type = raw[3];
                d.command_class = raw[4];
                d.type = raw[5];
                d.unit = raw[6];
                d.prefix = raw[7];
                d.lowest = int32_t(be32(raw + 8));
                d.highest = int32_t(be32(raw + 12));
                d.default_value = int32_t(be32(raw + 16));
                clean_rdm_text(d.description, sizeof d.description, raw + 20, size_t(std::max(0, n - 20)));
                // The value is asked for only now because store_parameter_value needs the data
                // type just stored.
                if (rdm_manufacturer_pid(d.pid)) rdm_queue_request(uid, rdm_get_command, d.pid);
            }
            break;
        default:
            if (rdm_manufacturer_pid(pid))
                if (RdmParameter* e = rdm_find_parameter(pid)) {
                    store_parameter_value(*e, pd, pdl);
                    network_window_dirty = true;
                }
            break;
    }
}

// Reads back what a SET changed instead of trusting the value sent. A personality change reads
// device_info, since footprint and address come with it. A sensor_value answer already carries the
// values and is stored directly.
void set_response(const RdmDevice& d, uint16_t pid, const uint8_t* pd, int pdl) {
    const RdmUid uid = d.uid();
    if (rdm_manufacturer_pid(pid)) {
        rdm_queue_request(uid, rdm_get_command, pid);
        return;
    }
    switch (pid) {
        case rdm_pid::sensor_value: store_sensor_value(pd, pdl); break;
        case rdm_pid::dmx_start_address: rdm_queue_request(uid, rdm_get_command, rdm_pid::dmx_start_address); break;
        case rdm_pid::factory_defaults: rdm_queue_request(uid, rdm_get_command, rdm_pid::factory_defaults); break;
        case rdm_pid::dmx_personality: rdm_queue_request(uid, rdm_get_command, rdm_pid::device_info); break;
        case rdm_pid::curve: rdm_queue_request(uid, rdm_get_command, rdm_pid::curve); break;
        case rdm_pid::modulation_frequency: rdm_queue_request(uid, rdm_get_command, rdm_pid::modulation_frequency); break;
        default: break;
    }
}

}  // namespace

// Reading clears the flag, so one change is reported once; a second caller would miss it.
bool rdm_take_network_window_dirty() {
    const bool d = network_window_dirty;
    network_window_dirty = false;
    return d;
}

// Returns 0 for a malformed packet or a wrong checksum and 1 for any other, even when nothing was
// stored. 24 header bytes and 2 of checksum surround the parameter data, so a start address answer
// with 2 data bytes must be 28 long. This test is what keeps later reads up to p[23] bytes of data
// inside the packet.
int rdm_handle_response(uint32_t flags, uint32_t universe, uint32_t port_address, const uint8_t* p, size_t length) {
    if (length < 26 || length > rdm_max_packet + 1 || length - 26 != p[23] || p[1] != rdm_sub_start_code) return 0;
    // Any transport may garble a packet: only a matching checksum is believed.
    if (!rdm_checksum_matches(p, length)) {
        std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
        ++rdm_bad_checksums;
        return 0;
    }
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    // Comes before the look at the response type, so a refusal or a timer answer frees the queue
    // too.
    rdm_reply_arrived();
    const uint8_t command_class = p[20];
    if (command_class != rdm_get_response && command_class != rdm_set_response) return 1;
    // Bytes 9 to 14 hold the sender's UID. A device not seen before is added here, and one that
    // gets no record is ignored.
    RdmDevice* d = rdm_find_or_add_device(flags, read_rdm_uid(p + 9), universe, port_address);
    if (!d) return 1;
    const uint8_t type = p[16];
    const uint16_t pid = be16(p + 21);
    if (command_class == rdm_get_response) {
        // These two types carry a reason code or a delay in place of the parameter, which must not
        // be stored as its value.
        if (type != rdm_nack_reason && type != rdm_ack_timer) get_response(*d, type, pid, p + 24, p[23]);
    } else {
        set_response(*d, pid, p + 24, p[23]);
    }
    return 1;
}
