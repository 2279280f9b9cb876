// The show model first: one of its records has a field that Qt's keywords would take.
#include "core/show/show_records.h"

#include "console/shell/layout_buttons.h"

#include <cstdio>
#include <strings.h>

#include "console/shell/desk_controls.h"
#include "console/shell/panel_modes.h"
#include "console/shell/window_layouts.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/fast_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "core/engine/control_surface.h"
#include "core/input/command_keys.h"
#include "core/input/console_services.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_tables.h"

GlobalPrompt global_prompt;

namespace {

constexpr int global_window = 109;
constexpr int record_options_window = 22;
constexpr int first_layout_button = 200, last_layout_button = 219, labelled_layout_buttons = 12;
// The extra row repeats the layout buttons: 500 less the offset is 200, the first of them.
constexpr int first_extra_button = 500, last_extra_button = 512, extra_row_offset = 300;
constexpr uint16_t code_button = 303, code_item = 311, code_key = 300, code_encoder = 305, code_cancel = 312;
constexpr int first_playback_button = 300, last_playback_button = 329, first_wing_button = 330, last_wing_button = 359;
constexpr uint32_t select_button = 3;
constexpr uint16_t prompt_playback_name = 1, prompt_playback_confirm = 2, prompt_naming = 3, prompt_monitors = 4, prompt_overwrite = 5;
constexpr uint32_t all_monitor_rows = 15;
constexpr int style_plain = 0, style_layout = 2;

bool extra_row_shown() { return layout_buttons_always_active() || panel_state.wing_mode != 0; }

void finish_mode(const char* comment) {
    // A null comment leaves the message line as it stands, for calls that did not succeed.
    if (comment) show_message(comment, false);
    clear_command_mode(1);
    update_layout_buttons();
}

// Only a lone "Y" or "y" agrees; "yes" or an empty line counts as a refusal.
bool answered_yes() { return strcasecmp(command_line_text, "Y") == 0; }

void save_command_line() {
    // The answer to a dialog arrives in the command line, so text typed before the question is
    // kept here and put back by finish_global_prompt(). Longer text is cut to the buffer.
    std::snprintf(global_prompt.saved_command_line, sizeof global_prompt.saved_command_line, "%s", command_line_text);
}

void record_layout(int n) {
    // The mask 0 is also what monitor_mask_of() returns when all four monitors are chosen.
    const bool recorded = record_window_layout(n, 0) != 0;
    finish_mode(recorded ? "Recorded layout" : nullptr);
}

// The command mode decides what a layout button does.
int layout_button(int button) {
    // The soft buttons are the pending command's Record Options then: a layout press must not end
    // that command.
    if (command_state.record_options_on_request && window_is_open(record_options_window)) return 1;
    // Layouts count from 1: button 200 is layout 1 and button 219 is layout 20.
    const int n = button - first_layout_button + 1;
    const WindowLayout* stored = window_layout_table[n];
    if (command_mode & mode_set) {
        // An empty slot cannot be named; the command mode stays, so another button can be pressed.
        if (!stored) return 0;
        // Without typed text the keyboard opens and the command waits: finish_global_prompt()
        // names the layout kept in prompt_layout when ENTER comes.
        if (!command_line_text[0]) {
            global_prompt.global_prompt_state = prompt_naming;
            global_prompt.prompt_layout = uint16_t(n);
            open_keyboard_dialog(global_window, "Enter text for naming layout", "");
            return 1;
        }
        name_window_layout(n, command_line_text);
        close_keyboard_dialog();
        finish_mode("Named layout");
    } else if (command_mode & mode_record) {
        close_keyboard_dialog();
        // This branch comes before the test for a stored layout, so in a wing mode the monitor
        // question is asked and the overwrite question is not.
        if (panel_state.wing_mode) {
            // The Halvard screens: the layout keeps the windows of the monitors chosen.
            save_command_line();
            global_prompt.prompt_choice = all_monitor_rows;
            global_prompt.global_prompt_state = prompt_monitors;
            global_prompt.prompt_layout = uint16_t(n);
            begin_select_choices();
            for (const char* row : {"External 2", "External 1", "Left", "Right"}) add_select_choice(row, 0, 0);
            open_select_dialog_current(global_window, "Choose monitor mask for Layout", &global_prompt.prompt_choice);
        } else if (stored) {
            // Recording over a layout asks first; a name typed before REC still names it.
            save_command_line();
            global_prompt.global_prompt_state = prompt_overwrite;
            global_prompt.prompt_layout = uint16_t(n);
            open_confirm_dialog(global_window, "Overwrite Layout - are you sure?");
        } else {
            record_layout(n);
        }
    } else if (command_mode & mode_remove) {
        remove_window_layout(n);
        finish_mode("Removed layout");
    } else if (command_mode & mode_move) {
        // A move takes two presses. The first keeps the button's id, which is never 0, so 0 can
        // mean that no source is chosen. Pressing 203 and then 207 moves layout 4 to layout 8.
        if (!global_prompt.pending_layout_move) {
            show_message("Move - select destination Layout", false);
            global_prompt.pending_layout_move = button;
            return 1;
        }
        const int from = global_prompt.pending_layout_move - first_layout_button + 1;
        // Cleared whether or not the move succeeds, so that the next move starts with its source
        // again.
        global_prompt.pending_layout_move = 0;
        const bool moved = move_window_layout(from, n) != 0;
        clear_command_mode(1);
        if (moved) show_message("Moved layout", false);
        update_layout_buttons();
    } else {
        // A press outside a command also forgets a move left half done; otherwise a later move
        // would take its first press for the destination.
        global_prompt.pending_layout_move = 0;
        recall_window_layout(n);
    }
    return 1;
}

// Button 3, the select button unless the playback says otherwise, pressed and let go at once.
void tap_select_button(uint32_t playback) {
    engine::press_fader_button(playback, select_button, 1);
    engine::press_fader_button(playback, select_button, 0);
}


}  // namespace

