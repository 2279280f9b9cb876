#pragma once
// The stack options and words the playback operations read, by name. The stack record keeps them
// in its generic words: option word A in option_word_1, option word B in option_word_7, the
// release time in option_word_6, the rate scalers in scale_1 (speed) and scale_2 (size), the
// release attributes in option_word_9, the rate divisor in option_word_11, the key macros in
// option_list, the change flags in stack_flags and the chase speed in chase_step_ms.
#include <cstdint>

#include "core/show/cue_table.h"

// Option word A.
enum : uint32_t {
    sa_fader_activates = 0x1,
    sa_fader_releases = 0x2,
    sa_flash_activates = 0x4,
    sa_flash_releases = 0x8,
    sa_fader_controls_htp = 0x10,
    sa_fader_controls_ltp = 0x20,
    sa_flash_always_swaps = 0x40,
    sa_pause_swaps = 0x80,
    sa_go_jumps_out_of_loop = 0x400,
    sa_go_stop_starts = 0x1000,
    sa_halt_at_last_step = 0x2000,
    sa_release_after_last_step = 0x4000,
    sa_release_resets = 0x8000,
    sa_flash_go_pause = 0x40000,
    sa_move_when_dark = 0x100000,
    sa_flash_toggles = 0x400000,
    sa_intensity_master = 0x1000000,
    sa_size_master = 0x2000000,
    sa_speed_master = 0x4000000,
    sa_master_bits = 0x7000000,
    sa_masters_not_affect_level = 0x8000000,   // set: "Masters affect level" is "No"
    sa_priority_bit = 0x10000000,
    sa_external_timecode = 0x20000000,
};
// Option word B.
enum : uint32_t {
    sb_send_state = 0x1,
    sb_fader_manual_xfade = 0x4,
    sb_release_on_page_change = 0x40,
    sb_activate_on_page_change = 0x80,
    sb_flash_like_fader = 0x200,
    sb_release_steps_one = 0x400,
    sb_htp_always = 0x1000,
    sb_priority_mid_high = 0x4000,
    sb_flash_and_go = 0x8000,
    sb_sync_next = 0x10000,
    sb_pause_releases = 0x20000,
    sb_prog_master = 0x40000,
    sb_go_exec_grid = 0x400000,
    sb_pause_exec_grid = 0x800000,
    sb_release_executes_last = 0x1000000,
    sb_fader_controls_timing = 0x2000000,
    sb_priority_programmer = 0x8000000,
};
// Change flags bit: reload from the page once the playback is released.
constexpr uint32_t stack_reload_when_released = 0x200;
// Step runtime flags bit: the step started.
constexpr uint32_t step_started = 0x1;

inline uint32_t stack_option_a(const CueStack* s) { return s ? s->option_word_1 : 0; }
inline uint32_t stack_option_b(const CueStack* s) { return s ? s->option_word_7 : 0; }
inline bool stack_has_a(const CueStack* s, uint32_t bits) { return (stack_option_a(s) & bits) != 0; }
inline bool stack_has_b(const CueStack* s, uint32_t bits) { return (stack_option_b(s) & bits) != 0; }
inline uint16_t stack_release_time(const CueStack* s) { return s ? s->option_word_6 : 0; }
inline uint16_t stack_rate_divisor(const CueStack* s) { return s ? s->option_word_11 : 0; }
inline bool stack_masters_affect_level(const CueStack* s) { return !stack_has_a(s, sa_masters_not_affect_level); }
// Intensity, Size or Speed Master.
inline bool stack_is_master(const CueStack* s) { return stack_has_a(s, sa_master_bits); }
inline bool stack_is_prog_master(const CueStack* s) { return stack_has_b(s, sb_prog_master); }

// The engine order of the stack's "Playback priority".
inline uint16_t stack_engine_order(const CueStack* s) {
    const uint32_t a = stack_option_a(s), b = stack_option_b(s);
    if (b & sb_priority_programmer) return 200;
    if (b & sb_priority_mid_high) return (a & sa_priority_bit) ? 198 : 199;
    if (a & sa_priority_bit) return 202;
    return 0;
}

// The step at index i, or null when the stack has no such step.
inline CueStep* stack_step_at(const CueStack* s, uint32_t i) {
    return s && s->steps && i < s->step_count ? &s->steps[i] : nullptr;
}
inline bool step_is_chase(const CueStep* st) { return st && (st->step_flags & 0x100); }
