// The FX EDITOR's soft buttons, its questions and their answers, and the wave files behind them:
// every file lies in the show's "fx" folder under a plain name, whatever was typed or chosen.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "console/cues/fx_editor_window.h"
#include "core/services/file_access.h"
#include "core/files/fx_records.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/services/file_lookup.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/programmer.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_inbuilt_waves.h"
#include "core/programmer/fx_waves.h"
#include "core/services/data_paths.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/confirm_dialog.h"
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t option_confirmation_requests = 45, never_confirm = 1;
constexpr int fx_window_id = 3, curve_editor_window_id = 41;
// wave_path cuts a name to this many bytes before it builds the path, so a longer name is filed
// under its first 49.
constexpr size_t file_name_chars = 49;

FxEditorState& st() { return fx_editor_state(); }

std::string fx_folder() {
    const char* show = show_dir_path();
    return std::string(show ? show : ".") + "/fx";
}

// The wave file of a name typed or taken from a show: false (with the error) when the name would
// leave the folder.
bool wave_path(char (&path)[path_buffer_size * 2], const char* name) {
    // The buffer has one byte more than the limit for the terminator. The caller's own copy of the
    // name stays uncut.
    char cut[file_name_chars + 1];
    std::snprintf(cut, sizeof cut, "%s", name);
    if (fx_wave_file_path(path, sizeof path, cut)) return true;
    post_command_line_message("FX name must be a plain file name", true);
    return false;
}

// The base name of what the chooser handed back, when it lies in the FX folder; "" otherwise.
std::string chosen_wave_name(const char* answer) {
    // The folder is stripped first, then the name is checked, then the extension goes: with the
    // folder "show/fx", the answer "show/fx/circle.wve" becomes "circle". An answer from another
    // folder keeps its path here and is left to the plain-name check.
    std::string name = answer;
    const std::string prefix = fx_folder() + "/";
    if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    // A name that starts with a dot is refused too, so ".wve" alone can't end up as an empty base
    // name further down.
    if (!is_plain_file_name(name.c_str()) || name[0] == '.') return "";
    const size_t dot = name.rfind('.');
    // The case of the extension doesn't matter, and other endings belong to the name: "circle.WVE"
    // gives "circle", while "circle.v2" stays as it is.
    if (dot != std::string::npos && strcasecmp(name.c_str() + dot, ".wve") == 0) name.erase(dot);
    return name;
}

// The editor remembers the id of the wave, not the pointer, with 0 for no wave. Passing null
// therefore empties the editor.
void show_wave(FxWave* wave) {
    choose_fx_wave(wave);
    st().shown = wave ? wave->id : 0;
}

// Removing and extracting always ask; other questions follow the confirmation option.
void confirm(int id, uint16_t pending, const char* question) {
    // The pending word must be set before the dialog opens: it is what tells
    // fx_editor_dialog_answer which question the answer belongs to.
    st().pending = pending;
    open_confirm_dialog(id, question);
}

// When the option turns confirmations off, the question is answered here with a "Y" on the command
// line, so both ways run through the same code in fx_editor_dialog_answer. That call reads and
// clears the pending word, so it has to be set first.
void ask(int id, uint16_t pending, const char* question) {
    st().pending = pending;
    if (setup_option_equals(option_confirmation_requests, never_confirm)) {
        set_command_line_text("Y");
        fx_editor_dialog_answer(id);
        return;
    }
    open_confirm_dialog(id, question);
}

// CHOOSE FX and NEW FX: unsaved edits are asked about first.
void edited_check(int id, uint16_t pending) {
    if (st().edited) {
        ask(id, pending, "Chosen FX has been edited.  Lose changes?");
        return;
    }
    // With nothing to lose the check counts as passed at once. The answer handler then sets the
    // next pending word and opens the file chooser or the keyboard.
    st().pending = pending;
    set_command_line_text("Y");
    fx_editor_dialog_answer(id);
}

// The answer to SAVE AS. The path is checked before the copy is made, so a refused name leaves no
// stray wave behind. The copy becomes the shown wave, and later edits go to it and not to the
// source.
int save_as(int id, const char* typed) {
    FxWave* wave = fx_editor_shown_wave();
    if (!wave) return 0;
    char path[path_buffer_size * 2];
    if (!wave_path(path, typed)) return 0;
    FxWave* copy = copy_fx_wave(wave, typed);
    if (!copy) {
        post_command_line_message("Could not copy FX", true);
        return 0;
    }
    // The inbuilt flag follows the new name and is not inherited. A copy of an inbuilt wave under
    // a user's own name thus becomes editable, since fx_editor_set refuses waves that carry the
    // flag.
    copy->flags = uint16_t(inbuilt_fx_kind(typed) ? copy->flags | wave_inbuilt : copy->flags & ~wave_inbuilt);
    save_wave_file(path, copy);
    post_command_line_message("Saved FX as new name", false);
    show_wave(copy);
    mark_window_dirty(fx_window_id);
    mark_window_dirty(id);
    return 1;
}

