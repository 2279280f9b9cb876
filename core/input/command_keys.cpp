#include "core/input/command_keys.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_sources.h"
#include "core/input/key_state.h"
#include "core/input/panel_lamps.h"
#include "core/input/service_commands.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"

uint16_t command_mode = 0;
CommandState command_state;

namespace {

using H = SubsystemHook;

constexpr uint32_t long_hold_ticks = 30;

void lamp(int index, int state) { set_front_panel_key_lamp(uint32_t(index), uint32_t(state)); }

bool item_touched() { return call_hook(H::window_item_recently_touched) != 0; }

// The current window or playback acts on the mode as if ENTER had been pressed.
int complete() {
    dispatch_key(key_press | key_enter, 0);
    dispatch_key(key_enter, 0);
    return 1;
}

bool command_line_numeric() {
    if (!command_line_text[0]) return false;
    for (const char* c = command_line_text; *c; ++c)
        if (!(std::isdigit(static_cast<unsigned char>(*c)) || std::strchr("+-.>", *c))) return false;
    return true;
}

// A mode waiting for its target, entered from its key.
int start_mode(uint16_t bits, int lamp_index, const char* prompt, int lamp_state = 1) {
    clear_key_modifiers();
    command_mode |= uint16_t(bits | mode_waiting);
    lamp(lamp_index, lamp_state);
    if (item_touched()) return complete();
    show_message(prompt, false);
    return 1;
}

int select_key() {
    if (command_mode_active()) return (command_mode & (mode_select | mode_transfer)) ? complete() : 0;
    const bool transfer = shift_held();
    return start_mode(transfer ? mode_transfer : mode_select, lamp_select,
                      transfer ? "Transfer - select a playback" : "Select - select a playback / window item",
                      transfer ? 4 : 1);   // a transfer flashes SELECT
}

const char* copy_prompt() {
    if (command_state.copy_destination_entered) return "Copy head - enter destination head numbers";
    if (command_state.copy_kind == 3 || command_state.copy_kind == 6) return "Copy head - enter head numbers";
    return command_state.copy_unlinked ? "Copy (unlinked) - select source" : "Copy - select source";
}

constexpr int fast_menu_record = 2;

// SHIFT with a command key opens the Record Options window for the mode.
void open_record_options() {
    call_hook(H::post_window_message, window_record_options, message_command, command_open);
    command_state.record_options_on_request = 1;
}

// Keys held at the press: attribute keys limit what the command takes, the keypad signs choose
// merge, remove or cue only; SHIFT leaves that to the Record Options window. With "Always show
// Record Options" their fast menu comes up unless an item is already chosen.
void apply_held_keys(bool copying) {
    if (shift_held()) return open_record_options();
    call_hook(H::apply_held_keys_to_record, copying ? 1 : 0);
    if (setup_value(opt_always_show_record_options) && !item_touched())
        call_hook(H::open_fast_dialog, fast_menu_record, 1);
}

// The attribute keys (and GROUP, FX, "*", the soft keys) that turn REMOVE, SET and MOVE into
// their chord on the selected heads.
bool attribute_chord_held() {
    for (uint32_t k : {uint32_t(key_position), uint32_t(key_colour), uint32_t(key_beam), uint32_t(key_all),
                       uint32_t(key_intensity), uint32_t(key_group), uint32_t(key_fx), uint32_t('*')})
        if (key_held(k)) return true;
    for (uint32_t i = 0; i < 8; ++i)
        if (key_held(key_soft_l1 + i)) return true;
    return false;
}

enum Chord { chord_remove = 0, chord_set = 1, chord_move = 2 };

int held_chord(Chord chord) {
    call_hook(H::held_attribute_chord, chord);
    if (chord != chord_set && key_held('*')) clear_message();
    return 1;
}

// COPY with keypad "+" held copies heads into an item, with "*" held copies heads to heads. Typed
// heads are the source and the destination is asked for; typed "@..." is already a destination.
int copy_key() {
    if (command_mode_active()) return (command_mode & mode_copy) ? complete() : 0;
    command_mode |= uint16_t(mode_copy | mode_waiting);
    lamp(lamp_copy, 1);
    command_state.copy_unlinked = setup_value(opt_copy_unlinked) != 0;
    if (!shift_held()) {
        if (key_held('+')) command_state.copy_kind = 6;
        if (key_held('*')) command_state.copy_kind = 3;
    }
    apply_held_keys(true);
    if (command_line_text[0] == '@') {
        clear_message();
    } else if (command_line_text[0]) {
        command_state.copy_destination_entered = 1;
        call_hook(H::select_from_command_line, is_key_pending(key_group) ? 1 : 0);
    } else {
        clear_key_modifiers();
    }
    if (item_touched()) return complete();
    show_message(copy_prompt(), false);
    return 1;
}

int move_key() {
    if (attribute_chord_held()) return held_chord(chord_move);
    if (shift_held()) {
        command_state.drag_drop_move = !command_state.drag_drop_move;
        lamp(lamp_move, command_state.drag_drop_move ? 4 : 0);
        show_message(command_state.drag_drop_move ? "Drag and drop move" : "Exited drag and drop move", false);
        call_hook(H::send_window_message, call_hook(H::current_window_id), message_command, command_open);
        return 1;
    }
    if (command_state.drag_drop_move) return complete();
    if (command_mode_active()) return (command_mode & mode_move) ? complete() : 0;
    return start_mode(mode_move, lamp_move, "Move - select source");
}

int remove_key() {
    if (command_mode_active()) return (command_mode & mode_remove) ? complete() : 0;
    if (attribute_chord_held()) return held_chord(chord_remove);
    return start_mode(mode_remove, lamp_remove, "Remove - select playback or window item");
}

// CTRL + INCLUDE reads the DMX input first; INCLUDE pressed again takes what is live.
int include_key() {
    if (command_mode_active()) {
        if (!(command_mode & mode_include)) return 0;
        if (!command_state.include_capture) return complete();
        call_hook(H::grab_output_into_programmer);
        clear_command_mode(1);
        call_hook(H::mark_all_windows_dirty);
        return 1;
    }
    clear_key_modifiers();
    command_mode |= mode_include;
    lamp(lamp_include, 1);
    if (ctrl_held()) {
        call_hook(H::read_dmx_input_for_capture);
        command_state.include_capture = 1;
        command_mode |= mode_waiting;
        show_message("Capturing input. Select Int, Beam, Pos or Col and press ENTER", false);
        return 1;
    }
    if (shift_held()) {
        open_record_options();
        if (call_hook(H::heads_selected)) command_state.copy_kind = 3;
    } else {
        apply_held_keys(false);
    }
    return start_mode(mode_include, lamp_include, "Include - select playback or window item");
}

// Recording cues in sequence: once the first went somewhere, RECORD records the next one there.
// Returns -1 when the sequence has no destination yet.
int record_next_in_sequence() {
    if (!call_hook(H::record_multiple_on)) return -1;
    const int step = call_hook(H::record_multiple_step);
    if (step < 0) return -1;
    if (command_state.record_options_on_request) close_record_options_window();
    else call_hook(H::close_fast_dialog);
    if (step == 0) {
        call_hook(H::record_to_multiple_playback);
        return 1;
    }
    command_mode |= mode_record;
    call_hook(H::send_window_message, step, message_command, command_key_code, int(key_press | key_enter));
    return 1;
}

const char* record_prompt() {
    if (call_hook(H::record_multiple_on)) return "Record multiple cues - select playback or window item";
    const int kind = call_hook(H::record_prompt_kind);
    if ((kind & 3) == 1)
        return (kind & 4) ? "Record Merge Cue Only - select playback or window item"
                          : "Record Merge - select playback or window item";
    return (kind & 3) == 2 ? "Record Remove - select playback or window item" : "Record - select playback or window item";
}

int record_key() {
    if (const int next = record_next_in_sequence(); next >= 0) return next;
    if (command_mode & mode_record) return complete();
    if (command_mode_active()) clear_command_mode(1);
    // REC is on before the held keys are read: a snapshot asked for by THRU prompts for REC.
    clear_key_modifiers();
    command_mode |= uint16_t(mode_record | mode_waiting);
    lamp(lamp_record, 1);
    if (shift_held()) {
        open_record_options();
    } else if (call_hook(H::playback_selection_active)) {
        // With a playback's SELECT held, the programmer merges into its current step.
        call_hook(H::merge_into_current_playback, 0);
        return 1;
    } else {
        apply_held_keys(false);
    }
    call_hook(H::forget_record_multiple_target);
    if (item_touched()) return complete();
    show_message(record_prompt(), false);
    if (ctrl_held()) {
        if (call_hook(H::media_window_snapshot)) {
            show_message("Record MP Output snapshot. Select window item", false);
        } else {
            call_hook(H::read_dmx_input_for_capture);
            show_message("Record with capture input. Select window item", false);
        }
    }
    return 1;
}

// UPDATE in REC merges into the current playback's step; otherwise the cue or palette entry
// last included or applied takes the programmer, and without one the active cues do.
int update_key() {
    if (shift_held()) {
        call_hook(H::update_programmer_into_cues);
    } else if (command_mode & mode_record) {
        if (!call_hook(H::merge_into_current_playback, 1)) {
            show_message("No Cue Stack on current playback", true);
            clear_command_mode(0);
        } else {
            command_mode |= mode_waiting;
        }
        return 1;
    } else if (call_hook(H::update_pending_item) < 0) {
        call_hook(H::update_programmer_into_cues);
    }
    update_pending = UpdatePending{};
    lamp(lamp_update, 0);
    return 1;
}

int set_key() {
    // SET with BACKSPACE held: the operator asks for a backup of the show now.
    if (key_held(key_backspace)) {
        call_hook(H::request_autosave, 0);
        return 1;
    }
    if (shift_held()) {
        // SHIFT + SET: the item chosen takes an icon instead of a value.
        command_state.set_icon = 1;
        if (!command_mode_active()) {
            command_state.set_prompted = 0;
            show_message("Set Icon - select playback or window item", false);
            lamp(lamp_set, 1);
            command_mode |= uint16_t(mode_set | mode_waiting);
            return 1;
        }
        if (command_mode & mode_set) {
            call_hook(H::open_icon_chooser, call_hook(H::current_window_id));
            return 1;
        }
        clear_command_mode(1);
    }
    if (attribute_chord_held()) return held_chord(chord_set);
    if (command_mode_active()) {
        if (!(command_mode & mode_set)) {
            clear_command_mode(1);
        } else if (command_line_text[0] || command_state.set_prompted) {
            return complete();
        } else {
            command_state.set_prompted = 1;
            if (command_state.set_icon)
                call_hook(H::open_icon_chooser, call_hook(H::current_window_id));
            else
                call_hook_text(H::open_keyboard_dialog, "Enter text or value for window item",
                               call_hook(H::current_window_id));
            return 1;
        }
    }
    clear_key_modifiers();
    lamp(lamp_set, 1);
    command_mode |= uint16_t(mode_set | mode_waiting);
    if (item_touched()) {
        command_state.set_prompted = 1;
        if (command_line_text[0]) return complete();
        call_hook(H::window_edit_prompt, call_hook(H::current_window_id));
        return 1;
    }
    command_state.set_prompted = 0;
    // A value typed before SET is the value it sets: the prompt leaves it on the line.
    if (command_line_text[0])
        post_command_line_message("Set - select playback or window item", false);
    else
        show_message("Set - select playback or window item", false);
    return 1;
}

// SET with LEFT and RIGHT held asks the master for a resync, with UP and DOWN for a sync check.
int sync_chord(bool check) {
    if (setup_value(opt_show_data_sync_type) == 0) {
        show_message("Sync mode not enabled", true);
        return 1;
    }
    const uint32_t master = setup_value(opt_show_data_sync_ip);
    if (master == 0) {
        show_message("No master found", true);
        return 1;
    }
    if (!check) log_trace(28, 9, master, 0);
    call_hook(H::request_show_resync, check ? 1 : 0);
    show_message(check ? "Requesting sync check..." : "Requesting resync...", false);
    return 1;
}

// The chords that act whether or not recording is allowed; -1 for every other key.
int key_before_recording_checks(uint32_t code) {
    if (code == key_update && ctrl_held()) return call_hook(H::check_all_cues), 1;
    if (code == key_remove && ctrl_held()) return call_hook(H::fix_all_cues), 1;
    if (code == key_set && key_held(key_left) && key_held(key_right)) return sync_chord(false);
    if (code == key_set && key_held(key_up) && key_held(key_down_arrow)) return sync_chord(true);
    if (code == key_set && ctrl_held()) return call_hook(H::toggle_touch_calibration), 1;
    return -1;
}

}  // namespace

