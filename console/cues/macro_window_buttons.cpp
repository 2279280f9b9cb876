// The MACRO window's soft buttons, dialogs and encoders.
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "console/cues/automation_list.h"
#include "core/remote/automations.h"
#include "console/cues/macro_window.h"
#include "console/cues/macro_window_steps.h"
#include "core/input/command_key_macros.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_macros.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/head_macros.h"
#include "core/show/show_records.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/confirm_dialog.h"
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

// ask_lamp compares these two: when the setup option holds this value, the lamp question is
// skipped and answered with "Y".
constexpr uint32_t option_confirmation_requests = 45, never_confirm = 1;
constexpr int head_macros_window_id = 6;

// The list order differs from the stored values, so callers look up the index: the value 4 is the
// third entry, index 2. The values must fit the four bits that macro_dialog_answer keeps.
const SelectChoice timing_choices[4] = {{0, "Immediate"}, {2, "Ext Time Code"}, {4, "Int Time Code"}, {1, "Old macros"}};
const SelectChoice record_option_choices[3] = {{0, "Keys"}, {2, "Cv Keys"}, {1, "Functions"}};

// The in-built macros in the order the dialog lists them; their names are the recorder's.
const uint16_t inbuilt_codes[] = {
    4864, 4865, 4866, 4867, 4868, 4869, 4870, 4871, 4872, 4873, 4874, 4875, 4876, 4877, 4878, 4879, 4880, 4881,
    4097, 4098, 4099, 4100, 4101, 4102, 4110, 4111, 4112, 4113, 4114, 4115, 4116, 4117, 4118, 4119, 4120, 4121,
    4127, 4122, 4123, 4124, 4125, 4126, 4128, 4352, 4353, 4354, 4355, 4103, 4104, 4105, 4106, 4107, 4108, 4109,
    4608, 4609, 4610, 4611, 4612, 4613, 4614, 4615, 4616, 4617, 4618, 4619, 5120, 5121, 5124, 5125, 5122, 5123,
    5128, 5129, 5126, 5127, 5132, 5133, 5130, 5131, 5154, 5155, 5156, 5157, 5158, 5159, 5160, 5161, 5162,
};
constexpr int inbuilt_count = int(sizeof inbuilt_codes / sizeof inbuilt_codes[0]);

// Filled at the first call and kept in static storage, so the pointer stays valid after the
// return, while the dialog shows the list. Each entry's value is the macro code itself, which
// macro_dialog_answer passes on to make_command_key_macro.
const SelectChoice* inbuilt_choices() {
    static SelectChoice choices[inbuilt_count];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < inbuilt_count; ++i) {
            // A code without a name gets an empty text, since a null pointer must not reach "%s".
            const char* name = command_macro_name(inbuilt_codes[i]);
            choices[i].value = inbuilt_codes[i];
            std::snprintf(choices[i].text, sizeof choices[i].text, "%s", name ? name : "");
        }
        made = true;
    }
    return choices;
}

// The view number is the low byte of the window's view field. A missing window gives 0, which is
// also macro_view_macros.
uint16_t view_of(int id) {
    const ConsoleWindow* w = console_window(id);
    return w ? uint16_t(w->view & 0xff) : 0;
}

// Items count from 0 while macros count from 1, hence the + 1 where an item becomes a macro
// number. A missing window gives 0, the same as the first item.
uint32_t cursor_item(int id) {
    const ConsoleWindow* w = console_window(id);
    return w ? w->cursor : 0;
}

// Items run along the rows: with 7 columns, cursor 16 lies in row 2. A missing window or a column
// count of 0 gives row 0 instead of a division by zero.
uint32_t cursor_row(int id) {
    const ConsoleWindow* w = console_window(id);
    return w && w->columns ? w->cursor / w->columns : 0;
}

// The macro under the cursor of the MACROS view.
KeyMacro* cursor_macro(int id) { return key_macro(cursor_item(id) + 1); }

void button(int b, const char* l1, const char* l2, int id, int style) { set_soft_button(b, l1, l2, "", id, b, style); }

// Blanks 400 to 419 first and then attaches the two encoders this window uses. macro_soft_buttons
// calls it before macro_encoder_legends, which writes the texts of 400 and 404.
void label_encoders(int id) {
    for (int e = 400; e < 420; ++e) set_soft_button(e, "", "", "", id, e, 0);
    attach_encoder(404, id, 404);
    attach_encoder(400, id, 400);
}

}  // namespace

