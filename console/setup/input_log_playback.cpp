/*
 * Replays logged input one event ahead: read_next_playback_event parses the next usable line and
 * sets when it falls due, and run_log_playback performs it at that time and reads on. The single
 * LogPlayback holds the file and the waiting event, and its open file is what marks a replay as
 * running. At the end of the file the file is closed and the operator is told.
 */
#include "console/setup/input_log_playback.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/file_access.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/faders.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_sources.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/touch_input.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"

namespace {

struct LogPlayback {
    std::FILE* file = nullptr;
    uint32_t tick = 0, previous_tick = 0;
    uint32_t type = 0, a = 0, b = 0, c = 0;
    int32_t max_gap = 1;
    uint32_t due = 0;
    char line[1000] = {};
};
LogPlayback playback;

bool acted_on(uint32_t type) { return (type >= 1 && type <= 10) || type == 17; }

// Fields missing from a line keep the previous line's values; the type does not.
void parse_line(const char* text) {
    // "1F4,2,3,FF" gives tick 500, type 2, a 3 and b 255, while c keeps its old value. Parsing
    // stops at the first field that is not a hex number.
    uint32_t fields[5] = {playback.tick, 0, playback.a, playback.b, playback.c};
    const char* p = text;
    for (int k = 0; k < 5 && *p; ++k) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 16);
        if (end == p) break;
        fields[k] = uint32_t(v);
        p = end;
        if (*p != ',') break;
        ++p;
    }
    playback.previous_tick = playback.tick;
    playback.tick = fields[0];
    playback.type = fields[1];
    playback.a = fields[2];
    playback.b = fields[3];
    playback.c = fields[4];
}

void perform() {
    const uint32_t a = playback.a, b = playback.b, c = playback.c;
    switch (playback.type) {
    // The low 16 bits of b are a signed value: 0xFFFF is passed on as -1.
    case 1: handle_board_key(a & 0xffff, uint32_t(int16_t(b & 0xffff)), 0); break;
    case 2: handle_main_fader(a, b & 0xffff); break;
    case 3: handle_encoder(b & 0xffff, int32_t(c)); break;
    case 4: handle_touch(0, (b >> 24) & 0xff, (b >> 16) & 0xff, int32_t(b & 0xffff)); break;
    case 5: handle_wing_key(a, b & 0xffff, c & 0xffff); break;
    case 6: handle_wing_fader(a, b & 0xffff, c & 0xffff); break;
    case 7: handle_pc_key(a, int(b), 0); break;
    case 8: press_and_release_key(b & ~0x800000u); break;
    case 17:
        // The group as the page change logged it: 0 the main playbacks, 1-16 the wings.
        if (a < uint32_t(current_page_count) && b != current_pages[a])
            call_hook(SubsystemHook::change_page, int(a), int(b));
        break;
    default: break;
    }
}

}  // namespace

bool log_playback_running() { return playback.file != nullptr; }

static int read_next_playback_event() {
    while (playback.file && std::fgets(playback.line, sizeof playback.line, playback.file)) {
        parse_line(playback.line);
        if (!acted_on(playback.type)) continue;
        // With max_gap 50, ticks 500 and 560 give a wait of 50 instead of 60. A tick that runs
        // backwards wraps to a huge gap and is cut to max_gap as well.
        const uint32_t gap = playback.tick - playback.previous_tick;
        playback.due = current_engine_tick() + std::min<uint32_t>(gap, uint32_t(playback.max_gap));
        return 1;
    }
    if (playback.file) std::fclose(playback.file);
    playback.file = nullptr;
    post_command_line_message("Completed log playback", false);
    return 0;
}

int replay_log_file(const char* path, int, int max_gap) {
    if (playback.file) return 0;
    std::FILE* f = fopen_utf8(path, "r");
    if (!f) return 0;
    playback = LogPlayback{};
    playback.file = f;
    playback.max_gap = max_gap > 0 ? max_gap : 1;
    // Playbacks are released before the first event is read, so the replay does not start on top
    // of running ones.
    release_all_playbacks(false);
    post_command_line_message("Starting log playback", false);
    read_next_playback_event();
    return 1;
}

int run_log_playback() {
    // The signed difference keeps the comparison right when the tick counter wraps. Events with no
    // gap between them run in the same call.
    while (playback.file && int32_t(current_engine_tick() - playback.due) >= 0) {
        perform();
        read_next_playback_event();
    }
    return 0;
}
