#include "core/net/master_slave.h"

#include "core/engine/engine_builders.h"
#include "core/services/file_access.h"
#include "core/files/settings_record.h"
#include "core/files/settings_to_engine.h"
#include "core/files/show_save.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"
#include "core/net/comms_links.h"
#include "core/net/console_list.h"
#include "core/net/control_sync.h"
#include "core/net/sync_roles.h"
#include "core/output/universe_settings.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/input_snapshot.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/show_link_seam.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>

uint32_t ms_state = 0;
uint32_t saved_ms_state = 0;
uint32_t master_since_tick = 0;
uint32_t demoted_tick = 0;
uint32_t udp_request_tick = 0;
bool outputs_inhibited = false;
uint32_t takeover_fade_due_tick = 0;
uint32_t show_saved_tick = 0;
uint32_t show_save_request_tick = 0;

namespace {

constexpr uint32_t network_output_bits = 0x9082000;
constexpr double five_seconds = 166.6665, ten_seconds = 333.333, thirty_seconds = 999.999;

uint32_t& universe_flags(int u) { return settings_record_state.universes.flags[u]; }
int universes() { return int(universe_count < max_universes ? universe_count : max_universes); }

bool older_than(uint32_t since, double ticks) { return double(current_engine_tick()) > double(since) + ticks; }

void redraw_setup() { request_window_redraw(window_setup); }

void post_settings() { call_hook(SubsystemHook::engine_post_settings); }

// Gives up every takeover universe this console outputs; true when one was switched off. The
// engine takes the whole settings, or (inhibiting the outputs) the universe table alone.
bool give_up_outputs(bool whole_settings = true) {
    const bool all = takeover_covers_all_universes();
    bool changed = false;
    for (int u = 0; u < universes(); ++u) {
        if (!(universe_flags(u) & universe_output_enabled) || !is_takeover_universe(u, all)) continue;
        universe_flags(u) &= ~universe_output_enabled;
        engine::engine_post_input_timestamp(uint16_t(u), 0);
        changed = true;
    }
    if (changed && whole_settings) post_settings();
    if (changed && !whole_settings) post_universe_config_to_engine();
    return changed;
}

// A universe taken over holds what the console that drove it last sent (its input), so that
// the takeover fades from those levels instead of jumping to this console's own: by itself a
// moment later, or when the operator says so. The programmer goes to the engine before the
// output is switched on.
void start_takeover_fade() {
    if (setup_value(opt_hot_takeover_fade_type) == 0) {
        takeover_fade_due_tick = current_engine_tick() + 5;
    } else {
        call_hook(SubsystemHook::ask_clear_takeover_snapshot);
    }
}

// A console taking the outputs holds each universe at the input it last received as well: in a
// net session the universe event's output goes back on the slave's next pass, so without this a
// promoted slave would jump from the master's levels to its own. A console that held nothing
// keeps its programmer.
// The takeover universes this console has taken as master: one the operator switches off later
// stays off, one that becomes a takeover universe later (patched after the promotion) is taken.
bool taken_as_master[max_universes] = {};

void take_outputs() {
    const bool all = takeover_covers_all_universes();
    bool changed = false, held = false;
    for (int u = 0; u < universes(); ++u) {
        if (!is_takeover_universe(u, all)) continue;
        taken_as_master[u] = true;
        if (universe_flags(u) & universe_output_enabled) continue;
        if (setup_value(opt_hot_takeover_fade_time) != 0) held |= snapshot_universe_input(uint32_t(u)) != 0;
        universe_flags(u) |= universe_output_enabled;
        engine::engine_post_input_timestamp(uint16_t(u), 1);
        changed = true;
    }
    if (held) start_takeover_fade();
    if (changed) post_universe_config_to_engine();
}

// The show about to be replaced by the master's stays loadable as "<show>_swap.shw".
void save_swap_copy() {
    if (!current_show_name[0]) return;
    char base[160];
    std::snprintf(base, sizeof base, "%s", current_show_name);
    file_base_name_in_place(base);
    if (!base[0]) return;
    const std::string path = std::string(show_dir_path()) + "/" + base + "_swap.shw";
    save_show_with_message(path.c_str());
}

void set_sync_ip(uint32_t ip) { set_setup_value(opt_show_data_sync_ip, ip); }

// A master outputs a universe that became a takeover universe since it took the outputs: taking
// them only on becoming master would leave a fresh session's master, promoted before anything was
// patched, dark on every universe it patches. The universes it took already keep what the
// operator set.
int take_new_takeover_universes() {
    if (ms_state != ms_master || setup_value(opt_hot_takeover_mode) == 4) return 1;
    const bool all = takeover_covers_all_universes();
    bool changed = false;
    for (int u = 0; u < universes(); ++u) {
        if (taken_as_master[u] || !is_takeover_universe(u, all)) continue;
        taken_as_master[u] = true;
        if (universe_flags(u) & universe_output_enabled) continue;
        universe_flags(u) |= universe_output_enabled;
        engine::engine_post_input_timestamp(uint16_t(u), 1);
        changed = true;
    }
    if (changed) post_universe_config_to_engine();
    return 1;
}

// A change of who drives the outputs goes to the command line and into the log.
void report(const char* text) {
    show_message(text, true);
    log_printf("%s", text);
}

}  // namespace

