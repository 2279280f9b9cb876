/*
 * Copies setup options into the globals that the programmer, the playbacks and the show model
 * read. Each value is looked up by its option id, narrowed or turned into a flag, and stored. The
 * flow is one way: whatever other code writes into these fields is overwritten at the next call.
 */
#include "core/programmer/console_options.h"

#include "core/input/setup_options.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/masters.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_palettes.h"
#include "core/input/shell_state.h"
#include "core/show/programmer_seam.h"

namespace {

// Keys into the setup table. Lookup is by value, so the order here is free, but each number has to
// agree with the id the table uses. A new option needs an id here and an assignment below.
enum : uint32_t {
    id_programming = 5, id_modifications = 6, id_test_mode = 7, id_visualiser = 9, id_highlight_mode = 19,
    id_select_multiple_groups = 21, id_recording_to_palettes = 22, id_expand_palettes = 65, id_select_heads_on_keypad_intensity = 26, id_theatre_patch_syntax = 30,
    id_heads_moved_aside_unpatched = 66, id_crossfade_master_function = 69, id_timecode_frame_type = 115,
    id_confirmation_requests = 45, id_delete_cues_with_stacks = 59, id_delete_stacks_with_playbacks = 60,
    id_use_first_free = 61,
    id_activate_chans_head = 14, id_programmer_tracking = 15, id_unused_chans_return_to_defaults = 16, id_programmer_overrides_fx = 18,
    id_record_merge_overrides_times = 23, id_update_clears_programmer = 24, id_icon_size = 40,
    id_split_crossfade = 70, id_stomp_playbacks = 72, id_go_reasserts = 74, id_fader_off_zero_reasserts = 75,
    id_tap_to_time_buttons = 79, id_playback_sync_type = 131, id_ltp_threshold = 135,
    id_playback_sync_slave_mode = 151, id_console_mode = 156, id_copy_heads = 157,
};

// Keeps the low 16 bits, so 65536 would read as 0. The yes or no options below compare the full
// setup value with 0 instead.
uint16_t word(uint32_t id) { return uint16_t(setup_value(id)); }

}  // namespace

void take_console_options() {
    ProgrammerOptions& p = programmer_options;
    p.activate_chans_head = word(id_activate_chans_head);
    p.programmer_tracking = word(id_programmer_tracking);
    // Only the lowest bit counts here: a stored 3 is taken as 1 and a stored 2 as 0.
    p.programmer_overrides_fx = uint16_t(setup_value(id_programmer_overrides_fx) & 1);
    p.record_merge_overrides_times = word(id_record_merge_overrides_times);
    p.icon_size = word(id_icon_size);
    p.update_clears_programmer = word(id_update_clears_programmer);
    unused_channels_return_to_defaults = word(id_unused_chans_return_to_defaults);
    palette_options.recording_to_palettes = word(id_recording_to_palettes);
    palette_options.expand_to_same_type = word(id_expand_palettes);

    PlaybackOptions& b = playback_options;
    b.go_reasserts = word(id_go_reasserts);
    b.ltp_threshold = word(id_ltp_threshold);
    b.playback_sync_type = word(id_playback_sync_type);
    b.playback_sync_slave_mode = word(id_playback_sync_slave_mode);
    b.tap_to_time_buttons = word(id_tap_to_time_buttons);
    b.stomp_playbacks = word(id_stomp_playbacks);
    b.fader_off_zero_reasserts = setup_value(id_fader_off_zero_reasserts) != 0;
    b.split_crossfade = word(id_split_crossfade);
    b.console_mode = word(id_console_mode);
    // This program runs on a PC, never on the compact console (console type 2): its playbacks'
    // soft buttons are the ten main playbacks'.
    b.console_type = 0;
    // Has to follow the two assignments above, since it reads both. With console type 0 the first
    // test fails and the count is 10, whatever the console mode.
    soft_button_playbacks = b.console_type == 2 && b.console_mode != 2 ? 30 : 10;

    ConsoleSettings& c = console_settings;
    c.programming_disabled = word(id_programming);
    console_test_mode = word(id_test_mode);
    copy_heads_option = word(id_copy_heads);   // 1 "Prog only": no copy of what only playbacks drive   // non-zero ("Disabled"): no direct channel tests
    c.modifications_disabled = word(id_modifications);
    c.visualiser = word(id_visualiser);
    c.highlight_mode = word(id_highlight_mode);
    c.select_multiple_groups = word(id_select_multiple_groups);
    c.select_heads_on_keypad_intensity = setup_value(id_select_heads_on_keypad_intensity) != 0;
    c.theatre_patch_syntax = setup_value(id_theatre_patch_syntax) != 0;
    c.heads_moved_aside_unpatched = setup_value(id_heads_moved_aside_unpatched) != 0;
    c.crossfade_master_function = word(id_crossfade_master_function);
    c.timecode_frame_type = word(id_timecode_frame_type);
    // The one value here that comes from the live master faders and not from setup. The cast keeps
    // a single byte, so the position has to lie in 0..255.
    c.crossfade_master_level = uint8_t(master_faders.crossfade_master_position);

    show_settings.delete_cues_with_stacks = setup_value(id_delete_cues_with_stacks) != 0;
    show_settings.delete_stacks_with_playbacks = setup_value(id_delete_stacks_with_playbacks) != 0;
    show_settings.use_first_free = setup_value(id_use_first_free) != 0;
    // Only the value 1 switches the confirmations off; 0 and any other value leave them on.
    never_confirm_removal = setup_value(id_confirmation_requests) == 1;   // "Never confirm"
}
