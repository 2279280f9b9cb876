#include "core/programmer/playback_seam.h"

#include <cstdio>
#include <cstdlib>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_playback_builders.h"
#include "core/programmer/page_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"

PlaybackOptions playback_options;

bool playback_sync_on(const CueStack* s) { return (playback_options.playback_sync_type & 1) || stack_has_b(s, sb_send_state); }

namespace {

void note(const char* name, long p = -1, long a = -1, long b = -1) {
    char line[96];
    if (b >= 0) std::snprintf(line, sizeof line, "%s %ld %ld %ld", name, p, a, b);
    else if (a >= 0) std::snprintf(line, sizeof line, "%s %ld %ld", name, p, a);
    else if (p >= 0) std::snprintf(line, sizeof line, "%s %ld", name, p);
    else std::snprintf(line, sizeof line, "%s", name);
    playback_hook_calls().emplace_back(line);
}

// The least a page load does until the pages land: the page's stack (or page 1's for a global
// playback) becomes the loaded stack and a copy goes to the engine.
void default_load_page_stack(uint16_t p, uint16_t page) {
    note("load_page_stack_into_playback", p, page);
    if (!playback_valid(p) || page == 0 || page > max_page_number) return;
    CueStack* s = page_table[page].stacks[p];
    if (!s && (page_table[1].playback_words[p] & 1) && page_table[1].stacks[p]) {
        s = page_table[1].stacks[p];
        page = 1;
    }
    if (page == playback_state.loaded_page[p] && s == playback_state.stack[p]) return;
    playback_state.loaded_page[p] = page;
    playback_state.stack[p] = s;
    playback_state.active[p] = 0;
    if (s) {
        playback_state.current_step[p] = s->current_step < s->step_count ? s->current_step : 0;
        playback_state.speed_rate[p] = s->scale_1;
        playback_state.size_rate[p] = s->scale_2;
        engine::engine_post_load_playback_stack(p, s, stack_engine_order(s));
    } else {
        playback_state.current_step[p] = 0;
        playback_state.speed_rate[p] = playback_state.size_rate[p] = 256;
    }
}

void default_reload_from_page(uint16_t p, uint16_t page) {
    note("reload_playback_from_page", p, page);
    if (!playback_valid(p) || page == 0 || page > max_page_number) return;
    const bool global = page_table[1].playback_words[p] & 1;
    if (!page_table[page].stacks[p] && global && playback_state.loaded_page[p] == 1) {
        playback_hooks().load_page_stack_into_playback(p, 1);
        return;
    }
    const uint32_t end = playback_state.release_end_tick[p];
    if (end && int32_t(engine::engine_tick.load() - end) < 0) return;
    unload_playback_stack(p);
    playback_hooks().load_page_stack_into_playback(p, page);
}

uint16_t default_parse_fade_time(const char* text) {
    const double seconds = std::strtod(text, nullptr);
    if (!(seconds > 0)) return 0;
    const double ticks = seconds * 33.3333;
    return ticks >= 65535 ? 65535 : uint16_t(ticks);
}

PlaybackHooks defaults() {
    PlaybackHooks h{};
    h.sync_send_go = [](uint16_t p) { note("sync_send_go", p); };
    h.sync_send_jump = [](uint16_t p, uint16_t s) { note("sync_send_jump", p, s); };
    h.sync_send_level = [](uint16_t p, uint16_t l) { note("sync_send_level", p, l); };
    h.sync_send_activate = [](uint16_t p, uint16_t l) { note("sync_send_activate", p, l); };
    h.sync_send_release = [](uint16_t p) { note("sync_send_release", p); };
    h.sync_mark_cue_channels = [](uint16_t c) { note("sync_mark_cue_channels", c); };
    h.update_playback_legend = [](uint16_t p) { note("update_playback_legend", p); };
    h.mark_playbacks_dirty = [] { note("mark_playbacks_dirty"); };
    h.mark_window_dirty = [](int w) { note("mark_window_dirty", w); };
    h.mark_all_windows_dirty = [] { note("mark_all_windows_dirty"); };
    h.refresh_stack_windows = [](uint16_t p) { note("refresh_stack_windows", p); };
    h.stack_window_end_choose = [] { note("stack_window_end_choose"); };
    h.cue_window_end_choose = [] { note("cue_window_end_choose"); };
    h.set_tap_flag = [] { note("set_tap_flag"); };
    h.window_open = [](int) { return false; };
    h.run_first_step_commands = [](uint16_t p) { note("run_first_step_commands", p); };
    h.run_step_bang_text = [](uint16_t p, uint16_t s) { note("run_step_bang_text", p, s); };
    h.run_step_macro_text = [](uint16_t p, uint16_t s) { note("run_step_macro_text", p, s); };
    h.play_step_audio = [](uint16_t p, uint16_t s) { note("play_step_audio", p, s); };
    h.stop_audio_player = [](uint16_t p) { note("stop_audio_player", p); };
    h.trigger_key_macro = [](uint16_t m, int mode, uint16_t p) { note("trigger_key_macro", m, mode, p); };
    h.stop_key_macro = [](uint16_t m) { note("stop_key_macro", m); };
    h.run_key_macro_step = [](int key, int code, uint32_t place, uint32_t value) {
        note("run_key_macro_step", key, code, long(place));
        (void)value;
    };
    h.stack_timecode_recording = [](const CueStack*) { return false; };
    h.stop_stack_timecode_recording = [](const CueStack*) { note("stop_stack_timecode_recording"); };
    h.stack_timecode_store_step = [](uint16_t p) { note("stack_timecode_store_step", p); };
    h.stop_stack_test = [](uint16_t s) { note("stop_stack_test", s); };
    h.stop_stack_cue_test = [](uint16_t s) { note("stop_stack_cue_test", s); };
    h.programmer_step_key = [](int k) { note("programmer_step_key", k); };
    h.load_page_stack_into_playback = &default_load_page_stack;
    h.reload_playback_from_page = &default_reload_from_page;
    h.fader_resync = [](uint16_t p) { note("fader_resync", p); };
    h.user_may_modify = [] { return true; };
    h.check_sync_allowed = [] { return true; };
    h.cue_stack_changed = [](uint16_t s) { note("cue_stack_changed", s); };
    h.cue_changed = [](uint16_t c) { note("cue_changed", c); };
    h.recalc_chase_timing = [](CueStack*) { note("recalc_chase_timing"); };
    h.chase_direction = [](const CueStack*) -> uint16_t { return 1; };
    h.compute_fx_step_sizes = [](Cue*, uint16_t i, uint32_t mask) { note("compute_fx_step_sizes", i, long(mask)); };
    h.post_cue_fx_to_playback = [](uint16_t p, uint16_t c) { note("post_cue_fx_to_playback", p, c); };
    h.post_wing_settings = [](uint16_t w, uint32_t a, uint32_t b, uint16_t, uint16_t) {
        note("post_wing_settings", w, long(a), long(b));
    };
    h.parse_level_fade_time = &default_parse_fade_time;
    h.shift_held = [] { return false; };
    h.fader_moved = [] { return false; };
    return h;
}

}  // namespace

PlaybackHooks& playback_hooks() {
    static PlaybackHooks hooks = defaults();
    return hooks;
}

std::vector<std::string>& playback_hook_calls() {
    static std::vector<std::string> calls;
    return calls;
}

void reset_playback_hooks() {
    playback_hooks() = defaults();
    playback_hook_calls().clear();
}