bool any_hot_takeover_universe() {
    for (int u = 0; u < universes(); ++u)
        if (universe_flags(u) & universe_hot_takeover) return true;
    return false;
}

bool takeover_covers_all_universes() {
    const uint32_t mode = setup_value(opt_net_session_mode);
    if (mode == 1 || mode == 2) return true;
    const uint32_t takeover = setup_value(opt_hot_takeover_mode);
    if (takeover != 1 && takeover != 4 && takeover != 5) return false;
    return !any_hot_takeover_universe();
}

bool is_takeover_universe(int u, bool covers_all) {
    if (u < 0 || u >= max_universes) return false;
    const uint32_t f = universe_flags(u);
    if (f & universe_hot_takeover) return true;
    return covers_all && (f & network_output_bits) && count_universe_unflagged_channels(uint32_t(u)) != 0;
}

void derive_sync_role() {
    bool master = false, control_master = false, slave = false;
    switch (setup_value(opt_show_data_sync_type)) {
        case 4: master = control_master = true; break;
        case 6: control_master = true; break;
        case 3: slave = true; break;
        case 7:
            slave = ms_state == ms_slave;
            master = control_master = ms_state == ms_master;
            break;
        default: break;
    }
    if (setup_value(opt_show_data_sync_type) != 0) set_setup_value(opt_enable_remote_access, 1);
    sync_slave_state = slave;
    set_sync_roles(master, slave, control_master);
    control_sync_state = 0;
}

int set_ms_state(uint32_t state) {
    if (setup_value(opt_net_session_mode) == 0 && !any_hot_takeover_universe() &&
        setup_value(opt_show_data_sync_type) == 0) {
        if (state == 0) {
            ms_state = 0;
            settings_record_state.multi_console_state = 0;
            derive_sync_role();
        }
        return 0;
    }
    const uint32_t now = current_engine_tick();
    if (state == ms_master && ms_state != ms_master) {
        master_since_tick = now ? now : 1;
        log_trace(26, 1, 0, 0);
        log_printf("Set MS state MASTER");
        // A slave that only recorded the master's playbacks now plays them itself, before its
        // outputs come on.
        if (setup_value(opt_playback_sync_type) != 0 && setup_value(opt_playback_sync_slave_mode) == 1)
            call_hook(SubsystemHook::apply_playback_mirror);
        if (setup_value(opt_hot_takeover_mode) != 4) take_outputs();
        show_sync_flags &= ~0x4u;
    } else if (state == ms_slave && ms_state != ms_slave) {
        demoted_tick = now ? now : 1;
        log_trace(26, 2, 0, 0);
        log_printf("Set MS state SLAVE");
        give_up_outputs();
        save_swap_copy();
        call_hook(SubsystemHook::reset_playback_mirror);
    } else if (state == ms_disable && ms_state != ms_disable) {
        demoted_tick = now ? now : 1;
        log_trace(26, 8, 0, 0);
        log_printf("Set MS state DISABLE");
        give_up_outputs();
        // A disabled console keeps its own show: no swap copy.
        call_hook(SubsystemHook::reset_playback_mirror);
    }
    if (state != ms_master) std::fill(std::begin(taken_as_master), std::end(taken_as_master), false);
    ms_state = state;
    settings_record_state.multi_console_state = state;
    derive_sync_role();
    redraw_setup();
    return 1;
}

