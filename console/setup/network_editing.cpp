// NET MANAGER cell edits: the prompt of each cell, the typed or chosen value applied to a Keldnet
// device or port, an Art-Net node (ArtAddress, ArtIpProg) or an RDM device (SET), REMOVE, and the
// value wheel. Operator text is checked here before any of it becomes a packet.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "core/files/settings_record.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/output/artnet.h"
#include "core/output/artnet_rdm.h"
#include "core/output/keldnet.h"
#include "core/output/rdm_queue.h"
#include "core/output/universe_settings.h"
#include "core/programmer/text_helpers.h"
#include "core/input/shell_state.h"
// After the core headers: Qt keywords clash with record field names.
#include "console/setup/network_window.h"
#include "console/windows/item_operations.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr size_t short_name_capacity = 18;   // ArtAddress short name field, with its terminator
constexpr size_t long_name_capacity = 64;
constexpr size_t keldnet_name_capacity = 16;

const SelectChoice direction_choices[3] = {{0, "None"}, {1, "Out"}, {2, "In"}};
const SelectChoice protocol_choices[3] = {{0, "None"}, {1, "ACN"}, {2, "Art-Net"}};

const char* typed() { return command_line_text; }
bool typed_empty() { return command_line_text[0] == 0; }

uint16_t typed_value() {
    char* end = nullptr;
    const double v = std::strtod(typed(), &end);
    if (end == typed() || !(v >= 0)) return 0;
    return v > 65535 ? 65535 : uint16_t(v);
}

int typed_step() {
    const char* slash = std::strchr(typed(), '/');
    if (!slash) return 1;
    const long step = std::strtol(slash + 1, nullptr, 10);
    return step < 1 ? 1 : step > 512 ? 512 : int(step);
}

void refuse(const char* text) { show_message(text, true); }
// Shown when the SET ends, so the typed value stays for the next selected cell.
void comment(const char* text) { set_window_operation_message(text); }

// A Keldnet name: the typed text cut at 15 characters, refused when it holds anything but
// printable ASCII.
bool take_keldnet_name(char* to, size_t capacity) {
    char text[keldnet_name_capacity];
    std::snprintf(text, sizeof text, "%s", typed());
    if (!network_name_acceptable(text, sizeof text)) {
        refuse("Invalid name");
        return false;
    }
    std::memset(to, 0, capacity);
    std::snprintf(to, std::min(capacity, sizeof text), "%s", text);
    return true;
}

void send_device(KeldnetDevice& d) {
    if (!(d.flags & keldnet_keeps_config)) d.flags |= keldnet_managed;
    send_keldnet_device_config(d);
}

int edit_device(KeldnetDevice& d, uint32_t column, uint16_t value) {
    switch (column) {
    case 0:
        if (d.flags & keldnet_online) {
            refuse("Can not change fitted device");
            return 0;
        }
        if (value <= 99) d.id = value;
        break;
    case 1:
        if (!take_keldnet_name(d.name, sizeof d.name)) return 0;
        break;
    case 4: {
        const uint16_t profile = typed_empty() ? uint16_t((d.mapping + 1) % 8) : value;
        if (profile <= 7) map_keldnet_ports(d, d.id, profile);
        break;
    }
    case 5: {
        uint16_t start = value;
        unsigned short a = 0, b = 0;
        if ((typed()[1] == '-' || (typed()[1] && typed()[2] == '-')) && std::sscanf(typed(), "%hu-%hu", &a, &b) == 2) {
            if (a > 15 || b > 15) {
                refuse("Invalid universe");
                return 0;
            }
            start = uint16_t(a * 16 + b);
        }
        map_keldnet_ports(d, uint16_t(0x8000 | (start & 0x7FFF)), d.mapping);
        break;
    }
    case 6:
    case 7: {
        uint32_t address = 0;
        if (!parse_ipv4_strict(typed(), &address)) {
            refuse("Invalid IP address");
            return 0;
        }
        (column == 6 ? d.address : d.mask) = address;
        break;
    }
    case 13:
        if (value <= 2) d.mode_word = (d.mode_word & ~0xCu) | uint32_t(value) << 2;
        break;
    case 14:
        if (value <= 2) d.mode_word = (d.mode_word & ~0x3u) | value;
        break;
    default: return 1;
    }
    send_device(d);
    return 1;
}

