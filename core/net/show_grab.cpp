#include "core/net/show_grab.h"

#include "core/services/file_access.h"
#include "core/files/show_file_hooks.h"
#include "core/files/show_file_peek.h"
#include "core/files/show_save.h"
#include "core/files/show_load.h"
#include "core/files/settings_record.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_links.h"
#include "core/net/consistency.h"
#include "core/net/console_follow.h"
#include "core/net/control_sync.h"
#include "core/net/item_sync.h"
#include "core/net/live_sync.h"
#include "core/net/master_slave.h"
#include "core/net/console_list.h"
#include "core/net/file_transfer.h"
#include "core/net/peer_trust.h"
#include "core/net/programmer_sync.h"
#include "core/net/share_copy.h"
#include "core/net/sync_roles.h"
#include "core/platform/socket.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/services/data_paths.h"
#include "core/show/show_link_seam.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

uint32_t grab_status = 0;
bool grab_requested = false;
uint32_t next_sync_tick = 0;
uint16_t grab_port = kftp_port;
uint32_t announced_patch_count = 0;

namespace {

// The followed console's patch changed: its show is fetched again once no fetch runs.
bool visualiser_refetch = false;

constexpr uint32_t sync_type_archiver = 1, sync_type_grabber = 2, sync_type_slave_control = 5,
                   sync_type_master_control = 6;
constexpr double ten_seconds = 333.333;

std::thread fetch_thread;
std::atomic<bool> fetch_done{false};
std::atomic<int> fetch_result{0};
bool fetching = false;
uint32_t fetch_master = 0;
// The running fetch came by file transfer (else from the console's share), from console-list
// entry fetch_entry whose show was saved at fetch_saved_tick.
bool fetch_by_kftp = true;
int fetch_entry = -1;
uint32_t fetch_saved_tick = 0;
// The patch-change bits (0x20, 0x40) the running fetch serves; set again while it runs, they
// name a patch change that the fetched show may not hold yet.
uint32_t fetch_served_flags = 0;
std::string fetch_local;
// An item change from the master came between the save request and the fetched show's load.
bool change_missed = false;

void report(const char* text, bool error) {
    show_message(text, error);
    log_printf("%s", text);
}

void fetch_failed(uint32_t master, uint32_t status) {
    grab_status = status;
    log_trace(28, 0, master, status);
    report(status == grab_heads_expanding ? "Cannot sync until heads are expanded" : "Sync file failed to transfer", true);
    next_sync_tick = current_engine_tick() + uint32_t(ten_seconds);
}

// Loads a fetched show file (relative to the data folder) once it is known to be one; 0, or the
// grab status of the failure.
uint32_t load_grabbed_show(const char* local, bool with_settings = false, uint16_t settings_mask = settings_mask_show_load) {
    if (!check_show_file(data_path_utf8(local))) {
        log_printf("Grab show file copy failed");
        return 4;
    }
    // The engine holds its output while the show is replaced, and the faders start afresh.
    set_engine_holdoff(9999);
    call_hook(SubsystemHook::reset_all_faders);
    show_load_state.settings_load_mask = with_settings ? settings_mask : settings_mask_show_load;
    const int loaded = call_hook_text(SubsystemHook::load_show_file, local, with_settings ? 1 : 0);
    show_load_state.settings_load_mask = settings_mask_show_load;
    if (!loaded) {
        log_printf("Grab show load show file failed");
        // The console goes on with what the load left (the show it held, when the program keeps
        // it): under a fresh backup name, so that no save writes it over the file it came from.
        call_hook(SubsystemHook::make_backup_file_name);
        reinit_after_show_load(true);
        set_engine_holdoff(10);
        return 3;
    }
    std::snprintf(current_show_name, sizeof current_show_name, "%s", local);
    clear_message();
    reinit_after_show_load(true);
    set_engine_holdoff(10);
    return 0;
}

// The fetched file is loaded only once it is known to be a show file; the console's own show is
// kept until then (its swap copy was saved when it became slave).
void finish_fetch() {
    fetch_thread.join();
    fetching = false;
    grab_requested = false;
    const uint32_t master = fetch_master;
    if (!fetch_result.load()) {
        uint32_t status = 8;
        if (fetch_by_kftp) {
            log_printf("Grab of show failed");
            log_printf("Grab show failed");
        } else {
            // The share copy left no new file: nothing was fetched, whatever lies there from before.
            log_printf("Grab show file copy failed");
            status = 4;
        }
        show_sync_flags |= fetch_served_flags;
        fetch_failed(master, status);
        return;
    }
    log_printf(fetch_by_kftp ? "Grabbed show ok" : "Copied show from the share of the master");
    if (fetch_entry >= 0 && console_list[fetch_entry].ip == master) console_list[fetch_entry].grab_stamp = fetch_saved_tick;
    const uint32_t status = load_grabbed_show(fetch_local.c_str());
    if (status != 0) {
        show_sync_flags |= fetch_served_flags;
        fetch_failed(master, status);
        return;
    }
    grab_status = 0;
    // The patch now is the master's: its next announcement is weighed against the count it had.
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && e.ip == master) patch_change_count = e.patch_change_count;
    if (show_sync_flags & 0x20) {
        // The master's patch changed while its show came: the show is fetched once more.
        log_printf("Master patch changed during the show transfer");
        return;
    }
    if (change_missed) {
        // The master's edits that came meanwhile were not applied and may be missing from the
        // show it saved: a fresh save is asked for and fetched.
        show_sync_flags |= 0x20u;
        log_printf("Master show changed during the show transfer");
        return;
    }
    show_sync_flags |= 0x4u;
    // The master learns at once what this console controls and sends its whole programmer.
    engine_post_sync_peers(0);
    send_control_state_to_ip(master);
    send_programmer_sync_to(master, prog_sync_request);
    log_trace(28, 1, master, 0);
    report("Synced to master show file", false);
}

