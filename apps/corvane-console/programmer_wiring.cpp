#include "apps/corvane-console/programmer_wiring.h"
#include "core/programmer/fx_cue_tidy.h"
#include "core/programmer/programmer_snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/patch/prog_info.h"
#include "console/shell/layout_buttons.h"
#include "console/windows/window_records.h"
#include "core/engine/control_surface.h"
#include "core/files/new_show_settings.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_input_stats.h"
#include "core/input/base_task.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/faders.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/colour_palette_steps.h"
#include "core/programmer/group_stacks.h"
#include "core/programmer/undo.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_preview.h"
#include "core/programmer/active_values.h"
#include "core/programmer/chase_period.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/console_options.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/cue_tracking.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/head_macros.h"
#include "core/programmer/masters.h"
#include "core/programmer/highlight.h"
#include "core/programmer/held_key_record.h"
#include "core/programmer/palette_tools.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/record_key_targets.h"
#include "core/programmer/input_snapshot.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/park.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/playback_buttons.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_engine_hooks.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_show_hooks.h"
#include "core/programmer/programmer_update.h"
#include "core/programmer/page_changes.h"
#include "core/programmer/playback_levels.h"
#include "core/show/dimmer_curves.h"
#include "core/show/page_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/show_patch_hooks.h"
#include "core/programmer/stack_tests.h"
#include "core/files/starting_state.h"
#include "core/programmer/timed_triggers.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/selection.h"
#include "core/show/show_hooks.h"

#include <algorithm>

namespace {

bool allocation_failed = false;

int allocate_at_startup(const HookArgs&) {
    allocation_failed = false;
    // The patch and the programmer are sized for every universe the console runs.
    console_settings.universe_count = uint16_t(universe_count);
    if (!allocate_channel_slots()) {
        log_printf("Programmer not allocated: no room for the channel table");
        allocation_failed = true;
        return 0;
    }
    // allocate_programmer logs its own reason.
    allocation_failed = !allocate_programmer();
    if (allocation_failed) return 0;
    init_dimmer_curves();
    // The empty show the console starts with has a new show's settings until a show loads.
    load_default_settings();
    send_programmer_fx_override_to_engine();
    return allocation_failed ? 0 : 1;
}

// The options the pass reads first, then changed playbacks go to the engine, the programmer's
// pending update and the legends marked for a full refresh; an S held long links its windows.
int modified_playbacks_stage() {
    take_console_options();
    open_stack_window_on_long_select();
    update_next_go_preview();
    playback_stack_stage();
    refresh_programmer_after_tick();
    refresh_changed_page_legends();
    refresh_dirty_legends();
    return 0;
}

// The readers the capture's answers were chained in front of.
void (*other_input_read)(uint32_t, uint32_t, const uint8_t*, uint32_t) = nullptr;
void (*other_test_read)(uint32_t, uint16_t, uint32_t, const uint8_t*, uint32_t) = nullptr;

void capture_input_read(uint32_t request, uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (request == input_capture_request) receive_captured_input_values(first + 1, bytes, count);
    else if (other_input_read) other_input_read(request, first, bytes, count);
}

// The check's bytes arrive from index 0; the event handler grabs them right after.
void capture_test_read(uint32_t request, uint16_t mode, uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (request == input_capture_request && mode == engine::dmx_test_input_check && first == 0)
        receive_captured_input_states(bytes, count);
    else if (other_test_read) other_test_read(request, mode, first, bytes, count);
}

}  // namespace

bool programmer_allocation_failed() { return allocation_failed; }

void connect_input_capture_answers() {
    engine::EngineEventHandlers& h = engine::engine_event_handlers();
    if (h.dmx_input_read != &capture_input_read) {
        other_input_read = h.dmx_input_read;
        h.dmx_input_read = &capture_input_read;
    }
    if (h.dmx_test_read != &capture_test_read) {
        other_test_read = h.dmx_test_read;
        h.dmx_test_read = &capture_test_read;
    }
}

