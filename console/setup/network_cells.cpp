// The text and colour of every NET MANAGER cell, by view.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/files/settings_record.h"
#include "core/input/console_services.h"
#include "core/output/artnet.h"
#include "core/output/keldnet.h"
#include "core/output/rdm_devices.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"
#include "core/input/shell_state.h"
// After the core headers: Qt keywords clash with record field names.
#include "console/setup/network_window.h"
#include "console/windows/window_records.h"

namespace {

constexpr int colour_fact = 3;   // read-only facts such as status columns

template <typename... A>
void put(WindowCell* cell, const char* format, A... args) {
    // The copy is cut to the size of text2 and always terminated, so an overlong value is
    // shortened instead of running past the cell.
    std::snprintf(cell->text2, sizeof cell->text2, format, args...);
}

void put_address(WindowCell* cell, uint32_t a) { format_ipv4(a, cell->text2, sizeof cell->text2); }

const char* mode_switch_text(uint16_t model, uint8_t mode) {
    // Only the low four bits pick a mode, so 0x1A is looked up as 10. Model 0x342A has its own
    // shorter table, in which 1, 5, 7, 9 and 11 read "Res" although other models give them a
    // meaning.
    mode &= 0xF;
    if (model == 0x342A) {
        switch (mode) {
        case 0: return "Keldnet";
        case 4: return "ACN Out";
        case 6: return "ACN In";
        case 8: return "Art-Net Out";
        case 10: return "Art-Net In ";
        default: return "Res";
        }
    }
    switch (mode) {
    case 0: return "Keldnet";
    case 1: return "Buffer";
    case 4: return "sACN Out";
    case 5: return "sACN Out Same uni";
    case 6: return "sACN Out + In";
    case 7: return "sACN Out Same Uni + In";
    case 8: return "Art-Net Out";
    case 9: return "Art-Net Out Same uni";
    case 10: return "Art-Net Out + In ";
    case 11: return "Art-Net Out Same Uni + In";
    default: return "Res";
    }
}

// Bits 2-3 of mode_word hold the sync choice and bits 0-1 the LED choice: 0x0E gives sync 3 and
// LED 2. The mask keeps each result in 0 to 3.
uint8_t sync_mode(const KeldnetDevice& d) { return uint8_t(d.mode_word >> 2 & 3); }
uint8_t led_mode(const KeldnetDevice& d) { return uint8_t(d.mode_word & 3); }

const UniverseTable& console_universes() { return settings_record_state.universes; }
// The cap at max_universes keeps loops over this total inside the universe table, whatever count
// the settings hold.
int universe_total() { return std::min<int>(console_settings.universe_count, max_universes); }

// Fills one column for one device. The colour is settled first and the text second, so a column
// that breaks out early still has its colour and keeps the empty text set by network_cell_text.
void device_cell(const KeldnetDevice& d, uint32_t column, WindowCell* cell) {
    const bool keldnet = (d.flags & keldnet_mode) != 0;
    const bool detected = (d.flags & keldnet_online) != 0;
    const bool configured = (d.flags & (keldnet_managed | keldnet_keeps_config)) != 0;
    // A device may report no ports, so first can be null and the universe column has to test it
    // before use.
    const KeldnetPort* first = d.port_count ? &d.ports[0] : nullptr;
    cell->colour = keldnet ? 2 : 3;
    if (column == 2 || column == 3 || (column >= 8 && column <= 12)) cell->colour = colour_fact;
    // These columns stay blank until the device is online; the fact colour has already been
    // applied.
    if (column >= 8 && column <= 12 && !detected) return;
    switch (column) {
    case 0:
        if (!keldnet) {
            put(cell, "----");
            cell->colour = colour_fact;
            break;
        }
        {
            // A clash is another in-use device, also in Keldnet mode, with the same dip_id. The
            // device itself is excluded by address, so d must refer to the table entry: a copy
            // would match its own original and show the "!". The number printed is id, while the
            // comparison uses dip_id.
            bool clash = false;
            for (const KeldnetDevice& o : keldnet_device_table)
                clash = clash || (&o != &d && (o.flags & keldnet_in_use) && (o.flags & keldnet_mode) && o.dip_id == d.dip_id);
            put(cell, clash ? "CH %i !" : "CH %i", int(d.id));
        }
        break;
    case 1: put(cell, "%.39s", d.name); break;
    case 2: put(cell, "%s", detected ? "Detected" : "Not detected"); break;
    case 3: put(cell, keldnet ? "%s Keldnet" : "%s Fixed", keldnet_model_name(d.product)); break;
    case 4:
        // The order matters: a fixed device shows its switch setting, and only a configured
        // Keldnet device has its mapping looked up. The test against 7 bounds the index into
        // network_profile_choices.
        if (!keldnet) put(cell, "%s", mode_switch_text(d.product, d.mode));
        else if (!configured) put(cell, "Unconfigured");
        else if (d.mapping <= 7) put(cell, "%s", network_profile_choices[d.mapping].text);
        else put(cell, "Unknown mode");
        break;
    case 5:
        if (keldnet && !configured) {
            put(cell, "Unconfigured");
        } else if (keldnet && d.mapping == 7) {
            // Mapping 7 takes its number from the channel, four per id: id 3 shows "Cons 13". It
            // is tested before the protocols, so the first port's own universe is not consulted.
            put(cell, "Cons %i", int(d.id) * 4 + 1);
        } else if (first && first->protocol == 2) {
            // Splits the universe into a part above the low four bits and those four bits: 37
            // shows as "Art 2-5".
            put(cell, "Art %i-%i", first->universe / 16, first->universe % 16);
        } else if (first && first->protocol == 3) {
            // In Keldnet mode the stored number is shown as it stands; otherwise one is added, so
            // a stored 0 reads "sACN 1".
            put(cell, "sACN %i", keldnet ? int(first->universe) : int(first->universe) + 1);
        } else if (keldnet && first && first->protocol == 5) {
            put(cell, "Direct DMX");
        }
        break;
    case 6: put_address(cell, d.address); break;
    case 7: put_address(cell, d.mask); break;
    case 8:
        // Bit 0 is written first, so the string runs from lowest to highest bit: mode 0xA reads
        // "0101". The characters bypass put, which is why the terminator is added by hand.
        for (int b = 0; b < 4; ++b) cell->text2[b] = (d.mode >> b & 1) ? '1' : '0';
        cell->text2[4] = 0;
        break;
    // The same value is decimal in Keldnet mode and one hex digit or more otherwise: 10 shows as
    // "10" or "a".
    case 9: put(cell, keldnet ? "%i" : "%01x", int(d.dip_id)); break;
    case 10: put(cell, "%02X:%02X:%02X:%02X:%02X:%02X", d.mac[0], d.mac[1], d.mac[2], d.mac[3], d.mac[4], d.mac[5]); break;
    case 11: put(cell, "%04X (%d)", unsigned(d.firmware), int(d.version / 86400)); break;
    case 12: put(cell, "%is", int(d.status / 5)); break;
    // The two-bit result indexes the choice table directly, so network_sync_choices needs at least
    // four entries, as does network_led_choices below.
    case 13: put(cell, "%s", network_sync_choices[sync_mode(d)].text); break;
    case 14: put(cell, "%s", network_led_choices[led_mode(d)].text); break;
    default: break;
    }
}

// The first console universe a port carries, as "U%i Out" / "U%i In".
void console_universe_of(const KeldnetPort& p, WindowCell* cell) {
    const UniverseTable& t = console_universes();
    // Stops at the first match, so a port shared by several universes shows the lowest one. With
    // no match the cell stays blank.
    for (int u = 0; u < universe_total(); ++u) {
        const uint32_t f = t.flags[u];
        if (p.direction == 1) {
            const uint16_t out = table_output_address(t, u);
            // The console address counts from 0. An Art-Net port is compared with it directly and
            // an sACN port with one more: address 0 matches Art-Net 0 or sACN 1. The universe must
            // also have that protocol's output flag set.
            if (((f & universe_artnet_output) && p.protocol == 2 && out == p.universe) ||
                ((f & universe_sacn_output) && p.protocol == 3 && out + 1 == p.universe))
                return put(cell, "U%i Out", u + 1);
        } else if (p.direction == 2) {
            // The input address is kept in two places: its upper four bits in bits 28-31 of
            // second, its lower four in bits 4-7 of the flags. Nibbles 2 and 5 give 2 * 16 + 5 =
            // 37.
            const uint16_t in = uint16_t((t.second[u] >> 28 & 0xF) * 16 + (f >> 4 & 0xF));
            if (((f & universe_artnet_input) && p.protocol == 2 && in == p.universe) ||
                ((f & universe_sacn_input) && p.protocol == 3 && in + 1 == p.universe))
                return put(cell, "U%i In", u + 1);
        }
    }
}

// Units are fifths of a second, so 300 make a minute and 18000 an hour. 20000 units print as
// 1:06:40. Hours are not wrapped.
void put_time(WindowCell* cell, const char* lead, uint32_t units) {
    put(cell, "%s%d:%02d:%02d", lead, int(units / 18000), int(units / 300 % 60), int(units / 5 % 60));
}

// Fills one column for one port row. index is the port's position within its device; row 0 carries
// the device's name and shared values, and later rows leave some of those out.
void port_cell(const KeldnetDevice& d, const KeldnetPort& p, int index, uint32_t column, WindowCell* cell) {
    const bool keldnet = (d.flags & keldnet_mode) != 0;
    const bool stelmar = d.product == 0x347A;
    const KeldnetPort& first = d.ports[0];
    const bool output = p.direction == 1;
    cell->colour = keldnet ? 2 : 3;
    switch (column) {
    case 0:
        // Rows after the device's first carry cell_header and no text in the first two columns, so
        // id and name appear once per device.
        if (index) cell->cell_flags |= cell_header;
        else if (keldnet) put(cell, "CH %i", int(d.id));
        else put(cell, "----");
        break;
    case 1:
        if (index) cell->cell_flags |= cell_header;
        else put(cell, "%.39s", d.name);
        break;
    case 2: put(cell, "%i", index + 1); cell->colour = colour_fact; break;
    case 3: put(cell, "%.15s", p.name); break;
    case 4: cell->colour = colour_fact; console_universe_of(p, cell); break;
    case 5:
        if (stelmar) put(cell, "%s", index == 0 ? "Decode" : "");
        else put(cell, "%s", p.direction == 1 ? "Out" : p.direction == 2 ? "In" : "None");
        break;
    case 6:
        // For this model, a first port on protocol 5 blanks the protocol of the ports after it.
        if (stelmar && first.protocol == 5 && index) break;
        put(cell, "%s", p.protocol == 2 ? "Art-Net" : p.protocol == 3 ? "sACN" : p.protocol == 5 ? "DMX" : "None");
        break;
    case 7:
        if (p.protocol == 2) {
            char text[24];
            format_dmx_address(p.universe, text);
            put(cell, "Art %s", text);
        } else if (p.protocol == 3) {
            put(cell, "sACN %i", int(p.universe));
        }
        break;
    case 8:
        put(cell, "%i", int(p.values[3]));
        if (!output) cell->colour = colour_fact;
        break;
    case 9:
    case 10:
    case 11:
    // Output timing is held once per device, on the first port, so each output row shows the same
    // figures. Only the first row keeps the normal colour; the others are marked as facts, and
    // ports that are not outputs stay blank.
    case 12: {
        if (index || !output) cell->colour = colour_fact;
        if (!output) break;
        const int value = column == 9 ? first.node_value : column == 10 ? first.values[1] : column == 11 ? first.values[2] : first.values[0];
        put(cell, column == 9 ? "%iHz" : "%ius", value);
        break;
    }
    case 13:
        cell->colour = colour_fact;
        if (!(d.flags & keldnet_online)) break;
        // reported[0] holds the status count at which the port came up, or all ones while it is
        // down, when reported[1] is the start of the down time. With status 1500 and reported[0]
        // 1000, the 500 units between them read "Up 0:01:40".
        if (p.direction == 0) put(cell, "---");
        else if (p.reported[0] == 0xFFFFFFFFu) put_time(cell, "Dn ", d.status - p.reported[1]);
        else put_time(cell, "Up ", d.status - p.reported[0]);
        break;
    default: break;
    }
}

// Decodes the columns straight from the raw bytes of the node's stored poll reply. An unused slot
// gets its colour but no text.
void node_cell(const ArtnetNode& n, uint32_t column, WindowCell* cell) {
    cell->colour = 2;
    if (!artnet_node_in_use(n)) return;
    const uint8_t* r = n.reply;
    // Joins the three address parts into one number, using only the first output port: net 1, sub
    // 2, port 3 give 256 + 32 + 3 = 291.
    const int start = r[poll_reply::net_switch] * 256 + r[poll_reply::sub_switch] * 16 + r[poll_reply::sw_out];
    switch (column) {
    case 0: put_address(cell, artnet_node_address(n)); break;
    // The precision stops the read after 18 bytes, the size of the Art-Net short name field, even
    // if the node sent no terminator.
    case 1: put(cell, "%.18s", reinterpret_cast<const char*>(r + poll_reply::short_name)); break;
    case 2: put(cell, "%i", start); break;
    case 3: put(cell, "%i", int(r[poll_reply::num_ports + 1])); break;
    case 4:
        // Shows the first console universe, counted from 1, whose output address equals the
        // node's; its output flags are not checked here.
        for (int u = 0; u < universe_total(); ++u)
            if (table_output_address(console_universes(), u) == start) return put(cell, "%i", u + 1);
        break;
    case 5: {
        // The maker code arrives low byte first: bytes F0 7F make 0x7FF0, which falls in the
        // reserved range.
        const unsigned code = unsigned(r[poll_reply::esta + 1]) * 256 + r[poll_reply::esta];
        const bool reserved = (code >= 0x7FF0 && code <= 0x7FFF) || code >= 0xFFFE;
        put(cell, "0x%04X [%.20s]", code, reserved ? "ESTA Reserved" : "Unknown");
        break;
    }
    case 6: put(cell, "%.39s", reinterpret_cast<const char*>(r + poll_reply::long_name)); break;
    default: break;
    }
}

void rdm_cell(const RdmDevice& d, uint32_t column, WindowCell* cell) {
    // Identify takes precedence over the other flag, so an identifying device stands out whatever
    // else is set.
    cell->colour = (d.flags & rdm_flag_identify) ? 1 : (d.flags & 0x40) ? 2 : 0;
    switch (column) {
    case 0: put(cell, "%i", int(d.universe) + 1); break;
    case 1:
        if ((d.flags & rdm_transport_mask) == rdm_transport_direct)
            put(cell, "%s", d.port_id == 1 ? "Polvane" : d.port_id == 2 ? "Enttec Pro" : d.port_id == 3 ? "Pellix" : "Direct");
        break;
    case 2: put(cell, "%i", int(d.port_address)); break;
    case 3: put(cell, "%i", int(d.dmx_address)); break;
    case 4: put(cell, "%i", int(d.footprint)); break;
    case 5: put(cell, "%i", int(d.personality)); break;
    case 6: put(cell, "%i", int(d.personality_count)); break;
    case 7: put(cell, "%.39s", d.manufacturer_label); break;
    case 8: put(cell, "%.39s", d.model_description); break;
    case 9: put(cell, "%.39s", d.personality_description); break;
    case 10: put(cell, "%04X-%08X", unsigned(d.manufacturer_id), unsigned(d.device_id)); break;
    case 11: put(cell, "%04X", unsigned(d.model_id)); break;
    // A zero curve, like a zero frequency below, leaves the cell blank rather than printing "0 of
    // n".
    case 12: if (d.curve) put(cell, "%i of %i", int(d.curve), int(d.curve_count)); break;
    case 13: if (d.frequency) put(cell, "%i of %i", int(d.frequency), int(d.frequency_count)); break;
    case 14: if (d.flags & rdm_flag_factory_defaults) put(cell, "Default"); break;
    default: break;
    }
}

// Turns the raw parameter bytes into text according to the declared data type. Multi-byte types
// step by whole values, so leftover bytes are dropped: six bytes of a 32-bit type show one number.
void pid_value(const RdmParameter& p, WindowCell* cell) {
    const RdmParameterDescription& d = p.description;
    // At most 20 value bytes are shown, however large a size the device declares.
    const int size = std::min<int>(d.pdl_size, 20);
    char text[80] = "";
    auto add = [&](const char* format, long v) {
        // Appends at the current end of text. The buffer is always terminated, so the space left
        // is at least one byte and a full buffer simply stops growing.
        const size_t used = std::strlen(text);
        std::snprintf(text + used, sizeof text - used, format, v);
    };
    // RDM sends the high byte first, so 01 2C reads as 300. word32 joins two such words and
    // touches four bytes, hence the k + 3 loop limits.
    auto word16 = [&](int k) { return uint16_t(p.value[k] << 8 | p.value[k + 1]); };
    auto word32 = [&](int k) { return uint32_t(word16(k)) << 16 | word16(k + 2); };
    switch (d.data_type) {
    case 1:
    case 3: for (int k = 0; k < size; ++k) add("%li", long(p.value[k])); break;
    // The value is not assumed to be terminated, so the precision limits the read to size bytes.
    case 2: std::snprintf(text, sizeof text, "%.*s", size, reinterpret_cast<const char*>(p.value)); break;
    case 4: for (int k = 0; k < size; ++k) add("%li", long(int8_t(p.value[k]))); break;
    case 5: for (int k = 0; k + 1 < size; k += 2) add("%04lx", long(word16(k))); break;
    case 6: for (int k = 0; k + 1 < size; k += 2) add("%li", long(int16_t(word16(k)))); break;
    case 8: for (int k = 0; k + 3 < size; k += 4) add("%li", long(int32_t(word32(k)))); break;
    default: for (int k = 0; k + 3 < size; k += 4) add("%08lx", long(word32(k))); break;
    }
    // Twenty three-digit bytes make 60 characters, more than is shown, so the result is trimmed to
    // 39.
    put(cell, "%.39s", text);
}

void pid_cell(const RdmParameter& p, uint32_t column, WindowCell* cell) {
    const RdmParameterDescription& d = p.description;
    cell->colour = 2;
    // A zero PID marks an entry with nothing to show.
    if (d.pid == 0) return;
    if (column == 0) return put(cell, "%04x", unsigned(d.pid));
    // The device's own description is preferred; the built-in name is used when it is empty.
    if (column == 1) return put(cell, "%.31s", d.description[0] ? d.description : rdm_pid_name(d.pid));
    // Only manufacturer PIDs go on to the value and description columns. A standard PID is
    // labelled in column 2 and blank after that.
    if (!rdm_manufacturer_pid(d.pid)) {
        if (column == 2) put(cell, "Standard PID");
        return;
    }
    switch (column) {
    case 2: pid_value(p, cell); break;
    case 3: put(cell, "%i", int(d.pdl_size)); break;
    case 4: put(cell, "%s", rdm_data_type_name(d.data_type)); break;
    case 5:
        if (d.command_class >= 1 && d.command_class <= 3)
            put(cell, "%s", d.command_class == 1 ? "Get" : d.command_class == 2 ? "Set" : "Get and Set");
        else
            put(cell, "%i", int(d.command_class));
        break;
    case 6: put(cell, "%i", int(d.lowest)); break;
    case 7: put(cell, "%i", int(d.highest)); break;
    case 8: put(cell, "%i", int(d.default_value)); break;
    case 9: put(cell, "%i", int(d.type)); break;
    case 10: put(cell, "%i", int(d.unit)); break;
    case 11: put(cell, "%i", int(d.prefix)); break;
    default: break;
    }
}

}  // namespace