// The answer to NEW FX. As in save_as, a bad name is turned away before a wave is created, and the
// wave shown before stays on display.
int new_wave(int id, const char* typed) {
    char path[path_buffer_size * 2];
    if (!wave_path(path, typed)) return 0;
    FxWave* wave = create_fx_wave(typed, 1, 1, 1);
    if (!wave) {
        post_command_line_message("Could not create FX", true);
        return 0;
    }
    save_wave_file(path, wave);
    post_command_line_message("Created new FX.", false);
    st().edited = false;
    show_wave(wave);
    mark_window_dirty(fx_window_id);
    mark_window_dirty(id);
    return 1;
}

void load_chosen(int id, const char* answer) {
    const std::string name = chosen_wave_name(answer);
    char path[path_buffer_size * 2];
    // An empty name, a refused path and a failed load all end as null. The editor then shows no
    // wave and reports the error, and the previous wave does not come back.
    FxWave* wave = !name.empty() && fx_wave_file_path(path, sizeof path, name.c_str()) ? load_wave_file(path, false)
                                                                                        : nullptr;
    show_wave(wave);
    st().edited = false;
    if (wave) post_command_line_message("Loaded FX", false);
    else post_command_line_message("Could not load FX", true);
    mark_window_dirty(fx_window_id);
    mark_window_dirty(id);
}

// Fetches the shown wave again from the file that bears its name. If the load fails, show_wave
// gets null and the editor is left empty. With no wave shown, just the redraw remains.
void reload(int id) {
    FxWave* wave = fx_editor_shown_wave();
    if (wave) {
        char path[path_buffer_size * 2];
        FxWave* loaded = wave_path(path, wave->name) ? load_wave_file(path, true) : nullptr;
        show_wave(loaded);
        if (loaded) {
            post_command_line_message("Loaded FX", false);
        } else {
            char text[path_buffer_size * 3];
            std::snprintf(text, sizeof text, "Could not load FX %s", path);
            post_command_line_message(text, true);
        }
    }
    mark_window_dirty(fx_window_id);
    mark_window_dirty(id);
}

// Success is judged by trying to open the file again, not by the result of the removal. A file
// that could not be opened in the first place counts as a failure.
bool remove_file(const char* path) {
    FILE* f = fopen_utf8(path, "rb");
    if (!f) return false;
    std::fclose(f);
    remove_utf8(path);
    f = fopen_utf8(path, "rb");
    if (!f) return true;
    std::fclose(f);
    return false;
}

void remove_shown(int id) {
    FxWave* wave = fx_editor_shown_wave();
    if (!wave) {
        post_command_line_message("Not confirmed", true);
        return;
    }
    char path[path_buffer_size * 2];
    // The path comes from the wave's name, so it is built while the wave is still at hand, before
    // the editor lets go of it.
    const bool named = wave_path(path, wave->name);
    show_wave(nullptr);
    // The holdoff covers the file work and goes back to 0 whether or not the removal succeeded.
    set_activity_holdoff(300);
    const bool removed = named && remove_file(path);
    set_activity_holdoff(0);
    post_command_line_message(removed ? "FX removed" : "Failed to remove FX", !removed);
    mark_window_dirty(id);
}

}  // namespace

