/*
 * Turns the console's RDM operations into queued requests and, one at a time, into checksummed
 * packets for a direct port or an Art-Net node. Callers append only UID, command class, PID and
 * value; the parameter data is built in rdm_send_next_request when the request leaves. rdm_tick
 * expires old searches, steps the sweep and then sends. Answers come in through
 * rdm_handle_response, which fills the device tables, calls rdm_reply_arrived and may queue
 * follow-up requests. Queue, job and tables share rdm_data_lock, whose recursive mutex lets these
 * functions call each other while holding it.
 */
#include "core/output/rdm_queue.h"

#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/output/artnet.h"
#include "core/output/artnet_rdm.h"
#include "core/output/rdm_discovery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

RdmRequestQueue rdm_request_queue;
RdmQueueState rdm_queue_state;
uint32_t rdm_sweep_deadline = 0;
int rdm_current_device = 0;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// One tick is 30 ms, as 1000 / 33.3333 = 30. The job timeout is five such seconds: 5 * 33.3333 =
// 166.6665 ticks.
constexpr double one_second_ticks = 33.3333;
constexpr double job_timeout_ticks = 166.6665;

// format must take exactly one unsigned long long, as %llx does; snprintf cuts the text after 95
// characters.
void post(const char* format, unsigned long long uid) {
    char text[96];
    std::snprintf(text, sizeof text, format, uid);
    post_command_line_message(text, false);
}

// The parameter data a request carries, by command class and PID; false for a request the
// console does not make.
bool request_data(const RdmRequest& r, uint8_t* data, uint8_t& length) {
    length = 0;
    auto one = [&] { data[length++] = uint8_t(r.value); };
    auto two = [&] {
        // High byte first, as RDM puts it on the wire: address 300 is 0x012C and leaves as 01 2C.
        data[length++] = uint8_t(r.value >> 8);
        data[length++] = uint8_t(r.value);
    };
    using namespace rdm_pid;
    if (r.command_class == rdm_get_command) {
        switch (r.pid) {
            case parameter_description: case slot_description: two(); return true;
            case dmx_personality_description: case sensor_definition: case sensor_value: one(); return true;
            case supported_parameters: case device_info: case device_model_description: case manufacturer_label:
            case factory_defaults: case dmx_start_address: case slot_info: case default_slot_value: case curve:
            case modulation_frequency: case device_hours: case lamp_hours: case lamp_strikes: case lamp_state:
                return true;
            // A GET of a manufacturer PID goes out without data; any other PID not listed above is
            // refused.
            default: return rdm_manufacturer_pid(r.pid);
        }
    }
    if (r.command_class == rdm_set_command && rdm_manufacturer_pid(r.pid)) {
        // The value, most significant byte first, in the size the device described.
        const RdmParameter* e = rdm_find_parameter(r.pid);
        // The size comes from the parameter table, so a manufacturer SET is dropped unless the
        // answers to rdm_request_parameters have put its PID there.
        if (!e) return false;
        const uint8_t t = e->description.data_type;
        const int size = (t == 1 || t == 3 || t == 4) ? 1 : (t == 5 || t == 6) ? 2 : 4;
        uint8_t value[4];
        // Type 5 gives size 2, so 300 becomes 01 2C. Where pdl_size is larger than the value, the
        // memset below leaves zeros behind it.
        for (int i = 0; i < size; ++i) value[i] = uint8_t(r.value >> (8 * (size - 1 - i)));
        // A described size beyond what a message carries is cut to it.
        length = uint8_t(std::min<size_t>(e->description.pdl_size, rdm_max_parameter_data));
        std::memset(data, 0, length);
        std::memcpy(data, value, size_t(std::min<int>(size, length)));
        return true;
    }
    if (r.command_class == rdm_set_command) {
        switch (r.pid) {
            case factory_defaults: return true;
            case dmx_personality: case curve: case modulation_frequency: case identify_device: one(); return true;
            case dmx_start_address: two(); return true;
            default: return false;
        }
    }
    return false;
}

