/*
 * Supplies the shared working of list windows: it fills the window record and its cells, labels
 * soft buttons and the scroll encoder, and routes window messages to each window's callbacks.
 * Questions and typed names both travel through the one command line text. An Enter therefore goes
 * first to the window's answer callback, which can take that text off the line, and only an Enter
 * it declines is applied to the selection. The pending flag that tells the two apart belongs to
 * the window and has to be set when the question is asked.
 */
#include "console/cues/store_window.h"

#include <QString>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/services/file_access.h"
#include "core/files/icon_files.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/services/data_paths.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/confirm_dialog.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// The cell flag every item inside the kind's range carries, recorded or not.
constexpr uint16_t cell_valid = 0x1;
constexpr int scroll_encoder = 405;

}  // namespace

void store_window_init(int id, const StoreWindowLayout& layout) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", layout.type_name);
    w->kind = 0;
    w->item_count = layout.items;
    w->title_height = layout.header_height;
    for (int k = 0; k < 3; ++k) std::snprintf(w->column_titles[k], sizeof w->column_titles[k], "%s", layout.titles[k]);
    // A zero height leaves the flag as it was; it isn't cleared here.
    if (layout.header_height) w->flags |= window_flag_message_band;
}

void store_cell(WindowCell* cell, const char* label, const char* name, const char* summary, int32_t state,
                uint32_t icon) {
    std::snprintf(cell->text1, sizeof cell->text1, "%s", label);
    std::snprintf(cell->text2, sizeof cell->text2, "%.15s", name ? name : "");
    std::snprintf(cell->text3, sizeof cell->text3, "%s", summary ? summary : "");
    cell->colour = state;
    // Only the valid and picture bits are touched, so other flags in the cell survive.
    cell->cell_flags |= cell_valid;
    if (icon) {
        cell->media = icon;
        cell->cell_flags |= cell_picture;
    } else {
        cell->media = 0;
        // A cell filled earlier with an icon would otherwise keep its picture flag.
        cell->cell_flags &= uint16_t(~cell_picture);
    }
}

void store_cell_empty(WindowCell* cell) {
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->media = 0;
    // store_cell never writes value, so a window that uses it must set it itself.
    cell->value = 0;
    cell->cell_flags &= uint16_t(~(cell_valid | cell_picture));
}

int store_refuse(const char* error) {
    post_command_line_message(error, true);
    return item_op_failed;
}

bool store_setting_icon() { return command_state.set_icon != 0; }

uint32_t store_typed_icon() { return icon_id_from_file_name(QString::fromUtf8(command_line_text)); }

// The size isn't passed, so name must have room for 16 bytes: 15 characters and the ending null.
void store_take_typed_name(char* name) { std::snprintf(name, 16, "%.15s", command_line_text); }

void store_set_info_text(int id, const char* text) {
    if (ConsoleWindow* w = console_window(id)) std::snprintf(w->message, sizeof w->message, "%s", text);
}

void store_label_buttons(int id, const StoreButton* buttons, int count, bool scroll, bool take_encoders) {
    // Each id in the range is rewritten, listed or not, so no label of another window stays
    // behind. If an id is listed twice, the later entry wins.
    for (int button = 200; button < 220; ++button) {
        const StoreButton* b = nullptr;
        for (int k = 0; k < count; ++k)
            if (buttons[k].id == button) b = &buttons[k];
        if (!b) {
            set_soft_button(button, "", "", "", id, button, 0);
            continue;
        }
        set_soft_button(button, b->line1, b->line2, "", id, button, b->style);
        if (b->shift1) set_soft_button_shifted(button, b->shift1, b->shift2, "", id, button, b->style);
    }
    if (!take_encoders) return;
    for (int button = 400; button < 420; ++button) {
        // Skipped because it gets its own label below; without scroll it is blanked with the rest.
        if (scroll && button == scroll_encoder) continue;
        set_soft_button(button, "", "", "", id, button, 0);
    }
    if (scroll) {
        set_soft_button(scroll_encoder, "", "", "", id, scroll_encoder, 2);
        attach_encoder(scroll_encoder, id, scroll_encoder);
        set_encoder_legend(scroll_encoder, "Scroll", "Window", "", id, scroll_encoder, 2, 0);
    }
    soft_button_owner_window = id;
}

void store_scroll_turned(int id) {
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(scroll_encoder, param, id);
    // Zero steps must not be passed on, since a move by 0 rows is what the encoder press uses to
    // ask for a page.
    if (steps) window_move_rows(id, steps);
}

void store_scroll_pressed(int id) { window_move_rows(id, 0); }

void store_ask(int id, const char* question) { open_confirm_dialog(id, question); }

std::string store_take_typed_answer() {
    // All three dialogs are closed whichever one asked, so the caller needn't say which it was.
    close_confirm_dialog();
    close_select_dialog();
    close_keyboard_dialog();
    // The copy has to be made before the command line is emptied.
    std::string answer = command_line_text;
    set_command_line_text("");
    return answer;
}

bool store_take_yes_answer() {
    const std::string answer = store_take_typed_answer();
    // The whole answer must be one letter: "y" passes, while "yes" and an empty line are refused.
    if (strcasecmp(answer.c_str(), "Y") == 0) return true;
    post_command_line_message("Not confirmed", true);
    return false;
}

bool store_answer_remove_unused(bool& pending, int (*remove)()) {
    if (!pending) return false;
    // Cleared before the answer is read, so a refusal also ends the question and the next Enter is
    // an ordinary command again.
    pending = false;
    if (store_take_yes_answer()) {
        remove();
        mark_all_windows_dirty();
        clear_command_line_message();
    }
    // True after a refusal too; otherwise store_window_proc would go on to apply the same Enter to
    // the selection.
    return true;
}

// relabel and button are called without a null test, so each window must supply both; the other
// callbacks may be null.
int store_window_proc(int id, int message, uint16_t code, int parameter, const StoreWindowParts& parts) {
    if (message == message_focus) {
        parts.relabel(id);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // The low 16 bits hold the key code, 13 for Enter, and the press flag lies apart from
        // them. Events without that flag and other keys are ignored.
        if (!(parameter & window_key_press) || (parameter & 0xffff) != 13) break;
        if (!parts.answer || !parts.answer(id)) apply_command_to_selection(id, uint32_t(parameter));
        break;
    case command_cursor_moved: invalidate_window(id); break;
    case command_cancel:
        if (parts.cancel) parts.cancel(id);
        break;
    case command_encoder:
        // A window with its own encoder callback receives the scroll encoder's turns too and must
        // call store_scroll_turned itself if it wants them to scroll.
        if (parts.encoder) parts.encoder(id, parameter);
        else store_scroll_turned(id);
        break;
    // Both codes reach the same callback, which gets only the parameter and can't tell from it
    // which code arrived unless the parameter says so.
    case command_soft_button:
    case command_held_released: parts.button(id, parameter); break;
    default: break;
    }
    return 1;
}

std::string store_show_folder_file(const std::string& typed, const char* ext) {
    const std::string folder = show_dir_path();
    const std::string name = plain_name_in_folder(typed.c_str(), folder);
    // The limit leaves space for an extension. With a buffer of 100, folder and name together may
    // have 93 characters; the slash and the ending null bring that to 95, so five bytes remain.
    if (name.empty() || name.size() + folder.size() + 6 >= size_t(path_buffer_size)) {
        post_command_line_message("File must be in the show folder", true);
        return "";
    }
    char path[path_buffer_size];
    std::snprintf(path, sizeof path, "%s/%s", folder.c_str(), name.c_str());
    set_file_extension_if_named(path, ext, false);
    return path;
}
