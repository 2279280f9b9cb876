/*
 * Turns a changed setup option into the actions that must go with it. A switch on the option id
 * handles the network and sync options; an id without a case there is looked up by name in a table
 * whose entries mostly call another part's hook. Handlers read the value back from the setup
 * store, and several correct it or fill in related options before the engine and settings files
 * are told, so that order matters. The same code gives a training console its address and
 * universes, and works on show names ending in a three-digit number, where one position finder
 * decides for all the helpers whether a name is numbered.
 */
#include "core/net/setup_follow_ups.h"

#include "core/engine/engine_builders.h"
#include "core/net/live_sync.h"

#include "core/files/options_record.h"
#include "core/files/show_file_hooks.h"
#include "core/files/settings_record.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/sunrise_sunset.h"
#include "core/input/system_status.h"
#include "core/net/master_slave.h"
#include "core/net/sync_roles.h"
#include "core/output/rdmnet.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"
#include "core/input/panel_lamps.h"
#include "core/programmer/masters.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/programming_modes.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_palettes.h"
#include "core/show/channel_slots.h"
#include "core/services/data_paths.h"
#include "core/show/show_link_seam.h"
#include "core/input/console_hardware_hooks.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// Shared by the option cases, the name table and the training set-up, so the engine is told of new
// settings the same way from each.
void post_settings() { call_hook(SubsystemHook::engine_post_settings); }

// The network settings reach the engine and the settings files.
void network_settings_changed() {
    post_settings();
    notify_settings_changed();
    platform_network_applied_hook();
}

// A chosen wireless mode brings the addresses and name it needs. This platform has no supported
// wireless adapter and reports no system software version, so the mode goes back to disabled.
}  // namespace

// This function and the next stand outside the unnamed namespaces because the header declares them
// for other code; the wireless handler below uses both.
int wifi_adapter_present() { return 0; }   // no wireless adapter is detected on this platform

void report_wifi_unsupported() { show_message("WiFi adapter only supported on Halm Tovar consoles", false); }

namespace {

// Fills in only what is still empty, then takes back a mode that cannot run. The filled-in
// address, mask and name stay stored after the mode has gone back to 0.
void wireless_mode_changed() {
    const uint32_t mode = setup_value(opt_wireless_mode);
    // An address of 0 means none is set. Any other address is kept whichever mode is chosen, and
    // its mask with it, because the mask is written only together with a new address.
    if (setup_value(opt_wireless_ip) == 0) {
        if (mode == 1) {
            set_setup_value(opt_wireless_ip, make_ipv4(192, 168, 1, 20));
            set_setup_value(opt_wireless_mask, make_ipv4(255, 255, 255, 0));
        } else if (mode == 2) {
            set_setup_value(opt_wireless_ip, make_ipv4(169, 254, 1, 20));
            set_setup_value(opt_wireless_mask, make_ipv4(255, 255, 0, 0));
        } else if (mode == 3 || mode == 4) {
            // Modes 3 and 4 differ from the other two in also switching on the DHCP server option,
            // with the console itself at the first address of its network.
            set_setup_value(opt_wireless_ip, make_ipv4(192, 168, 69, 1));
            set_setup_value(opt_wireless_mask, make_ipv4(255, 255, 255, 0));
            set_setup_value(opt_wireless_dhcp_server, 1);
        }
    }
    // This comes before the return for mode 0, so an empty name is filled in even when wireless is
    // being switched off.
    if (!setup_text_value(opt_wireless_ssid)[0]) {
        char host[161] = "";
        // A cut-off host name may come back without a terminator, so the last byte is kept out of
        // the call and set to zero afterwards. A failed call leaves an empty name.
        if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
        host[sizeof host - 1] = 0;
        set_setup_text_value(opt_wireless_ssid, host);   // held to the setting's own size
    }
    // Disabled needs no adapter and no version, so neither message below appears for it.
    if (mode == 0) return;
    if (!wifi_adapter_present()) report_wifi_unsupported();
    const uint32_t version = 0;   // no system software version here
    if (version <= 0x030208ffu) {
        set_setup_value(opt_wireless_mode, 0);
        show_message("Kernel update 3.2.9.0 required for WIFI.  Select in Change Software", true);
    }
}

// Where NNN starts in a numbered name ("_NNN.ext" at its end), or -1.
int number_position(const char* name) {
    // A null name counts as empty and so ends as not numbered.
    const size_t n = name ? std::strlen(name) : 0;
    if (n <= 7) return -1;
    // The pattern is the last eight characters. In "show_012.shw", 12 long, the tail starts at
    // index 4 with the underscore, the dot is tail[4], and the result is 12 - 7 = 5, the index of
    // the first digit.
    const char* tail = name + n - 8;
    if (tail[0] != '_' || tail[4] != '.') return -1;
    // The cast to an unsigned byte is needed because the character tests are undefined for
    // negative char values, which bytes of UTF-8 names can be.
    for (int i = 1; i <= 3; ++i)
        if (!std::isdigit(uint8_t(tail[i]))) return -1;
    // Three letters or digits of any kind pass as the extension; callers rely on its fixed length
    // of four with the dot.
    for (int i = 5; i <= 7; ++i)
        if (!std::isalnum(uint8_t(tail[i]))) return -1;
    return int(n) - 7;
}

}  // namespace