// Encoder 404 gets a legend just when the DATA view's cursor stands on the Time cell of an
// existing step; key_macro_step_time_value returns 0 for other cells, and the legend is then
// blanked. Encoder 400 shows the record option in every view.
void macro_encoder_legends(int id) {
    char label[40] = "", text[40] = "";
    uint32_t value = 0;
    if (view_of(id) == macro_view_data &&
        key_macro_step_time_value(cursor_item(id), uint32_t(macro_window_state().chosen), key_macro_step_columns, label,
                                  text, &value))
        set_encoder_legend(404, label, text, "", id, 404, 2, 0);
    else
        set_encoder_legend(404, "", "", "", id, 404, 0, 0);
    char option[40];
    format_value_table_name(option, sizeof option, record_option_choices, 3, macro_window_state().record_options);
    set_encoder_legend(400, "Macro", "Rec Options", option, id, 400, 2, 0);
}

namespace {

// The pending code is stored first because macro_dialog_answer reads it to learn what was asked.
// When confirmation is switched off, "Y" is put on the command line and the answer routine is
// called directly, so both ways reach the lamps through the same code.
void ask_lamp(int id, uint16_t pending, const char* question) {
    macro_window_state().pending = pending;
    if (setup_option_equals(option_confirmation_requests, never_confirm)) {
        set_command_line_text("Y");
        macro_dialog_answer(id);
        return;
    }
    open_confirm_dialog(id, question);
}

// Returns 1 for each button it knows, even when there is no macro under the cursor and nothing
// happens, and 0 for the others.
int macros_view_button(int id, int b, bool shift) {
    switch (b) {
    case 206:
        // Shift + STOP ALL also needs the cursor's macro to be running; macro_soft_buttons shows
        // the two STOP legends under the same condition.
        if (KeyMacro* m = cursor_macro(id); m && (m->run_flags & macro_running)) {
            if (shift) {
                stop_all_key_macros();
                post_command_line_message("All macros stopped", false);
            } else {
                stop_key_macro(m->number);
                post_command_line_message("Macro stopped", false);
            }
        }
        return 1;
    case 207:
        if (shift) {
            char text[40];
            std::snprintf(text, sizeof text, "Fixed %i TC tracks", link_stack_track_macros());
            post_command_line_message(text, false);
        } else if (KeyMacro* m = cursor_macro(id)) {
            // Nothing is assigned yet. Recording is switched off and current_key_macro names the
            // macro that waits for the key press.
            key_macro_assigning = true;
            key_macro_recording = false;
            current_key_macro = m->number;
            post_command_line_message("Press key to assign macro to", false);
        }
        return 1;
    case 208:
        if (KeyMacro* m = cursor_macro(id)) {
            // The trigger and its modifier are each a kind and a code; all four go to 0 before
            // key_macro_changed reports the edit.
            m->trigger_kind = m->trigger_code = m->modifier_kind = m->modifier_code = 0;
            key_macro_changed(m);
            post_command_line_message("Deassigned key from macro", false);
        }
        return 1;
    case 209: ask_lamp(id, macro_pending_lamp_on, "Lamp on all heads?"); return 1;
    case 210: ask_lamp(id, macro_pending_lamp_off, "Lamp off all heads?"); return 1;
    case 211:
        // The head macros window is opened before the soft button is sent to it, so that button
        // 211 acts on an open window.
        mark_window_dirty(head_macros_window_id);
        send_window_message(head_macros_window_id, message_command, command_open, 0);
        send_window_message(head_macros_window_id, message_command, command_soft_button, 211);
        return 1;
    default: return 0;
    }
}

}  // namespace

