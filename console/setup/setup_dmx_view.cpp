// The DMX I/O view: one row per universe slot with its name, enable, output and input protocol
// and number, test, copy, visualiser, hot takeover, unicast and zone. Every change goes to the
// engine at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console/media/capture_link.h"
#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/item_operations.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"
#include "core/files/settings_record.h"
#include "core/files/settings_to_engine.h"
#include "core/engine/engine_builders.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/output/artnet.h"
#include "core/output/universe_settings.h"
#include "core/programmer/text_helpers.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/users.h"

namespace {

// Shows and edits the universe table in settings_record_state, where several settings share each
// packed word. output_type, input_type and visualiser_link decode the words, and set_output_type
// and dmx_set_item write them. dmx_cell_text builds a cell's text, dmx_edit_prompt says how a new
// value is asked for, and dmx_set_item takes the answer from command_line_text. These three share
// the same column numbers, so a column that moves must move in each of them. Changes are made in
// the table first and then passed on by post_universes. The zone functions work on the same words
// for whole groups of universes.
constexpr uint32_t output_type_flag_bits = 0x8f0f2000u;   // the enable bit and every output type
// These are the mapping bits output_type looks at: 0x2, 0x4 and bits 16 to 21. A new type kept in
// the mapping word has to be added here, or set_output_type would leave it set beside the next
// one.
constexpr uint32_t output_type_mapping_bits = 0x003f0006u;
constexpr uint32_t input_type_bits = 0x00f05000u;
constexpr uint32_t network_output_bits = 0x09082000u;

// The console's own copy of the universe table: the mapping word is its second word, the zone
// word its third.
UniverseTable& table() { return settings_record_state.universes; }
// The accessors return references, so an assignment through them changes the table directly. They
// do not check u; callers keep it within the configured universes.
uint32_t& flags(int u) { return table().flags[u]; }
uint32_t& zone_word(int u) { return table().third[u]; }
uint32_t& mapping(int u) { return table().second[u]; }

uint16_t output_number(int u) { return table_output_address(table(), u); }
void set_output_number(int u, uint32_t n) { set_universe_output_address(table(), u, uint16_t(n)); }

int configured_universes() { return int(console_settings.universe_count); }

// Indexed by the result of output_type, and the values in output_type_choices follow the same
// numbers, so both tables must stay in step.
const char* const output_type_names[] = {"None", "Art-Net ", "Pathport Net", "sACN", "ShowNet", "Cv Direct",
                                         "Cv Wing", "Cv Dual DMX", "Polvane", "Obsolete", "Obsolete",
                                         "Enttec Pro/Lumen Radio", "Dig Enlight", "DMX4All", "USBDMX", "Peperoni",
                                         "Velleman", "Nicolaudie"};
constexpr int output_type_count = 18;
const SelectChoice output_type_choices[output_type_count] = {
    {0, "None"}, {1, "Art-Net "}, {2, "Pathport Net"}, {3, "sACN"}, {4, "ShowNet"}, {5, "Cv Direct"},
    {6, "Cv Wing"}, {7, "Cv Dual DMX"}, {8, "Polvane"}, {9, "Obsolete"}, {10, "Obsolete"},
    {11, "Enttec Pro/Lumen Radio"}, {12, "Dig Enlight"}, {13, "DMX4All"}, {14, "USBDMX"}, {15, "Peperoni"},
    {16, "Velleman"}, {17, "Nicolaudie"}};
const SelectChoice status_choices[] = {{0, "Disabled"}, {1, "Enabled"}};
const SelectChoice no_yes_choices[] = {{0, "No"}, {1, "Yes"}};
const char* const input_type_names[] = {"None", "Art-Net", "Pathport", "sACN", "ShowNet", "Art Par"};
const SelectChoice input_type_choices[] = {{0, "None"}, {1, "Art-Net"}, {2, "Pathport"},
                                           {3, "sACN"}, {4, "ShowNet"}, {5, "Art Par"}};
const SelectChoice visualiser_choices[] = {{0, "Quillon"},       {1, "Capture (rem)"}, {2, "Capture (same PC)"},
                                           {3, "Wysiwyg (rem)"}, {4, "Wysiwyg (same PC)"}};

uint16_t input_number(int u) { return table_input_address(table(), u); }
void set_input_number(int u, uint32_t n) { set_universe_input_address(table(), u, uint16_t(n)); }

const char* const visualiser_names[] = {"Quillon", "Capture (rem)", "Capture (same PC)", "Wysiwyg (rem)",
                                        "Wysiwyg (same PC)"};
// Test patterns in their list order.
const SelectChoice test_pattern_choices[] = {
    {0, "None"},      {8, "Universe"}, {24, "Zeroes"},     {40, "Fulls"},       {56, "Hi lo"},
    {72, "Ramp"},     {88, "Pulse"},   {104, "Hi lo uni"}, {48, "Chan num"},    {64, "Mid change"},
    {32, "Random"},   {120, "Input"},  {16, "Merge"},
};
// Gives the place in the list, not the stored value: 40 is found at place 3, "Fulls". Values
// without an entry, such as 80, give -1, and the cell then shows the bare number.
int test_pattern_entry(uint32_t value) {
    for (int k = 0; k < int(std::size(test_pattern_choices)); ++k)
        if (uint32_t(test_pattern_choices[k].value) == value) return k;
    return -1;
}

int visualiser_link(int u) {
    // Bit 0 of the mapping word tells the same-PC form from the remote one for both visualisers.
    // With neither link flag set it has no effect and the result is 0.
    const bool same_pc = mapping(u) & 0x1;
    if (flags(u) & universe_visualiser_link) return same_pc ? 4 : 3;
    if (flags(u) & universe_capture_link) return same_pc ? 2 : 1;
    return 0;
}

// Output type index 0-17 from the words, first match wins.
int output_type(int u) {
    const uint32_t f = flags(u), m = mapping(u);
    if (f & universe_artnet_output) return 1;
    if (f & 0x02000000u) return 9;
    if (f & universe_wing_output) return 6;
    if (f & universe_pathport_output) return 2;
    if (f & universe_shownet_output) return 4;
    if (f & universe_sacn_output) return 3;
    // Two list numbers share one flag, and bit 0x2 of the mapping word tells them apart.
    // set_output_type sets that bit for 9, 10 and 11 alike, so each of these reads back as 11.
    if (f & universe_enttec_pro_family) return (m & 0x2) ? 11 : 10;
    if (f & universe_dual_dmx_output) return 7;
    if (f & universe_direct_usb_output) return 5;
    // Each pair is a mapping bit and its type number. They are tried only after the flag tests
    // above have failed.
    constexpr uint32_t mapping_types[][2] = {{0x4, 12}, {0x10000, 13}, {0x20000, 14}, {0x40000, 15},
                                              {0x80000, 16}, {0x100000, 17}, {0x200000, 8}};
    for (const auto& t : mapping_types)
        if (m & t[0]) return int(t[1]);
    return 0;
}

int input_type(int u) {
    // Where several input bits are set, the first match wins, as for the outputs.
    const uint32_t f = flags(u);
    if (f & universe_artnet_input) return 1;
    if (f & 0x00200000u) return 5;
    if (f & universe_pathport_input) return 2;
    if (f & universe_sacn_input) return 3;
    if (f & universe_shownet_input) return 4;
    return 0;
}

void set_output_type(int u, int type) {
    // The mask below clears the enable bit along with the types, so its state is saved here and
    // put back at the end.
    const uint32_t enabled = flags(u) & universe_output_enabled;
    flags(u) &= ~output_type_flag_bits;
    mapping(u) &= ~output_type_mapping_bits;
    constexpr uint32_t type_flags[] = {0, universe_artnet_output, universe_pathport_output, universe_sacn_output,
                                       universe_shownet_output, universe_direct_usb_output, universe_wing_output,
                                       universe_dual_dmx_output};
    constexpr uint32_t type_mapping[] = {0x4, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000};   // types 12-17
    // Type 0 sets no bit in either word, which output_type reads back as "None".
    if (type >= 1 && type <= 7) flags(u) |= type_flags[type];
    if (type == 8) mapping(u) |= 0x200000;
    if (type >= 9 && type <= 11) flags(u) |= universe_enttec_pro_family, mapping(u) |= 0x2;
    // The table starts at type 12, so type 14 takes entry 2, bit 0x20000.
    if (type >= 12 && type <= 17) mapping(u) |= type_mapping[type - 12];
    uint32_t n = output_number(u);
    // The number survives a change of type but has to fit the new protocol: 500 kept from Art-Net
    // becomes 127 for Pathport. The sACN limit is 63998 because 63999 is the highest number typed
    // and numbers are stored from 0.
    const uint32_t limit = type == 1 ? 32767 : type == 3 ? 63998 : (type == 2 || type == 4) ? 127 : 65535;
    if (n > limit) n = limit;
    set_output_number(u, n);
    flags(u) |= enabled;
}

// The type a typed text names; -1 keeps the current one.
int typed_output_type(const char* t, int current) {
    // Nothing typed steps to the next type, and 17 wraps round to 0.
    if (t[0] == 0) return (current + 1) % output_type_count;
    switch (t[0]) {
    case '0': case 'N': case 'n': return 0;
    case '1':
        // A two-digit entry from 10 to 17 is a type number: "10" and "11" give 11, "14" gives 14.
        // Anything else that starts with 1 means Art-Net.
        if (t[1] >= '0' && t[1] <= '7' && t[2] == 0) return t[1] <= '1' ? 11 : 10 + (t[1] - '0');
        return 1;
    case '2': case 'P': case 'p': return 2;
    case '3': return 3;
    case '4': return 4;
    case '5': return 5;
    case '6': return 6;
    case '7': case 'C': case 'c': return 7;
    case '8': return 8;
    case '9': case 'B': case 'b': case 'E': case 'e': return 11;
    case 'A': case 'a': return 1;
    case 'D': case 'd': return 12;
    case 'U': case 'u': return 14;
    default: return -1;
    }
}

// The number typed for an output or input of the type, as stored; -1 when out of range. sACN
// numbers, and the console's own ports, are typed from 1 and kept from 0.
long typed_universe_number(const char* t, int type, bool input) {
    // Art-Net text has its own parser because it can also be typed in the form 1-15.
    if (type == 1) return parse_dmx_address(t);
    const long n = std::atol(t);
    // The ranges are those of the typed number, before the step down to counting from 0. An input
    // of a type other than Art-Net or sACN is held to 0 to 127.
    const bool in_range = type == 3                           ? n >= 1 && n <= 63999
                          : (type == 2 || type == 4 || input) ? n >= 0 && n < 128
                                                              : n >= 0 && n < 65536;
    if (!in_range) return -1;
    const bool from_one = type == 3 || (!input && (type == 5 || type == 7));
    // Typed sACN 1 is stored as 0 and 63999 as 63998. For the console's own ports a typed 0 passes
    // the range test, and the n > 0 test keeps it at 0 instead of -1.
    return from_one && n > 0 ? n - 1 : n;
}

// SET on the next universe continues the count: the command line gets the number that follows.
void propose_next_number(const char* t) {
    // A dash marks the two-part Art-Net form, which is turned into one number before 1 is added.
    // The proposal is therefore a plain number even when the entry had a dash.
    const long typed = std::strchr(t, '-') ? parse_dmx_address(t) : std::atol(t);
    char next[16];
    std::snprintf(next, sizeof next, "%ld", typed + 1);
    set_command_line_text(next);
}

void format_artnet(char* out, size_t size, unsigned n) {
    char address[24];
    format_dmx_address(n, address);
    std::snprintf(out, size, "Art %s", address);
}

// The address is held with its first part in the low byte, so the parts are printed from the low
// end upwards. Zero stands for no unicast target.
void format_ip(char* out, size_t size, uint32_t ip) {
    if (ip == 0)
        std::snprintf(out, size, "Broadcast");
    else
        std::snprintf(out, size, "%u.%u.%u.%u", ip & 0xff, (ip >> 8) & 0xff, (ip >> 16) & 0xff, ip >> 24);
}

// Another configured universe sends the same protocol with the same number, or drives the same
// port of the console or of a dual-DMX module.
bool output_clash(int u) {
    const int type = output_type(u);
    const bool network = flags(u) & network_output_bits;
    // Only network protocols and types 5 and 7 can clash. The other types leave at once.
    if (!network && type != 5 && type != 7) return false;
    const uint16_t n = output_number(u);
    for (int k = 0; k < configured_universes(); ++k) {
        if (k == u || output_type(k) != type) continue;
        // Network types are compared by their number. Types 5 and 7 are compared by the low four
        // flag bits, which hold the port, or the module and port together.
        if (network ? output_number(k) == n : (flags(k) & 0xf) == (flags(u) & 0xf)) return true;
    }
    return false;
}

// Another configured universe takes the same input protocol and number.
bool input_clash(int u) {
    const int type = input_type(u);
    if (type == 0) return false;
    const uint16_t n = input_number(u);
    for (int k = 0; k < configured_universes(); ++k)
        if (k != u && input_type(k) == type && input_number(k) == n) return true;
    return false;
}

// The universe holds a patched channel whose output is not marked as replaceable.
bool holds_owned_channels(int u) {
    // Channels count from 1 across all universes, 512 to each: u = 1 covers 513 to 1024.
    for (uint32_t ch = uint32_t(u) * 512 + 1; ch <= uint32_t(u + 1) * 512; ++ch) {
        const ChannelSlot* slot = slot_of(ch);
        if (slot && slot->personality && !(slot->patch_flags & patch_no_output)) return true;
    }
    return false;
}

bool conflict_within(int u, double ticks) {
    // A tick of 0 means no second source was noted. The subtraction is done in doubles, so a tick
    // slightly ahead of the clock gives a small negative age and not a huge unsigned one.
    const uint32_t seen = published_universe_input(u).other_source_tick;
    return seen != 0 && double(current_engine_tick()) - double(seen) < ticks;
}

// Engine ticks as seconds, "%2.2fs"; a tick of 0 or 1 counts as never.
void format_seconds_since(char* out, size_t size, uint32_t tick) {
    const double ticks = tick <= 1 ? 0.0 : double(current_engine_tick()) - double(tick);
    // 33.3333 ticks make a second, so 100 ticks show as "3.00s".
    std::snprintf(out, size, "%2.2fs", ticks / 33.3333);
}
void format_ticks(char* out, size_t size, uint32_t ticks) { std::snprintf(out, size, "%2.2fs", double(ticks) / 33.3333); }

// Nodes of the Art-Net node list that output the universe's number: the address of the only one
// for the first unicast target, of the second of two for the second; none gives broadcast, and
// more leave the address as it was.
void unicast_from_nodes(int u, bool second, uint32_t& target) {
    uint32_t first_found = 0, second_found = 0;
    const uint16_t n = output_number(u);
    // The return value serves as the count of matching nodes. The second call only fetches the
    // address of the second match.
    const int found = find_artnet_node_for_address(n, &first_found, 0);
    find_artnet_node_for_address(n, &second_found, 1);
    if (found == 0) target = 0;
    else if (found == 1) target = first_found;
    else if (second && found == 2) target = second_found;
}

void post_universes() { post_settings_to_engine(); }

}  // namespace