uint16_t seconds_to_setting_ticks(double seconds) {
    // Written as a negated comparison so that NaN is caught along with zero and negative times.
    if (!(seconds > 0)) return 0;
    const double ticks = seconds * 33.333;   // 2 s are 66 ticks
    // The limit is tested before the cast because converting a double that does not fit in 16 bits
    // is undefined. 1966 s gives 65532 with the fraction dropped; 1967 s would give 65566 and is
    // held at 65535.
    return ticks >= 65535.0 ? 65535 : uint16_t(ticks);
}

namespace {

// The follow-ups of options that other parts of the console act on, by the option's name; each
// goes through that part's hook.
enum class FollowUp { language, sun_times, redraw, redraw_with_legends, engine_settings, colour_scheme, icons,
                      serial_port, tracker_protocol, box_layout, exec_grid, programmer_mode, master_function,
                      tracking, expand_palettes, console_mode, audio_input, timecode_modules, layout_buttons,
                      rdmnet };
struct NamedFollowUp {
    // The key handed to setup_option_id; respelling it, even where it looks odd, changes which
    // option is looked up.
    const char* option;
    FollowUp what;
};
// Several options may share a follow-up, but each option gets only one, as the search ends at its
// first match. An option with its own case in apply_net_option_follow_up never gets as far as this
// table.
constexpr NamedFollowUp named_follow_ups[] = {
    {"Country", FollowUp::language},
    {"Time Zone", FollowUp::sun_times}, {"Latitude", FollowUp::sun_times}, {"Longitude", FollowUp::sun_times},
    {"Programming", FollowUp::redraw}, {"Modifications", FollowUp::redraw},
    {"Swap pan and tilt encoders", FollowUp::redraw}, {"Swap encoder direction", FollowUp::redraw},
    {"Col tags", FollowUp::redraw}, {"Hide Vdims", FollowUp::redraw}, {"Scroll bars", FollowUp::redraw},
    {"Big text mode", FollowUp::redraw_with_legends},
    {"Visualiser", FollowUp::engine_settings}, {"Stomp playbacks", FollowUp::engine_settings},
    {"Intensity (HTP) FX can add,subtract", FollowUp::engine_settings},
    {"Go reasserts channels", FollowUp::engine_settings}, {"Timecode continue frames", FollowUp::engine_settings},
    {"Unused chans return to defaults", FollowUp::engine_settings},
    {"sACN transmit priority", FollowUp::engine_settings},
    {"Programmer overrides HTP", FollowUp::engine_settings},
    {"Colour scheme", FollowUp::colour_scheme},
    {"Icon size", FollowUp::icons},
    {"Serial com port", FollowUp::serial_port}, {"Serial baud rate", FollowUp::serial_port},
    {"Serial parity", FollowUp::serial_port}, {"Serial data bits", FollowUp::serial_port},
    {"Serial stop bits", FollowUp::serial_port},
    {"Remote tracker protocol", FollowUp::tracker_protocol},
    {"Screen 1 fixed number of boxs", FollowUp::box_layout}, {"Screen 2 fixed number of boxs", FollowUp::box_layout},
    {"Playback Go/Pause use Exec Grid 1", FollowUp::exec_grid},
    {"Programmer overrides FX", FollowUp::programmer_mode},
    {"Grand master function", FollowUp::master_function}, {"Sub master function", FollowUp::master_function},
    {"Crossfade master function", FollowUp::master_function},
    {"Programmer tracking", FollowUp::tracking},
    {"Expand Palettes to same head type", FollowUp::expand_palettes},
    {"Console mode (advanced settings)", FollowUp::console_mode},
    {"Audio input", FollowUp::audio_input},
    {"Timecode frame type", FollowUp::timecode_modules}, {"Timecode decode", FollowUp::timecode_modules},
    {"Timecode generation", FollowUp::timecode_modules}, {"MIDI in type", FollowUp::timecode_modules},
    {"MIDI in chan", FollowUp::timecode_modules}, {"MIDI out type", FollowUp::timecode_modules},
    {"MIDI show control type", FollowUp::timecode_modules},
    {"Layout buttons always active", FollowUp::layout_buttons},
    {"RDMNet IP address", FollowUp::rdmnet}, {"RDMNet port", FollowUp::rdmnet},
};

// Resolves the names to ids one by one until one equals the changed id. An id that matches none
// does nothing, without a message.
void run_named_follow_up(uint32_t id) {
    for (const NamedFollowUp& f : named_follow_ups) {
        if (setup_option_id(f.option) != id) continue;
        switch (f.what) {
            case FollowUp::language: call_hook(SubsystemHook::load_language_file); break;
            case FollowUp::sun_times:
                // Whichever of the three options changed, both times are worked out afresh from
                // the current values of all three.
                todays_sunrise_sunset(setup_float_value(opt_latitude), setup_float_value(opt_longitude),
                                      setup_float_value(opt_time_zone), &sunrise_time, &sunset_time);
                break;
            case FollowUp::redraw: call_hook(SubsystemHook::mark_all_windows_dirty); break;
            case FollowUp::redraw_with_legends:
                call_hook(SubsystemHook::mark_all_windows_dirty);
                call_hook(SubsystemHook::mark_playbacks_dirty);
                break;
            case FollowUp::engine_settings: post_settings(); break;
            case FollowUp::colour_scheme: call_hook(SubsystemHook::set_colour_scheme, int(setup_value(id))); break;
            case FollowUp::icons: call_hook(SubsystemHook::refresh_show_icons); break;
            case FollowUp::serial_port: call_hook(SubsystemHook::open_serial_port); break;
            case FollowUp::tracker_protocol:
                call_hook(SubsystemHook::engine_post_palette_list);
                break;
            case FollowUp::box_layout:
                // The windows take their box columns when they are placed again.
                call_hook(SubsystemHook::layout_soft_buttons);
                call_hook(SubsystemHook::mark_all_windows_dirty);
                break;
            case FollowUp::exec_grid:
                // Switched on, the playbacks' GO and PAUSE need the grid's two rows.
                if (setup_value(id) == 1) call_hook(SubsystemHook::create_default_exec_grid);
                break;
            case FollowUp::programmer_mode: send_programmer_fx_override_to_engine(); break;
            case FollowUp::master_function:
                // The crossfade master is what remains after the other two tests, so a further
                // option given this follow-up would be taken for it unless it gets a test of its
                // own.
                master_function_changed(id == opt_grand_master_function ? grand_master_fader
                                        : id == opt_sub_master_function ? sub_master_fader
                                                                        : crossfade_master_fader);
                break;
            case FollowUp::tracking:
                // The cue-stack defaults follow, and the operator is told so.
                set_tracking_option(setup_value(id) == 1);
                show_message(operation_result_text, false);
                break;
            case FollowUp::expand_palettes:
                // Switched on, the palettes recorded so far spread to the other heads of their types.
                palette_options.expand_to_same_type = uint16_t(setup_value(id));
                // The argument has all 64 bits set. Switching the option off only stores it;
                // palettes that were already spread are not changed back here.
                if (palette_options.expand_to_same_type) expand_all_palettes_to_same_head_type(~uint64_t(0));
                break;
            case FollowUp::console_mode: call_hook(SubsystemHook::apply_console_mode_to_panel); break;
            case FollowUp::audio_input:
                // Runs for every value, while the two calls below are made only for inputs 2 to 4.
                call_hook(SubsystemHook::audio_input_changed);
                // The inputs of the console's own audio interface: its modules and front panel listen.
                if (setup_value(id) >= 2 && setup_value(id) <= 4) {
                    enable_audio_modules();
                    enable_front_panel_audio();
                }
                break;
            case FollowUp::timecode_modules:
                send_timecode_settings_to_modules();
                post_settings();   // the engine and the Art-Net receiver keep copies of the timecode options
                break;
            // The layout buttons refreshed, and their row shown or hidden now (leaving a full-screen
            // layout), as the base task's pass would.
            case FollowUp::layout_buttons:
                call_hook(SubsystemHook::update_layout_buttons);
                call_hook(SubsystemHook::set_full_screen_layout, 0);
                break;
            case FollowUp::rdmnet: rdmnet_tick(1); break;   // the stage restarted with the new broker
        }
        // The breaks above leave only the switch; this return ends the search after the one match.
        return;
    }
}

}  // namespace