bool can(const KeldnetPort& p, uint32_t capability) { return p.capability == 0 || (p.capability & capability) != 0; }

int edit_direction(KeldnetDevice& d, KeldnetPort& p, int index, uint16_t value) {
    if (d.product == 0x347A && ((d.ports[0].protocol == 5) == (index != 0))) return 1;
    if (!typed_empty()) {
        if (value == 1) {
            if (!can(p, 1)) return refuse("Port cannot be configured as output"), 0;
            p.direction = 1;
        } else if (value == 0) {
            p.direction = 0;
        } else if (value == 2) {
            if (!can(p, 2)) return refuse("Port cannot be configured as input"), 0;
            p.direction = 2;
        }
        return 1;
    }
    if (p.direction == 0) p.direction = can(p, 1) ? 1 : can(p, 2) ? 2 : 0;
    else if (p.direction == 1) p.direction = can(p, 2) ? 2 : 0;
    else p.direction = 0;
    return 1;
}

void edit_protocol(KeldnetDevice& d, KeldnetPort& p, int index, uint16_t value) {
    const bool stelmar = d.product == 0x347A;
    if (stelmar && d.ports[0].protocol == 5 && index) return;
    if (!typed_empty()) {
        if (value == 1) p.protocol = 3;
        else if (value == 0) p.protocol = 0;
        else if (value == 2) p.protocol = 2;
        else if (value == 4 && stelmar && index == 0) p.protocol = 5;
    } else {
        switch (p.protocol) {
        case 2: p.protocol = 3; break;
        case 3: p.protocol = stelmar && index == 0 ? 5 : 0; break;
        case 5: p.protocol = 0; break;
        default: p.protocol = 2; break;
        }
    }
    if (stelmar && d.port_count >= 3) {
        if (d.ports[0].protocol == 5) {
            d.ports[0].direction = 0;
            d.ports[1].protocol = d.ports[2].protocol = 0;
            d.ports[1].direction = 1;
            d.ports[2].direction = 2;
        } else if (index == 0) {
            d.ports[1].protocol = d.ports[2].protocol = 0;
            for (int k = 0; k < 3; ++k) d.ports[k].direction = 1;
        }
    }
    if (p.protocol == 2 && (p.universe & 0x8000)) p.universe = 0x7FFF;
    if (p.protocol == 3 && p.universe == 0) p.universe = 1;
    if (p.protocol == 3 && p.universe > 63999) p.universe = 63999;
}

int edit_port(KeldnetDevice& d, KeldnetPort& p, int index, uint32_t column, uint16_t value) {
    switch (column) {
    case 0:
        if (index) return 1;
        if (d.flags & keldnet_online) return refuse("Can not change fitted device"), 0;
        if (value <= 99) d.id = value;
        break;
    case 1:
        if (!take_keldnet_name(d.name, sizeof d.name)) return 0;
        break;
    case 3:
        if (!take_keldnet_name(p.name, sizeof p.name)) return 0;
        break;
    case 5:
        if (!edit_direction(d, p, index, value)) return 0;
        break;
    case 6: edit_protocol(d, p, index, value); break;
    case 7: {
        int number = -1;
        if (p.protocol == 2) {
            number = parse_dmx_address(typed());
        } else {
            char* end = nullptr;
            const long n = std::strtol(typed(), &end, 10);
            if (end != typed() && n >= 1 && n <= 63999) number = int(n);
        }
        if (number < 0) return 1;
        p.universe = uint16_t(number);
        char next[16];
        std::snprintf(next, sizeof next, "%i", number + 1);
        set_command_line_text(next);
        break;
    }
    case 8:
        if (value >= 24 && value <= 512) p.values[3] = value;
        break;
    case 9:
    case 10:
    case 11:
    case 12: {
        if (index) return 1;
        static const uint16_t low[4] = {2, 49, 12, 92}, high[4] = {750, 149, 99, 65000};
        const int k = int(column) - 9;
        if (value < low[k] || value > high[k]) break;
        for (int j = 0; j < d.port_count && j < keldnet_max_ports; ++j) {
            KeldnetPort& q = d.ports[j];
            if (k == 0) q.node_value = value;
            else if (k == 1) q.values[1] = value;
            else if (k == 2) q.values[2] = value;
            else q.values[0] = value;
        }
        break;
    }
    default: return 1;
    }
    send_device(d);
    return 1;
}