int set_zone_universes(int action, uint32_t zone_mask) {
    static const char* const said[] = {"Enabled universes in selected Zones", "Disabled universes in selected Zones",
                                       "Universes in selected Zones set hot takeover",
                                       "Universes in selected Zones cleared hot takeover"};
    // The action also indexes the messages in said, so anything outside the four actions has to
    // leave before that.
    if (action < zone_enable || action > zone_clear_hot_takeover) return 1;
    for (int u = 0; u < configured_universes() && u < max_universes; ++u) {
        // The low four bits of the zone word hold the zone from 0. A universe in Zone 3 holds 2
        // and is matched by mask bit 0x4.
        if (!(zone_mask & (1u << (zone_word(u) & 0xf)))) continue;
        const bool enabled = (flags(u) & universe_output_enabled) != 0;
        switch (action) {
        case zone_enable:
            // A universe that is already enabled is passed over, so its input timestamp is posted
            // only on a real change. Disabling follows the same rule.
            if (enabled) break;
            flags(u) |= universe_output_enabled;
            // The engine learns the universe is this console's from now on.
            engine::engine_post_input_timestamp(uint16_t(u), 1);
            break;
        case zone_disable:
            if (!enabled) break;
            flags(u) &= ~universe_output_enabled;
            engine::engine_post_input_timestamp(uint16_t(u), 0);
            break;
        case zone_set_hot_takeover: flags(u) |= universe_hot_takeover; break;
        case zone_clear_hot_takeover: flags(u) &= ~universe_hot_takeover; break;
        default: break;
        }
    }
    // Posted once after the loop, so the engine gets the whole group's change together.
    post_universes();
    mark_window_dirty(setup_window_id);
    show_message(said[action], false);
    return 1;
}