// Advances the information sweep by one device per pass. steps_left counts from 4 to 1 and picks
// the PID, and index runs through the whole table before the next step begins, so three devices
// take 12 passes. The personality description comes last because it needs the personality number
// that the device_info answers of step 4 bring. With an empty table the steps still count down,
// one a pass, and the job ends.
void job_step(uint32_t now) {
    RdmJob& job = rdm_queue_state.job;
    if (job.steps_left == 0 || job.kind != 1) return;
    // Refreshed on each pass, so the timeout in rdm_tick does not end a sweep that is being
    // stepped. Jobs of another kind have returned above and keep their stamp.
    job.stamp = now;
    const int count = int(rdm_device_table.size());
    if (job.index < count) {
        const RdmDevice& d = rdm_device_table[size_t(job.index)];
        const RdmUid uid = d.uid();
        switch (job.steps_left) {
            case 4: rdm_queue_request(uid, rdm_get_command, rdm_pid::device_info); break;
            case 3: rdm_queue_request(uid, rdm_get_command, rdm_pid::manufacturer_label); break;
            case 2: rdm_queue_request(uid, rdm_get_command, rdm_pid::device_model_description); break;
            case 1:
                // Without a personality count there is no number to ask about; the device still
                // uses up its pass.
                if (d.personality_count != 0)
                    rdm_queue_request(uid, rdm_get_command, rdm_pid::dmx_personality_description, d.personality);
                break;
            default: break;
        }
        ++job.index;
    }
    if (job.index >= count) {
        --job.steps_left;
        job.index = 0;
        // The personality and sensor tables hold one device at a time, so the sweep ends by
        // filling them for the first device.
        if (job.steps_left == 0 && count > 0) {
            const RdmDevice first = rdm_device_table[0];
            rdm_request_personalities(&first);
            rdm_request_sensors(&first);
            rdm_request_dimmer_settings(&first);
        }
    }
}

}  // namespace

// The lock is held across all of it, so no other holder sees an emptied device table beside a
// queue or job that still refers to it.
void reset_rdm_state() {
    Lock hold(rdm_data_lock());
    reset_rdm_discovery();
    rdm_reset_device_table();
    rdm_request_queue = RdmRequestQueue{};
    rdm_queue_state = RdmQueueState{};
    rdm_sweep_deadline = 0;
    rdm_current_device = 0;
    rdm_bad_checksums = 0;
    rdm_devices_refused = 0;
    std::memset(rdm_personality_table, 0, sizeof rdm_personality_table);
    rdm_personality_owner = RdmUid{};
    rdm_sensor_owner = RdmUid{};
}

bool rdm_queue_request(const RdmUid& target, uint8_t command_class, uint16_t pid, uint32_t value) {
    Lock hold(rdm_data_lock());
    RdmRequestQueue& q = rdm_request_queue;
    // One slot stays free so that write == read can only mean empty. With write at 999, next is 0,
    // and the queue is full if read is 0 too.
    const int next = (q.write + 1) % rdm_queue_capacity;
    if (next == q.read) return false;
    q.entries[q.write] = RdmRequest{target, command_class, pid, value};
    q.write = next;
    return true;
}

int rdm_queued_requests() {
    Lock hold(rdm_data_lock());
    // Adding the capacity keeps the difference positive once write has wrapped: write 2 and read
    // 998 give (2 - 998 + 1000) % 1000 = 4.
    return (rdm_request_queue.write - rdm_request_queue.read + rdm_queue_capacity) % rdm_queue_capacity;
}

void rdm_reply_arrived() {
    Lock hold(rdm_data_lock());
    rdm_queue_state.awaiting_reply = 0;
}

void rdm_note_new_device() {
    Lock hold(rdm_data_lock());
    // Each new device moves the deadline on, so a burst of finds leads to one sweep, due when now
    // has passed the last find's tick + 33.
    rdm_sweep_deadline = output_engine.engine_tick + 33;
}

int rdm_tick(uint32_t own_address, uint32_t now) {
    Lock hold(rdm_data_lock());
    // Stored first because the reply wait, the Art-Net send and rdm_refresh_all take their time
    // from it. The controller UID follows, ahead of any packet that carries it.
    rdm_queue_state.now = now;
    refresh_rdm_controller_uid(own_address);
    RdmJob& job = rdm_queue_state.job;
    // A running job delays the sweep without losing it: the deadline stays set until the job is
    // done.
    if (job.steps_left == 0 && rdm_sweep_deadline != 0 && now > rdm_sweep_deadline) {
        job = RdmJob{1, 4, 0, now};
        rdm_sweep_deadline = 0;
    }
    rdm_expire_discovery_searches(now);
    // Stepped before sending, so a request queued here can leave in the same pass when nothing is
    // ahead of it.
    job_step(now);
    if (job.steps_left != 0 && double(now) > double(job.stamp) + job_timeout_ticks) job.steps_left = 0;
    rdm_send_next_request();
    return 1;
}

