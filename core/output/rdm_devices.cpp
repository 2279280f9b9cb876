#include "core/output/rdm_devices.h"

#include "core/input/console_log.h"
#include "core/output/rdm_queue.h"

#include <algorithm>
#include <cstring>

std::vector<RdmDevice> rdm_device_table;
RdmLampInfo rdm_lamp_info;
RdmPersonality rdm_personality_table[rdm_personality_capacity];
RdmUid rdm_personality_owner;
RdmSlot rdm_slot_table[rdm_slot_capacity];
uint32_t rdm_bad_checksums = 0;

std::recursive_mutex& rdm_data_lock() {
    static std::recursive_mutex lock;
    return lock;
}

int rdm_add_device(uint32_t flags, uint32_t universe, uint32_t port_address, const RdmUid& uid, uint32_t node_address,
                   uint32_t port_id) {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    RdmDevice* d = rdm_find_device(uid);
    if (!d) {
        rdm_device_table.push_back(RdmDevice{});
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

RdmDevice* rdm_find_or_add_device(uint32_t flags, const RdmUid& uid, uint32_t universe, uint32_t port_address) {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    if (RdmDevice* d = rdm_find_device(uid)) return d;
    rdm_add_device(flags, universe, port_address, uid, 0, 0);
    return rdm_find_device(uid);
}

void rdm_sort_device_table() {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    std::stable_sort(rdm_device_table.begin(), rdm_device_table.end(), [](const RdmDevice& a, const RdmDevice& b) {
        return a.universe != b.universe ? a.universe < b.universe : a.device_id < b.device_id;
    });
}

void rdm_reset_device_table() {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    rdm_device_table.clear();
    rdm_lamp_info = RdmLampInfo{};
    std::memset(rdm_slot_table, 0, sizeof rdm_slot_table);
}
