#include "core/programmer/masters.h"

#include <cstdio>

#include "core/engine/control_surface.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/level_format.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/show/keypad_parse.h"

MasterFaders master_faders;

namespace {

constexpr uint32_t split_halvard = 3;

uint16_t level_of(uint32_t value) { return value >= 255 ? 256 : uint16_t(value); }

// The playback "Crossfade controls Playback" names, or the current one for 0 ("Selected").
uint16_t crossfade_playback() {
    const uint32_t chosen = setup_value(opt_crossfade_controls_playback);
    return chosen ? uint16_t(chosen - 1) : selected_playback;
}

// The cue-stack functions of the masters test a stack at the fader's percentage, typed as the
// operator would type it; the operator's own command line is kept.
void test_stack_at(uint32_t stack, uint32_t percent) {
    save_command_line();
    char text[8];
    std::snprintf(text, sizeof text, "%u", percent);
    set_command_line_text(text);
    toggle_test_cue_stack(stack, false);
    restore_command_line();
}

void set_preset_master(uint16_t level) { engine::control_surface().preset_master_level = level; }

void grand_master_moved(uint32_t value) {
    engine::ControlSurface& cs = engine::control_surface();
    const uint16_t level = level_of(value);
    const uint32_t sub_function = setup_value(opt_sub_master_function);
    cs.grand_master_level = 256;
    if (sub_function != 4 && sub_function != 6) set_preset_master(256);
    if (sub_function != 5 && sub_function != 6) cs.programmer_master_level = 256;
    switch (setup_value(opt_grand_master_function)) {
    case 0: cs.grand_master_level = level; break;
    case 1: set_preset_master(level); break;
    case 2: cs.programmer_master_level = level; break;
    case 3: set_preset_master(level), cs.programmer_master_level = level; break;
    case 5: cs.grand_master_level = level, set_preset_master(level); break;
    case 6: test_stack_at(1, level * 100u / 256u); return;
    default: break;
    }
    engine::apply_all_fader_levels();
}

void crossfade_master_moved(uint32_t value) {
    master_faders.crossfade_master_position = uint16_t(value);
    const uint16_t d = uint16_t(dmx_to_rate_scale(uint16_t(value)));
    const uint16_t pb = crossfade_playback();
    switch (setup_value(opt_crossfade_master_function)) {
    case 0:
        if (setup_value(opt_split_crossfade) == split_halvard) {
            master_faders.crossfade_in_level = uint16_t(value);
            manual_crossfade_move(pb, uint16_t(value), master_faders.crossfade_out_level);
        } else {
            manual_crossfade_move(pb, uint16_t(value), uint16_t(value));
        }
        return;
    case 1: set_playback_rates(pb, d, 0, d); return;
    case 2:
    case 6: set_playback_rates(all_playbacks, d, 0, d); return;
    case 4: set_playback_rates(pb, d, 0, 256); return;
    case 5: set_playback_rates(all_playbacks, d, 0, 256); return;
    case 7: set_playback_rates(test_playbacks, d, 0, d); return;
    case 8: sub_master_moved(value); return;
    case 9: test_stack_at(3, value * 100u / 255u); return;
    default: return;   // 3 Busking Rate Master: the position alone, read by the time entry
    }
}

}  // namespace

void sub_master_moved(uint32_t value) {
    const uint16_t level = level_of(value);
    playback_fader_master_level = add_swap_master_level = 256;
    if (setup_value(opt_split_crossfade) == split_halvard && setup_value(opt_crossfade_master_function) == 0) {
        master_faders.crossfade_out_level = level;
        manual_crossfade_move(crossfade_playback(), master_faders.crossfade_in_level, level);
        return;
    }
    engine::ControlSurface& cs = engine::control_surface();
    switch (setup_value(opt_sub_master_function)) {
    case 1: add_swap_master_level = level; break;
    case 2: playback_fader_master_level = level; break;
    case 3: break;
    case 4: set_preset_master(level); break;
    case 5: cs.programmer_master_level = level; break;
    case 6: set_preset_master(level), cs.programmer_master_level = level; break;
    case 7: test_stack_at(2, level * 100u / 256u); return;
    default: playback_fader_master_level = add_swap_master_level = level; break;
    }
    if (!cs.dbo_on) engine::apply_all_fader_levels();   // DBO's release applies them
}

// Faders 8 and 9 as the two halves of a split crossfade: option 1 is "PB9 in, PB10 out", 2 the
// other way round.
static void split_crossfade_moved(uint32_t fader, uint32_t value) {
    const uint32_t split = setup_value(opt_split_crossfade);
    const bool in = (fader == 8) == (split == 1);
    (in ? master_faders.crossfade_in_level : master_faders.crossfade_out_level) = uint16_t(value);
    manual_crossfade_move(crossfade_playback(), master_faders.crossfade_in_level, master_faders.crossfade_out_level);
}

void master_fader_moved(uint32_t fader, uint32_t value) {
    if (value > 255) value = 255;
    if (fader == grand_master_fader) {
        master_faders.grand_position = uint16_t(value);
        grand_master_moved(value);
    } else if (fader == sub_master_fader) {
        master_faders.sub_position = uint16_t(value);
        sub_master_moved(value);
    } else if (fader == crossfade_master_fader) {
        crossfade_master_moved(value);
    } else if (fader == 8 || fader == 9) {   // only sent here while they are a split crossfade
        split_crossfade_moved(fader, value);
    }
}

void master_function_changed(uint32_t fader) {
    if (fader == grand_master_fader) {
        // "No function": the grand master no longer dims, wherever its fader stands.
        if (setup_value(opt_grand_master_function) == 4) grand_master_moved(master_faders.grand_position);
    } else if (fader == sub_master_fader) {
        if (setup_value(opt_sub_master_function) == 3) sub_master_moved(master_faders.sub_position);
    } else if (fader == crossfade_master_fader) {
        // The playbacks' rates follow the new function at once: a rate master's from the fader's
        // position, any other leaves them at the normal rate a former rate master may have changed.
        switch (setup_value(opt_crossfade_master_function)) {
        case 1: case 2: case 4: case 5: case 6: case 7: crossfade_master_moved(master_faders.crossfade_master_position); break;
        default: set_playback_rates(all_playbacks, 256, 0, 256); break;
        }
    }
}

bool master_at_zero() { return master_faders.grand_position == 0 || master_faders.sub_position == 0; }

uint16_t crossfade_master_level() {
    if (setup_value(opt_crossfade_master_function) != 0) return 256;
    return level_of(master_faders.crossfade_master_position);
}

int crossfade_status_value() {
    const uint32_t value = master_faders.crossfade_master_position;
    switch (setup_value(opt_crossfade_master_function)) {
    case 0: return crossfade_master_level();
    case 1: case 2: case 4: case 5: case 6: case 7: return dmx_to_rate_scale(uint16_t(value));
    case 3: return int(value);
    default: return 256;
    }
}

void reset_master_faders() { master_faders = MasterFaders{}; }