int rdm_send_next_request() {
    Lock hold(rdm_data_lock());
    RdmQueueState& s = rdm_queue_state;
    if (s.awaiting_reply != 0) {
        // A request sent at tick 100 blocks the queue through tick 133, since 133 < 133.3333; at
        // 134 its reply is given up and the next request goes.
        if (double(s.now) < double(s.awaiting_reply) + one_second_ticks) return 0;
        s.awaiting_reply = 0;
    }
    RdmRequestQueue& q = rdm_request_queue;
    if (q.read == q.write) return 0;
    RdmRequest& r = q.entries[q.read];
    // The read index moves before the request is checked, so one that is dropped cannot block
    // those behind it. The slot behind r stays intact because the lock keeps writers out.
    q.read = (q.read + 1) % rdm_queue_capacity;
    uint8_t data[rdm_max_parameter_data];
    uint8_t length = 0;
    // Looked up only now, as the device may have left the table while the request waited. A
    // request without a device, or one request_data refuses, is marked with command class 0 and
    // dropped.
    const RdmDevice* d = rdm_find_device(r.target);
    if (!request_data(r, data, length) || !d) {
        r.command_class = 0;
        return 0;
    }
    uint8_t packet[rdm_max_packet];
    rdm_build_header(packet, rdm_controller_uid, r.target, r.command_class, r.pid);
    const size_t n = rdm_set_parameter_data(packet, data, length);
    // The checksum sums the finished packet, so nothing may be written into it after this.
    rdm_checksum(packet);
    return rdm_send_to_device(*d, packet, n);
}

// Routes by the transport bits in the device's flags; 0 for another transport or when no node is
// found for the port address. Only the Art-Net path starts the reply wait, so direct ports are not
// held to one request per answer by rdm_send_next_request.
int rdm_send_to_device(const RdmDevice& d, const uint8_t* packet, size_t length) {
    if ((d.flags & rdm_transport_mask) == rdm_transport_direct) {
        // A port searching for devices keeps exactly one request of its own outstanding.
        if (rdm_discovery_running()) return 0;
        rdm_port_send(int(d.port_id), d.universe, packet, length);
        return 1;
    }
    if ((d.flags & rdm_transport_mask) != rdm_transport_artnet) return 0;
    uint32_t first = 0;
    const int nodes = find_artnet_node_for_address(uint16_t(d.port_address), &first, 0);
    if (nodes == 0) return 0;
    // When several nodes match the port address, the one recorded with the device is taken;
    // without a record the first match has to do.
    const uint32_t node = nodes >= 2 && d.node_address != 0 ? d.node_address : first;
    const int sent = send_artnet_rdm(node, uint16_t(d.port_address), packet, length);
    rdm_queue_state.awaiting_reply = rdm_queue_state.now;
    return sent;
}

int rdm_refresh_all() {
    Lock hold(rdm_data_lock());
    // A job already running, of either kind, is not replaced; the caller gets 0 and has to ask
    // again.
    if (rdm_queue_state.job.steps_left != 0) return 0;
    rdm_queue_state.job = RdmJob{1, 4, 0, rdm_queue_state.now};
    return 1;
}

int rdm_set_current_device(int index) {
    Lock hold(rdm_data_lock());
    rdm_current_device = index;
    return 1;
}

void rdm_set_test_mode(bool on) { rdm_queue_state.test_mode = on; }
bool rdm_test_mode() { return rdm_queue_state.test_mode; }

// Keeps identify on for at most one device of the table: switching one on queues an off for every
// other flagged device. With on false every flagged device is switched off, whichever one was
// passed. Devices without the flag are sent no off.
int rdm_identify_device(const RdmDevice& device, bool on) {
    Lock hold(rdm_data_lock());
    const RdmUid uid = device.uid();
    if (on) {
        if (RdmDevice* d = rdm_find_device(uid)) d->flags |= rdm_flag_identify;
        rdm_queue_request(uid, rdm_set_command, rdm_pid::identify_device, 1);
    }
    for (RdmDevice& d : rdm_device_table) {
        if (!(d.flags & rdm_flag_identify) || (on && d.uid() == uid)) continue;
        d.flags &= ~rdm_flag_identify;
        rdm_queue_request(d.uid(), rdm_set_command, rdm_pid::identify_device, 0);
    }
    return 1;
}