// The type is corrected before anything is derived from it, and the sync peers are posted last,
// once the role and flags are settled.
void apply_sync_type_change() {
    const uint32_t type = setup_value(opt_show_data_sync_type);
    // With country 1, types 3, 4 and 7 are put back to 0 and the steps below then run for type 0.
    if ((type == 3 || type == 4 || type == 7) && setup_value(opt_country) == 1) {
        set_setup_value(opt_show_data_sync_type, 0);
        show_message("Multi programming not allowed in the US", false);
    }
    derive_sync_role();
    forget_unsent_control_changes();
    // The engine forgets which channels a slave controls; the universes it sends its master
    // follow the new type.
    engine::engine_post_channel_flags(0);
    // Bit 0x4 marks a slave as holding its master's show. Clearing it makes a linked slave that
    // needs the show fetch it again under the new type.
    show_sync_flags &= ~0x4u;
    engine_post_sync_peers(0);
}

void apply_net_option_follow_up(uint32_t id) {
    switch (id) {
        case opt_net_session_mode:
            // Only a warning: the net mode is configured either way. Types are refused in
            // apply_sync_type_change.
            if (setup_value(id) != 0 && setup_value(opt_country) == 1)
                show_message("Note multi programming is blocked in the US", false);
            configure_net_mode();
            break;
        case opt_net_session_id: configure_net_id(); break;
        case opt_show_data_sync_type:
            apply_sync_type_change();
            // The value is read again after the change was applied, so a refused type is traced as
            // 0 and not as what was entered.
            log_trace(28, 4, setup_value(opt_show_data_sync_ip), setup_value(id));
            break;
        case opt_show_data_sync_ip: engine_post_sync_peers(0); break;
        case opt_hot_takeover_detect_time:
        case opt_hot_takeover_mode:
        case opt_hot_takeover_fade_type:
        case opt_hot_takeover_fade_time: post_settings(); break;
        case opt_playback_sync_type: post_settings(); break;
        case opt_ip_address: {
            // The first number in the lowest byte, as the setting keeps it.
            const uint32_t first = setup_value(id) & 0xff;
            if (first == 2 || first == 10) set_setup_value(opt_subnet_mask, make_ipv4(255, 0, 0, 0));
            else if (first == 192) set_setup_value(opt_subnet_mask, make_ipv4(255, 255, 255, 0));
            network_settings_changed();
            break;
        }
        case opt_subnet_mask:
        case opt_gateway_address:
        case opt_send_to_applications:
        case opt_control_net_ip:
        case opt_control_net_mask:
        case opt_wireless_ip:
        case opt_wireless_mask:
        case opt_wireless_ssid:
        case opt_wireless_key:
        case opt_wireless_dhcp_server:
        case opt_android_tethering:
        case opt_reduced_rate_output:
        case opt_debug_mode:
        case opt_reserved: network_settings_changed(); break;
        case opt_playback_sync_port:
            // Zero is replaced before the hook runs, so the port is opened with a usable number in
            // the setting.
            if (setup_value(id) == 0) set_setup_value(id, 6553);
            call_hook(SubsystemHook::open_remote_udp_port);
            break;
        case opt_web_server_port:
            if (setup_value(id) == 0) set_setup_value(id, 8080);
            break;
        case opt_wireless_mode:
            // Has to come first: it may fill in addresses and put the mode back, and the next call
            // passes on the final values.
            wireless_mode_changed();
            network_settings_changed();
            break;
        case opt_wireless_channel:
            if (setup_value(id) == 0) set_setup_value(id, 5);
            network_settings_changed();
            break;
        case opt_wireless_encryption: {
            // There is no built-in key: encryption without one waits for the operator's.
            const uint32_t kind = setup_value(id);
            if ((kind == 1 || kind == 2) && !setup_text_value(opt_wireless_key)[0])
                show_message("Enter a Wireless key for the encryption", true);
            network_settings_changed();
            break;
        }
        default: run_named_follow_up(id); break;
    }
}

