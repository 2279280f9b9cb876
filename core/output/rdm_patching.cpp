#include "core/output/rdm_patching.h"

#include "core/files/head_name_mapping.h"
#include "core/files/head_type_exchange.h"
#include "core/files/personality_records.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/rdm_queue.h"
#include "core/show/channel_slots.h"
#include "core/programmer/head_morph.h"
#include "core/show/head_moves.h"
#include "core/show/mapped_heads.h"
#include "core/show/head_file_seam.h"
#include "core/show/patch_window.h"
#include "core/show/patching.h"
#include "core/show/selection.h"

#include <cstdio>
#include <cstring>

int rdm_patch_mode = 0;
char rdm_error_text[64] = "";

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

void fail(const char* text) { std::snprintf(rdm_error_text, sizeof rdm_error_text, "%s", text); }

int device_count() { return int(rdm_device_table.size()); }

// The library head for the device: by its RDM identity, else by its labels and footprint, as a
// head another system names is found; false when neither finds one.
bool library_head_for(const RdmDevice& d, char (&file)[160]) {
    file[0] = 0;
    if (!d.manufacturer_label[0] || !d.model_description[0] || d.footprint == 0) return false;
    if (find_head_file_by_rdm_id(file, uint16_t(d.manufacturer_id), d.model_id, d.personality, d.footprint) && file[0])
        return true;
    file[0] = 0;
    return match_external_head(file, d.manufacturer_label, d.model_description, d.personality_description,
                               d.footprint) != 0 &&
           file[0] != 0;
}

const struct {
    uint16_t label;
    uint16_t attribute;
} slot_attributes[] = {
    {0x0001, 0},  {0x0101, 4},  {0x0102, 5},  {0x0201, 6},  {0x0202, 16}, {0x0203, 18}, {0x0204, 17}, {0x0205, 16},
    {0x0206, 17}, {0x0207, 18}, {0x0208, 24}, {0x0209, 25}, {0x0301, 8},  {0x0302, 9},  {0x0303, 14}, {0x0304, 15},
    {0x0401, 3},  {0x0402, 33}, {0x0403, 32}, {0x0404, 2},  {0x0405, 13}, {0x0406, 52}, {0x0407, 42}, {0x0408, 42},
    {0x0409, 43}, {0x0501, 20}, {0x0502, 21}, {0x0503, 40}, {0x0504, 22},
};

const uint16_t fallback_attributes[] = {40, 41, 42, 43, 44, 45, 23, 52, 53, 54, 55, 56, 57, 58, 59, 0};

constexpr int creation_job = 2;   // the RDM stage's job kind: a head type from a device's slots

}  // namespace

bool rdm_head_type_name(const RdmDevice& d, char* out, size_t capacity) {
    if (capacity == 0) return false;
    out[0] = 0;
    char name[160];
    if (d.personality_description[0])
        std::snprintf(name, sizeof name, "%s_%s_%s", d.manufacturer_label, d.model_description, d.personality_description);
    else
        std::snprintf(name, sizeof name, "%s_%s_%ich", d.manufacturer_label, d.model_description, int(d.footprint));
    if (std::strstr(name, "..")) return false;
    for (const char* c = name; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", u)) return false;
    }
    if (std::strlen(name) + 1 > capacity) return false;
    std::snprintf(out, capacity, "%s", name);
    return true;
}

