/*
 * Turns calls to the playback hooks into lines of text that a test can look up or count.
 * record_playback_hooks() installs small functions that hand their name and arguments to note(),
 * which appends one line to a single shared list. That list lives on from test to test, so a test
 * that needs a clean record has to install the hooks again first.
 */
#include "core/programmer/tests/programmer_hook_recorder.h"

#include <algorithm>
#include <cstdio>

#include "core/programmer/playback_seam.h"

namespace programmer_test {

namespace {

// A negative argument counts as absent and ends the line there: ("sync_send_jump", 3, 2) becomes
// "sync_send_jump 3 2", and the name alone stays "stack_window_end_choose". snprintf cuts a line
// that would not fit the buffer.
void note(const char* name, long p = -1, long a = -1, long b = -1) {
    char line[96];
    if (b >= 0) std::snprintf(line, sizeof line, "%s %ld %ld %ld", name, p, a, b);
    else if (a >= 0) std::snprintf(line, sizeof line, "%s %ld %ld", name, p, a);
    else if (p >= 0) std::snprintf(line, sizeof line, "%s %ld", name, p);
    else std::snprintf(line, sizeof line, "%s", name);
    recorded_hook_calls().emplace_back(line);
}

}  // namespace

std::vector<std::string>& recorded_hook_calls() {
    static std::vector<std::string> calls;
    return calls;
}

// The whole line has to match, arguments included.
bool hook_called(const std::string& line) {
    const auto& calls = recorded_hook_calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// The character after the name must be a space. Without that check, counting "sync_send_swop"
// would also count "sync_send_swop_mode 1".
size_t hook_call_count(const std::string& name) {
    size_t n = 0;
    for (const std::string& c : recorded_hook_calls())
        n += c == name || (c.size() > name.size() && c.compare(0, name.size(), name) == 0 && c[name.size()] == ' ');
    return n;
}

void record_playback_hooks() {
    PlaybackHooks& h = playback_hooks();
    // Hooks that get no recorder below fall back to their defaults, so nothing installed earlier
    // stays in place.
    h = PlaybackHooks{};
    recorded_hook_calls().clear();
    h.sync_send_go = [](uint16_t p) { note("sync_send_go", p); };
    h.sync_send_jump = [](uint16_t p, uint16_t s) { note("sync_send_jump", p, s); };
    h.sync_send_level = [](uint16_t p, uint16_t l) { note("sync_send_level", p, l); };
    h.sync_send_activate = [](uint16_t p, uint16_t l) { note("sync_send_activate", p, l); };
    h.sync_send_release = [](uint16_t p) { note("sync_send_release", p); };
    h.sync_send_page = [](uint16_t page) { note("sync_send_page", page); };
    h.sync_send_swop_mode = [](bool on) { note("sync_send_swop_mode", on ? 1 : 0); };
    h.sync_send_swop = [](uint16_t p, bool on) { note("sync_send_swop", p, on ? 1 : 0); };
    h.sync_mark_cue_channels = [](uint16_t c) { note("sync_mark_cue_channels", c); };
    h.refresh_stack_windows = [](uint16_t p) { note("refresh_stack_windows", p); };
    h.stack_window_end_choose = [] { note("stack_window_end_choose"); };
    h.cue_window_end_choose = [] { note("cue_window_end_choose"); };
    h.set_tap_flag = [] { note("set_tap_flag"); };
    h.run_step_bang_text = [](uint16_t p, uint16_t s) { note("run_step_bang_text", p, s); };
    h.play_step_audio = [](uint16_t p, uint16_t s) { note("play_step_audio", p, s); };
    h.stop_audio_player = [](uint16_t p) { note("stop_audio_player", p); };
    // Hooks that receive a stack pointer record the name alone, because an address could not be
    // matched by a fixed text.
    h.stop_stack_timecode_recording = [](const CueStack*) { note("stop_stack_timecode_recording"); };
    h.stack_timecode_store_step = [](uint16_t p) { note("stack_timecode_store_step", p); };
    h.programmer_step_key = [](int k) { note("programmer_step_key", k); };
    h.mark_shown_grids_changed = [] { note("mark_shown_grids_changed"); };
    h.fader_resync = [](uint16_t p) { note("fader_resync", p); };
    h.cue_changed = [](uint16_t c) { note("cue_changed", c); };
    h.recalc_chase_timing = [](CueStack*) { note("recalc_chase_timing"); };
}

}  // namespace programmer_test
