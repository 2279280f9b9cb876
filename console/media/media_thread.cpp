/*
 * Walks the table of media servers on a worker thread and steers that thread from the GUI side.
 * The watchdog turns wake requests, and its own once-a-second wake, into a tick request; the next
 * timer tick then runs one pass, which handles the entries in order and gives each at most one of
 * a list fetch, a live image or a poll. Both sides meet in the atomics of media_thread_globals and
 * in the request bits of the table entries. A pass that stands still too long leads to a reset:
 * abort, wait for the thread to end, close the links, and let the next wake start it again.
 */
#include "console/media/media_thread.h"

#include "console/media/arkaos_link.h"
#include "console/media/citp_discovery.h"
#include "console/media/ftp_link.h"
#include "console/media/generic_share_link.h"
#include "console/media/hippo_link.h"
#include "console/media/http_links.h"
#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/msex_client.h"
#include "console/media/share_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/thread_name.h"

MediaThreadGlobals media_thread_globals;

namespace {

constexpr double ticks_per_second = 33.3333;
// 20 * 33.3333 is 666.666, cut to 666 engine ticks.
constexpr uint32_t hung_pass_ticks = uint32_t(20 * ticks_per_second);

bool streams_only = false;   // the visualiser's pass: live images, nothing else
// Bits of MediaRedraw gather here from whichever thread asks, until the watchdog takes them all at
// once.
std::atomic<uint32_t> redraw_requests{0};

MediaThreadGlobals& g() { return media_thread_globals; }

// The media list of one server, by its kind; 1 when it was fetched.
int fetch_media_list(int index, const MediaServerConfig& c) {
    switch (c.type) {
    case media_citp_msex:
    case media_coolux:
    case media_stelmar: return msex_fetch_media(index);
    case media_generic: return generic_fetch_media(index);
    case media_arkaos: return arkaos_fetch_media(index);
    case media_hippo_express:
    case media_hippo_stage: return hippo_fetch_media(index);
    case media_catalyst: return catalyst_fetch_media(index);
    case media_mbox: return mbox_fetch_media(index);
    case media_robe: return ftp_fetch_media(index);
    case media_manual: return manual_fetch_media(index);
    case media_none:
    case media_pixmap:
    case media_live_feed: return 0;
    default:
        media_status_message(index, "No media list link for this server type");
        return 0;
    }
}

// Used by the reset once the thread has ended, so nothing else is working on the link. It goes by
// the type configured now.
void close_link(int index) {
    MediaServerEntry& e = media_server_table[index];
    // A refresh that was still waiting is dropped as well, so after a reset the list has to be
    // asked for again.
    e.requests &= ~media_flag_refresh;
    e.bank_state = -1;
    if (streams_only) {
        msex_close(index);
        return;
    }
    switch (media_server_config(index).type) {
    case media_generic: share_opened(index); break;   // its share may be tried again at once
    case media_arkaos: arkaos_close(index); break;
    case media_hippo_express:
    case media_hippo_stage:
        hippo_drop(index);
        share_opened(index);
        break;
    case media_catalyst:
        http_links_clear_counts(index);
        catalyst_close(index);
        break;
    case media_mbox:
        http_links_clear_counts(index);
        mbox_close(index);
        break;
    case media_citp_msex:
    case media_coolux:
    case media_stelmar: msex_close(index); break;
    default: break;   // the FTP and manual links hold no connection
    }
}

// One entry's share of a pass: first decide which entry owns the connection to this address, then
// send a waiting record request, then do one of refresh, live image or poll. The order sets the
// priority: a live request stays marked while a refresh runs and is served by a later pass.
void pass_entry(int i) {
    MediaServerEntry& e = media_server_table[i];
    const MediaServerConfig c = media_server_config(i);
    const bool enabled = c.type != 0 && (c.flags & media_flag_enabled);
    int connection = i;   // the entry whose MSEX connection serves this one
    // Entries without an address share nothing. Otherwise the first enabled entry with the same
    // address owns the connection: if entries 2 and 5 have one address, entry 5 stops here with
    // its request bits untouched. Live feeds are the exception: with feeds at 3, 4 and 5, entry 5
    // goes on and uses the connection of entry 3.
    if (i > 0 && c.address) {
        for (int j = 0; j < i; ++j) {
            const MediaServerConfig o = media_server_config(j);
            if (o.type == 0 || !(o.flags & media_flag_enabled) || o.address != c.address) continue;
            if (!(o.type == media_live_feed && c.type == media_live_feed)) return;   // the earlier entry serves it
            connection = j;
            if (enabled) e.requests |= media_flag_live_wanted;
            break;
        }
    }
    if (connection == i && enabled && c.type == media_live_feed) e.requests |= media_flag_live_wanted;
    // fetch_and clears the bit and tells whether it was set in one step, so a request made after
    // this point sets it again and is seen by the next pass. The other request bits below are
    // taken the same way.
    if (e.requests.fetch_and(~media_flag_record_pending) & media_flag_record_pending) {
        uint8_t bank, item;
        uint32_t value;
        uint16_t command;
        std::string text;
        {
            // The fields are copied under the lock and sent after it is released, so a slow server
            // does not hold up others who need the table.
            std::lock_guard<std::mutex> lock(media_table_mutex);
            bank = e.record_bank, item = e.record_item, value = e.record_value, command = e.record_command;
            text = e.record_text;
        }
        if (is_msex_type(c.type)) msex_send_record(i, bank, item, value, command, text.empty() ? nullptr : text.c_str());
    }
    // The record request above comes before this check, so it is sent for a disabled entry too.
    if (!enabled) return;
    if (e.requests.fetch_and(~media_flag_refresh) & media_flag_refresh) {
        e.current_thumbnail = 0;
        g().thread_state = 1;
        const int ok = fetch_media_list(i, c);
        if (ok && (e.requests & media_flag_operator_fetch)) {
            char text[64];
            std::snprintf(text, sizeof text, "Finished retrieving thumbnails server %i", i + 1);
            post_command_line_message(text, false);
        }
        int16_t all = -2;
        // Only -2, the request for all banks, is set back to -1. A single bank's value that is
        // still there after a failed fetch stays for the next refresh.
        e.bank_state.compare_exchange_strong(all, int16_t(-1));
        e.current_thumbnail = 0;
        e.requests &= ~media_flag_operator_fetch;
    } else if (e.requests.fetch_and(~media_flag_live_wanted) & media_flag_live_wanted) {
        g().thread_state = 2;
        if (is_msex_type(c.type) || c.type == media_live_feed) {
            // The connection's entry is passed on, not i, because a later live feed has no socket
            // of its own.
            msex_live_image(connection, g().live_layer, g().live_options);
            msex_drain(connection);
        } else if (c.type == media_hippo_express || c.type == media_hippo_stage) {
            hippo_live_preview(i, g().live_layer);
        }
    } else {
        g().thread_state = 3;
        // Even with nothing asked for, the socket is read, so late thumbnails and running streams
        // are taken in.
        if (is_msex_type(c.type)) msex_drain(i);
    }
}

// The visualiser's pass: every entry with live images on wants one, and an enabled one asks for
// a continuous stream of its whole output.
void stream_entry(int i) {
    MediaServerEntry& e = media_server_table[i];
    const MediaServerConfig c = media_server_config(i);
    if (c.type == 0) return;
    if (c.flags & media_flag_live_on) e.requests |= media_flag_live_wanted;
    // The enabled test comes first, so a disabled entry keeps its live request.
    if (!(c.flags & media_flag_enabled) || !(e.requests.fetch_and(~media_flag_live_wanted) & media_flag_live_wanted)) return;
    g().thread_state = 2;
    if (is_msex_type(c.type) || c.type == media_live_feed) {
        // Layer 0xffff is the whole output, and bit 0 of the options asks for a continuous stream.
        msex_live_image(i, 0xffff, 1);
        msex_drain(i);
    }
}

}  // namespace