void setup_training_console(uint32_t n) {
    // Consoles count from 1; 0 would also make the n - 1 below wrap round.
    if (n == 0) return;
    const uint32_t last = last_patched_channel();
    // Channels count from 1, 512 to a universe: last channel 512 gives 1 universe, 513 gives 2. An
    // empty patch is handled apart because 0 - 1 would wrap to a huge number.
    const uint32_t used = last ? (last - 1) / 512 + 1 : 0;
    set_setup_value(opt_net_session_mode, 0);
    configure_net_mode();
    set_setup_value(opt_subnet_mask, 0x000000ff);   // 255.0.0.0, first number in the lowest byte
    // The last number of the address sits in the highest byte: console 3 gives 0x03000002, which
    // is 2.0.0.3.
    set_setup_value(opt_ip_address, 2u | (n & 0xff) << 24);
    UniverseTable& t = settings_record_state.universes;
    // The universe count is held to the size of the tables written below.
    const int count = int(universe_count < max_universes ? universe_count : max_universes);
    for (int u = 0; u < count; ++u) {
        // Plain assignment also drops universe_output_enabled, so after this loop every universe
        // is at its own number with its output not enabled; the next loop enables just the patched
        // ones.
        t.flags[u] = universe_artnet_output | universe_artnet_input;
        t.second[u] = t.third[u] = 0;
        universe_unicast_table[u] = {};
        set_universe_output_address(t, u, uint16_t(u));
        set_universe_input_address(t, u, uint16_t(u));
    }
    for (uint32_t i = 0; i < used && int(i) < count; ++i) {
        // With 4 universes used, console 3 sends on 4 x 2 + 0 to 3, that is 8 to 11. The blocks
        // stay apart as long as the consoles use the same number of universes. Input addresses
        // keep the plain numbering.
        set_universe_output_address(t, int(i), uint16_t(used * (n - 1) + i));
        t.flags[i] |= universe_output_enabled;
    }
    post_settings();
    notify_settings_changed();
    char text[48];
    std::snprintf(text, sizeof text, "Set up console as Training %i", int(n));
    show_message(text, false);
    request_all_windows_redraw();
}