void fx_editor_soft_buttons(int id) {
    // The soft buttons are shared between windows, so a window that isn't current must not write
    // on them.
    if (current_window_id() != id) return;
    const FxWave* wave = fx_editor_shown_wave();
    const uint16_t view = st().view;
    auto button = [id](int b, const char* l1, const char* l2, int style) { set_soft_button(b, l1, l2, "", id, b, style); };
    // All faces are blanked before the ones in use are set. Button 207 is left out in the CHANS
    // view, where this window neither clears nor labels it.
    for (int b = 200; b < 220; ++b)
        if (b != 207 || view != fx_view_chans) button(b, "", "", 0);
    button(200, "VIEW", "GENERAL", view == fx_view_general ? 0x003 : 0x002);
    // A pixel map wave gets no CHANS button. fx_editor_set calls this function again when that
    // flag is edited, so that the button comes and goes with it.
    if (!wave || !(wave->flags2 & wave_pixel_map)) button(201, "VIEW", "CHANS", view == fx_view_chans ? 0x003 : 0x002);
    button(204, "CURVE", "EDITOR", 0x002);
    button(205, "REMOVE", "FX", 0x202);
    // The face for shift must match fx_editor_button, where 205 with shift asks about removing all
    // user FX.
    set_soft_button_shifted(205, "REMOVE", "USER FX", "", id, 205, 0x202);
    button(206, "EXTRACT", "USER FX", 0x102);
    if (view == fx_view_general) {
        if (wave) button(207, "RELOAD", "FX", 0x102);
    }
    button(208, "CHOOSE", "FX", 0x202);
    button(209, "NEW", "FX", 0x102);
    button(210, "SAVE", "FX", 0x202);
    button(211, "SAVE", "AS", 0x002);
    reset_encoder_order();
    set_soft_button(404, "", "", "", id, 404, 0);
    // The encoder is attached before its legend is written, because fx_editor_encoder_legend
    // returns at once unless this window owns encoder 404.
    attach_encoder(404, id, 404);
    fx_editor_encoder_legend(id);
    for (int e = 400; e < 420; ++e)
        if (e != 404) set_soft_button(e, "", "", "", id, e, 0);
    soft_button_owner_window = id;
}

// Carries out a soft button: 1 when the press was dealt with, even if just by an error message, 0
// for an unknown button or when a wave or path it needs is lacking.
int fx_editor_button(int id, int b) {
    FxWave* wave = fx_editor_shown_wave();
    const bool shift = shift_held();
    switch (b) {
    case 200:
    case 201:
        // The view number is the button number less 200, so the two view buttons must stay in the
        // order of the view values.
        fx_editor_set_view(id, uint16_t(b - 200), 0);
        fx_editor_soft_buttons(id);
        mark_window_dirty(id);
        return 1;
    case 204: send_window_message(curve_editor_window_id, message_command, command_open, 0); return 1;
    case 205:
        // Removing all user FX needs no shown wave, so shift is looked at before the checks on the
        // wave.
        if (shift) confirm(id, fx_pending_remove_all, "Remove all user FX from console?");
        else if (!wave) post_command_line_message("No Fx chosen", true);
        else if ((wave->flags & wave_inbuilt) && !st().inbuilt_unlocked) post_command_line_message("Cannot remove inbuilt FX", true);
        else confirm(id, fx_pending_remove, "Remove chosen FX from console?");
        return 1;
    case 206: confirm(id, fx_pending_extract, "Extract all user FX from show to console?"); return 1;
    case 207:
        if (!wave) return 0;
        if (st().view == fx_view_general) ask(id, fx_pending_reload, "Replace show file FX from file?");
        return 1;
    case 208:
        // Set on each press and before the question about lost edits: CHOOSE with shift unlocks
        // inbuilt waves for editing and removal, and a plain CHOOSE locks them again even if the
        // question is then declined.
        st().inbuilt_unlocked = shift;
        edited_check(id, fx_pending_choose_check);
        return 1;
    case 209: edited_check(id, fx_pending_new_check); return 1;
    case 210: {
        if (!wave) return 0;
        char path[path_buffer_size * 2];
        if (!wave_path(path, wave->name)) return 0;
        clear_message();
        // With shift held and this file present, the press does not save: it takes the inbuilt
        // flag off the wave in memory, and the wave's file changes at a later SAVE.
        if (shift && file_or_resource_exists(QStringLiteral("build101.txt"))) {
            wave->flags &= uint16_t(~wave_inbuilt);
            post_command_line_message("Unlocked FX for editing", false);
        } else if (save_wave_file(path, wave)) {
            // Cleared on success alone, so that after a failed save CHOOSE and NEW still ask about
            // the edits.
            st().edited = false;
            post_command_line_message("Saved FX", false);
        } else {
            post_command_line_message("Save FX failed", true);
        }
        mark_window_dirty(id);
        return 1;
    }
    case 211:
        if (!wave) return 0;
        st().pending = fx_pending_save_as;
        open_keyboard_dialog(id, "Enter new file name, e.g. circle2", "");
        return 1;
    default: return 0;
    }
}