// Archiving and grabbing consoles collect the shows of the consoles they hear, one fetch after
// the other on a worker; a Grabber then loads the show of the console it follows.
struct ArchiveFetch {
    int entry = -1;
    uint32_t ip = 0, saved_tick = 0;
    bool kftp = false;
    std::string remote, local, share_source;
    bool fetched = false;
};
std::thread archive_thread;
std::atomic<bool> archive_done{false};
bool archiving = false;
std::vector<ArchiveFetch> archive_fetches;
int archive_load = -1;   // the fetch a Grabber loads, -1 none
// The operator's grab (SETUP) rather than an archiving pass: it says how it ended.
bool operator_grab = false;
bool operator_grab_settings = false;
uint16_t operator_grab_mask = settings_mask_show_load;

bool copy_from_share(const std::string& source, const std::string& local) {
    const std::string target = data_path_utf8(local.c_str());
    return copy_show_from_share(source.c_str(), target.c_str());
}

// The share a console's show is copied from: its product folder when it shares it, else its
// working folder (without a drive letter). Empty when the working folder leaves its root.
std::string share_folder(const ConsoleListEntry& e, uint32_t ip) {
    char a[16];
    std::string folder = std::string("//") + format_ipv4(ip, a, sizeof a);
    if (e.flags & hello_shared_files) return folder + "/corvane";
    std::string working(e.working_folder, strnlen(e.working_folder, sizeof e.working_folder));
    if (working.size() >= 2 && working[1] == ':') working.erase(0, 2);
    for (char& c : working)
        if (c == '\\') c = '/';
    if (working.find("..") != std::string::npos) return {};
    if (!working.empty() && working[0] != '/') working.insert(0, "/");
    return folder + working;
}

void start_archive_fetches() {
    for (ArchiveFetch& f : archive_fetches) {
        if (f.kftp) {
            char a[16];
            log_printf("Grabbing show %s using KFTP from Console %i,IP address %s", f.remote.c_str(), f.entry,
                       format_ipv4(f.ip, a, sizeof a));
        } else {
            log_printf("Grab of show using mounted path");
        }
    }
    archive_done.store(false);
    archiving = true;
    const uint16_t port = grab_port;
    archive_thread = std::thread([port] {
        for (ArchiveFetch& f : archive_fetches)
            f.fetched = f.kftp ? kftp_get_file(f.remote.c_str(), f.ip, f.local.c_str(), port) != 0
                               : !f.share_source.empty() && copy_from_share(f.share_source, f.local);
        archive_done.store(true);
    });
}