int edit_node(uint32_t row, uint32_t column, uint16_t value) {
    if (row >= uint32_t(artnet_node_capacity)) return 0;
    const ArtnetNode n = artnet_node_copy(int(row));
    if (!artnet_node_in_use(n)) return 1;
    const uint32_t node = artnet_node_address(n);
    char text[200];
    switch (column) {
    case 0: {
        if (typed_empty()) return 1;
        uint32_t address = 0;
        if (!parse_ipv4_strict(typed(), &address)) return refuse("Invalid IP address"), 0;
        send_artnet_ip_prog(node, 0x84, address, 0);
        std::snprintf(text, sizeof text, "Attempt to change node IP address to %.20s", typed());
        break;
    }
    case 1:
    case 6: {
        const size_t capacity = column == 1 ? short_name_capacity : long_name_capacity;
        if (!network_name_acceptable(typed(), capacity)) return refuse("Invalid name"), 0;
        char name[long_name_capacity];
        std::snprintf(name, capacity, "%s", typed());
        send_artnet_address(node, 0, 0, column == 1 ? name : nullptr, column == 6 ? name : nullptr, 1);
        std::snprintf(text, sizeof text, column == 1 ? "Attempt to change node short name to %s"
                                                     : "Attempt to change node long name to %s", name);
        break;
    }
    case 2:
        if (value > 0x7FFF) return refuse("Invalid universe"), 0;
        send_artnet_address(node, 1, value, nullptr, nullptr, typed_step());
        std::snprintf(text, sizeof text, "Attempt to change node start address to Art-Net uni %i", int(value));
        break;
    case 4: {
        const int n_uni = value;
        const int total = std::min<int>(console_settings.universe_count, max_universes);
        if (n_uni < 1 || n_uni > total) return 1;
        const UniverseTable& t = settings_record_state.universes;
        const uint32_t f = t.flags[n_uni - 1];
        const bool artnet = (f & universe_artnet_output) != 0;
        if (!artnet && !(f & universe_sacn_output)) return 1;
        const int m = table_output_address(t, n_uni - 1);
        send_artnet_address(node, 1, uint16_t(m), nullptr, nullptr, typed_step());
        send_artnet_address(node, artnet ? 5 : 6, uint16_t(m), nullptr, nullptr, 1);
        std::snprintf(text, sizeof text,
                      artnet ? "Set node to decode Console uni %i Art-Net uni %i" : "Set node to decode Console uni %i sACN uni %i",
                      n_uni, m);
        break;
    }
    default: return 1;
    }
    comment(text);
    return 1;
}