// Takes the answer to whichever question is pending. CHOOSE and NEW need two rounds: the "Y" to
// the check sets a second pending word, and the next call brings the file or the name.
int fx_editor_dialog_answer(int id) {
    const uint16_t pending = st().pending;
    char typed[200];
    // The answer is copied first, because the branches below empty the command line before they
    // use it.
    std::snprintf(typed, sizeof typed, "%s", command_line_text);
    close_confirm_dialog();
    // No question was open, so this is a plain Enter on the cells. Set mode is switched on for the
    // edit if no command mode is active, and is left on while the window still waits for a
    // confirmation.
    if (pending == 0) {
        if (!command_mode_active()) command_mode |= mode_set;
        apply_command_to_selection(id, window_key_press | 13);
        if (!(console_window(id)->state & window_confirm_pending)) command_mode &= uint16_t(~mode_set);
        mark_window_dirty(id);
        return 1;
    }
    // Cleared before the switch and not after it, since two of the branches set the pending word
    // of their second round.
    st().pending = 0;
    // The whole answer must be "Y" or "y"; "yes" counts as a refusal.
    const bool yes = strcasecmp(typed, "Y") == 0;
    const bool takes_text = pending == fx_pending_save_as || pending == fx_pending_choose_file ||
                            pending == fx_pending_new_name;
    if (takes_text) close_keyboard_dialog();
    if (!takes_text && !yes) {
        post_command_line_message("Not confirmed", true);
        return 1;
    }
    switch (pending) {
    case fx_pending_save_as:
        set_command_line_text("");
        return save_as(id, typed);
    case fx_pending_choose_file:
        set_command_line_text("");
        load_chosen(id, typed);
        return 1;
    case fx_pending_choose_check: {
        st().pending = fx_pending_choose_file;
        clear_message();
        const std::string folder = fx_folder();
        if (auto open = window_hooks().open_file_chooser) open(id, folder.c_str(), ".wve", 5);
        return 1;
    }
    case fx_pending_new_name:
        set_command_line_text("");
        return new_wave(id, typed);
    case fx_pending_new_check:
        st().pending = fx_pending_new_name;
        set_command_line_text("");
        open_keyboard_dialog(id, "Enter new file name, e.g. circle2", "");
        mark_window_dirty(fx_window_id);
        return 1;
    case fx_pending_reload:
        set_command_line_text("");
        reload(id);
        return 1;
    case fx_pending_remove:
        set_command_line_text("");
        remove_shown(id);
        return 1;
    case fx_pending_remove_all:
        set_command_line_text("");
        clear_fx_folder();
        mark_window_dirty(id);
        return 1;
    case fx_pending_extract:
        set_command_line_text("");
        if (save_all_waves()) post_command_line_message("Extracted FX to console", false);
        else post_command_line_message("Not every FX could be saved to the console", true);
        return 1;
    default: return 1;
    }
}

int fx_editor_window_proc(int id, int message, uint16_t code, int parameter) {
    if (message == message_focus) {
        fx_editor_soft_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // The low 16 bits hold the key and a flag above them marks the press. Enter going down
        // counts as the answer, its release does not.
        if ((parameter & 0xffff) == 13 && (parameter & window_key_press)) fx_editor_dialog_answer(id);
        return 1;
    case command_encoder: fx_editor_encoder(id, parameter); return 1;
    case command_cursor_moved: invalidate_window(id); return 1;
    case command_layout_value:
        fx_editor_set_view(id, uint16_t(parameter & 0xff), 0);
        fx_editor_soft_buttons(id);
        mark_window_dirty(id);
        return 1;
    case command_cancel:
        // Cancelling drops the open question and the shown wave together, so a late answer can't
        // act on the old wave.
        st().pending = 0;
        st().shown = 0;
        return 1;
    case command_soft_button:
    case command_held_released: fx_editor_button(id, parameter); return 1;
    default: return 1;
    }
}

// Loads a wave by name and puts it on the selected heads; returns what apply_fx_to_selected_heads
// reports, or 0 when there is no name, no valid path or no wave. It chooses the wave without
// show_wave, so the id shown in the editor stays.
int apply_fx_wave_file(const char* name, const uint32_t* colours, int fade) {
    char path[path_buffer_size * 2];
    FxWave* wave = name && fx_wave_file_path(path, sizeof path, name) ? load_wave_file(path, false) : nullptr;
    if (!wave) return 0;
    choose_fx_wave(wave);
    fx_editor_detach_fx(1);
    // A given colours pointer must lead to at least three values. They fill the first three places
    // and the rest stay 0.
    uint32_t values[10] = {};
    if (colours)
        for (int i = 0; i < 3; ++i) values[i] = colours[i];
    const int added = apply_fx_to_selected_heads(wave, 0, values, fx_elements_none, false, 0, 0);
    request_programmer_update(fade);
    return added;
}