void finish_archive_fetches() {
    archive_thread.join();
    archiving = false;
    for (const ArchiveFetch& f : archive_fetches) {
        if (!f.kftp) log_printf("Copied show from %s: %s", f.share_source.c_str(), f.fetched ? "ok" : "failed");
        else log_printf(f.fetched ? "Grabbed show ok" : "Grab of show failed");
        ConsoleListEntry& e = console_list[f.entry];
        if (f.fetched && e.ip == f.ip) e.grab_stamp = f.saved_tick;
        if (f.fetched) continue;
        grab_status = 8;
        if (!f.kftp) {
            // The share copy left no file: nothing was fetched.
            log_printf("Grab show file copy failed");
            grab_status = 4;
        }
    }
    bool loaded = false;
    if (archive_load >= 0 && archive_fetches[size_t(archive_load)].fetched) {
        const uint32_t status = load_grabbed_show(archive_fetches[size_t(archive_load)].local.c_str(), operator_grab_settings,
                                                  operator_grab_mask);
        loaded = status == 0;
        if (!loaded) grab_status = status;
        if (loaded && !operator_grab) show_message("Auto load and run show", false);
    }
    if (operator_grab) {
        if (loaded) {
            grab_status = 0;
            report("Grabbed show ok", false);
        } else {
            report("Grab show failed", true);
        }
    }
    operator_grab = operator_grab_settings = false;
    archive_fetches.clear();
    archive_load = -1;
}

// The fetch of console-list entry i's show: by file transfer when the console runs its server,
// else from its share. False for a name that is no show file of the show folder.
bool fetch_for_entry(int i, ArchiveFetch& f) {
    const ConsoleListEntry& e = console_list[i];
    char local[160];
    if (!grab_local_name(e.show_name, local, sizeof local)) return false;
    f.entry = i;
    f.ip = e.ip;
    f.saved_tick = e.show_saved_tick;
    f.kftp = (e.flags & hello_remote_access) != 0;
    f.remote = std::string(e.show_name, strnlen(e.show_name, sizeof e.show_name));
    f.local = local;
    if (!f.kftp) {
        const std::string folder = share_folder(e, e.ip);
        if (!folder.empty()) f.share_source = folder + "/" + local;
    }
    return true;
}

}  // namespace

int grab_show_from_ip(uint32_t master) {
    grab_status = 0;
    if (master == 0) {
        grab_requested = false;
        fetch_failed(master, 1);
        return 0;
    }
    // A show loaded while the head library is rewritten would find its head files missing.
    if (heads_library_expanding()) {
        log_printf("grab_show() failed because heads are being updated");
        grab_requested = false;
        fetch_failed(master, grab_heads_expanding);
        return 0;
    }
    int index = -1;
    for (int i = 0; i < console_list_size; ++i)
        if (console_list[i].heard_tick != 0 && console_list[i].ip == master) index = i;
    if (index < 0) {
        log_printf("Grab show IP can not find console");
        grab_requested = false;
        fetch_failed(master, 2);
        return 0;
    }
    log_printf("Found console with required IP address. Grabbing show...");
    ArchiveFetch f;
    if (!fetch_for_entry(index, f)) {
        log_printf("Grab show failed");
        grab_requested = false;
        fetch_failed(master, 8);
        return 0;
    }
    char a[16];
    if (f.kftp)
        log_printf("Grabbing show %s using KFTP from Console %i,IP address %s", f.remote.c_str(), index,
                   format_ipv4(master, a, sizeof a));
    else
        log_printf("Grab of show using mounted path");
    fetch_master = master;
    fetch_local = f.local;
    fetch_by_kftp = f.kftp;
    fetch_entry = index;
    fetch_saved_tick = f.saved_tick;
    const uint16_t port = grab_port;
    fetch_done.store(false);
    fetching = true;
    fetch_served_flags = show_sync_flags & (0x20u | 0x40u);
    show_sync_flags &= ~(0x20u | 0x40u);
    // A console without its file-transfer server has its show copied from its share.
    fetch_thread = std::thread([f, port] {
        fetch_result.store(f.kftp ? kftp_get_file(f.remote.c_str(), f.ip, f.local.c_str(), port)
                                  : !f.share_source.empty() && copy_from_share(f.share_source, f.local));
        fetch_done.store(true);
    });
    return 1;
}

