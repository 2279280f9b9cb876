/*
 * Brings the setup options and the universe table to their starting values in layers, each able to
 * write over the one before. A sweep over the setup table zeroes the numeric options, the list of
 * named values then sets its own entries, and a few options are set last by hand. The order
 * matters: run after the named values, the sweep would wipe them.
 */
#include "core/files/starting_state.h"

#include <cstdint>
#include <cstring>

#include "core/files/settings_record.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/output/universe_settings.h"

namespace {

// Entries whose type carries one of these setup-window flags keep their value.
constexpr uint16_t kept_type_flags = 0x200 | 0x400;

// An IPv4 address as the setup table keeps it: first octet in the low byte.
constexpr uint32_t address(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 8 | c << 16 | d << 24; }

struct StartValue {
    const char* name;
    uint32_t value;
};
// Names are looked up when the reset runs, and one that gives id 0 is skipped. A 0 here still
// counts for an option the sweep passes over, such as one with a kept flag.
const StartValue start_values[] = {
    {"Keep a backup archive", 1}, {"Icon size", 1}, {"Auto backup", 1}, {"Corvane Wings and Interfaces", 1},
    {"Timecode decode", 2}, {"Timecode jump detect frames", 10}, {"Web server port", 8080}, {"OSC tx port", 9000},
    {"OSC rx port", 8000}, {"Hot takeover detect time", 166}, {"Hot takeover fade time", 99},
    {"sACN transmit priority", 100}, {"IP address", address(2, 9, 200, 1)}, {"Subnet mask", address(255, 0, 0, 0)},
    {"Gateway address", 0}, {"Timecode continue frames", 50}, {"Playback sync port", 6553},
    {"Col tags", 0}, {"Playback col tags", 0}, {"Screen 1 fixed number of boxs", 0},
    {"Screen 2 fixed number of boxs", 0}, {"Timecode backward jumps", 0}, {"OSC tx IP (0 = broadcast)", 0},
    {"OSC mode", 0}, {"Remote tracker protocol", 0}, {"Console mode (advanced settings)", 0},
    {"Programmer sync mode", 0}, {"Show data sync type", 0}, {"Serial touch monitor", 0}, {"RDMNet port", 0},
    {"RDMNet IP address", 0}, {"Use first free Cues, Stacks, Palettes", 1},
};

// The width written must match the type, since the value is reached through an untyped pointer.
// The mask drops the flag bits above the low nine before the type is compared.
void clear_value(const SetupOption& o) {
    switch (o.type & 0x1ff) {
    case setup_choice16: case setup_number: case setup_hex16: *static_cast<uint16_t*>(o.value) = 0; break;
    case setup_choice32: case setup_signed: case setup_mask32: case setup_ipv4:
        *static_cast<uint32_t*>(o.value) = 0;
        break;
    case setup_choice_float: case setup_float: *static_cast<float*>(o.value) = 0.0f; break;
    default: break;   // texts and tick counts keep theirs
    }
}

}  // namespace

void reset_options_to_defaults() {
    // The screens already show the scheme the start-up chose; the option keeps it (1 when none is).
    const uint32_t scheme = setup_value(opt_colour_scheme);
    for (const SetupOption& o : setup_options)
        if (o.id && o.id != 65535 && o.value && !(o.type & kept_type_flags)) clear_value(o);
    for (const StartValue& v : start_values)
        if (const uint32_t id = setup_option_id(v.name)) set_setup_value(id, v.value);
    // A scheme from 1 to 5 is put back, as the sweep may have zeroed it; 0 or 6 becomes 1.
    set_setup_value(opt_colour_scheme, scheme >= 1 && scheme <= 5 ? scheme : 1);
    set_setup_text_value(opt_show_file_path, "show");
    set_setup_text_value(setup_option_id("Reserved"), "");
    console_settings.remembered_panel_mode = 0;

    UniverseTable& t = settings_record_state.universes;
    for (int u = 0; u < max_universes; ++u) {
        // Assigned rather than or-ed, so other flags the universe had are dropped.
        t.flags[u] = universe_artnet_output | universe_artnet_input;
        t.second[u] = t.third[u] = 0;
        universe_unicast_table[u] = {};
        set_universe_output_address(t, u, uint16_t(u));
        set_universe_input_address(t, u, uint16_t(u));
    }
}
