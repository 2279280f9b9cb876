#include "core/net/comms_stage.h"

#include "core/input/base_task.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_layouts.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/remote_windows.h"
#include "core/net/sync_roles.h"

namespace {


bool cycled_once = false;
uint32_t last_cycle_tick = 0;
uint32_t seen_sync_type = 0;
bool seen_remote_client = false;

// A slave asks its master for a link with these.
uint16_t slave_flags() {
    uint16_t f = setup_value(opt_keyboard_mode) == 3 ? link_keyboard_mode : 0;
    if (halvard_layout_active()) f = uint16_t(f | link_own_numbering);
    return f;
}

// A client asks for its link with these; what it mirrors it says in its keep-alives.
uint16_t client_flags() {
    uint16_t f = slave_flags();
    if (console_role == 3) f = uint16_t(f | 0x0002);
    if (console_role == 2 || start_flags.wand) f = uint16_t(f | link_single_window);
    return f;
}

// Opens the listener, asks the console to connect to us and takes the connection.
void ask_for_link(uint32_t ip, uint16_t flags) {
    open_comms_listener();
    send_link_request(ip, flags);
    accept_comms_link(0);
}

void run_cycle() {
    const uint32_t sync_type = setup_value(opt_show_data_sync_type);
    if (setup_value(opt_enable_remote_access) == 1 || sync_type != 0 || setup_value(opt_enable_remote_control) == 1) {
        begin_base_task("start vosk_comms_udp");
        vosk_comms_udp();
        begin_base_task("finish vosk_comms_udp");
    }
    const uint32_t target = remote_target_ip();
    bool asked = false;
    if (is_remote_client() && target != 0 && find_link(target) < 0) {
        ask_for_link(target, client_flags());
        asked = true;
    }
    const uint32_t followed = followed_console_ip();
    if (!asked && followed != 0 && find_link(followed) < 0) {
        ask_for_link(followed, slave_flags());
        asked = true;
    }
    check_expired();
    check_untrusted_links();
}

}  // namespace

// A Slave Control console keeps its own show but links to the console it is controlled by.
uint32_t followed_console_ip() {
    return sync_slave() || setup_value(opt_show_data_sync_type) == 5 ? setup_value(opt_show_data_sync_ip) : 0;
}

int comms_link_tick() {
    if (comms_closed) return 0;
    take_setup_allow_list();   // the links and the receivers on other threads ask the registry
    const uint32_t now = current_engine_tick();
    const uint32_t sync_type = setup_value(opt_show_data_sync_type);
    const bool client = is_remote_client();
    if (!cycled_once || double(now) > double(last_cycle_tick) + 33.3333 || sync_type != seen_sync_type ||
        client != seen_remote_client) {
        cycled_once = true;
        last_cycle_tick = now;
        seen_sync_type = sync_type;
        seen_remote_client = client;
        run_cycle();
    }
    const uint32_t target = remote_target_ip();
    if (client && target != 0) {
        send_remote_keepalive(target);
    } else if (sync_slave() && setup_value(opt_show_data_sync_ip) != 0) {
        const int n = find_link(setup_value(opt_show_data_sync_ip));
        if (n >= 0) {
            send_link_flags_message(n, link_show_sync);
            send_link_hello(n, 0);
        }
    }
    const bool listening = setup_value(opt_enable_remote_access) == 1 || setup_value(opt_enable_remote_control) == 1 ||
                           client || (sync_type >= 3 && sync_type <= 7);
    if (listening) {
        begin_base_task("start vosk_comms_rx");
        vosk_comms_rx();
        begin_base_task("finish vosk_comms_rx");
    }
    return 1;
}

void reset_comms_stage() {
    cycled_once = false;
    last_cycle_tick = 0;
    seen_sync_type = 0;
    seen_remote_client = false;
}
