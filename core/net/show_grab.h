#pragma once
// A slave's first step in a session: it asks its master to save the show, waits for a hello that
// reports a save after the request, fetches that show file over the file transfer (on a worker
// thread, so the console keeps running) and loads it; from then on it is synchronised and
// follows the master item by item. GUI thread, except the fetch itself.
#include <cstddef>
#include <cstdint>

#include "core/files/settings_record.h"

// 0 none, 1 no master address, 2 master not in the console list, 3 the fetched show did not load,
// 4 the fetched file is missing, 8 the transfer failed, 9 the head library is being expanded, 10 no
// answer to the sync request.
constexpr uint32_t grab_heads_expanding = 9;
extern uint32_t grab_status;
extern bool grab_requested;
extern uint32_t next_sync_tick;
// Where the fetch connects (the file-transfer port; tests use another).
extern uint16_t grab_port;

// An archiving or grabbing console ("Archiver", "Grabber"): fetches the new shows of the consoles
// heard since its save request (by file transfer, or from the console's file share), and a
// Grabber loads the show of the console it follows. 1 when fetches started.
int auto_grab_shows();
// The fetch of the show of console-list entry index on a worker (by file transfer, or from the
// console's share), under the same name in this console's show folder. Only from a trusted
// console. 1 when the fetch started, else 0 with grab_status saying why (5 no such entry, 6 not
// in use, 7 no address, 8 untrusted, no show file or a fetch still running, 9 heads expanding).
int grab_show(int index);
// The operator's grab (SETUP): grab_show, then the fetched show is loaded, with the show's
// settings when asked (settings_mask the groups of them it may change, as a load's
// settings_load_mask); "Grabbed show ok" or "Grab show failed" once it has ended. 1 when the
// fetch started, else 0 with grab_status as grab_show leaves it.
int grab_and_load_show(int index, bool with_settings, uint16_t settings_mask = settings_mask_show_load);
// A slave's (or the visualiser's) fetch of the show of the console at ip (network order): by file
// transfer when that console runs its server, else copied from its share, on a worker; the
// show-sync pass loads it once it has come. 1 when the fetch started, else 0 with grab_status
// saying why (1 no address, 2 not in the console list, 8 no show file named, 9 heads expanding).
int grab_show_from_ip(uint32_t ip);
// The base-task stage "check show sync".
int show_sync_tick();
// The stand-alone visualiser's form: the console it follows ("Show data sync IP") is asked to
// save and its show fetched and loaded once, whatever this program's own sync type; nothing while
// the operator has stopped following (sync_off).
int visualiser_show_sync_tick();
// The patch change count last announced to the slaves and visualisers.
extern uint32_t announced_patch_count;
// A slave's step of the consistency walk; a master's (or a console's with a visualiser linked)
// announcement of a patch changed since the last one, after which its followers fetch the show.
int sync_patch_tick();
// A synchronised slave's resync: in step the consistency walk starts at once and the master
// resends what differs; out of step the next show-sync pass asks the master for a fresh save.
void request_resync_from_master();
// A change from the followed console that came while this console was out of step and had
// asked for, or was fetching, its show: the show saved for the request may not hold it, so the
// show is fetched once more after the one under way.
void master_change_during_fetch();
// After a show import: every slave and visualiser fetches the show whatever the patch counts.
int force_slave_resync();
// The stand-alone visualiser's side of a patch announcement from the console it follows: when it
// asks for a fetch, the show is fetched again on a coming pass (after one still under way).
struct ConsistencyTable;
void visualiser_take_patch_announcement(const ConsistencyTable& table);
// The console at ip reports a show saved after next_sync_tick and is neither slave nor disabled.
bool find_console_with_valid_show(uint32_t ip);
// The name a hello gives for a show, as a file of this console's show folder: its base name, only
// with the extension .shw or .sbk; false for anything else.
bool grab_local_name(const char* hello_show_name, char* out, size_t size);
// Waits for a running fetch to end (shut-down and tests).
void finish_show_grab();
void reset_show_grab();