void media_thread_pass() {
    // 0 means no pass is running, so the lowest bit is set: tick 0 becomes 1 and tick 1000 becomes
    // 1001, at most one tick late.
    g().pass_start = current_engine_tick() | 1;
    for (int i = 0; i < media_server_entries && !media_thread_aborting(); ++i) {
        g().current_server = uint16_t(i);
        if (streams_only) stream_entry(i);
        else pass_entry(i);
    }
    g().pass_start = 0;
}

void media_thread_progress() {
    // Moves the stamp only while a pass is marked as running. Once the watchdog has set it to 0, a
    // late call from a link does not bring it back.
    if (g().pass_start) g().pass_start = current_engine_tick() | 1;
}

bool media_thread_aborting() { return g().abort; }

void media_thread_init() {
    // A tick of the media thread runs the pass over the media servers.
    set_media_thread_pass(&media_thread_pass);
    reset_media_server_table();
    reset_media_item_list(-1);
    g().pass_start = 0;
    g().current_server = 0;
    g().thread_state = 0;
    g().live_layer = 0xffff;
    g().live_options = 0;
    g().wake_pending = false;
    // With 0 here, the first watchdog call after tick 33 asks for a wake by itself.
    g().last_wake = 0;
    g().abort = false;
    citp_reset();
    for (int i = 0; i < media_server_entries; ++i) {
        catalyst_close(i);
        mbox_close(i);
        http_links_clear_counts(i);
    }
    arkaos_reset_all();
    generic_reset_all();
    hippo_reset();
}