// The consoles heard since the save request that have a new show are fetched; only consoles the
// trust registry knows, as a fetched show may be loaded.
int auto_grab_shows() {
    if (archiving || fetching) return 0;
    const uint32_t sync_ip = setup_value(opt_show_data_sync_ip);
    const bool grabber = setup_value(opt_show_data_sync_type) == sync_type_grabber;
    // Called when the collection is due (next_sync_tick still the request plus ten seconds): the
    // consoles that answer are those heard in the last second before it.
    const double since = double(next_sync_tick) - 33.3333;
    int last_counted = -1, chosen = -1;
    std::vector<int> fetched_entry(console_list_size, -1);
    archive_fetches.clear();
    for (int i = 0; i < console_list_size; ++i) {
        const ConsoleListEntry& e = console_list[i];
        if (e.heard_tick == 0 || double(e.heard_tick) < since) continue;
        last_counted = i;
        if (e.ip == sync_ip || (current_show_name[0] && std::strcmp(e.show_name, current_show_name) == 0)) chosen = i;
        if (e.auto_backup == 0 || e.show_saved_tick == e.grab_stamp || (sync_ip != 0 && sync_ip != e.ip)) continue;
        char a[16];
        if (!peer_is_trusted(e.ip)) {
            log_printf("Not grabbing the show of untrusted %s", format_ipv4(e.ip, a, sizeof a));
            continue;
        }
        ArchiveFetch f;
        if (!fetch_for_entry(i, f)) continue;
        fetched_entry[size_t(i)] = int(archive_fetches.size());
        archive_fetches.push_back(f);
    }
    if (grabber && last_counted >= 0) {
        if (chosen < 0) chosen = last_counted;
        archive_load = fetched_entry[size_t(chosen)];
    }
    if (archive_fetches.empty()) return 0;
    start_archive_fetches();
    return 1;
}

int grab_show(int index) {
    if (heads_library_expanding()) {
        grab_status = grab_heads_expanding;
        log_printf("grab_show() failed because heads are being updated");
        return 0;
    }
    grab_status = 0;
    if (archiving || fetching) {
        grab_status = 8;
        return 0;
    }
    if (index < 0 || index >= console_list_size) grab_status = 5;
    else if (console_list[index].heard_tick == 0) grab_status = 6;
    else if (console_list[index].ip == 0) grab_status = 7;
    if (grab_status != 0) return 0;
    const ConsoleListEntry& e = console_list[index];
    char a[16];
    // A grabbed show replaces this console's: only from a console the trust registry knows.
    if (!peer_is_trusted(e.ip)) {
        log_printf("Not grabbing the show of untrusted %s", format_ipv4(e.ip, a, sizeof a));
        grab_status = 8;
        return 0;
    }
    ArchiveFetch f;
    if (!fetch_for_entry(index, f)) {
        log_printf("Grab show has no show file of console %i", index);
        grab_status = 8;
        return 0;
    }
    archive_fetches.assign(1, f);
    archive_load = -1;
    start_archive_fetches();
    return 1;
}