int ms_state_tick() {
    const uint32_t now = current_engine_tick();
    const uint32_t mode = setup_value(opt_net_session_mode);
    const uint32_t takeover = setup_value(opt_hot_takeover_mode);
    if (mode != 0 && (udp_request_tick == 0 || older_than(udp_request_tick, 33.3333))) {
        send_comms_udp_request(0);
        udp_request_tick = now ? now : 1;
    }
    if (takeover == 4) {
        give_up_outputs(false);
        outputs_inhibited = true;
    } else if (outputs_inhibited) {
        if (ms_state == ms_master) {
            take_outputs();
            redraw_setup();
        }
        outputs_inhibited = false;
    }
    if (mode == 0) {
        if (takeover == 4) return 1;
        if (takeover == 5 && double(now) > ten_seconds) return 1;
        uint32_t state = 0;
        for (int u = 0; u < universes(); ++u) {
            const uint32_t f = universe_flags(u);
            if (!(f & universe_hot_takeover)) continue;
            if (f & universe_output_enabled) state = ms_master;
            else if (state != ms_master) state = ms_slave;
        }
        // The roles follow the state (a changed sync type derives them itself): deriving them
        // again on every pass would restart a running control sync each time.
        if (state != ms_state) {
            ms_state = state;
            derive_sync_role();
        }
        return 1;
    }
    if (mode != 1 && mode != 2) return 1;

    const uint32_t master = find_master_console(double(setup_value(opt_hot_takeover_detect_time)));
    const bool follower = ms_state == ms_slave || ms_state == ms_disable;
    if (master != 0 && !follower) {
        if (master_since_tick != 0 && !older_than(master_since_tick, five_seconds)) return take_new_takeover_universes();
        if (mode == 1) {
            log_trace(26, 9, master, 0);
            report("Master clash - demoting to Disabled");
            set_ms_state(ms_disable);
            set_sync_ip(0);
        } else {
            log_trace(26, 3, master, 0);
            report("Master clash - demoting to Slave");
            set_ms_state(ms_slave);
            set_sync_ip(master);
        }
    } else if (master != 0) {
        const uint32_t old = setup_value(opt_show_data_sync_ip);
        if (master != old) {
            if (old != 0) report("Resyncing to different Master");
            set_sync_ip(master);
        }
    } else {
        if (ms_state == ms_master) return take_new_takeover_universes();
        if (double(now) > five_seconds) {
            if ((takeover == 4 || takeover == 5) &&
                (saved_ms_state == ms_slave || saved_ms_state == ms_disable || double(now) > thirty_seconds)) {
                set_sync_ip(0);
                return 1;
            }
            if (demoted_tick == 0 || older_than(demoted_tick, five_seconds)) {
                report("No Master found.  Promoting to Master");
                log_trace(26, 4, 0, 0);
                set_ms_state(ms_master);
                set_sync_ip(0);
            }
        }
    }
    if ((ms_state == ms_slave || ms_state == ms_disable) && give_up_outputs()) {
        log_trace(26, 7, 0, 0);
        report("Disabled universes that were enabled in net state SLAVE");
    }
    return 1;
}

void answer_show_save_request(bool saved) {
    if (saved) {
        show_saved_tick = current_engine_tick();
    } else if (show_save_request_tick > show_saved_tick) {
        log_printf("Show save requested by another console failed");
        show_save_request_tick = show_saved_tick;
    }
    send_pending_console_hello();
}

void apply_takeover_event(uint16_t universe, uint16_t enable, uint16_t request_flags, uint16_t sender_session_mode,
                          uint16_t sender_session_id) {
    request_flags &= 0x000f;
    if (request_flags != 0) {
        if ((request_flags & 0x1) && !sync_slave() && show_saved_tick >= show_save_request_tick) {
            show_save_request_tick = current_engine_tick();
            log_printf("Show save requested by another console");
            // A show never saved nor loaded has no name to save under yet: it gets its backup
            // name, so that the console asking can fetch it.
            if (!current_show_name[0] && console_role == 0) call_hook(SubsystemHook::make_backup_file_name);
            request_autosave(false);
        }
        const uint32_t own_mode = setup_value(opt_net_session_mode);
        if (sender_session_mode != 0) {
            if (own_mode == 0 || uint16_t(setup_value(opt_net_session_id)) != sender_session_id) return;
        } else if (own_mode != 0) {
            return;
        }
        if (request_flags & 0x2) {
            if (ms_state != ms_slave) {
                log_trace(26, 12, 0, 0);
                log_printf("Demoted to Slave by other console");
                set_ms_state(ms_slave);
                show_message("Demoted to Slave by other console", true);
            }
        } else if (request_flags & 0x4) {
            set_setup_value(opt_hot_takeover_mode, own_mode == 1 ? 5 : 1);
            post_settings();
            log_trace(26, 5, 0, 0);
        } else if (request_flags & 0x8) {
            set_setup_value(opt_hot_takeover_mode, 4);
            post_settings();
            log_trace(26, 6, 0, 0);
        }
    } else if (universe < max_universes) {
        if (enable == 0) {
            universe_flags(universe) &= ~universe_output_enabled;
        } else {
            if (setup_value(opt_hot_takeover_fade_time) != 0) {
                snapshot_universe_input(universe);
                start_takeover_fade();
            }
            universe_flags(universe) |= universe_output_enabled;
        }
    }
    post_universe_config_to_engine();
    redraw_setup();
}

