#pragma once
// The media thread ("MEDIA"): all network and file work with media servers. The GUI thread marks
// table entries and asks for a wake; the thread makes one pass over the 50 entries per wake from
// a 50 ms timer, at least once a second. A watchdog on the GUI base task resets the thread when a
// pass makes no progress for 20 s.
#include <atomic>
#include <cstdint>

#include "console/media/media_thread_object.h"

// The thread's globals; the pass writes them, the watchdog reads them.
struct MediaThreadGlobals {
    std::atomic<uint32_t> pass_start{0};   // engine tick, 0 no pass running
    std::atomic<uint16_t> current_server{0};
    std::atomic<uint16_t> thread_state{0};   // 1 refreshing, 2 live image, 3 polling
    std::atomic<uint16_t> live_layer{0xffff}, live_options{0};
    std::atomic<bool> wake_pending{false};
    std::atomic<bool> started{false};
    std::atomic<bool> abort{false};   // set by the reset: every wait of the links gives up
    std::atomic<uint32_t> last_wake{0};
};
extern MediaThreadGlobals media_thread_globals;

// Core start: the table, the item list, the thread globals and every link's state.
void media_thread_init();
// Every GUI base-task pass.
void media_thread_watchdog();
// Starts the thread the first time, then asks it for a pass.
void media_thread_wake();
void media_thread_start();
void media_thread_request_wake();
void media_thread_reset();
void media_thread_stop();
// The visualiser's pass instead of the console's: it only streams the whole output of every
// enabled entry with live images on, and a reset closes only MSEX connections.
void media_thread_streams_only(bool on = true);
void media_thread_set_live_request(uint32_t layer, uint32_t options);
// One pass over the 50 entries (the media thread's work; tests call it directly).
void media_thread_pass();
// The links mark their progress, so a long fetch is not taken for a hung pass.
void media_thread_progress();
// True while the reset asks every wait to give up.
bool media_thread_aborting();
// The links' redraw requests: windows are marked on the GUI thread, by the next watchdog call.
enum MediaRedraw : uint32_t { redraw_setup = 1, redraw_all = 2 };
void media_thread_request_redraw(uint32_t which);