// Takes 1 to 512 and returns 0 without a message for anything else. The message appears even when
// the queue is full; only the result tells. The table keeps the old address until the device has
// answered, because the SET answer queues a GET whose reply stores the new one.
int rdm_set_dmx_address(const RdmDevice& device, int address) {
    if (address <= 0 || address > 512) return 0;
    const bool queued = rdm_queue_request(device.uid(), rdm_set_command, rdm_pid::dmx_start_address, uint32_t(address));
    post("Attempting to set DMX address for UID %llx", rdm_uid_number(device.uid()));
    return queued ? 1 : 0;
}

int rdm_set_personality(const RdmDevice& device, int personality) {
    // While personality_count is 0 every number is refused, so the device's information has to
    // arrive first.
    if (personality <= 0 || personality > device.personality_count) return 0;
    const RdmUid uid = device.uid();
    bool all = rdm_queue_request(uid, rdm_set_command, rdm_pid::dmx_personality, uint32_t(personality));
    // The call stands left of && so that it is made even after an earlier one failed. device_info
    // is read again because the footprint can change with the personality.
    all = rdm_queue_request(uid, rdm_get_command, rdm_pid::device_info) && all;
    all = rdm_queue_request(uid, rdm_get_command, rdm_pid::dmx_personality_description, uint32_t(personality)) && all;
    post("Attempting to set personality for UID %llx", rdm_uid_number(uid));
    return all ? 1 : 0;
}

void rdm_apply_stored_settings(uint64_t uid, uint8_t personality, uint16_t address) {
    Lock hold(rdm_data_lock());
    // Splits the 48-bit UID into manufacturer and device: 0x123400000056 gives 0x1234 and
    // 0x00000056. A personality refused by its range check does not keep the address from being
    // queued.
    if (const RdmDevice* d = rdm_find_device(RdmUid{uint16_t(uid >> 32), uint32_t(uid)})) {
        rdm_set_personality(*d, personality);
        rdm_set_dmx_address(*d, address);
    }
}

int rdm_reset_factory_defaults(const RdmDevice& device) {
    const bool queued = rdm_queue_request(device.uid(), rdm_set_command, rdm_pid::factory_defaults);
    post("Attempting to set factory default UID %llx", rdm_uid_number(device.uid()));
    return queued ? 1 : 0;
}

int rdm_set_curve(const RdmDevice& device, int curve) {
    // Narrowed before use so that the request and the message carry the same number.
    const uint8_t c = uint8_t(curve);
    const bool queued = rdm_queue_request(device.uid(), rdm_set_command, rdm_pid::curve, c);
    char text[96];
    std::snprintf(text, sizeof text, "Attempting to set curve %i UID %llx", int(c),
                  static_cast<unsigned long long>(rdm_uid_number(device.uid())));
    post_command_line_message(text, false);
    return queued ? 1 : 0;
}

int rdm_set_modulation_frequency(const RdmDevice& device, int frequency) {
    const uint8_t f = uint8_t(frequency);
    const bool queued = rdm_queue_request(device.uid(), rdm_set_command, rdm_pid::modulation_frequency, f);
    char text[96];
    std::snprintf(text, sizeof text, "Attempting to set freq %i UID %llx", int(f),
                  static_cast<unsigned long long>(rdm_uid_number(device.uid())));
    post_command_line_message(text, false);
    return queued ? 1 : 0;
}

int rdm_request_personalities(const RdmDevice* device) {
    if (!device) return 0;
    Lock hold(rdm_data_lock());
    // The table holds one device's personalities, so the old ones go before the new requests are
    // queued, and the owner changes under the same lock.
    std::memset(rdm_personality_table, 0, sizeof rdm_personality_table);
    for (int p = 1; p <= device->personality_count; ++p)
        rdm_queue_request(device->uid(), rdm_get_command, rdm_pid::dmx_personality_description, uint32_t(p));
    rdm_personality_owner = device->uid();
    return 1;
}