// The legends depend on the view, the recording flags, the cursor's macro and the recording
// permission, so this has to run again after one of them changes. It blanks 200 to 219 first, so
// nothing from the previous view is left over, and removes forbidden buttons last.
void macro_soft_buttons(int id) {
    const uint16_t view = view_of(id);
    const bool may_record = recording_allowed() != 0;
    // Stays null outside the MACROS view, where the cursor item is not a macro number.
    const KeyMacro* cursor = view == macro_view_macros ? cursor_macro(id) : nullptr;
    for (int b = 200; b < 220; ++b) button(b, "", "", id, 0);
    // The lowest style bit is set on the button of the view now shown.
    button(200, "VIEW", "MACROS", id, view == macro_view_macros ? 0x003 : 0x002);
    button(201, "VIEW", "DATA", id, view == macro_view_data ? 0x003 : 0x002);
    button(202, "VIEW", "AUTOM", id, view == macro_view_autom ? 0x103 : 0x102);
    if (view == macro_view_macros) {
        button(203, "INBUILT", "MACRO", id, 0x202);
        button(204, "SET", "TIMING", id, 0x002);
        // START stands for an empty number, or for a recording under way; a number that already
        // holds a macro reads REPLACE.
        if (key_macro_recording || !cursor) button(205, "START", "MACRO", id, key_macro_recording ? 0x200 : 0x202);
        else button(205, "REPLACE", "MACRO", id, 0x202);
        // Recording is tested before running, the same precedence that macro_button gives button
        // 206.
        if (key_macro_recording) {
            button(206, "END", "MACRO", id, 0x002);
        } else if (cursor && (cursor->run_flags & macro_running)) {
            button(206, "STOP", "MACRO", id, 0x002);
            set_soft_button_shifted(206, "STOP ALL", "MACROS", "", id, 206, 0x002);
        } else {
            button(206, "END", "MACRO", id, 0);
        }
        // ASSIGN, its shifted FIX TC TRACKS and DEASSIGN share this style, which loses the 0x002
        // bit while recording or when the cursor's number is empty.
        const int assign = key_macro_recording || !cursor ? 0x100 : 0x102;
        button(207, "ASSIGN", "MACRO", id, assign);
        set_soft_button_shifted(207, "FIX", "TC TRACKS", "", id, 207, assign);
        button(208, "DEASSIGN", "MACRO", id, assign);
        button(209, "LAMP ON", "ALL", id, 0x202);
        button(210, "LAMP OFF", "ALL", id, 0x002);
        button(211, "HEAD", "MACROS", id, 0x002);
    } else if (view == macro_view_data) {
        button(203, "INBUILT", "MACRO", id, 0x202);
        button(204, "SET", "TIMING", id, 0x002);
        button(205, "REC", "INSERT", id, key_macro_inserting ? 0x200 : 0x202);
        button(206, "END", "MACRO", id, key_macro_recording ? 0x002 : 0);
        button(209, "RETIME", "", id, 0x002);
        button(210, "REORDER", "", id, 0x002);
    } else {
        button(205, "INSERT", "AUTOM", id, 0x002);
    }
    // Leaves 200, 201 and 209 to 211, the same buttons that macro_button accepts when recording is
    // disabled. The two sets have to be changed together.
    if (!may_record) {
        for (int b = 202; b <= 208; ++b) button(b, "", "", id, 0);
        for (int b = 212; b <= 219; ++b) button(b, "", "", id, 0);
    }
    label_encoders(id);
    soft_button_owner_window = id;
    macro_encoder_legends(id);
    reset_encoder_order();
}