void update_layout_buttons() {
    for (int id = first_layout_button; id < first_layout_button + labelled_layout_buttons; ++id) {
        const int n = id - first_layout_button + 1;
        if (const WindowLayout* l = window_layout_table[n]) {
            // A layout name longer than 15 characters is cut on the button.
            char label[16];
            if (l->name[0]) std::snprintf(label, sizeof label, "%s", l->name);
            else std::snprintf(label, sizeof label, "Layout %i", n);
            set_soft_button_ctrl(id, label, "", "", global_window, id, style_layout);
        } else {
            set_soft_button_ctrl(id, "", "", "", global_window, id, style_plain);
        }
    }
    update_desk_controls();
    // Ids 300 to 359, the playback and wing buttons, only get this window as their target here;
    // their labels are not touched.
    for (int id = first_playback_button; id <= last_wing_button; ++id) set_soft_button_target(id, global_window, id);
    if (!extra_row_shown()) return;
    for (int id = first_extra_button; id < first_extra_button + labelled_layout_buttons; ++id) {
        const WindowLayout* l = window_layout_table[id - first_extra_button + 1];
        // Unlike the main row, a stored layout without a name shows no text here, only the layout
        // style.
        const char* name = l ? l->name : "";
        set_soft_button(id, name, "", "", global_window, id, l ? style_layout : style_plain);
        set_soft_button_ctrl(id, name, "", "", global_window, id, l ? style_layout : style_plain);
    }
}

int layout_button_pressed(int, int button) {
    // Moves the extra row onto the layout buttons: 503 becomes 203, layout 4. While the row is
    // hidden, these ids are not treated as layout buttons.
    if (extra_row_shown() && button >= first_extra_button && button <= last_extra_button) button -= extra_row_offset;
    if (button >= first_layout_button && button <= last_layout_button) return layout_button(button);
    if (button >= first_playback_button && button <= last_playback_button)
        tap_select_button(uint32_t(button - first_playback_button));
    else if (button >= first_wing_button && button <= last_wing_button) {
        // The playbacks of the first wing whose setup word has the split bit.
        const int first = first_split_wing_playback();
        // A negative result means that there is no such wing, and the press does nothing.
        // Otherwise button 335 taps the sixth playback from the first.
        if (first >= 0) tap_select_button(uint32_t(first + button - first_wing_button));
    }
    else if (button >= first_desk_control && button <= last_desk_control)
        desk_control_pressed(button);
    return 1;
}

namespace {

// The rows list the monitors from the last; on the Halvard screens bit n stands for monitor n.
uint32_t monitor_mask_of(uint32_t rows) {
    if (rows == all_monitor_rows) return 0;
    if (!panel_state.wing_mode) return rows;
    uint32_t mask = 0;
    // Reverses the four bits: rows 0 and 2, "External 2" and "Left", are 5 and become bits 3 and
    // 1, which is 10.
    for (int bit = 0; bit < 4; ++bit)
        if (rows & (1u << bit)) mask |= 1u << (3 - bit);
    return mask;
}

}  // namespace

void begin_playback_name_prompt() { global_prompt.global_prompt_state = prompt_playback_name; }