void reset_command_state() {
    command_mode = 0;
    command_state = CommandState{};
}

int handle_command_key(uint32_t key) {
    const uint32_t code = key_code_of(key);
    const uint32_t now = current_engine_tick();
    if (key_is_press(key)) {
        command_state.command_key_press_tick = now ? now : 1;   // 0 means no press
        return 0;
    }
    // A command key held long cancels the mode instead; RECORD and INCLUDE keep theirs.
    if (code != key_include && code != key_record && command_state.command_key_press_tick &&
        now > command_state.command_key_press_tick + long_hold_ticks) {
        clear_command_mode(0);
        command_state.command_key_press_tick = 0;
        return 0;
    }
    command_state.command_key_press_tick = 0;
    call_hook(H::close_keyboard_dialog);
    call_hook(H::close_select_dialog);
    if (const int acted = key_before_recording_checks(code); acted >= 0) return acted;
    if (start_flags.playback_start_mode || !call_hook(H::recording_allowed)) {
        show_message(start_flags.playback_start_mode ? "Action not allowed - Corvane started in Playback mode"
                                               : "Action not allowed - recording is disabled",
                     true);
        return 0;
    }
    // A slave out of step with its master records nothing; SET in SETUP still reaches the
    // options that bring it back in step.
    if (!call_hook(H::check_sync_allowed))
        return code == key_set && call_hook(H::current_window_id) == window_setup ? set_key() : 0;
    switch (code) {
    case key_select: return select_key();
    case key_undo:
        if (!call_hook(H::undo_enabled)) {
            show_message("Assign key changed to UNDO - use COPY instead", true);
            return 1;
        }
        // A pending mode is what UNDO takes back first; then the programmer's own edits.
        if (command_mode_active())
            cancel_all();
        else
            call_hook(H::undo_programmer, shift_held() ? 1 : 0);
        return 1;
    case key_copy: return copy_key();
    case key_update: return update_key();
    case key_remove: return remove_key();
    case key_set: return set_key();
    case key_move: return move_key();
    case key_include: return include_key();
    case key_record: return record_key();
    default: return 0;
    }
}

