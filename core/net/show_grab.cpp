#include "core/net/show_grab.h"

#include "core/services/file_access.h"
#include "core/files/show_file_peek.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/consistency.h"
#include "core/net/control_sync.h"
#include "core/net/live_sync.h"
#include "core/net/console_list.h"
#include "core/net/file_transfer.h"
#include "core/net/programmer_sync.h"
#include "core/net/sync_roles.h"
#include "core/platform/socket.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/services/data_paths.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>

uint32_t grab_status = 0;
bool grab_requested = false;
uint32_t next_sync_tick = 0;
uint16_t grab_port = kftp_port;

namespace {

constexpr uint32_t opt_show_data_sync_ip = 134;
constexpr uint32_t sync_type_slave_control = 5, sync_type_master_control = 6;
constexpr double ten_seconds = 333.333;

std::thread fetch_thread;
std::atomic<bool> fetch_done{false};
std::atomic<int> fetch_result{0};
bool fetching = false;
uint32_t fetch_master = 0;
std::string fetch_local;

void report(const char* text, bool error) {
    show_message(text, error);
    log_printf("%s", text);
}

void fetch_failed(uint32_t master, uint32_t status) {
    grab_status = status;
    log_trace(28, 0, master, status);
    report("Sync file failed to transfer", true);
    next_sync_tick = current_engine_tick() + uint32_t(ten_seconds);
}

// The fetched file is loaded only once it is known to be a show file; the console's own show is
// kept until then (its swap copy was saved when it became slave).
void finish_fetch() {
    fetch_thread.join();
    fetching = false;
    grab_requested = false;
    const uint32_t master = fetch_master;
    if (!fetch_result.load()) {
        log_printf("Grab of show failed");
        fetch_failed(master, 8);
        return;
    }
    log_printf("Grabbed show ok");
    if (!check_show_file(data_path_utf8(fetch_local.c_str()))) {
        log_printf("Grab show file copy failed");
        fetch_failed(master, 4);
        return;
    }
    if (!call_hook_text(SubsystemHook::load_show_file, fetch_local.c_str(), 0)) {
        log_printf("Grab show load show file failed");
        reinit_after_show_load(true);
        fetch_failed(master, 3);
        return;
    }
    std::snprintf(current_show_name, sizeof current_show_name, "%s", fetch_local.c_str());
    reinit_after_show_load(true);
    grab_status = 0;
    show_sync_flags = (show_sync_flags & ~(0x20u | 0x40u)) | 0x4u;
    // The master learns at once what this console controls and sends its whole programmer.
    post_sync_peers();
    send_control_state_to_ip(master);
    send_programmer_sync_to(master, prog_sync_request);
    log_trace(28, 1, master, 0);
    report("Synced to master show file", false);
}

void start_fetch(uint32_t master) {
    const ConsoleListEntry* entry = nullptr;
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && e.ip == master) entry = &e;
    char local[160];
    if (!entry || !grab_local_name(entry->show_name, local, sizeof local)) {
        log_printf("Grab show IP can not find console");
        grab_requested = false;
        fetch_failed(master, entry ? 8 : 2);
        return;
    }
    char a[16];
    log_printf("Grabbing show %s using KFTP from IP address %s", entry->show_name, format_ipv4(master, a, sizeof a));
    fetch_master = master;
    fetch_local = local;
    const std::string remote = entry->show_name;
    const uint16_t port = grab_port;
    fetch_done.store(false);
    fetching = true;
    fetch_thread = std::thread([remote, master, local = fetch_local, port] {
        fetch_result.store(kftp_get_file(remote.c_str(), master, local.c_str(), port));
        fetch_done.store(true);
    });
}

}  // namespace

bool grab_local_name(const char* hello_show_name, char* out, size_t size) {
    if (!hello_show_name || !hello_show_name[0]) return false;
    std::string name = hello_show_name;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (!is_plain_file_name(name.c_str()) || name[0] == '.' || name.size() < 5) return false;
    const char* ext = name.c_str() + name.size() - 4;
    if (strcasecmp(ext, ".shw") != 0 && strcasecmp(ext, ".sbk") != 0) return false;
    char folder[160];
    std::snprintf(folder, sizeof folder, "%s", show_dir_path());
    strip_data_path_in_place(folder);
    const int n = std::snprintf(out, size, "%s/%s", folder, name.c_str());
    return n > 0 && size_t(n) < size;
}