// The flag is a plain bool that the media thread reads, so set it before the thread starts.
void media_thread_streams_only(bool on) { streams_only = on; }

void media_thread_set_live_request(uint32_t layer, uint32_t options) {
    g().live_layer = uint16_t(layer);
    g().live_options = uint16_t(options);
}

// Only marks the wish; the next watchdog call refreshes the snapshots and wakes the thread.
void media_thread_request_wake() { g().wake_pending = true; }

void media_thread_start() {
    // Must come before the start, since a pass with abort set leaves its loop before the first
    // entry.
    g().abort = false;
    media_thread_object()->start(QThread::InheritPriority);
}

// A reset or stop clears the started flag, so the next wake starts the thread again and needs no
// other step.
void media_thread_wake() {
    if (!g().started) {
        g().started = true;
        log_printf("Starting media task");
        media_thread_start();
    }
    media_thread_object()->requestTick();
}

void media_thread_request_redraw(uint32_t which) { redraw_requests |= which; }

void media_thread_watchdog() {
    // Taking and clearing in one step keeps a request that arrives during this call for the next
    // one.
    const uint32_t redraw = redraw_requests.exchange(0);
    if (redraw & redraw_all) call_hook(SubsystemHook::mark_all_windows_dirty);
    else if (redraw & redraw_setup) call_hook(SubsystemHook::mark_window_dirty, 4);
    const uint32_t now = current_engine_tick();
    // With the last wake at tick 1000 the next one falls at 1034, the first tick above 1033.33.
    if (double(now) > double(g().last_wake) + ticks_per_second) {
        g().last_wake = now;
        g().wake_pending = true;
    }
    if (g().wake_pending) {
        // Done here before the thread is woken, so the pass finds fresh snapshots when it asks for
        // a thumbnail folder.
        refresh_media_server_snapshots();
        media_thread_wake();
    }
    g().wake_pending = false;
    const uint32_t start = g().pass_start;
    // The stamp is read once, as the pass may change it meanwhile. With 1001 the limit is passed
    // at tick 1668. The stamp can be one tick ahead of now, so the limit is added to it; now -
    // start would wrap around.
    if (start && now > start + hung_pass_ticks) {
        log_printf("Media thread locked, server %i, state %i", int(g().current_server) + 1, int(g().thread_state));
        // Cleared before the reset, so the same hang is not reported twice.
        g().pass_start = 0;
        g().current_server = 0;
        g().thread_state = 0;
        media_thread_reset();
    }
}

void media_thread_reset() {
    log_printf("Resetting media thread");
    // Every wait of the links gives up; then the links are closed here, on a stopped thread.
    g().abort = true;
    // Asks for the existing object only, so a reset does not create a thread just to stop it. The
    // wait has no time limit: it ends when the running pass returns, which is why the links' waits
    // must watch media_thread_aborting.
    if (MediaThread* t = made_media_thread_object()) {
        t->quit();
        t->wait();
    }
    for (int i = 0; i < media_server_entries; ++i) close_link(i);
    // Lets the next wake start the thread again; abort is lowered only after all links are closed.
    g().started = false;
    g().abort = false;
    log_printf("Finished resetting media thread");
}

// The final form of the reset: it closes the links of each entry whatever its type is now, and
// deletes the thread object. A second call finds no object and returns.
void media_thread_stop() {
    MediaThread* t = made_media_thread_object();
    if (!t) return;
    g().abort = true;
    t->quit();
    t->wait();
    for (int i = 0; i < media_server_entries; ++i) {
        msex_close(i);
        arkaos_close(i);
        hippo_drop(i);
        catalyst_close(i);
        mbox_close(i);
    }
    // A QThread must have finished before it is deleted, so this has to stay after the wait.
    delete_media_thread_object();
    g().started = false;
    g().abort = false;
}
