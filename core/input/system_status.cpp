/*
 * Produces the text of a numbered system status table, one item per call, as either its label or
 * its current value. format_system_status is the way in: it clears the caller's buffer, builds the
 * label table on first use, checks the item number and hands value requests to value_of. Live
 * figures come from callbacks installed through set_system_status_sources, and from globals and
 * helper calls. The buffer must hold 256 bytes, the limit the formatting calls here assume.
 */
#include "core/input/system_status.h"

#include "core/input/remote_trigger.h"

#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/usb_status_text.h"
#include "core/input/console_hardware_hooks.h"
#include "core/input/panel_devices.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Seconds since 1970, shown as items 12 and 13. Zero gets no special treatment and is formatted
// like other times.
int32_t sunrise_time = 0;
int32_t sunset_time = 0;

namespace {

// Callbacks may be null; the uses below test for that first and fall back to zero, blank or other
// text.
SystemStatusSources sources;
char labels[system_status_item_count][40];
bool labels_built = false;

void label(int item, const char* text) { std::snprintf(labels[item], sizeof labels[item], "%s", text); }

// Fills the table by item number. The highest index written is 209, so system_status_item_count
// must stay above that. Items 2 and 43 get no text and keep the empty string of static storage.
void build_labels() {
    labels_built = true;
    const char* const fixed[][2] = {
        {"0", "System status"}, {"1", "System type"}, {"3", "Software"}, {"4", "Build time"},
        {"5", "Kernel version"}, {"6", "Console front panel version"}, {"7", "System start time"},
        {"8", "CPU speed"}, {"9", "Memory usage"}, {"10", "Hard disk usage"}, {"11", "Active playbacks"},
        {"12", "Sunrise"}, {"13", "Sunset"}, {"14", "Show status"}, {"15", "Show name"}, {"16", "Last saved"},
        {"17", "Last auto backup"}, {"18", "Last archived"}, {"19", "Show data status"}, {"20", "Channels"},
        {"21", "Parameters"}, {"22", "Heads"}, {"23", "Head types"}, {"24", "Waveform FX types"}, {"25", "Cues"},
        {"26", "Cue Stacks"}, {"27", "Pages"}, {"28", "Groups"}, {"29", "Int Palettes"}, {"30", "Pos Palettes"},
        {"31", "Col Palettes"}, {"32", "Beam Palettes"}, {"33", "FX Palettes"}, {"34", "Macros"},
        {"35", "Pixelmap layers"}, {"36", "Highest universes"}, {"37", "Interface status"}, {"38", "DMX modules"},
        {"39", "Audio modules"}, {"40", "MIDI/TC modules"}, {"41", "USB Port type"}, {"42", "USB Port status"},
        {"44", "Remote switch"}, {"45", "Net status"}, {"46", "Primary IP"}, {"47", "Control IP"}, {"48", "USB IP"},
        {"49", "WiFi IP"}, {"50", "WiFi Status"}, {"51", "Comms status"}, {"56", "Multi Console Sync"},
        {"57", "Network Consoles"}, {"66", "USB links"}, {"76", "Art-Net links"}, {"177", "Trackers status"},
        {"188", "Disk Usage"}, {"189", "Show folder"}, {"190", "Movies folder"}, {"191", "Heads folder"},
        {"192", "Icons folder"}, {"193", "Bitmaps folder"}, {"194", "Log folder"}, {"195", "Backup archive folder"},
        {"196", "Thumbs folder"}, {"197", "Software folder"}, {"198", "Ostrel modules"}, {"199", "Programming panel"},
        {"200", "Playback panel"}, {"201", "Display controller"}, {"202", "DMX interface (DC card)"},
        {"203", "MIDI/LTC interface"}, {"204", "Processor base card"}, {"205", "Sys temp"},
        {"206", "Processor temp"}, {"207", "Fan speed"}, {"208", "Halvard Wing base card"},
        {"209", "Halvard Wing playback"},
    };
    for (const auto& f : fixed) label(std::atoi(f[0]), f[1]);
    char text[40];
    for (int n = 1; n <= 4; ++n) std::snprintf(text, sizeof text, "Comms %d", n), label(51 + n, text);
    // Numbered rows follow their heading row: "Network Consoles" is 57, so "Console 1" is 58 and
    // "Console 8" is 65. value_of repeats these ranges, so both must change together.
    for (int n = 1; n <= 8; ++n) std::snprintf(text, sizeof text, "Console %d", n), label(57 + n, text);
    for (int n = 1; n <= 9; ++n) std::snprintf(text, sizeof text, "USB %d", n), label(66 + n, text);
    for (int n = 1; n <= 100; ++n) std::snprintf(text, sizeof text, "Art-Net %d", n), label(76 + n, text);
    for (int n = 1; n <= 10; ++n) std::snprintf(text, sizeof text, "Tracker %d", n), label(177 + n, text);
}

int ask(int (*f)()) { return f ? f() : 0; }

void calendar_without_newline(int32_t t, char* dst) {
    // Keeps 24 characters, the length of a ctime-style date such as "Thu Jan  1 00:00:00 1970",
    // which cuts off a newline after it.
    std::snprintf(dst, 256, "%.24s", calendar_text(std::time_t(t)).c_str());
}

// Joins a role word and, for a slave, a reason. States other than 0, 1, 2 and 4 give an empty
// text.
void multi_console_sync(char* dst) {
    static const char* const failures[] = {"- no Master found", "- IP of Master not found", "- load show failed",
                                           "- copy of show failed", "- internal error", "- Master not responding",
                                           "- Master IP invalid", "- KFTP copy failed", "- waiting head expand",
                                           "- no response to sync request"};
    int state = ask(sources.network_state);
    const char* head = state == 0 ? "Normal " : state == 1 ? "Master " : state == 2 ? "Slave " : state == 4 ? "MS-Dis " : "";
    if (state == 2 && sources.slave_synced && sources.slave_synced()) {
        // The address holds its first part in the lowest byte: 0x0A00A8C0 prints as 192.168.0.10.
        uint32_t ip = setup_value(134);
        std::snprintf(dst, 256, "Slave - synced to %i.%i.%i.%i", int(ip & 0xff), int((ip >> 8) & 0xff),
                      int((ip >> 16) & 0xff), int(ip >> 24));
        return;
    }
    const char* detail = "";
    if (state == 2) {
        // A failure code from 1 to 10 wins over the connection checks, so code 3 gives "Slave -
        // load show failed". Other codes fall through to the connection state.
        int code = ask(sources.sync_failure_code);
        bool connected = sources.connected_to_master && sources.connected_to_master();
        if (code >= 1 && code <= 10)
            detail = failures[code - 1];
        else if (connected)
            detail = ask(sources.console_control_mode) ? "- channels selected - force resync" : "";
        else
            detail = setup_value(134) ? "- no connection to Master IP" : "- no Master IP found";
    }
    std::snprintf(dst, 256, "%s%s", head, detail);
}

// Picks the first matching branch, so order matters where ranges could overlap. An item that no
// branch handles leaves dst as the caller cleared it.
void value_of(int item, char* dst) {
    // Limits for items 23 to 34, in item order. Item 25 reads index 2, so 37 used cues print as
    // "37/5000".
    static const int capacities[] = {100, 200, 5000, 2000, 500, 5000, 1024, 1024, 1024, 1024, 1000, 500};
    if (item == 1) {
        console_model_name_text(dst, 256, 29);
    } else if (item == 3) {
        // qVersion gives the Qt version loaded at run time, while the one after the slash is fixed
        // text.
        std::snprintf(dst, 256, "%i.%i.%i.%i Build 16021 Qt:%s / %s", 1, 8, 0, 5, qVersion(), "5.8.0");
    } else if (item == 4) {
        // Both macros are set when this source file is compiled, so rebuilding only other files
        // leaves them unchanged.
        std::snprintf(dst, 256, "%s %s", __TIME__, __DATE__);
    } else if (item == 6) {
        front_panel_device_name(dst, 256);
    } else if (item == 7) {
        std::snprintf(dst, 256, "%s", log_start_date_text());
    } else if (item == 11) {
        std::snprintf(dst, 256, "%i/%i", ask(sources.active_playbacks), 202);
    } else if (item == 12 || item == 13) {
        calendar_without_newline(item == 12 ? sunrise_time : sunset_time, dst);
    } else if (item == 15) {
        std::snprintf(dst, 256, "%.40s", sources.show_name ? sources.show_name() : current_show_name);
    } else if (item >= 16 && item <= 18) {
        const char* t = sources.save_status_text ? sources.save_status_text(item) : "";
        std::snprintf(dst, 256, "%.40s", t ? t : "");
    } else if (item == 20) {
        std::snprintf(dst, 256, "%i/%i", ask(sources.patched_channels), int(channel_count));
    } else if (item == 21) {
        std::snprintf(dst, 256, "%i", ask(sources.parameters));
    } else if (item == 22) {
        std::snprintf(dst, 256, "%i", ask(sources.heads));
    } else if (item >= 23 && item <= 34) {
        int used = sources.used_count ? sources.used_count(item) : 0;
        std::snprintf(dst, 256, "%i/%i", used, capacities[item - 23]);
    } else if (item == 35) {
        std::snprintf(dst, 256, "%i/%i", sources.used_count ? sources.used_count(35) : 0, 20);
    } else if (item == 36) {
        std::snprintf(dst, 256, "Universe %i", ask(sources.highest_universe));
    } else if (item == 44) {
        std::snprintf(dst, 256, "%i", int(remote_trigger.count));
    } else if (item == 5) {
        std::snprintf(dst, 256, "%s", platform_status_text_a());
    } else if (item >= 46 && item <= 49) {
        // The hardware's interface address; none on this platform, so a single blank.
        std::snprintf(dst, 256, "%s %s", platform_status_text_c(), "");
    } else if (item == 50) {
        std::snprintf(dst, 256, "%s", platform_status_text_d());
    } else if (item == 56) {
        multi_console_sync(dst);
    } else if (usb_status_text(item, dst, 256)) {
    } else if ((item >= 38 && item <= 42) || (item >= 52 && item <= 55) || (item >= 58 && item <= 65) ||
               (item >= 67 && item <= 75) || (item >= 77 && item <= 96) || (item >= 178 && item <= 187) ||
               (item >= 199 && item <= 203) || item == 208 || item == 209) {
        // Reached only after usb_status_text has declined the item. The callback is not told the
        // buffer size, so it must keep within 256 bytes itself.
        if (sources.other_value) sources.other_value(item, dst);
    }
}

}  // namespace

// Replaces the whole set, so a callback left null in s also drops the one installed before.
void set_system_status_sources(const SystemStatusSources& s) { sources = s; }

// Returns 1 in every case, even for an item out of range, so the result does not signal failure. A
// what other than 0 or 1 leaves dst empty. dst is written before the checks and must not be null.
int format_system_status(int item, int what, char* dst) {
    dst[0] = 0;
    if (!labels_built) build_labels();
    if (item < 0 || item >= system_status_item_count) return 1;
    if (what == 0)
        std::snprintf(dst, 256, "%s", labels[item]);
    else if (what == 1)
        value_of(item, dst);
    return 1;
}