bool find_console_with_valid_show(uint32_t ip) {
    for (const ConsoleListEntry& e : console_list) {
        if (e.heard_tick == 0 || e.ip != ip || e.heard_tick < next_sync_tick) continue;
        if (e.ms_state == 2 || e.ms_state == 4) continue;
        // The other console's save stamp in this console's ticks.
        const int64_t saved = int64_t(e.heard_tick) + int64_t(e.show_saved_tick) - int64_t(e.sender_tick);
        if (e.show_saved_tick != 0 && saved > int64_t(next_sync_tick)) {
            log_printf("Found console with required IP address and valid show.");
            return true;
        }
    }
    return false;
}

// The steps of a slave that is linked to its master but does not hold its show yet.
static void fetch_masters_show(uint32_t master, uint32_t now) {
    if (!grab_requested) {
        send_comms_udp_request(1);
        grab_requested = true;
        next_sync_tick = now;
        return;
    }
    if (find_console_with_valid_show(master)) {
        grab_status = 0;
        start_fetch(master);
    } else if (double(now) > double(next_sync_tick) + ten_seconds) {
        log_trace(28, 2, master, 0);
        report("No response to sync request", true);
        grab_requested = false;
        grab_status = 10;
        next_sync_tick = now + uint32_t(ten_seconds);
    }
}

// A slave's and a Slave Control console's sends to the master: its control state when asked,
// its selection and its changed channels.
static void send_live_state() {
    send_control_state_on_request();
    send_selection_sync();
    send_changed_channels();
}

int show_sync_tick() {
    if (fetching && fetch_done.load()) finish_fetch();
    const uint32_t type = setup_value(opt_show_data_sync_type);
    if (type == 0) {
        next_sync_tick = 0;
    } else {
        const uint32_t now = current_engine_tick();
        if (!fetching && now > next_sync_tick) {
            if (type == sync_type_slave_control && !sync_slave()) {
                send_live_state();
            } else if (!sync_slave()) {
                if (sync_master() || type == sync_type_master_control) send_changed_channels();
            } else {
                const uint32_t master = setup_value(opt_show_data_sync_ip);
                // Linked and not in step yet: fetch the master's show (with channel control only
                // once the master's patch changed).
                const bool fetch = master != 0 && (show_sync_flags & 0x2) && !(show_sync_flags & 0x4) &&
                                   (control_sync_state == control_nothing || (show_sync_flags & 0x20));
                if (fetch) fetch_masters_show(master, now);
                send_live_state();
            }
        }
    }
    // A synchronised slave walks its counters past the master, one block a pass.
    if (sync_slave() && setup_value(opt_show_data_sync_ip) != 0 && (show_sync_flags & 0x4)) slave_resync_step(false);
    return 1;
}

int visualiser_show_sync_tick(bool sync_stopped) {
    if (fetching && fetch_done.load()) {
        // A show the operator loaded, or a sync stopped, while the fetch ran is not replaced.
        if (sync_stopped) {
            finish_show_grab();
            grab_requested = false;
            log_printf("Grabbed show dropped: network sync stopped");
        } else {
            finish_fetch();
        }
    }
    if (sync_stopped || fetching || (show_sync_flags & 0x4)) return 1;
    const uint32_t master = setup_value(opt_show_data_sync_ip);
    const uint32_t now = current_engine_tick();
    if (master == 0 || now < next_sync_tick) return 1;
    if (!grab_requested) {
        // A console-list refresh that also asks the console to save its show.
        send_comms_udp_request(0x21);
        grab_requested = true;
        next_sync_tick = now;
        return 1;
    }
    if (find_console_with_valid_show(master)) {
        grab_status = 0;
        start_fetch(master);
    } else if (double(now) > double(next_sync_tick) + ten_seconds) {
        report("No response to sync request", true);
        grab_requested = false;
        grab_status = 10;
        next_sync_tick = now + uint32_t(ten_seconds);
    }
    return 1;
}

void finish_show_grab() {
    if (fetch_thread.joinable()) fetch_thread.join();
    fetching = false;
}

void reset_show_grab() {
    finish_show_grab();
    grab_status = 0;
    grab_requested = false;
    next_sync_tick = 0;
    grab_port = kftp_port;
}