// Checks the permission first, then the view buttons, then the AUTOM view, and after that the
// buttons of MACROS and DATA. Buttons that open a list return at once, since their result arrives
// later through macro_dialog_answer. Returns 0 when the button is refused or has no meaning in the
// view.
int macro_button(int id, int b) {
    const uint16_t view = view_of(id);
    MacroWindowState& st = macro_window_state();
    const bool shift = shift_held();
    if (!recording_allowed() && !(b >= 200 && b <= 201) && !(b >= 209 && b <= 211)) {
        post_command_line_message("Change of macro data not allowed - recording disabled", true);
        return 0;
    }
    // The button number gives the view directly: 201 - 200 = 1, macro_view_data. The legends are
    // redrawn after the change because they read the view back from the window.
    if (b >= 200 && b <= 202) {
        macro_window_set_view(id, uint16_t(b - 200), 0);
        macro_soft_buttons(id);
        mark_window_dirty(id);
        return 1;
    }
    int done = 0;
    // Every path of this block returns, so the switch below deals with just the MACROS and DATA
    // views.
    if (view == macro_view_autom) {
        if (b != 205) return 0;
        if (insert_automation(cursor_row(id))) post_command_line_message("Inserted autom", false);
        else post_command_line_message("Out of space for autom", true);
        mark_window_dirty(id);
        return 1;
    }
    switch (b) {
    case 203:
        // An occupied number is refused before the list opens, because the answer creates the
        // macro without asking about a replacement.
        if (key_macro(cursor_item(id) + 1)) {
            post_command_line_message("Macro already assigned", true);
            return 0;
        }
        // The dialog returns only a typed value; this code tells macro_dialog_answer which
        // question it belongs to.
        st.pending = macro_pending_inbuilt;
        open_select_dialog(id, "In-built macros", inbuilt_choices(), inbuilt_count, 0, nullptr, nullptr);
        return 1;
    case 204:
        st.pending = macro_pending_timing;
        open_select_dialog(id, "Set macro timing", timing_choices, 4,
                           find_value_table_index(timing_choices, 4, int32_t(key_macro_default_timing)), nullptr, nullptr);
        return 1;
    // Encoder 400, which carries the "Rec Options" legend, arrives here as a button code.
    case 400:
        st.pending = macro_pending_record_options;
        open_select_dialog(id, "Set macro record options", record_option_choices, 3,
                           find_value_table_index(record_option_choices, 3, st.record_options), nullptr, nullptr);
        return 1;
    case 205:
        // In the DATA view new steps are recorded into the chosen macro at the cursor's row; in
        // the MACROS view the whole macro under the cursor is recorded.
        if (view == macro_view_data) {
            start_key_macro_insert(uint16_t(st.chosen), uint16_t(cursor_row(id)), uint32_t(st.record_options));
        } else {
            // REC on the cursor's macro; the mode stays while the replace question waits.
            command_mode |= mode_record;
            const int result = window_item_operation(id, cursor_item(id), cursor_item(id));
            if (result != item_op_confirming) command_mode &= uint16_t(~mode_record);
            // Both confirmation bits are dropped after a failure. A pending bit left behind would
            // make macro_dialog_answer keep the set and record modes.
            if (result == item_op_failed) {
                post_command_line_message("Unable to record", true);
                if (ConsoleWindow* w = console_window(id)) w->state &= uint16_t(~(window_confirm_pending | window_confirmed_yes));
            }
        }
        done = 1;
        break;
    case 206:
        // A running recording is ended from either view; only without one does the button stop the
        // cursor's macro, and that just in the MACROS view.
        if (key_macro_recording) end_key_macro_recording();
        else if (view == macro_view_macros) macros_view_button(id, b, shift);
        done = 1;
        break;
    case 209:
    case 210:
        // The two numbers are shared: RETIME and REORDER in the DATA view, lamp on and off in the
        // MACROS view. No legend depends on the order or times of the steps, so this branch
        // redraws only the window.
        if (view == macro_view_data) {
            if (b == 209) make_key_macro_times_rising(uint16_t(st.chosen));
            else sort_key_macro_steps(uint16_t(st.chosen));
            mark_window_dirty(id);
            return 1;
        }
        return macros_view_button(id, b, shift);
    default:
        // Buttons not handled above, such as ASSIGN or DEASSIGN, belong to the MACROS view alone.
        if (view != macro_view_macros) return 0;
        done = macros_view_button(id, b, shift);
        break;
    }
    // Starting, ending or assigning changes the flags that choose the legends, so the buttons are
    // drawn anew.
    macro_soft_buttons(id);
    mark_window_dirty(id);
    return done;
}

