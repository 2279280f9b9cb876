/*
 * Holds the console's sync roles and watches the link they depend on. The roles come in through
 * set_sync_roles, and check_sync_link uses them to choose which links count. A pass that finds a
 * link renews the watchdog tick; passes without one measure the outage from it.
 */
#include "core/net/sync_roles.h"

#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/control_sync.h"

uint32_t show_sync_flags = 0;

namespace {
uint32_t watchdog_tick = 0;
bool role_master = false, role_slave = false, role_control_master = false;
uint32_t sync_type() { return setup_value(opt_show_data_sync_type); }
}  // namespace

bool is_remote_client() { return console_role == 1 || console_role == 3 || remote_control_active; }

bool sync_master() { return role_master; }
bool sync_slave() { return role_slave; }
bool sync_control_master() { return role_control_master; }

void set_sync_roles(bool master, bool slave, bool control_master) {
    role_master = master;
    role_slave = slave;
    role_control_master = control_master;
}

int check_sync_link() {
    if (sync_type() == 0) return 0;
    const uint32_t now = current_engine_tick();
    bool up = false;
    if (sync_master()) {
        // One show-sync link with an open socket is enough, whichever follower it belongs to.
        for (const CommsLink& l : comms_links) up = up || (l.socket && (l.link_flags & link_show_sync));
    } else if (sync_slave() || sync_type() == 5) {   // a slave, or a Slave Control console
        const uint32_t ip = setup_value(opt_show_data_sync_ip);
        // An address of 0 counts as no link, without a search.
        up = ip != 0 && find_link(ip) >= 0;
    }
    if (up) {
        show_sync_flags |= 0x2;
        watchdog_tick = now;
        return 1;
    }
    // In double, so the sum cannot wrap at 2^32. With the watchdog at 5000, the loss is declared
    // once now exceeds 5000 + comms_expire_ticks; clearing 0x4 keeps later passes from repeating
    // the message.
    if (double(now) > double(watchdog_tick) + comms_expire_ticks && (show_sync_flags & 0x4)) {
        show_sync_flags &= ~0x4u;
        control_sync_state = 0;
        show_message("Lost sync with Master", true);
        log_trace(28, 7, setup_value(opt_show_data_sync_ip), 0);
    }
    // Drops on the first pass without a link, while 0x4 outlasts a short outage.
    show_sync_flags &= ~0x2u;
    return 0;
}

// With 0x4 cleared too, a missing link raises no message until that bit is set again.
void reset_sync_watchdog() {
    show_sync_flags = 0;
    watchdog_tick = 0;
}