// Tells whether the zones already stand as the action would leave them. The first universe that
// differs ends the search with 0.
int zone_universes_state(int action, uint32_t zone_mask) {
    if (action < zone_enable || action > zone_clear_hot_takeover) return 0;
    bool any = false;
    for (int u = 0; u < configured_universes() && u < max_universes; ++u) {
        if (!(zone_mask & (1u << (zone_word(u) & 0xf)))) continue;
        const uint32_t f = flags(u);
        const bool as_left = action == zone_enable    ? (f & universe_output_enabled) != 0
                             : action == zone_disable ? (f & universe_output_enabled) == 0
                             : action == zone_set_hot_takeover ? (f & universe_hot_takeover) != 0
                                                               : (f & universe_hot_takeover) == 0;
        if (!as_left) return 0;
        any = true;
    }
    // With no universe in the chosen zones nothing was compared, so the answer is 0 and not a
    // match by default.
    return any ? 1 : 0;
}

// A universe outside the configured ones is reported as zone 0, the same as Zone 1.
int setup_universe_zone(int u) { return u >= 0 && u < configured_universes() ? int(zone_word(u) & 0xf) : 0; }

// The result counts from 0, so setup_zones_action adds 1 to get the number of choices. With no
// configured universes it is 0, which still offers Zone 1.
int setup_highest_zone() {
    int highest = 0;
    for (int u = 0; u < 16 && u < configured_universes(); ++u)
        if (int(zone_word(u) & 0xf) > highest) highest = int(zone_word(u) & 0xf);
    return highest;
}