int grab_and_load_show(int index, bool with_settings, uint16_t settings_mask) {
    grab_status = 0;
    if (!grab_show(index)) {
        log_printf("Grab show failed");
        return 0;
    }
    // The fetch ends on the worker; this thread loads it once it has (finish_archive_fetches).
    archive_load = 0;
    operator_grab = true;
    operator_grab_settings = with_settings;
    operator_grab_mask = settings_mask;
    return 1;
}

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
        // What the master changed before this request is in the show it saves for it.
        change_missed = false;
        send_comms_udp_request(1);
        grab_requested = true;
        next_sync_tick = now;
        return;
    }
    if (find_console_with_valid_show(master)) {
        grab_status = 0;
        grab_show_from_ip(master);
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
    if (archiving && archive_done.load()) finish_archive_fetches();
    const uint32_t type = setup_value(opt_show_data_sync_type);
    if (type == 0) {
        next_sync_tick = 0;
    } else {
        const uint32_t now = current_engine_tick();
        if (!fetching && now > next_sync_tick) {
            if (type == sync_type_slave_control && !sync_slave()) {
                send_live_state();
            } else if (!sync_slave()) {
                if (sync_master() || type == sync_type_master_control) {
                    send_changed_channels();
                } else if (type == sync_type_archiver || type == sync_type_grabber) {
                    // Ask every console to save, and ten seconds later collect what they saved.
                    if (!grab_requested) {
                        send_comms_udp_request(1);
                        grab_requested = true;
                        next_sync_tick = now + uint32_t(ten_seconds);
                    } else {
                        auto_grab_shows();
                        grab_requested = false;
                        next_sync_tick = now + uint32_t(30 * ten_seconds);
                    }
                }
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
    // The master's patch changed while the programmer held levels or heads expanded: the show
    // is fetched once both are done.
    if (sync_slave() && setup_value(opt_show_data_sync_ip) != 0 && (show_sync_flags & 0x40) && programmer_is_clear() &&
        !heads_library_expanding()) {
        show_sync_flags = (show_sync_flags & ~(0x4u | 0x40u)) | 0x20u;
        report("Master patch changed.  Resyncing...", true);
        log_trace(28, 3, setup_value(opt_show_data_sync_ip), 0);
    }
    if (type != 0 || any_link_is_visualiser()) sync_patch_tick();
    return 1;
}

int sync_patch_tick() {
    if (sync_slave() && setup_value(opt_show_data_sync_ip) != 0) {
        // A synchronised slave walks its counters past the master, one block a pass.
        if (show_sync_flags & 0x4) slave_resync_step(false);
        return 1;
    }
    if (!(sync_master() || any_link_is_visualiser()) || patch_change_count == announced_patch_count) return 1;
    // A save a follower waits for goes out first, so that it fetches the changed patch.
    if (show_save_request_tick > show_saved_tick) request_autosave(true);
    // A send that failed is tried again next pass; with nobody to tell, the count is announced.
    if (send_consistency_table(0, sync_to_slaves, consistency_kind_patch, 0) || !any_consistency_link(sync_to_slaves))
        announced_patch_count = patch_change_count;
    return 1;
}

void request_resync_from_master() {
    if (show_sync_flags & 0x4) {
        slave_resync_step(true);
        return;
    }
    show_sync_flags |= 0x20u;
    grab_requested = false;
    next_sync_tick = 0;
}

void master_change_during_fetch() {
    if (grab_requested || fetching) change_missed = true;
}

int force_slave_resync() {
    if (!(sync_master() || any_link_is_visualiser())) return 0;
    return send_consistency_table(0, sync_to_slaves | consistency_fetch_always, consistency_kind_show, 1);
}

void visualiser_take_patch_announcement(const ConsistencyTable& t) {
    if (!announcement_asks_fetch(t, patch_change_count)) return;
    visualiser_refetch = true;
    log_printf("Master patch changed.  Resyncing...");
}

int visualiser_show_sync_tick() {
    const bool sync_stopped = sync_off;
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
    if (visualiser_refetch && !fetching) {
        visualiser_refetch = false;
        show_sync_flags &= ~0x4u;
        grab_requested = false;
        next_sync_tick = 0;
    }
    if (sync_stopped || fetching || (show_sync_flags & 0x4)) return 1;
    const uint32_t master = setup_value(opt_show_data_sync_ip);
    const uint32_t now = current_engine_tick();
    if (master == 0 || now < next_sync_tick) return 1;
    if (!grab_requested) {
        // A console-list refresh that also asks the console to save its show.
        change_missed = false;
        send_comms_udp_request(0x21);
        grab_requested = true;
        next_sync_tick = now;
        return 1;
    }
    if (find_console_with_valid_show(master)) {
        grab_status = 0;
        grab_show_from_ip(master);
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
    if (archive_thread.joinable()) archive_thread.join();
    archiving = false;
    archive_fetches.clear();
    archive_load = -1;
    operator_grab = operator_grab_settings = false;
}

void reset_show_grab() {
    finish_show_grab();
    grab_status = 0;
    grab_requested = false;
    next_sync_tick = 0;
    grab_port = kftp_port;
    announced_patch_count = 0;
    fetch_served_flags = 0;
    fetch_by_kftp = true;
    fetch_entry = -1;
    fetch_saved_tick = 0;
    change_missed = false;
    visualiser_refetch = false;
}