int rdm_create_head_type(const RdmDevice& d) {
    Lock hold(rdm_data_lock());
    if (d.footprint == 0 || !d.manufacturer_label[0] || !d.model_description[0] || rdm_slot_table[0].label_id == 0)
        return 0;
    char name[50];
    if (!rdm_head_type_name(d, name, sizeof name)) {
        post_command_line_message("Device labels do not make a valid head file name", true);
        return 0;
    }
    // A name already loaded creates nothing and leaves no file path.
    Personality* p = save_new_personality_file(name, d.footprint);
    if (!p || !current_head_file_path[0]) return 0;
    p->esta_manufacturer_id = uint16_t(d.manufacturer_id);
    p->rdm_model_id = d.model_id;
    p->rdm_personality = d.personality;
    for (int i = 0; i < d.footprint; ++i) {
        const RdmSlot slot = i < rdm_slot_capacity ? rdm_slot_table[i] : RdmSlot{};
        uint16_t attribute = rdm_slot_attribute(slot.label_id);
        if (attribute == 0xFFFF) {
            attribute = 39;
            for (uint16_t f : fallback_attributes) {
                bool taken = false;
                for (int k = 0; k < i && !taken; ++k) taken = p->channels[k].attribute == f;
                if (!taken) {
                    attribute = f;
                    break;
                }
            }
        }
        PersonalityChannel& c = p->channels[i];
        c.attribute = attribute;
        c.type = (slot.type == 1 ? 8u : 4u) | (attribute == 0 ? 1u : 2u);
        std::snprintf(c.name, sizeof c.name, "%s", slot.description);
        c.locate = c.default_level = uint16_t(slot.default_value | 0x100);
        if (attribute == 0) {
            if (slot.default_value == 0)
                c.locate = 0x100 | 255;
            else
                c.default_level = 0x100;
        }
        if (slot.label_id == 0x0205) p->options |= person_rgb_mixing;
    }
    finalise_personality_channels(p);
    char text[96];
    std::snprintf(text, sizeof text, "Created %s", personality_file_name(p));
    post_command_line_message(text, false);
    call_hook(SubsystemHook::mark_window_dirty, 11);
    return 1;
}

// One job at a time: the information sweep and the creation share the RDM stage's job, and its
// time-out ends a creation whose slot information never comes.
int rdm_create_head_from_device(const RdmDevice& device, uint32_t now) {
    Lock hold(rdm_data_lock());
    RdmJob& job = rdm_queue_state.job;
    if (job.steps_left != 0) return 0;
    for (int i = 0; i < device_count(); ++i)
        if (rdm_device_table[size_t(i)].uid() == device.uid()) {
            job = RdmJob{creation_job, 2, i, now};
            return 1;
        }
    return 0;
}

int rdm_head_creation_step(uint32_t now) {
    Lock hold(rdm_data_lock());
    RdmJob& job = rdm_queue_state.job;
    if (job.kind != creation_job || job.steps_left == 0 || job.index >= device_count()) return 0;
    const RdmDevice d = rdm_device_table[size_t(job.index)];
    if (job.steps_left == 2) {
        job.stamp = now;
        rdm_request_slots(&d, false);
        job.steps_left = 1;
        return 1;
    }
    if (rdm_slot_table[0].label_id == 0) return 1;   // waits for the slot information
    job.stamp = now;
    job.steps_left = 0;
    return rdm_create_head_type(d);
}

int rdm_state_word() { return rdm_patch_mode; }

uint16_t rdm_slot_attribute(uint16_t label) {
    for (const auto& s : slot_attributes)
        if (s.label == label) return s.attribute;
    return 0xFFFF;
}

int rdm_set_patch_mode(int mode) {
    Lock hold(rdm_data_lock());
    rdm_patch_mode = mode;
    rdm_set_test_mode(mode != 0);
    int& current = rdm_current_device;
    if (current >= device_count()) current = 0;
    if (device_count() > 0) {
        const RdmDevice d = rdm_device_table[size_t(current)];
        rdm_identify_device(d, mode != 0);
        rdm_request_personalities(&d);
    }
    return 1;
}

int rdm_step_current_device(bool forward) {
    Lock hold(rdm_data_lock());
    int& current = rdm_current_device;
    const int count = device_count();
    if (rdm_test_mode() && current < count) rdm_identify_device(rdm_device_table[size_t(current)], false);
    if (forward)
        current = current + 1 >= count ? 0 : current + 1;
    else
        current = current <= 0 ? (count > 0 ? count - 1 : 0) : current - 1;
    if (rdm_test_mode() && count > 0) {
        const RdmDevice d = rdm_device_table[size_t(current)];
        rdm_identify_device(d, true);
        rdm_request_personalities(&d);
    }
    return current;
}