void close_record_options_window() {
    if (!command_state.record_options_on_request) return;
    call_hook(H::post_window_message, window_record_options, message_close);
    command_state.record_options_on_request = 0;
}

void clear_command_mode(int keep) {
    // Recording cues in sequence outlasts a cancel: RECORD flashes until the sequence ends.
    if (!keep && call_hook(H::record_multiple_on)) {
        lamp(lamp_record, 4);
        command_mode = 0;
        return;
    }
    if (command_state.record_options_on_request) close_record_options_window();
    else if (setup_value(opt_always_show_record_options)) call_hook(H::close_fast_dialog);
    if (command_mode & mode_record) {
        update_pending.stack_playback = update_pending.step = 65535;
        lamp(lamp_update, 0);
    }
    command_mode = 0;
    const CommandState before = command_state;
    command_state = CommandState{};
    command_state.drag_drop_move = before.drag_drop_move;
    if (before.keep_attribute_restriction) {
        command_state.record_attribute_mask = before.record_attribute_mask;
        command_state.record_attribute_groups = before.record_attribute_groups;
        command_state.record_attribute_restricted = before.record_attribute_restricted;
    }
    command_state.keep_attribute_restriction = before.keep_attribute_restriction;
    call_hook(H::end_record_command);
    call_hook(H::refresh_grids_after_patch_change);
    const bool drag = before.drag_drop_move;
    command_state.set_prompted = 1;
    clear_key_modifiers();
    if (!drag) lamp(lamp_move, 0);
    for (int l : {lamp_copy, lamp_record, lamp_remove, lamp_select, lamp_set, lamp_include, lamp_undo}) lamp(l, 0);
    call_hook(H::mark_window_dirty, window_record_options);
}