bool setup_dmx_recent_conflict() {
    for (int u = 0; u < configured_universes() && u < max_universes; ++u)
        if (conflict_within(u, 666.666)) return true;
    return false;
}

int dmx_cell_text(uint32_t row, uint32_t column, WindowCell* cell) {
    if (row >= max_universes) return 0;
    const int u = int(row);
    char text[64] = "";
    // Slots beyond the configured count show fixed text and never reach the code below, so their
    // stored words are not decoded.
    if (u >= configured_universes()) {
        // The on-screen panel layouts draw on a background the unused rows' colour would hide in.
        setup_cell_style(cell, halvard_layout() != 0 ? 2 : 0);
        // Indexed by column. Entry 0 is not used because the slot number is printed instead, and
        // columns from 11 on stay empty.
        const char* fixed[] = {nullptr, "", "Disabled", "None", "", "None", "", "", "", "None", "No"};
        if (column == 0)
            std::snprintf(text, sizeof text, "%i", u + 1);
        else if (column < std::size(fixed))
            std::snprintf(text, sizeof text, "%s", fixed[column]);
        set_cell_text(cell, text);
        return 1;
    }
    setup_cell_style(cell, 2);
    const uint32_t f = flags(u), m = mapping(u);
    const bool enabled = f & universe_output_enabled;
    const int type = output_type(u);
    const uint16_t n = output_number(u);
    switch (column) {
    case 0:
        std::snprintf(text, sizeof text, "%i", u + 1);
        cell->colour = 3;
        setup_cell_heading(cell);
        break;
    case 1: std::snprintf(text, sizeof text, "%.15s", settings_record_state.universe_names[u]); break;
    case 2: {
        const uint32_t session = setup_value(setup_option_id("Net session mode"));
        // The tests run from the most urgent state down, and the first that holds supplies the
        // text: a second source within 166.6665 ticks (5 seconds), then hot takeover, then a
        // network output in session mode 1 or 2 with owned channels, then plain on or off. Each
        // text still tells enabled from disabled.
        if (conflict_within(u, 166.6665))
            std::snprintf(text, sizeof text, "%s", enabled ? "En Cflct" : "Dis Cflct");
        else if (f & universe_hot_takeover)
            std::snprintf(text, sizeof text, "%s", enabled ? "HT En" : "HT Dis");
        else if ((session == 1 || session == 2) && (f & network_output_bits) && holds_owned_channels(u))
            std::snprintf(text, sizeof text, "%s", enabled ? "NS En" : "NS Dis");
        else
            std::snprintf(text, sizeof text, "%s", enabled ? "Enabled" : "Disabled");
        break;
    }
    case 3:
        std::snprintf(text, sizeof text, "%s", output_type_names[type]);
        // A first unicast target replaces the plain protocol name already written. The second
        // target alone does not change it.
        if (type == 1 && universe_unicast_table[u].first) std::snprintf(text, sizeof text, "Art Unicast");
        if (type == 3 && universe_unicast_table[u].first) std::snprintf(text, sizeof text, "sACN Unicast");
        if (f & universe_direct_usb_output) std::strncat(text, " !", sizeof text - std::strlen(text) - 1);
        break;
    case 4:
        switch (type) {
        case 1: format_artnet(text, sizeof text, n); break;
        case 2: std::snprintf(text, sizeof text, "Path %i", int(n)); break;
        case 3: std::snprintf(text, sizeof text, "sACN %i", int(n) + 1); break;
        case 4: std::snprintf(text, sizeof text, "Show %i", int(n)); break;
        case 5: std::snprintf(text, sizeof text, "Port %i", int(f & 0xf) + 1); break;
        // The low four flag bits hold the module in bits 2 and 3 and the port in bits 0 and 1: a
        // value of 6 reads "Mod 2 Port 3".
        case 7: std::snprintf(text, sizeof text, "Mod %i Port %i", int((f >> 2) & 3) + 1, int(f & 3) + 1); break;
        case 13: std::snprintf(text, sizeof text, "Com %i", int(f & 0xf) + 1); break;
        default: break;
        }
        // The mark is appended within the space left in text, so a long label is cut and cannot
        // overrun.
        if (output_clash(u)) std::strncat(text, " !", sizeof text - std::strlen(text) - 1);
        break;
    case 5: std::snprintf(text, sizeof text, "%s", input_type_names[input_type(u)]); break;
    case 6: {
        const unsigned in = input_number(u);
        switch (input_type(u)) {
        case 1: format_artnet(text, sizeof text, in); break;
        case 2: std::snprintf(text, sizeof text, "Path %u", in); break;
        // sACN numbers are stored from 0 and shown from 1, the reverse of the step down in
        // typed_universe_number.
        case 3: std::snprintf(text, sizeof text, "sACN %u", in + 1); break;
        case 4: std::snprintf(text, sizeof text, "Show %u", in); break;
        default: break;
        }
        if (input_clash(u)) std::strncat(text, " !", sizeof text - std::strlen(text) - 1);
        break;
    }
    case 9: std::snprintf(text, sizeof text, "%s", visualiser_names[visualiser_link(u)]); break;
    case 7: {
        const int k = test_pattern_entry(m & 0x78);
        if (k >= 0) std::snprintf(text, sizeof text, "%s", test_pattern_choices[k].text);
        else std::snprintf(text, sizeof text, "%i", int(m & 0x78));
        break;
    }
    case 8:
        // Bit 0x80 switches the copy on and bits 8 to 15 hold the source from 0: 0x580 reads "Uni
        // 6".
        if (m & 0x80)
            std::snprintf(text, sizeof text, "Uni %i", int((m >> 8) & 0xff) + 1);
        else
            std::snprintf(text, sizeof text, "No");
        break;
    case 10: std::snprintf(text, sizeof text, "%s", (f & universe_hot_takeover) ? "Yes" : "No"); break;
    case 11: format_ip(text, sizeof text, universe_unicast_table[u].first); break;
    case 12: format_ip(text, sizeof text, universe_unicast_table[u].second); break;
    case 13: std::snprintf(text, sizeof text, "%i", int(zone_word(u) & 0xf) + 1); break;
    default: {
        // The input statistics the receivers keep.
        const UniverseInputMonitor in = published_universe_input(u);
        switch (column) {
        case 14: format_seconds_since(text, sizeof text, in.last_receive_tick); break;
        case 15: format_seconds_since(text, sizeof text, in.last_change_tick); break;
        case 16: std::snprintf(text, sizeof text, "%u", in.monitored_value); break;
        case 17: format_ticks(text, sizeof text, in.longest_change_gap); break;
        case 18:
            // The gap is shown only when an earlier packet is known and the last one is newer.
            // Otherwise the unsigned subtraction could wrap, so 0 is shown.
            format_ticks(text, sizeof text, in.previous_receive_tick && in.last_receive_tick > in.previous_receive_tick
                                                ? in.last_receive_tick - in.previous_receive_tick
                                                : 0);
            break;
        case 19: {
            const uint32_t ip = in.last_source;
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip & 0xff, (ip >> 8) & 0xff, (ip >> 16) & 0xff, ip >> 24);
            break;
        }
        case 20: std::snprintf(text, sizeof text, "%u", in.source_changes); break;
        default: break;
        }
        break;
    }
    }
    set_cell_text(cell, text);
    return 1;
}