// Entry point for the whole grid: it resets the cell, turns the item number into a row and column,
// finds the record for that row in the current view and passes it to that view's formatter.
// Returns 0 when there is no such cell or RDM device, otherwise 1, even if the text is blank.
int network_cell_text(int id, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(id);
    // The reset comes before any early return, because the formatters write only what they have
    // and would otherwise leave the previous cell's text showing.
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->cell_flags &= uint16_t(~cell_header);
    if (!w || w->columns == 0) return 0;
    // Items run along each row: with 14 columns, item 30 is row 2, column 2. The test above keeps
    // a window without columns from causing a division by zero.
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (row >= w->rows) {
        cell->cell_flags &= uint16_t(~cell_drawn);
        return 0;
    }
    cell->cell_flags &= uint16_t(~(cell_picture | cell_header));
    cell->cell_flags |= cell_drawn;
    NetworkWindowState& s = network_window_state();
    switch (s.view) {
    case network_view_devices:
        // Must run before the found_ fields are read, since it sets them for this row. A null
        // found_device leaves the cell blank.
        network_find_row(int32_t(row));
        if (s.found_device) device_cell(*s.found_device, column, cell);
        break;
    case network_view_ports:
        network_find_row(int32_t(row));
        if (s.found_device && s.found_port) port_cell(*s.found_device, *s.found_port, s.port_index, column, cell);
        break;
    case network_view_artnet:
        // The capacity check comes first, because the window may have more rows than there are
        // node slots.
        if (row < uint32_t(artnet_node_capacity)) node_cell(artnet_node_copy(int(row)), column, cell);
        break;
    case network_view_rdm: {
        network_find_row(int32_t(row));
        RdmDevice d;
        if (!network_rdm_device(&d)) return 0;
        rdm_cell(d, column, cell);
        break;
    }
    case network_view_pids: {
        // Held until the cell is formatted, because pid_cell reads the shared table entry by
        // reference and not from a copy.
        std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
        if (row < uint32_t(rdm_parameter_capacity)) pid_cell(rdm_parameter_table.entries[row], column, cell);
        break;
    }
    default: break;
    }
    return 1;
}