// Keeps what finish_global_prompt() needs to run the button again. With always set, the button
// runs whatever the answer is; without it, only after a yes.
void begin_playback_button_confirm(int playback, int button, bool always) {
    global_prompt.global_prompt_state = prompt_playback_confirm;
    global_prompt.prompt_playback = uint16_t(playback);
    global_prompt.prompt_button = uint16_t(button);
    global_prompt.prompt_always = always ? 1 : 0;
}

void finish_global_prompt() {
    // Once a branch goes ahead it clears the state before it acts, so a second ENTER does not
    // answer the same prompt twice.
    GlobalPrompt& p = global_prompt;
    if (p.global_prompt_state == 0) {
        // No prompt of the global window is waiting: the ENTER is not its.
    } else if (p.global_prompt_state == prompt_playback_name) {
        // Enter before a playback was chosen keeps waiting.
        if (playback_being_named.playback == 0xFFFF) return;
        // The choice is copied and reset before the naming runs, so it cannot carry over into the
        // next prompt.
        const PlaybackBeingNamed named = playback_being_named;
        playback_being_named = PlaybackBeingNamed{};
        p.global_prompt_state = 0;
        const bool ok = name_playback_stack(named.page, named.playback) != 0;
        close_keyboard_dialog();
        clear_command_mode(1);
        if (ok) clear_message();   // "Playback empty" stays to be read
    } else if (p.global_prompt_state == prompt_playback_confirm) {
        p.global_prompt_state = 0;
        close_confirm_dialog();
        // The answer has to be read before clear_message(), which empties the command line it
        // stands in.
        const bool yes = answered_yes();
        if (!p.prompt_always) {
            clear_message();
            if (!yes) {
                clear_command_mode(0);
                return;
            }
            set_command_line_text("Y");   // clearing the question emptied the typed answer
        }
        // The playback reads the answer from the command line.
        if (command_mode & mode_active_mask) engine::run_fader_button(p.prompt_playback, p.prompt_button, 1);
    } else if (p.global_prompt_state == prompt_monitors) {
        p.global_prompt_state = 0;
        close_select_dialog();
        set_command_line_text(p.saved_command_line);
        // No monitor ticked means that nothing is recorded: the command ends here. This must be
        // tested on the rows themselves, because a mask of 0 stands for all monitors after the
        // conversion.
        if (p.prompt_choice == 0) {
            clear_command_mode(0);
            clear_message();
            update_layout_buttons();
            return;
        }
        const bool recorded = record_window_layout(p.prompt_layout, monitor_mask_of(p.prompt_choice)) != 0;
        finish_mode(recorded ? "Recorded layout" : nullptr);
    } else if (p.global_prompt_state == prompt_naming) {
        p.global_prompt_state = 0;
        // The layout may have gone meanwhile; naming it then only reports that.
        if (name_window_layout(p.prompt_layout, command_line_text)) finish_mode("Named layout");
        else update_layout_buttons();
        // Closed only after the typed text has been used as the name.
        close_keyboard_dialog();
    } else if (p.global_prompt_state == prompt_overwrite) {
        p.global_prompt_state = 0;
        close_confirm_dialog();
        if (!answered_yes()) {
            clear_command_mode(0);
            clear_message();
            update_layout_buttons();
            return;
        }
        // The command line now holds the "Y" of the answer; without this the layout could take
        // that for its name.
        set_command_line_text(p.saved_command_line);
        record_layout(p.prompt_layout);
    }
}

void cancel_global_prompt() {
    // Closes every kind of dialog that a prompt can use without asking which one is open. The
    // command mode and a half-done layout move stay as they are.
    global_prompt.global_prompt_state = 0;
    close_confirm_dialog();
    close_select_dialog();
    close_fast_dialog();
    close_keyboard_dialog();
    clear_message();
}

int global_window_proc(int message, uint16_t code, int parameter) {
    // Other messages are accepted without effect; the result is 1 in every case, even when
    // layout_button() returned 0.
    if (message != message_command) return 1;
    if (code == code_button || code == code_item) {
        layout_button_pressed(global_window, parameter);
    } else if (code == code_encoder) {
        desk_encoder_turned(global_window, parameter);
    } else if (code == code_cancel) {
        // Forgets the waiting question and the source of a move, so a later ENTER or layout press
        // does not act on them.
        global_prompt.pending_layout_move = 0;
        global_prompt.global_prompt_state = 0;
    } else if (code == code_key && key_is_press(uint32_t(parameter)) && key_code_of(uint32_t(parameter)) == key_enter) {
        // Enter from the panel and the PC keyboard carries its source bits.
        finish_global_prompt();
    }
    return 1;
}