int dmx_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                    int* choice, char* text) {
    const int u = int(row);
    if (u >= configured_universes()) return 0;
    // Both texts start empty, so a column or type without wording of its own gives an empty prompt
    // and not old text.
    text[0] = 0;
    prompt[0] = 0;
    const uint32_t f = flags(u);
    switch (column) {
    case 0: *kind = prompt_fixed; break;
    case 1: *kind = prompt_keyboard; std::snprintf(prompt, 200, "Set universe name"); break;
    case 2:
        *kind = prompt_choice;
        std::snprintf(prompt, 200, "Set universe status");
        *list = status_choices, *count = 2, *choice = (f & universe_output_enabled) ? 1 : 0;
        break;
    case 3:
        *kind = prompt_choice;
        std::snprintf(prompt, 200, "Set universe output type");
        *list = output_type_choices, *count = u == 0 ? output_type_count : 8, *choice = output_type(u);
        break;
    case 4:
        *kind = prompt_number;
        if (output_type(u) == 1) std::snprintf(prompt, 200, "Set ArtNet universe (0..15, 1-0..1-15)");
        if (output_type(u) == 2) std::snprintf(prompt, 200, "Set Pathport universe (0..15)");
        if (output_type(u) == 5) std::snprintf(prompt, 200, "Set Direct port");
        if (output_type(u) == 7) std::snprintf(prompt, 200, "Set Keldwyn USB port");
        break;
    case 5:
        *kind = prompt_choice;
        std::snprintf(prompt, 200, "Set universe input type");
        *list = input_type_choices, *count = 6, *choice = input_type(u);
        break;
    case 6:
        *kind = prompt_number;
        if (input_type(u) == 1) std::snprintf(prompt, 200, "Set ArtNet universe (0..15, 1-0..1-15)");
        if (input_type(u) == 2) std::snprintf(prompt, 200, "Set Pathport universe (0..15)");
        if (input_type(u) == 3) std::snprintf(prompt, 200, "Set sACN universe");
        if (input_type(u) == 4) std::snprintf(prompt, 200, "Set Shownet universe (0..15)");
        break;
    case 7: {
        *kind = prompt_choice;
        std::snprintf(prompt, 200, "Set uni test type");
        const int k = test_pattern_entry(mapping(u) & 0x78);
        *list = test_pattern_choices, *count = int(std::size(test_pattern_choices)), *choice = k < 0 ? 0 : k;
        break;
    }
    case 8: *kind = prompt_number; std::snprintf(prompt, 200, "Set Universe to copy from"); break;
    case 9:
        *kind = prompt_choice;
        std::snprintf(prompt, 200, "Set visualiser type");
        *list = visualiser_choices, *count = 5, *choice = visualiser_link(u);
        break;
    case 10:
        *kind = prompt_choice;
        std::snprintf(prompt, 200, "Set hot takeover type");
        *list = no_yes_choices, *count = 2, *choice = (f & universe_hot_takeover) ? 1 : 0;
        break;
    case 11:
    case 12: *kind = prompt_number; std::snprintf(prompt, 200, "Set IP address to unicast to"); break;
    case 13: *kind = prompt_number; std::snprintf(prompt, 200, "Set zone (1..16)"); break;
    default: *kind = prompt_keyboard; break;
    }
    return 1;
}