// The typed text before "@" selects heads (groups with GROUP pending); the rest stays typed.
void select_before_at(bool deselect_first) {
    char* at = std::strchr(command_line_text, '@');
    if (!at) return;
    char rest[sizeof command_line_text];
    std::snprintf(rest, sizeof rest, "%s", at);
    *at = 0;
    if (deselect_first) call_hook(H::deselect_all_heads);
    call_hook(H::select_from_command_line, is_key_pending(key_group) ? 1 : 0);
    set_command_line_text(rest);
}

// COPY: "source@destination" picks the source heads and keeps the destination typed; with a
// destination the heads are copied, or for a copy of heads into an item the destination waits.
int copy_enter() {
    const bool copy = (command_mode & mode_copy) != 0;
    if (copy && !command_state.copy_destination_entered && std::strchr(command_line_text, '@')) {
        select_before_at(true);
        set_command_line_text(command_line_text + 1);   // the destination without its "@"
        command_state.copy_destination_entered = 1;
    }
    if (copy && !command_state.copy_destination_entered) {
        if (call_hook(H::heads_selected) || command_state.copy_kind != 6) return -1;
        call_hook(H::select_from_command_line, is_key_pending(key_group) ? 1 : 0);
        show_message("Select destination heads", false);
        return 1;
    }
    if (!command_state.copy_destination_entered) return -1;
    if (command_state.copy_kind == 6) {
        std::snprintf(command_state.copy_destination_text, sizeof command_state.copy_destination_text, "%s",
                      command_line_text);
        command_state.copy_destination_groups = is_key_pending(key_group);
        show_message("Select item to copy heads in", false);
        return 1;
    }
    call_hook(H::copy_head_data);
    command_state.copy_destination_entered = 0;
    clear_key_modifiers();
    clear_command_mode(1);
    return 1;
}