int edit_rdm(int id, uint32_t row, uint32_t column, uint16_t value) {
    network_find_row(int32_t(row));
    RdmDevice d;
    if (!network_rdm_device(&d)) return 0;
    switch (column) {
    case 0:
    case 1: rdm_identify_device(d, !(d.flags & rdm_flag_identify)); break;
    case 3:
        // A start address outside the universe is no SET at all.
        if (value < 1 || value > 512) return refuse("Invalid DMX address"), 0;
        rdm_set_dmx_address(d, value);
        break;
    case 5:
    case 9: {
        int personality = typed_empty() ? d.personality + 1 : value;
        if (typed_empty() && personality > d.personality_count) personality = 1;
        if (personality < 1 || personality > 255) return refuse("Invalid mode"), 0;
        rdm_set_personality(d, personality);
        break;
    }
    case 12: rdm_set_curve(d, value % 256); break;
    case 13: rdm_set_modulation_frequency(d, value % 256); break;
    case 14: {
        if (typed_empty()) {
            const int r = confirm_window_action(id, "Reset to factory defaults.  Are you sure?");
            if (r != 1) return r;
        } else if (strcasecmp(typed(), "y") != 0) {
            return 1;
        }
        show_message("Attempting to reset factory defaults", false);
        rdm_reset_factory_defaults(d);
        break;
    }
    default: break;
    }
    return 1;
}

int edit_pid(uint32_t row, uint32_t column, uint16_t value) {
    RdmDevice d;
    if (row >= uint32_t(rdm_parameter_capacity) || !network_rdm_device(&d)) return 1;
    RdmParameterDescription p;
    {
        std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
        p = rdm_parameter_table.entries[row].description;
    }
    if (p.pid == 0) return 1;
    if (p.command_class != 2 && p.command_class != 3) return refuse("PID does not support setting"), 0;
    if (column != 2 || !rdm_manufacturer_pid(p.pid)) return 1;
    uint32_t number = value;
    if (p.data_type != 1 && p.data_type != 3 && p.data_type != 4 && p.data_type != 5 && p.data_type != 6) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(typed(), &end, 16);
        if (end == typed() || *end != 0 || v > 0xFFFFFFFFul) return refuse("Invalid value"), 0;
        number = uint32_t(v);
    }
    rdm_queue_set(d.uid(), p.pid, number);
    comment("Attempt to set PID data");
    return 1;
}

}  // namespace

bool network_name_acceptable(const char* text, size_t capacity) {
    if (!text) return false;
    const size_t n = strnlen(text, capacity);
    if (n >= capacity) return false;
    for (size_t k = 0; k < n; ++k)
        if (static_cast<unsigned char>(text[k]) < 0x20 || static_cast<unsigned char>(text[k]) > 0x7E) return false;
    return true;
}

int network_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* current,
                        int* flags, char* text) {
    const ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return 0;
    NetworkWindowState& s = network_window_state();
    const uint32_t row = w->cursor / w->columns, column = w->cursor % w->columns;
    *flags = 0;
    text[0] = 0;
    *kind = 4;
    auto ask = [&](int k, const char* words) {
        *kind = k;
        std::snprintf(prompt, 200, "%s", words);
    };
    auto choose = [&](const SelectChoice* choices, int n) {
        *kind = 2;
        *list = choices;
        *count = n;
        *current = 0;
    };
    switch (s.view) {
    case network_view_devices:
        switch (column) {
        case 0: ask(1, "Set Interface ID"); break;
        case 1: ask(0, "Set Interface Name"); break;
        case 4: choose(network_profile_choices, 8); break;
        case 5: ask(1, "Set Interface Start Universe"); break;
        case 6: ask(1, "Set IP Address"); break;
        case 7: ask(1, "Set Subnet Address"); break;
        case 13: choose(network_sync_choices, 4); break;
        case 14: choose(network_led_choices, 4); break;
        default: break;
        }
        break;
    case network_view_ports: {
        static const char* const prompts[13] = {"Set Interface ID", "Set Interface Name", nullptr, "Set Port Name",
                                                nullptr, nullptr, nullptr, "Set Port Universe", "Set DMX Packet length",
                                                "Set DMX Rate (Hz)", "Set DMX Frame width (us)",
                                                "Set DMX MAB length (us)", "Set DMX Break length (us)"};
        if (column == 5) choose(direction_choices, 3);
        else if (column == 6) choose(protocol_choices, 3);
        else if (column < 13 && prompts[column]) ask(column == 1 || column == 3 ? 0 : 1, prompts[column]);
        break;
    }
    case network_view_artnet:
    case network_view_sacn:
    case network_view_pids: ask(0, ""); break;
    case network_view_rdm: {
        network_find_row(int32_t(row));
        RdmDevice d;
        if (!network_rdm_device(&d)) return 0;
        if (column == 3) {
            ask(1, "Set DMX start address");
        } else if (column == 5 || column == 9) {
            begin_select_choices();
            {
                std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
                for (int n = 1; n <= d.personality_count && n <= 40 && n < rdm_personality_capacity; ++n)
                    add_select_choice(rdm_personality_table[n].description, uint32_t(n), n == d.personality);
            }
            std::snprintf(prompt, 200, "%s", "Set fixture mode");
            *kind = 2;
            *list = nullptr;
            *current = d.personality;
            *count = d.personality_count;
            rdm_request_personalities(&d);
        }
        break;
    }
    default: break;
    }
    return 1;
}