int hot_takeover_fade_tick() {
    if (takeover_fade_due_tick == 0 || takeover_fade_due_tick >= current_engine_tick()) return 0;
    takeover_fade_due_tick = 0;
    const std::string typed = command_line_text;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%2.2f", double(setup_value(opt_hot_takeover_fade_time)) / 33.3333);
    set_command_line_text(seconds);
    clear_programmer(clear_release_all, false);
    set_command_line_text(typed.c_str());
    return 1;
}

int configure_net_mode() {
    const uint32_t mode = setup_value(opt_net_session_mode);
    log_trace(26, 13, mode, setup_value(opt_net_session_id));
    log_printf("User configure net mode %i", int(mode));
    set_setup_value(opt_ethernet_remote_protocol, 0);
    if (mode == 0) {
        set_setup_value(opt_show_data_sync_type, 0);
        set_setup_value(opt_playback_sync_ip, 0);
        set_setup_value(opt_playback_sync_type, 0);
        set_setup_value(opt_hot_takeover_mode, 5);
        set_sync_ip(0);
        set_ms_state(0);
        return 1;
    }
    if (mode != 1 && mode != 2) return 1;
    set_setup_value(opt_show_data_sync_type, 7);
    set_setup_value(opt_playback_sync_type, 7);
    set_setup_value(opt_playback_sync_port, 6553);
    call_hook(SubsystemHook::open_remote_udp_port);
    set_setup_value(opt_playback_sync_ip, 0);
    set_setup_value(opt_hot_takeover_mode, mode == 2 ? 1 : 5);
    const uint32_t master = find_master_console(double(current_engine_tick()));
    set_ms_state(master ? ms_slave : ms_master);
    set_sync_ip(master);
    set_setup_value(opt_playback_sync_ip, master);
    return 1;
}

int configure_net_id() {
    const uint32_t mode = setup_value(opt_net_session_mode), id = setup_value(opt_net_session_id);
    if (mode != 0 && id != 0) {
        log_trace(26, 14, mode, id);
        log_printf("User configure net id %i", int(id));
        drop_net_links();
        set_sync_ip(0);
        set_setup_value(opt_playback_sync_ip, 0);
    }
    return 1;
}

int take_session_control() {
    // The other consoles of the session step down first, so that none keeps the outputs.
    send_comms_udp_request(2);
    log_trace(26, 10, 0, 0);
    log_printf("User take control");
    set_ms_state(ms_master);
    redraw_setup();
    show_message("Took control", false);
    return 1;
}

int release_session_control() {
    log_trace(26, 11, 0, 0);
    log_printf("User release control");
    set_ms_state(ms_slave);
    redraw_setup();
    show_message("Released control", false);
    return 1;
}

void format_ms_state(char* text, unsigned size) {
    if (!size) return;
    text[0] = 0;
    const char* kinds[] = {"", "Master", "Slave", "", "MS-Dis"};
    if (setup_value(opt_net_session_mode) != 0 && (ms_state == 1 || ms_state == 2 || ms_state == 4))
        std::snprintf(text, size, "Net%i %s ", int(setup_value(opt_net_session_id)), kinds[ms_state]);
}

void reset_master_slave() {
    ms_state = saved_ms_state = 0;
    master_since_tick = demoted_tick = udp_request_tick = 0;
    outputs_inhibited = false;
    takeover_fade_due_tick = 0;
    show_saved_tick = show_save_request_tick = 0;
    set_sync_roles(false, false, false);
    sync_slave_state = false;
}