int handle_enter_key(uint32_t key, int window) {
    const bool typed_by_hand = (key & (key_from_pc | key_from_panel)) != 0;
    if (!typed_by_hand) clear_key_modifiers();
    // The hidden screen swap for a desk wired with its screens the other way round.
    if (strcasecmp(command_line_text, "cvrox417") == 0) {
        call_hook(H::toggle_external_screen);
        show_message("Toggled using External", false);
        return 1;
    }
    if (const int copied = copy_enter(); copied >= 0) return copied;
    const bool dialog_open = call_hook(H::select_dialog_open) || call_hook(H::confirm_dialog_open) ||
                             call_hook(H::keyboard_dialog_open);
    if (!dialog_open && !(command_mode & (mode_copy | mode_move))) {
        if (window != window_patch && command_line_text[0]) {
            // ALL + ENTER from a replayed or screen key: the heads at or above the typed level.
            if (key_held(key_all) && !typed_by_hand && !is_key_pending(key_position) && !is_key_pending(key_colour) &&
                !is_key_pending(key_beam)) {
                call_hook(H::select_heads_at_level_command);
                return 1;
            }
            if (std::strchr(command_line_text, '@')) {
                if (is_key_pending(key_group)) select_before_at(false);
                call_hook(H::level_command_enter, int(key_press | key_enter), 0);
                clear_key_modifiers();
                return 1;
            }
        }
        if (run_service_command()) return 1;
        const uint32_t always = setup_value(opt_keypad_always_selects);
        if ((always != 0 || is_key_pending(key_head)) && !command_mode_active()) {
            if (command_line_numeric() && (!keypad_selects_palettes() || !input_state.keypad_palette_key_pressed)) {
                call_hook(H::select_from_command_line, is_key_pending(key_group) ? 1 : 0);
                return 1;
            }
            if (!command_line_text[0] && always == 2) {
                show_message("Strict keyboard mode - use SET", true);
                return 1;
            }
        }
        // RECORD or INCLUDE (or REMOVE with text) and a typed playback number: its select button.
        const bool rec_inc = (command_mode & (mode_record | mode_include)) || ((command_mode & mode_remove) && command_line_text[0]);
        const bool capturing = (command_mode & mode_include) && command_state.include_capture;
        if (rec_inc && keypad_selects_palettes() && typed_by_hand && !item_touched() && !capturing) {
            if (call_hook(H::fast_dialog_open)) call_hook(H::close_fast_dialog);
            window = key_target_window();
            if (!any_key_pending()) {
                call_hook(H::press_playback_button_command);
                return 1;
            }
        }
    }
    call_hook(H::send_window_message, window, message_command, command_key_code, int(key));
    clear_key_modifiers();
    return 1;
}

bool mark_set_prompted() {
    const bool before = command_state.set_prompted != 0;
    command_state.set_prompted = 1;
    return before;
}

void quick_set_current_item() {
    if (command_state.quick_set_busy) return;
    command_state.quick_set_busy = true;
    if (desk_locked) {
        show_message("Desk is locked", true);
    } else if (!call_hook(H::recording_allowed)) {
        show_message("Recording not allowed", true);
    } else if (!command_mode_active() && !command_line_text[0] && !call_hook(H::keyboard_dialog_open) &&
               !call_hook(H::select_dialog_open)) {
        const int window = call_hook(H::current_window_id);
        if (window != window_none) {
            // The item the button stands for is the one SET takes, not an item touched before.
            if (item_touched()) call_hook(H::forget_window_item_touch, window);
            handle_command_key(key_press | key_set);
            handle_command_key(key_set);
            if (!shift_held()) call_hook(H::send_window_message, window, message_command, command_key_code,
                                         int(key_press | key_enter));
        }
    }
    command_state.quick_set_busy = false;
}