int rdm_patch_device_head(int index) {
    Lock hold(rdm_data_lock());
    if (index < 0 || index >= device_count()) {
        fail("No RDM fixtures");
        return 0;
    }
    const RdmDevice& d = rdm_device_table[size_t(index)];
    if (!d.manufacturer_label[0] || !d.model_description[0] || d.footprint == 0) {
        fail("No RDM personality data");
        return 0;
    }
    char file[160];
    if (!library_head_for(d, file)) {
        fail("Personality not found");
        return 0;
    }
    const uint32_t start = uint32_t(d.dmx_address) + d.universe * 512;
    if (d.dmx_address == 0 || patch_head_file_at(start, file, d.footprint) != 1) {
        fail("Unable to patch head");
        return 0;
    }
    return 1;
}

int rdm_readdress_universe(uint32_t universe, bool patch_heads) {
    Lock hold(rdm_data_lock());
    int next = 1;
    for (int i = 0; i < device_count(); ++i) {
        RdmDevice& d = rdm_device_table[size_t(i)];
        if (d.universe != universe) continue;
        if (next + d.footprint > 513) return 0;
        rdm_set_dmx_address(d, next);
        if (patch_heads) {
            // The device's own address changes when its read-back arrives.
            const uint16_t own = d.dmx_address;
            d.dmx_address = uint16_t(next);
            rdm_patch_device_head(i);
            rdm_device_table[size_t(i)].dmx_address = own;
        }
        next += rdm_device_table[size_t(i)].footprint;
    }
    return 1;
}

int rdm_readdress_all(uint32_t universe_count, bool patch_heads) {
    int all = 1;
    for (uint32_t u = 0; u < universe_count; ++u)
        if (!rdm_readdress_universe(u, patch_heads)) all = 0;
    return all;
}

int rdm_readdress_to_selected_head() {
    Lock hold(rdm_data_lock());
    const uint32_t c = first_selected_channel();
    const int current = rdm_current_device;
    if (rdm_patch_mode == 0 || c == 0) return 0;
    if (device_count() == 0) return 1;
    if (current >= device_count()) return 0;
    const RdmDevice d = rdm_device_table[size_t(current)];
    const ChannelSlot* s = slot_of(c);
    const Personality* p = s ? s->personality : nullptr;
    rdm_set_dmx_address(d, int((c - 1) % 512) + 1);
    if (!p) return 1;
    if (p->rdm_personality != 0) {
        if (d.personality != p->rdm_personality) rdm_set_personality(d, p->rdm_personality);
    } else if (d.footprint != p->channel_count && d.personality_count >= 2) {
        for (int n = 1; n <= d.personality_count && n < rdm_personality_capacity; ++n)
            if (rdm_personality_table[n].slots_required == p->channel_count) {
                rdm_set_personality(d, n);
                break;
            }
    }
    return 1;
}

int rdm_repatch_selected_head() {
    Lock hold(rdm_data_lock());
    const uint32_t c = first_selected_channel();
    const int current = rdm_current_device;
    if (rdm_patch_mode == 0 || c == 0 || device_count() == 0 || current >= device_count()) return 0;
    const RdmDevice d = rdm_device_table[size_t(current)];
    if (d.dmx_address == 0) return 0;
    char file[160];
    if (library_head_for(d, file)) {
        // A head file that does not load leaves the head as it is; it is moved all the same.
        if (Personality* p = load_head_type_file(file)) {
            current_personality = p;
            morph_head(c);
        }
    }
    const uint32_t target = uint32_t(d.dmx_address) + d.universe * 512;
    const uint32_t now_at = first_selected_channel() ? first_selected_channel() : c;
    if (now_at != target) move_head_to_address(now_at, target, true);
    // The head now sits where its device answers: it outputs again.
    enable_head_output(target);
    return 1;
}