void connect_programmer_to_console() {
    set_subsystem_hook(SubsystemHook::allocate_programmer, &allocate_at_startup);
    // Start-up: masters full, every playback on page 1 of its group.
    set_subsystem_hook(SubsystemHook::reset_programmer_masters, [](const HookArgs&) {
        reset_playbacks_and_masters();
        return 0;
    });
    // The masters display's chase time and tempo.
    set_subsystem_hook(SubsystemHook::playback_chase_period, [](const HookArgs& a) {
        return a.a >= 0 && a.a < playback_count ? int(playback_chase_period(uint16_t(a.a))) : 0;
    });
    // The page keys, the remote's and the automations' page changes, and the status line's "Next".
    set_subsystem_hook(SubsystemHook::change_page, [](const HookArgs& a) {
        if (a.a >= 0 && a.b > 0) change_page(uint16_t(a.a), uint16_t(std::min(a.b, 0xffff)));
        return 0;
    });
    set_subsystem_hook(SubsystemHook::step_page, [](const HookArgs& a) {
        if (a.a >= 0 && a.b >= 0) step_page(uint16_t(a.a), uint32_t(a.b));
        return 0;
    });
    set_subsystem_hook(SubsystemHook::next_page, [](const HookArgs&) { return int(next_page_preset); });
    // The TAP key and the remote trigger's tap: the playback's chase takes the tapped time.
    set_subsystem_hook(SubsystemHook::tap_playback_speed, [](const HookArgs& a) {
        return a.a >= 0 && a.a <= 0xffff ? tap_playback_speed(uint16_t(a.a)) : 0;
    });
    set_subsystem_hook(SubsystemHook::reload_all_playback_pages, [](const HookArgs&) {
        reload_all_playback_pages();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::send_parked_channels_to_engine, [](const HookArgs&) {
        send_parked_channels_to_engine_now();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::clear_programmer, [](const HookArgs& a) {
        clear_programmer(a.a, a.b != 0);
        return 0;
    });
    set_subsystem_hook(SubsystemHook::toggle_blind, [](const HookArgs&) {
        toggle_blind();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::send_parked_intensities_to_engine, [](const HookArgs&) {
        send_preset_channels_to_engine();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::lamp_on_off, [](const HookArgs& a) {
        lamp_on_off(a.a);
        return 0;
    });
    // The keypad's "*++", "*--" and "*//" name a head macro; a call without a name starts nothing.
    set_subsystem_hook(SubsystemHook::run_key_macro, [](const HookArgs& a) { return a.text ? run_head_macro(a.text) : 0; });
    set_base_stage_function(BaseStage::head_macro, &step_running_head_macros);
    set_subsystem_hook(SubsystemHook::mark_playbacks_dirty, [](const HookArgs&) {
        mark_playbacks_dirty_now();
        return 0;
    });
    // The UNDO key: the show's undo setting, then undo (a = 0) or redo (a = 1) of the programmer.
    set_subsystem_hook(SubsystemHook::undo_enabled, [](const HookArgs&) { return undo_enabled ? 1 : 0; });
    set_subsystem_hook(SubsystemHook::undo_programmer, [](const HookArgs& a) {
        undo_programmer(a.a != 0);
        return 1;
    });
    set_subsystem_hook(SubsystemHook::update_programmer_into_cues, [](const HookArgs&) { return request_update_capture(); });
    set_subsystem_hook(SubsystemHook::check_all_cues, [](const HookArgs&) { return check_all_cues(); });
    set_subsystem_hook(SubsystemHook::check_cue_fx_errors, [](const HookArgs&) { return check_cue_fx_errors(); });
    set_subsystem_hook(SubsystemHook::fix_all_cues, [](const HookArgs&) { return fix_all_cues(); });
    engine::engine_event_handlers().programmer_capture = &receive_update_capture;
    // UPDATE's choice is the PROG window's: its Enter applies it.
    set_subsystem_hook(SubsystemHook::open_update_choices, [](const HookArgs&) { return prog_info_open_update_choice(); });
    // The start-up action that tests stack 1.
    set_subsystem_hook(SubsystemHook::test_cue_stack,
                       [](const HookArgs& a) { return test_cue_stack(uint32_t(a.a), uint16_t(a.b), a.c != 0); });
    // Start-up, before the saved settings are read.
    set_subsystem_hook(SubsystemHook::reset_options_to_defaults, [](const HookArgs&) {
        reset_options_to_defaults();
        return 0;
    });
    // The grand, sub and crossfade masters of the front panel, and the status line's "Master=0".
    set_subsystem_hook(SubsystemHook::master_fader_moved, [](const HookArgs& a) {
        if (a.a >= 0 && a.b >= 0) master_fader_moved(uint32_t(a.a), uint32_t(a.b));
        return 0;
    });
    set_subsystem_hook(SubsystemHook::master_at_zero, [](const HookArgs&) { return master_at_zero() ? 1 : 0; });
    // The crossfade master's value on the status line, the split crossfade's two halves (a 0 the
    // in fader, 1 the out fader) on the crossfade status button.
    set_subsystem_hook(SubsystemHook::crossfade_level, [](const HookArgs&) { return crossfade_status_value(); });
    set_subsystem_hook(SubsystemHook::crossfade_fader_value, [](const HookArgs& a) {
        return int(a.a == 0 ? master_faders.crossfade_in_level : master_faders.crossfade_out_level);
    });
    // DBO: the grand master in force goes to 0 while it is held (the key re-applies the levels).
    set_subsystem_hook(SubsystemHook::set_dbo_state, [](const HookArgs& a) { return engine::set_dbo_state(a.a != 0), 1; });
    // The console type word the playbacks' layout follows (0 on a PC) also picks the screen a
    // window forced onto the external monitor goes to, and the compact console's key macros.
    set_subsystem_hook(SubsystemHook::console_type_word, [](const HookArgs&) { return int(playback_options.console_type); });
    // A released or reloaded playback's fader takes its level again; a restored playback state keeps
    // the level of a fader moved since start-up.
    playback_hooks().fader_resync = [](uint16_t p) { engine::resync_fader(p); };
    playback_hooks().fader_moved = [] { return main_fader_moved; };
    // Keys held at COPY, INCLUDE and RECORD, and REMOVE, SET and MOVE with attribute keys held.
    set_subsystem_hook(SubsystemHook::apply_held_keys_to_record,
                       [](const HookArgs& a) { return apply_held_keys_to_record(a.a != 0); });
    set_subsystem_hook(SubsystemHook::record_prompt_kind, [](const HookArgs&) { return record_prompt_kind(); });
    set_subsystem_hook(SubsystemHook::end_record_command, [](const HookArgs&) {
        end_record_command();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::held_attribute_chord, [](const HookArgs& a) {
        return a.a == 0 ? remove_held_attributes() : a.a == 1 ? activate_held_attributes() : harden_held_attributes();
    });
    // RECORD, UPDATE and INCLUDE whose target is known already: the next cue of a sequence, the
    // selected playback's step, the cue or palette last included; the input and output taken in.
    set_subsystem_hook(SubsystemHook::record_multiple_on, [](const HookArgs&) { return record_multi_step ? 1 : 0; });
    set_subsystem_hook(SubsystemHook::record_multiple_step, [](const HookArgs&) { return record_multiple_step(); });
    set_subsystem_hook(SubsystemHook::record_to_multiple_playback, [](const HookArgs&) { return record_to_multiple_playback(); });
    set_subsystem_hook(SubsystemHook::forget_record_multiple_target, [](const HookArgs&) {
        forget_record_multiple_target();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::merge_into_current_playback,
                       [](const HookArgs& a) { return merge_into_current_playback(a.a != 0); });
    set_subsystem_hook(SubsystemHook::change_playback_rate, [](const HookArgs& a) {
        return a.a >= 0 && a.a < playback_count ? adjust_playback_speed(uint16_t(a.a), a.b) : 0;
    });
    set_subsystem_hook(SubsystemHook::update_pending_item, [](const HookArgs&) { return update_pending_item(); });
    set_subsystem_hook(SubsystemHook::read_dmx_input_for_capture, [](const HookArgs&) { return read_dmx_input_for_capture(); });
    set_subsystem_hook(SubsystemHook::grab_output_into_programmer,
                       [](const HookArgs&) { return grab_output_into_programmer(~uint64_t(0), 0); });
    // COPY's ENTER with the destination typed: the selected heads' programming onto the typed
    // heads (channels with GROUP pending).
    set_subsystem_hook(SubsystemHook::copy_head_data, [](const HookArgs&) { return copy_selected_heads_to_typed_heads(); });
    // The base task's first pass hands the engine the palettes the remote tracker may name.
    set_subsystem_hook(SubsystemHook::engine_post_palette_list, [](const HookArgs&) { return post_palette_list_to_engine(); });
    // ALL with FAN held, and GO or PAUSE of the current playback with a cue id typed.
    set_subsystem_hook(SubsystemHook::select_all_active_heads, [](const HookArgs&) {
        select_programmer_heads();
        return 1;
    });
    set_subsystem_hook(SubsystemHook::jump_to_typed_cue, [](const HookArgs& a) {
        return a.a >= 0 && a.a < playback_count ? jump_playback_to_cue_id(uint16_t(a.a), a.b, a.c != 0) : 0;
    });
    show_hooks().convert_channel_value = &translate_head_value;
    show_hooks().refresh_group_fx_cues = [](uint32_t group) { refresh_group_fx(group); };
    show_hooks().refresh_group_cue_stacks = [](uint32_t group) { rebuild_group_stack_cues(group); };
    show_hooks().retarget_fx_group_entries = &retarget_group_fx_entries;
    show_hooks().restore_undo_selection = &reselect_from_undo;
    show_hooks().zero_playback_levels = [](uint32_t page, uint32_t p) {
        zero_playback_page_levels(uint16_t(page), uint16_t(p));
    };
    show_hooks().activate_head_attribute_group = &activate_head_channels_of_type;
    playback_hooks().programmer_step_key = &programmer_step_key;
    set_subsystem_hook(SubsystemHook::reset_playback_runtime, [](const HookArgs&) {
        reset_playback_runtime();
        return 0;
    });
    show_hooks().copy_cue_fx = [](Cue* source, Cue* dest, bool selected_heads) {
        return copy_fx_list_if_any(source, dest, false, selected_heads);
    };
    show_hooks().build_tracked_cue = [](const CueStack* stack, uint32_t step) {
        return build_tracked_cue_state(stack, step, 0);
    };
    engine::engine_event_handlers().grab_input_to_programmer = &grab_input_to_programmer;
    engine::engine_event_handlers().snapshot_programmer = &snapshot_into_programmer;
    // What another console last sent on a universe this one may take over (engine thread).
    engine::engine_hooks().programmer_input_copy = &keep_universe_input;
    install_engine_patch_handover();
    install_show_patch_hooks();
    install_programmer_show_hooks();
    install_playback_event_handlers();
    install_playback_engine_hooks();
    set_base_stage_function(BaseStage::check_modified_playbacks, &modified_playbacks_stage);
    // The real-time triggers of cue steps, once a pass.
    set_base_stage_function(BaseStage::scheduled, [] {
        run_timed_triggers();
        return 0;
    });
}
