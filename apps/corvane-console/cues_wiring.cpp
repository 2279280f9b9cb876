#include "apps/corvane-console/cues_wiring.h"

#include "core/files/personality_summary.h"
#include "core/show/cue_table.h"
#include "core/engine/engine_hooks.h"
#include "core/programmer/audio_tempo.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/step_timing.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/cue_stack_steps.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_tc_record.h"
#include "console/cues/cue_stack_window.h"
#include "console/cues/macro_window.h"
#include "console/cues/cue_store_window.h"
#include "console/cues/fx_editor_window.h"
#include "core/show/fx_table.h"
#include "console/cues/fx_store_window.h"
#include "console/cues/group_window.h"
#include "console/cues/head_editor_window.h"
#include "console/cues/page_window.h"
#include "console/cues/stack_store_window.h"
#include "console/cues/timeline_state.h"
#include "console/cues/timeline_window.h"
#include "console/patch/cue_window.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_types.h"
#include "media/src/cue_audio.h"
#include "media/src/test_sound.h"

#include <QApplication>

void connect_cue_stack_windows() {
    register_window_type(cue_stack_window_id, &cue_stack_window_init);
    register_window_type(cue_stack_info_window_id, &cue_stack_window_init);
    register_window_type(page_window_id, &page_window_init);
    register_window_type(macro_window_id, &macro_window_init);
    register_window_type(cue_store_window_id, &cue_store_window_init);
    register_window_type(fx_window_id, &fx_window_init);
    register_window_type(fx_editor_window_id, &fx_editor_init);
    set_subsystem_hook(SubsystemHook::fx_editor_wave_shown, [](const HookArgs&) { return fx_editor_shown_wave() ? 1 : 0; });
    // An included cue's FX makes its wave the one the FX EDITOR works on.
    set_subsystem_hook(SubsystemHook::choose_fx_wave, [](const HookArgs& a) {
        choose_fx_wave(find_wave(uint16_t(a.a)));
        return 1;
    });
    set_subsystem_hook(SubsystemHook::fx_editor_detach_fx, [](const HookArgs& a) { return fx_editor_detach_fx(a.a); });
    register_window_type(stack_store_window_id, &cue_stack_store_window_init);
    register_window_type(group_window_id, &group_window_init);
    register_window_type(head_editor_window_id, &init_head_editor_window);
    // The file windows keep a head type loaded while the HEAD EDITOR holds it.
    personality_analysis_hooks.open_in_head_editor = &head_editor_holds;
    register_window_type(timeline_window_id, &timeline_window_init);
    // The TIMELINE's marker follows the playing step (the display stage, outputs_wiring.cpp);
    // an unchanged step draws nothing.
    PlaybackHooks& h = playback_hooks();
    h.refresh_stack_windows = [](uint16_t p) {
        cue_stack_windows_follow_step(p);
        timeline_follow_step(timeline_window_id, p);
        cue_window_stack_changed(p);
    };
    h.cue_window_end_choose = &cue_window_end_choose;
    // The stack's chase block: its times follow its speed and crossfade; "Direction" 1 is forward.
    h.recalc_chase_timing = &recalc_stack_chase_timing;
    // "Audio sets BPM": the analyser's beats set the stacks' chase speed.
    engine::engine_hooks().update_beat_tempo = &update_beat_tempo;
    h.chase_direction = [](const CueStack* s) -> uint16_t { return s ? s->chase_words[2] : 1; };
    h.copy_selected_cues_to_playback = &copy_selected_cues_to_playback;
    // Timecode record mode of the CUE STACK window: GO on the playback times the step it runs.
    h.stack_timecode_recording = &cue_stack_tc_recording;
    h.stack_timecode_store_step = [](uint16_t p) {
        if (p < playback_count) cue_stack_tc_record_step(p, playback_state.stack[p], playback_state.current_step[p]);
    };
    h.stop_stack_timecode_recording = [](const CueStack* s) { cue_stack_end_tc_record(0, s); };
    // The steps' sounds, one player per playback.
    h.play_step_audio = &play_step_audio;
    h.stop_audio_player = &stop_audio_player;
    // A step's "D" command: its text for the playback's player.
    set_subsystem_hook(SubsystemHook::run_step_audio_text, [](const HookArgs& a) {
        return parse_audio_data(uint16_t(a.a), a.text);
    });
    // The production test's sound, a player of its own.
    set_subsystem_hook(SubsystemHook::play_test_sound, [](const HookArgs& a) {
        play_test_sound(QString::fromUtf8(a.text));
        return 1;
    });
    set_subsystem_hook(SubsystemHook::stop_test_sound, [](const HookArgs&) {
        stop_test_sound();
        return 1;
    });
    set_subsystem_hook(SubsystemHook::test_pass_beep, [](const HookArgs&) {
        QApplication::beep();
        return 1;
    });
    // A double S press shows the playback's stack; a further one switches between its steps and
    // its options.
    h.stack_window_show_playback = [](uint16_t p) {
        if (const CueStack* s = p < playback_count ? playback_state.stack[p] : nullptr)
            cue_stack_window_show_stack(cue_stack_window_id, s->number);
    };
    h.stack_window_toggle_view = [](uint16_t toggle) {
        const uint16_t view = cue_stack_window_state(cue_stack_window_id).view;
        cue_stack_window_show_options(cue_stack_window_id, toggle && view == cue_view_list);
    };
    h.stack_window_end_choose = [] {
        cue_stack_window_end_choose(cue_stack_window_id);
        cue_stack_window_end_choose(cue_stack_info_window_id);
        timeline_release_lock();
    };
    window_hooks().find_cue_stack_row = [](float cue_id, uint32_t* row, int exact) {
        return cue_stack_window_find_step(cue_id, row, exact);
    };
    window_hooks().show_stack_in_cue_stack_window = &cue_stack_window_show_stack;
    window_hooks().show_cue_in_cue_window = [](uint16_t cue, uint16_t stack, uint16_t step, int times_view) {
        CueStack* s = stack && stack <= max_cue_stack_number ? cue_stack_table[stack] : nullptr;
        return cue_window_show_cue(cue, s, step, times_view);
    };
    // Cue tests, as CUE STORE runs them, for the wing's cue buttons too.
    set_subsystem_hook(SubsystemHook::test_cue,
                       [](const HookArgs& a) { return test_cue(uint32_t(a.a), uint16_t(a.b), a.c != 0); });
    set_subsystem_hook(SubsystemHook::cue_test_level,
                       [](const HookArgs& a) { return int(get_cue_test_level(uint32_t(a.a))); });
}