int network_set_item(int id, uint32_t item) {
    const ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return 0;
    NetworkWindowState& s = network_window_state();
    const uint32_t row = item / w->columns, column = item % w->columns;
    uint16_t value = typed_value();
    if (s.encoder_edit && item < w->item_count && s.view != network_view_devices) {
        const long typed_number = std::strtol(typed(), nullptr, 10);
        value = typed_number < 0 ? 0 : uint16_t(std::min(typed_number, 65535L));
    }
    int result = 1;
    switch (s.view) {
    case network_view_devices:
    case network_view_ports: {
        network_find_row(int32_t(row));
        KeldnetDevice* d = s.found_device;
        if (!d || (s.view == network_view_ports && !s.found_port)) break;
        if (!(d->flags & keldnet_mode)) {
            refuse("Device not set to Keldnet");
            return 0;
        }
        result = s.view == network_view_devices ? edit_device(*d, column, value)
                                                : edit_port(*d, *s.found_port, s.port_index, column, value);
        if (result != 1) return result;
        break;
    }
    case network_view_artnet:
        result = edit_node(row, column, value);
        if (result != 1) return result;
        break;
    case network_view_rdm:
        result = edit_rdm(id, row, column, value);
        if (result != 1) return result;
        break;
    case network_view_pids:
        result = edit_pid(row, column, value);
        if (result != 1) return result;
        break;
    default: break;
    }
    mark_window_dirty(id);
    return 1;
}

int network_remove_item(int id, uint32_t item) {
    const ConsoleWindow* w = console_window(id);
    NetworkWindowState& s = network_window_state();
    if (w && w->columns && s.view == network_view_devices) {
        network_find_row(int32_t(item / w->columns));
        if (KeldnetDevice* d = s.found_device) {
            if (d->flags & keldnet_mode) {
                remove_keldnet_device(*d);
                s.found_device = nullptr;
                s.found_port = nullptr;
            } else {
                post_command_line_message("Not a Keldnet device.", true);
            }
        }
    }
    mark_window_dirty(id);
    return 0;
}

int network_encoder_turned(int id, int encoder) {
    uint32_t code = uint32_t(encoder);
    const int32_t steps = take_encoder_steps(encoder, code, id);
    if (code != 404) return 1;
    NetworkWindowState& s = network_window_state();
    s.encoder_edit = 1;
    char text[16];
    std::snprintf(text, sizeof text, "%i", int(steps));
    set_command_line_text(text);
    uint32_t item = 0;
    for (uint32_t n = 0; window_item_range(id, &item, n); ++n) network_set_item(id, item);
    s.encoder_edit = 0;
    clear_message();
    mark_window_dirty(id);
    return 1;
}