// A name ending in _000 also gives 0, so callers that must tell it from an unnumbered name ask
// number_position as well.
int show_file_number(const char* name) {
    const int at = number_position(name);
    return at < 0 ? 0 : (name[at] - '0') * 100 + (name[at + 1] - '0') * 10 + (name[at + 2] - '0');
}

bool set_show_file_number(const char* name, char* out, size_t size, int n) {
    const int at = number_position(name);
    // Everything is checked before the first write, so a false result leaves out untouched. The
    // new name is as long as the old one, so a size that holds the old name and its terminator is
    // enough.
    if (at < 0 || n < 0 || n > 999 || std::strlen(name) >= size) return false;
    std::snprintf(out, size, "%s", name);
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", n);
    // Copies the three digits without their terminator, which would otherwise cut off the
    // extension.
    std::memcpy(out + at, digits, 3);
    return true;
}

bool remove_older_numbered_shows(const char* name) {
    const int current = show_file_number(name);
    // Needed besides the number, since 0 alone does not show whether the name is numbered.
    if (number_position(name) < 0) return false;
    bool ok = true;
    char older[160];
    // From tour_012.shw this tries 011 down to 000, with both extensions for each. A show numbered
    // 000 has nothing below it and gives true.
    for (int n = current - 1; n >= 0; --n) {
        if (!set_show_file_number(name, older, sizeof older, n)) return false;
        for (const char* extension : {".shw", ".sbk"}) {
            // The numbered pattern guarantees a four-character ending, so the swap keeps the
            // length and the terminator.
            std::memcpy(older + std::strlen(older) - 4, extension, 4);
            if (std::strcmp(older, name) == 0) continue;
            const char* path = data_path_utf8(older);
            // A file that is not there is no failure. The unlink stands before ok in the condition
            // so that one failed deletion does not keep the later ones from being tried.
            if (::access(path, F_OK) == 0) ok = ::unlink(path) == 0 && ok;
        }
    }
    return ok;
}

int next_show_file_name(char* out, size_t size) {
    const int n = show_file_number(current_show_name);
    // There is no number after 999 in three digits, so that ends in 0 just as an unnumbered name
    // does, with out left as it was.
    if (number_position(current_show_name) < 0 || n >= 999) return 0;
    char next[160];
    if (!set_show_file_number(current_show_name, next, sizeof next, n + 1)) return 0;
    next[std::strlen(next) - 4] = 0;   // without the extension
    std::string name = next;
    for (const char* folder : {setup_text_value(opt_show_file_path), "show"}) {
        const size_t length = folder ? std::strlen(folder) : 0;
        // The folder counts only when a separator follows it, so "show" is not cut from
        // "show2/tour_008". The name "show/tour_008" becomes "tour_008". Only the first folder
        // that fits is removed, the configured one being tried before "show".
        if (length && name.compare(0, length, folder) == 0 && (name[length] == '/' || name[length] == '\\')) {
            name = name.substr(length + 1);
            break;
        }
    }
    std::snprintf(out, size, "%s", name.c_str());
    return 1;
}