int dmx_set_item(uint32_t row, uint32_t column) {
    // The permission is tested before anything is read or changed, so a refused user gets the
    // message and the table stays as it was.
    if (!user_may_modify()) {
        show_message("Modifications not allowed", true);
        return 0;
    }
    const int u = int(row);
    if (u >= configured_universes()) return 0;
    const char* t = command_line_text;
    const bool typed = t[0] != 0;
    switch (column) {
    case 1:
        set_typed_name(settings_record_state.universe_names[u], sizeof settings_record_state.universe_names[u], t);
        break;
    case 2: {
        const bool was_on = (flags(u) & universe_output_enabled) != 0;
        // The empty case is tested first because strchr finds the closing zero of its list, and
        // empty text would count as a yes. Nothing typed flips the state, and typed text that does
        // not begin with one of these characters switches it off.
        const bool on = t[0] ? std::strchr("YyEe1", t[0]) != nullptr : !was_on;
        if (on)
            flags(u) |= universe_output_enabled;
        else
            flags(u) &= ~universe_output_enabled;
        // A hot-takeover universe starts or forgets its input watch with the new state.
        if (flags(u) & universe_hot_takeover)
            engine::engine_post_input_timestamp(uint16_t(u), on ? 1 : 0);
        break;
    }
    case 3: {
        int type = typed_output_type(t, output_type(u));
        if (type < 0) return 1;
        // Types from 8 up are kept for the first universe. Elsewhere, stepping on from 7 reaches 8
        // and falls back to 0, so the cycle stays within 0 to 7.
        if (type >= 8 && u != 0) type = 0;
        set_output_type(u, type);
        const uint32_t polvane = setup_option_id("Polvane mode");
        // Picking this type also switches its mode option on if that was 0. Any other value is
        // kept.
        if (type == 8 && setup_value(polvane) == 0) {
            set_setup_value(polvane, 1);
            set_window_operation_message("Enabled Polvane as Output");
        }
        break;
    }
    case 4: {
        if (!typed) return 1;
        const long n = typed_universe_number(t, output_type(u), false);
        if (n < 0) return 1;
        set_output_number(u, uint32_t(n));
        // Done after the number has been stored, because it overwrites the command line that t
        // points to.
        propose_next_number(t);
        break;
    }
    case 5: {
        // None, Art-Net, Pathport, sACN, ShowNet, Art Par by their typed forms; nothing typed steps on.
        constexpr uint32_t input_bits[] = {0, universe_artnet_input, universe_pathport_input, universe_sacn_input,
                                           universe_shownet_input, 0x00200000u};
        int type = -1;
        // Nothing typed is handled first, since strchr would match the closing zero of "0Nn" and
        // make an empty entry mean "None".
        if (!typed) type = (input_type(u) + 1) % 6;
        else if (std::strchr("0Nn", t[0])) type = 0;
        else if (std::strchr("1Aa", t[0])) type = 1;
        else if (std::strchr("2Pp", t[0])) type = 2;
        else if (t[0] == '3') type = 3;
        else if (std::strchr("4Ss", t[0])) type = 4;
        else if (std::strchr("5Ee", t[0])) type = 5;
        if (type < 0) return 1;
        // The old input bits go and the new one comes in a single assignment, so the output bits
        // in the same word stay as they are.
        flags(u) = (flags(u) & ~input_type_bits) | input_bits[type];
        const uint32_t limit = type == 1 ? 32767 : type == 3 ? 63998 : (type == 2 || type == 4) ? 127 : 65535;
        // The number carried over from the previous type is brought within the range of the new
        // one, as set_output_type does for outputs.
        if (input_number(u) > limit) set_input_number(u, limit);
        break;
    }
    case 6: {
        if (!typed) return 1;
        const long n = typed_universe_number(t, input_type(u), true);
        if (n < 0) return 1;
        set_input_number(u, uint32_t(n));
        propose_next_number(t);
        break;
    }
    case 7:
        if (!typed) return 1;
        // The answer is the stored value and not the place in the list: "Ramp" arrives as 72. The
        // mask keeps it within its four bits, so a typed 41 becomes 40.
        mapping(u) = (mapping(u) & ~0x78u) | (uint32_t(std::atol(t)) & 0x78);
        break;
    case 8: {
        const int count = configured_universes();
        // Nothing typed steps to the next source. A stored 4, shown as "Uni 5", gives 4 + 2 = 6,
        // which is kept as 5. With the copy off it starts at 1.
        long source = typed ? std::atol(t) : ((mapping(u) & 0x80) ? long((mapping(u) >> 8) & 0xff) + 2 : 1);
        mapping(u) &= ~0xff80u;
        // The mark and the source were both cleared above, so a typed 0 or a step past the last
        // configured universe leaves the copy off.
        if (source >= 1 && source <= count) mapping(u) |= 0x80 | uint32_t(source - 1) << 8;
        break;
    }
    case 9: {
        // Only a single digit from 1 to 4 names a link; other typed text removes it. Nothing typed
        // steps on, and 4 wraps to 0.
        const int link = typed ? ((t[0] >= '1' && t[0] <= '4' && t[1] == 0) ? t[0] - '0' : 0) : (visualiser_link(u) + 1) % 5;
        flags(u) &= ~(universe_visualiser_link | universe_capture_link);
        // The same-PC bit is cleared with the link flags, so it cannot linger from the previous
        // choice when a remote link or none is set.
        mapping(u) &= ~0x1u;
        if (link == 1 || link == 2) flags(u) |= universe_capture_link;
        if (link == 3 || link == 4) flags(u) |= universe_visualiser_link;
        if (link == 2 || link == 4) mapping(u) |= 0x1;
        request_capture_link_reopen();   // the link follows the new marks
        break;
    }
    case 10:
        if (!typed)
            flags(u) ^= universe_hot_takeover;
        else if (std::strchr("Yy1", t[0]))
            flags(u) |= universe_hot_takeover;
        else
            flags(u) &= ~universe_hot_takeover;
        // The hot takeover state has changed, so SETUP's soft buttons are set up again.
        setup_soft_buttons(setup_window_id);
        break;
    case 11:
    case 12: {
        uint32_t& target = column == 11 ? universe_unicast_table[u].first : universe_unicast_table[u].second;
        if (typed) target = parse_ip_address(t);
        else if (target == 0 && output_type(u) == 1) unicast_from_nodes(u, column == 12, target);
        else target = 0;
        break;
    }
    case 13: {
        const long z = std::atol(t);
        // Zones are typed from 1 and kept from 0 in the low four bits, so 16 is stored as 15 and
        // the rest of the word is kept. Another number, or none, leaves the zone as it was.
        if (z > 0 && z <= 16) zone_word(u) = (zone_word(u) & ~0xfu) | uint32_t(z - 1);
        break;
    }
    default: return 1;
    }
    // The cases that return early have changed nothing, so only those that reach this point pass
    // the table on to the engine.
    post_universes();
    return 1;
}