// Serves both as the answer to a dialog and, when nothing is pending, as Enter on the cells. The
// pending code is taken and zeroed at the start, so one question is answered once. The answer
// itself is read from command_line_text.
int macro_dialog_answer(int id) {
    MacroWindowState& st = macro_window_state();
    const uint16_t pending = st.pending;
    st.pending = 0;
    const ConsoleWindow* w = console_window(id);
    if (pending == 0) {
        const uint16_t view = view_of(id);
        // Outside the MACROS view, Enter without a command means editing the cell, so the set mode
        // is added here. In the MACROS view no mode is added and the item under the cursor is
        // operated instead.
        if (!(command_mode & 0x8ff) && view != macro_view_macros) command_mode |= mode_set;
        if (command_mode & 0x8ff) {
            apply_command_to_selection(id, window_key_press | 13);
            // While a confirmation is still open the modes stay, because the confirmed operation
            // needs them.
            if (!(console_window(id)->state & window_confirm_pending)) command_mode &= uint16_t(~(mode_set | mode_record));
        } else if (w) {
            window_item_operation(id, w->cursor, w->cursor);
        }
        mark_window_dirty(id);
        return 1;
    }
    char typed[32];
    // The text is copied before the next line empties the command line.
    std::snprintf(typed, sizeof typed, "%s", command_line_text);
    set_command_line_text("");
    // strtol gives 0 for an empty text, and 0 is also a real choice ("Immediate", "Keys"). This
    // flag tells a cancelled list from that choice.
    const bool answered = typed[0] != 0;
    const long value = std::strtol(typed, nullptr, 10);
    switch (pending) {
    case macro_pending_lamp_on:
    case macro_pending_lamp_off:
        close_confirm_dialog();
        // Upper or lower case y confirms; any other text, an empty one included, leaves the lamps
        // alone.
        if (strcasecmp(typed, "Y") == 0) {
            lamp_on_off(pending == macro_pending_lamp_on ? 1 : 0);
        } else {
            post_command_line_message("Not confirmed", true);
        }
        break;
    case macro_pending_timing:
        close_select_dialog();
        if (!answered) {
            post_command_line_message("Cancelled", false);
            break;
        }
        // Only the low four bits hold the mode chosen here, and the rest of timing is kept: 0x14
        // with the choice 2 becomes 0x12. The choice also becomes the default for new recordings,
        // even if the chosen macro does not exist.
        if (KeyMacro* m = key_macro(uint32_t(st.chosen))) m->timing = (m->timing & ~0xfu) | (uint32_t(value) & 0xf);
        key_macro_default_timing = uint32_t(value) & 0xf;
        post_command_line_message("Set macro mode", false);
        break;
    case macro_pending_inbuilt:
        close_select_dialog();
        if (!answered) {
            post_command_line_message("Cancelled", false);
            break;
        }
        post_command_line_message(make_command_key_macro(uint16_t(w ? w->cursor + 1 : 0), uint32_t(value))
                                      ? "Created macro"
                                      : "Failed to create macro",
                                  false);
        // The number under the cursor may now hold a macro, which turns START into REPLACE and
        // enables ASSIGN.
        macro_soft_buttons(id);
        break;
    case macro_pending_record_options:
        close_select_dialog();
        if (!answered) {
            post_command_line_message("Cancelled", false);
            break;
        }
        st.record_options = int32_t(value);
        post_command_line_message("Set macro record options", false);
        break;
    default: break;
    }
    mark_window_dirty(id);
    return 1;
}

// Adds the turn to the times of the selected cells by way of the command line, as a typed edit
// would. It makes two passes: the first limits the turn, the second writes, so the steps keep
// their distances when the turn is cut short.
int macro_encoder_turned(int id, int encoder) {
    uint32_t param = 0;
    int32_t steps = take_encoder_steps(encoder, param, id);
    if (!user_may_modify()) {
        post_command_line_message("Modification not allowed", true);
        return 0;
    }
    if (encoder != 404 || view_of(id) != macro_view_data || steps == 0) return 0;
    MacroWindowState& st = macro_window_state();
    const KeyMacro* m = key_macro(uint32_t(st.chosen));
    if (!m) return 0;
    // A turn down stops where the earliest chosen time reaches 0.
    uint32_t item = 0;
    // Runs for downward turns only. With times 30 and 100 in ticks and a turn of -50, the first
    // step cuts the turn to -30 and the result is 0 and 70. If one time is already 0, nothing
    // moves at all.
    for (uint32_t n = 0; steps < 0 && window_item_range(id, &item, n); ++n) {
        char label[40], text[40];
        uint32_t time = 0;
        // Selected cells outside the Time column have no say in the limit.
        if (!key_macro_step_time_value(item, uint32_t(st.chosen), key_macro_step_columns, label, text, &time)) continue;
        if (time == 0) {
            set_command_line_text("");
            clear_message();
            return 0;
        }
        // The sum is made in 64 bits, because an unsigned time plus a negative turn would wrap
        // around.
        if (int64_t(time) + steps < 0) steps = -int32_t(time);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%i", int(steps));
    // set_key_macro_step_value takes its number from the command line, so the signed turn is put
    // there and cleared again after the loop.
    set_command_line_text(text);
    // The flag is up only while the loop writes, and has to be lowered again before the next typed
    // edit.
    st.relative_edit = true;
    for (uint32_t n = 0; window_item_range(id, &item, n); ++n) {
        set_key_macro_step_value(item, uint32_t(st.chosen), key_macro_step_columns, true, n == 0);
    }
    st.relative_edit = false;
    set_command_line_text("");
    clear_message();
    mark_window_dirty(id);
    return 1;
}
