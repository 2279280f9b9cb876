#include "core/net/console_follow.h"

#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/console_list.h"
#include "core/net/show_grab.h"
#include "core/net/sync_roles.h"
#include "core/platform/socket.h"

uint32_t requested_console_ip = 0;
bool sync_off = false;
uint32_t vis_chosen_consoles[vis_chosen_console_limit] = {};

namespace {

constexpr double one_second = 33.3333;

// Past the window's firewall hint, which comes 5 s into trying: the operator sees it before the
// visualiser gives up on the console.
constexpr double attempt_expiry = 6 * one_second;

bool ran_once = false;
uint32_t last_second_tick = 0;
// When the visualiser started trying to reach its chosen console; not running when false.
bool attempt_running = false;
uint32_t attempt_tick = 0;

bool console_listed(uint32_t ip) {
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && e.ip == ip) return true;
    return false;
}

// Asks the console to connect to us as a visualiser and takes its connection only. The console
// decides whether it serves this visualiser (its allow list); here it becomes the "Show data sync
// IP", and so trusted, only once its own connection is taken.
void try_console(uint32_t ip) {
    open_comms_listener();
    send_link_request(ip, link_visualiser);
    const bool accepted = accept_comms_link(ip) != 0;
    set_setup_value(opt_show_data_sync_ip, accepted ? ip : 0);
    if (accepted) attempt_running = false;
}

}  // namespace

int follow_console_tick() {
    // A console no longer followed is no longer trusted for being followed (a show loaded from a
    // file or "Stop network sync" also close the links).
    if (sync_off && setup_value(opt_show_data_sync_ip) != 0) set_setup_value(opt_show_data_sync_ip, 0);
    if (comms_closed) return 0;
    if (sync_off) {
        if (any_link_is_console()) drop_all_links();
        return 1;
    }
    const uint32_t now = current_engine_tick();
    const bool second_passed = !ran_once || double(now) > double(last_second_tick) + one_second;
    if (second_passed) {
        ran_once = true;
        last_second_tick = now;
        const uint32_t followed = setup_value(opt_show_data_sync_ip);
        const uint32_t master = any_link_is_console() ? session_master_of(followed) : 0;
        if (master != 0) {
            // A session's slave never saves its show for a fetch: the visualiser shows the rig of
            // the console that runs the stage.
            char a[16], b[16];
            log_printf("Console %s follows the master %s of its session: following the master", format_ipv4(followed, a, sizeof a),
                       format_ipv4(master, b, sizeof b));
            drop_all_links();
            set_setup_value(opt_show_data_sync_ip, 0);
            ran_once = false;   // the master is asked on the next pass
        } else if (any_link_is_console()) {
            const int n = find_link(followed);
            if (n >= 0) {
                send_link_flags_message(n, link_visualiser);
                send_link_hello(n, 0);
            }
            check_expired();
        } else {
            show_sync_flags &= ~(0x2u | 0x4u);
            next_sync_tick = 0;
            // A request made on a link that went is not answered on the next one.
            grab_requested = false;
            // A chosen console that has not been heard for 6 s of trying is forgotten, so the
            // visualiser goes on to a console that is there; with none there it stays chosen
            // and the window keeps its firewall hint.
            if (requested_console_ip != 0) {
                if (attempt_running && double(now) > double(attempt_tick) + attempt_expiry &&
                    !console_listed(requested_console_ip) && first_leading_console_ip() != 0) {
                    requested_console_ip = 0;
                    attempt_running = false;
                } else if (!attempt_running) {
                    attempt_running = true;
                    attempt_tick = now;
                }
            }
            const uint32_t target = vis_follow_target();
            if (target != 0) try_console(target);
            send_comms_udp_request(0x20);
        }
    }
    // Every pass, so nothing the console sends waits a second in the socket.
    vosk_comms_rx();
    return 1;
}

uint32_t vis_follow_target() {
    // Without a choice, the first console heard that shares its files or is a console, a session's
    // master before its slaves.
    const uint32_t wanted = requested_console_ip != 0 ? requested_console_ip : first_leading_console_ip();
    const uint32_t master = session_master_of(wanted);
    return master != 0 ? master : wanted;
}

bool vis_console_link_open() { return any_link_is_console(); }
bool vis_in_sync_with_master() { return (show_sync_flags & 0x4) != 0; }
bool vis_console_show_synced() { return vis_in_sync_with_master() && vis_console_link_open(); }

void vis_choose_console(uint32_t ip) {
    if (ip == setup_value(opt_show_data_sync_ip) && ip != 0 && any_link_is_console()) return;
    requested_console_ip = ip;
    if (ip == 0) return;
    sync_off = false;
    if (any_link_is_console()) drop_all_links();
    set_setup_value(opt_show_data_sync_ip, 0);
    attempt_running = false;   // a new choice gets its own 6 s
    ran_once = false;   // asked at once, not a second later
}

bool vis_console_is_chosen(uint32_t ip) {
    if (ip == 0) return false;
    for (uint32_t chosen : vis_chosen_consoles)
        if (chosen == ip) return true;
    return false;
}

void reset_console_follow() {
    requested_console_ip = 0;
    for (uint32_t& chosen : vis_chosen_consoles) chosen = 0;
    sync_off = false;
    ran_once = false;
    last_second_tick = 0;
    attempt_running = false;
    attempt_tick = 0;
}
