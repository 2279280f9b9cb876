/*
 * Binds one console window to the patch functions. The constructor fills the window record with
 * sizes, view names and callbacks, and the overrides pass their calls on to functions that work on
 * the shared patch state, so the widget itself holds no patch data. Messages enter through
 * windowProc, which answers focus first and then sorts commands by their code; buttons and
 * encoders go on to the same command functions that itemCommand uses or sits beside.
 */
#include "console/patch/patch_box.h"

#include <cstdio>

#include "console/patch/patch_buttons.h"
#include "console/patch/patch_cells.h"
#include "console/patch/patch_commands.h"
#include "console/patch/patch_fields.h"
#include "console/patch/patch_items.h"
#include "console/patch/patch_state.h"
#include "console/patch/patch_view.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

const char patch_view_names[4][16] = {"Channels", "Heads", "DMX", "Vis"};

// The item operations reach the window through its record.
int record_item(int, uint32_t item) { return patch_record_item(item); }
int remove_item(int, uint32_t item) { return patch_remove_item(item); }
int set_item(int, uint32_t item) { return patch_set_item(item); }
int move_item(int, uint32_t destination, uint32_t source) { return patch_move_item(destination, source); }
int copy_item(int, uint32_t destination, uint32_t source) { return patch_copy_item(destination, source); }
// selectItem performs SET on the cell.
int select_item(int, uint32_t item) { return patch_set_item(item); }
// Two arguments are dropped here, the leading int and the unnamed int*, so whatever the caller
// holds behind that pointer stays as it was.
int edit_prompt(int, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, int*, char* text) {
    return patch_edit_prompt(kind, prompt, list, count, choice, text);
}

}  // namespace

PatchBoxs::PatchBoxs(QWidget* parent, int id) : Boxs(parent, id) {
    ConsoleWindow& w = window;
    std::snprintf(w.type_name, sizeof w.type_name, "%s", "PATCH");
    w.kind = 1;
    w.title_height = 20;
    w.row_height_nominal = w.row_height = 18;
    // The record points at the static array, which outlives the window. view_count below has to
    // follow the array's length when a view is added.
    w.view_names = patch_view_names;
    w.view_count = 4;
    w.callbacks.recordItem = &record_item;
    w.callbacks.removeItem = &remove_item;
    w.callbacks.setItem = &set_item;
    w.callbacks.moveItem = &move_item;
    w.callbacks.copyItem = &copy_item;
    w.callbacks.selectItem = &select_item;
    w.callbacks.editPrompt = &edit_prompt;
    w.view = 0;
    set_patch_view(patch_view_heads, true);
    set_window_title(windowId, w.type_name);
}

int PatchBoxs::win_patch_test_show() {
    window_set_view(windowId, patch_view_heads, 0);
    post_window_message(windowId, message_command, command_open);
    return patch_test_show();
}

int PatchBoxs::refreshItems() {
    draw_patch_title();
    return 1;
}

int PatchBoxs::itemText(int item, WindowCell& cell) {
    patch_item_text(uint32_t(item), cell);
    return 0;
}

int PatchBoxs::setView(uint16_t view, int argument) {
    set_patch_view(view, argument != 0);
    return 0;
}

int PatchBoxs::itemCommand(int item) { return patch_item_command(item); }

int PatchBoxs::windowProc(int message, uint16_t code, int parameter) {
    // Soft buttons carry an owner window, so on focus their faces are set again for this one.
    if (message == message_focus) {
        update_patch_soft_buttons();
        return 1;
    }
    if (message != message_command) return 0;
    switch (code) {
    case command_key:
        // The low 16 bits hold the key code and the press flag lies outside them. Enter (13)
        // counts as a press only; other keys return 0.
        if ((parameter & window_key_press) && (parameter & 0xffff) == 13) return patch_window_enter(uint32_t(parameter));
        return 0;
    case command_soft_button:
    case command_held_released: return patch_item_command(parameter);
    case command_encoder: return patch_encoder_turned(parameter);
    // The low byte is the view number: 0x0102 selects view 2.
    case command_layout_value: set_patch_view(uint16_t(parameter & 0xff), false); return 1;
    case command_cursor_moved: patch_test_follow_cursor(); return 1;
    case command_cancel: patch_window_cancel(); return 1;
    case command_column_left_key: return step_patch_filter(-1);
    case command_column_right_key: return step_patch_filter(1);
    case command_operation_done:
        // A COPY that copied programming ends its mode with the operation.
        if (patch_state.pending == pending_none) patch_state.clone_mode = 0;
        return 1;
    case command_column_header: return choose_patch_filter_tab(parameter);
    default: return 0;
    }
}

int PatchBoxs::helpTopic(char* text) {
    const bool vis = (window.view & 0xff) == patch_view_vis;
    // The caller's buffer must hold at least 200 bytes; longer text would be cut and still
    // terminated.
    std::snprintf(text, 200, "%s", vis ? "Using Quillon" : "Patching on Corvane");
    return 1;
}

QWidget* make_patch_box(QWidget* parent, int id) { return new PatchBoxs(parent, id); }