int rdm_request_sensors(const RdmDevice* device) {
    if (!device) return 0;
    Lock hold(rdm_data_lock());
    std::memset(&rdm_sensor_table, 0, sizeof rdm_sensor_table);
    const RdmUid uid = device->uid();
    // Two requests a sensor and four for the hour and lamp counters below: three sensors queue 10.
    for (uint32_t k = 0; k < device->sensor_count; ++k) {
        rdm_queue_request(uid, rdm_get_command, rdm_pid::sensor_definition, k);
        rdm_queue_request(uid, rdm_get_command, rdm_pid::sensor_value, k);
    }
    rdm_lamp_info = RdmLampInfo{};
    rdm_queue_request(uid, rdm_get_command, rdm_pid::device_hours);
    rdm_queue_request(uid, rdm_get_command, rdm_pid::lamp_strikes);
    rdm_queue_request(uid, rdm_get_command, rdm_pid::lamp_hours);
    rdm_queue_request(uid, rdm_get_command, rdm_pid::lamp_state);
    rdm_sensor_owner = uid;
    return 1;
}

// Asks only for the list of PIDs. In get_response that answer queues a description request for
// each manufacturer PID it stores, and each description then queues a request for the value.
int rdm_request_parameters(const RdmDevice* device) {
    if (!device) return 0;
    Lock hold(rdm_data_lock());
    std::memset(&rdm_parameter_table, 0, sizeof rdm_parameter_table);
    rdm_queue_request(device->uid(), rdm_get_command, rdm_pid::supported_parameters);
    return 1;
}

int rdm_queue_set(const RdmUid& uid, uint16_t pid, uint32_t value) {
    return rdm_queue_request(uid, rdm_set_command, pid, value) ? 1 : 0;
}

// Clears no table, as the answers go into the device's own record.
int rdm_request_dimmer_settings(const RdmDevice* device) {
    if (!device) return 0;
    const RdmUid uid = device->uid();
    rdm_queue_request(uid, rdm_get_command, rdm_pid::curve);
    rdm_queue_request(uid, rdm_get_command, rdm_pid::modulation_frequency);
    rdm_queue_request(uid, rdm_get_command, rdm_pid::factory_defaults);
    return 1;
}

// Queues footprint + 3 requests, or 3 without descriptions: a footprint of 8 takes 11, and one of
// 512 takes 515 of the queue's 999 places.
int rdm_request_slots(const RdmDevice* device, bool without_descriptions) {
    if (!device) return 0;
    Lock hold(rdm_data_lock());
    std::memset(rdm_slot_table, 0, sizeof rdm_slot_table);
    const RdmUid uid = device->uid();
    rdm_queue_request(uid, rdm_get_command, rdm_pid::slot_info);
    if (!without_descriptions)
        for (uint32_t s = 0; s < device->footprint; ++s) rdm_queue_request(uid, rdm_get_command, rdm_pid::slot_description, s);
    rdm_queue_request(uid, rdm_get_command, rdm_pid::default_slot_value);
    rdm_queue_request(uid, rdm_get_command, rdm_pid::slot_info);
    return 1;
}

int rdm_request_tod_all() {
    bool asked = false;
    for (int i = 0; i < artnet_node_capacity; ++i) {
        const ArtnetNode n = artnet_node_copy(i);
        if (!artnet_node_in_use(n)) continue;
        // num_ports + 1 is the low byte of the two-byte port count in the node's poll reply.
        send_artnet_tod_request(artnet_node_address(n), artnet_node_port_address(n, 0), n.reply[poll_reply::num_ports + 1]);
        asked = true;
    }
    if (asked)
        post_command_line_message("Requested RDM ToD for all RDM ports", false);
    else
        post_command_line_message("No RDM nodes or ports", true);
    return asked ? 1 : 0;
}

// Where rdm_request_tod_all asks nodes for the tables they already hold, a flush makes them
// discard those and search again. The console's own ports start their search too, timed from the
// last pass's tick.
int rdm_start_discovery() {
    log_printf("RDM Starting discovery");
    bool any = false;
    for (int i = 0; i < artnet_node_capacity; ++i) {
        const ArtnetNode n = artnet_node_copy(i);
        if (!artnet_node_in_use(n)) continue;
        any = true;
        if (!(n.reply[23] & 0x02)) continue;   // the node's status: RDM capable
        send_artnet_tod_flush(artnet_node_address(n), artnet_node_port_address(n, 0), n.reply[poll_reply::num_ports + 1]);
    }
    if (rdm_start_port_discovery(uint32_t(output_engine.engine_universe_count), rdm_queue_state.now)) any = true;
    if (any)
        post_command_line_message("Requested nodes to perform RDM discovery", false);
    else
        post_command_line_message("No RDM nodes or ports", true);
    return any ? 1 : 0;
}
