#include "console/patch/patch_commands.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "console/media/capture_link.h"
#include "console/patch/patch_items.h"
#include "console/patch/patch_buttons.h"
#include "console/patch/patch_rows.h"
#include "console/patch/patch_state.h"
#include "console/patch/patch_vis.h"
#include "core/files/head_type_exchange.h"
#include "core/services/file_access.h"
#include "core/files/patch_csv_import.h"
#include "core/files/patch_exchange.h"
#include "core/files/test_show.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/patch_tests.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/show_link_seam.h"
#include "core/show/head_lookup.h"
#include "core/input/shell_state.h"
#include "core/show/group_seam.h"
#include "core/show/groups.h"
#include "core/show/head_file_seam.h"
#include "core/programmer/patch_numbering.h"
#include "core/show/patch_window.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/confirm_dialog.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t enter_key = 13;
constexpr uint32_t option_confirmation_requests = 45, never_confirm = 1;
constexpr uint32_t copy_key = 169;
constexpr int head_editor_window = 11;
constexpr uint32_t clone_split_fx = 4;   // the clone choice's "Split FX" bit

int answer_pending(const char* answer);

uint16_t current_view() {
    const ConsoleWindow* w = console_window(patch_window_id);
    return w ? (w->view & 0xff) : 0;
}

bool answered_yes(const char* text) { return text && (text[0] == 'Y' || text[0] == 'y') && text[1] == 0; }

void not_confirmed() {
    post_command_line_message("Not confirmed", true);
    patch_state.pending = pending_none;
}

void save_command_line() {
    std::snprintf(patch_state.saved_command_line, sizeof patch_state.saved_command_line, "%s", command_line_text);
}
void restore_command_line() { set_command_line_text(patch_state.saved_command_line); }

// Label P: every REC item patches the chosen head type from the typed text. Outside the Channels
// view an item names no address, so a selection of rows would patch the text once per row.
void patch_from_typed_text() {
    if (current_view() != patch_view_channels) window_is_hidden_check(patch_window_id);
    command_mode |= mode_record;
    apply_command_to_selection(patch_window_id, window_key_press | enter_key);
    command_mode &= uint16_t(~mode_record);
    // The typed text is used up; what the patch said stays on the line.
    clear_command_line();
    mark_window_dirty(patch_window_id);
}

// A head type with elements first asks whether every element takes the head's number.
void patch_or_ask_numbering() {
    const Personality* p = current_personality;
    if (p && (p->options & (person_elements_before | person_elements_after | person_repeat))) {
        save_command_line();
        patch_state.pending = pending_one_number;
        open_confirm_dialog(patch_window_id, "Multi element head.  Patch using one head number per head?");
        return;
    }
    patch_from_typed_text();
}

// New heads from the typed text; the first ones patched ask whether they go into the visualiser.
void patch_new_heads() {
    if (patched_head_count == 0 && !(console_settings.visualiser & 1)) {
        save_command_line();
        patch_state.pending = pending_first_patch;
        open_confirm_dialog(patch_window_id, "Patching first head. Auto insert heads into visualiser?");
    } else {
        patch_or_ask_numbering();
    }
}

// The head-type chooser on the show's heads folder.
void open_head_chooser(int flags) {
    patch_state.pending = pending_head_file;
    const std::string folder = heads_folder_path();
    if (auto open = window_hooks().open_file_chooser) open(patch_window_id, folder.c_str(), ".hed", flags);
}

// The test show of the chosen head type; the head file is read first, so a failure keeps the show.
void build_chosen_test_show() {
    const std::string path = heads_folder_path() + "/" + patch_state.chosen_file;
    if (!patch_state.chosen_file[0] || !build_test_show(path.c_str())) {
        post_command_line_message("Could not create test show", true);
        return;
    }
    post_command_line_message("Created test show", false);
    mark_all_windows_dirty();
}

// p, from the heads folder's file name, becomes the chosen head type: its path is the shared one
// the head editor saves to, and the editor has nothing of its own left to lose.
void take_chosen_head_type(Personality* p, const std::string& name) {
    current_personality = p;
    std::snprintf(patch_state.chosen_file, sizeof patch_state.chosen_file, "%s", name.c_str());
    current_head_file_path[0] = 0;
    if (p && !name.empty()) {
        const char* ext = std::strrchr(name.c_str(), '.');
        const bool hed = ext && strcasecmp(ext, ".hed") == 0;
        std::snprintf(current_head_file_path, sizeof current_head_file_path, "%s/%s%s", heads_folder_path().c_str(),
                      name.c_str(), hed ? "" : ".hed");
    }
    head_type_edited = false;
    head_index_stale = false;
}

// Pending 4: the chosen file becomes the head type to patch.
void take_chosen_head_file(const char* answer) {
    patch_state.pending = pending_none;
    const std::string name = plain_name_in_folder(answer, heads_folder_path());
    Personality* p = name.empty() ? nullptr : load_head_type_file(name.c_str());
    set_command_line_text("");
    if (!p) {
        post_command_line_message(name.empty() ? "Head file must be in the heads folder" : "Could not load head file",
                                  true);
    } else {
        take_chosen_head_type(p, name);
        char text[200];
        std::snprintf(text, sizeof text, "Chose %s", personality_file_name(p));
        post_command_line_message(text, false);
        if (patch_state.test_show_pending) build_chosen_test_show();
        if (patch_state.insert_after_choose) insert_vis_item_of_chosen_type();
    }
    patch_state.test_show_pending = patch_state.insert_after_choose = false;
    mark_window_dirty(11);
    mark_window_dirty(patch_window_id);
}

// Pending 9 and 31: the typed patch text is applied, after the first-head question when asked.
void patch_typed_text() {
    close_keyboard_dialog();
    patch_one_number_per_head = false;
    if (patched_head_count == 0 && !(console_settings.visualiser & 1)) {
        save_command_line();
        patch_state.pending = pending_first_patch;
        open_confirm_dialog(patch_window_id, "Patching first head. Auto insert heads into visualiser?");
        return;
    }
    patch_state.pending = pending_none;
    patch_or_ask_numbering();
}

std::string show_folder() {
    const char* show = show_dir_path();
    return show && show[0] ? show : ".";
}

// A confirmation of the soft buttons: skipped, as if answered "Y", with "Never confirm".
int confirm_then(uint32_t pending, const char* question) {
    patch_state.pending = pending;
    if (setup_option_equals(option_confirmation_requests, never_confirm)) return answer_pending("Y");
    open_confirm_dialog(patch_window_id, question);
    return 1;
}

// Choosing another head type drops the head editor's unsaved edits: asked while it holds some.
int confirm_losing_edits(uint32_t pending) {
    if (!head_type_edited) {
        patch_state.pending = pending;
        return answer_pending("Y");
    }
    return confirm_then(pending, "Selected head has been edited.  Lose changes?");
}

// Pending 1: the patch as CSV in the show folder, ".csv" added when missing.
void export_to_named_file(const char* answer) {
    patch_state.pending = pending_none;
    close_keyboard_dialog();
    std::string name = plain_name_in_folder(answer, show_folder());
    set_command_line_text("");
    if (name.empty()) {
        post_command_line_message("Export file must be in the show folder", true);
        return;
    }
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".csv") != 0) name += ".csv";
    const std::string path = show_folder() + "/" + name;
    if (!export_patch_csv(path.c_str())) post_command_line_message("Failed to write file", true);
}

// Pending 3: a heads CSV is imported at once; a USITT ASCII file first asks what to take.
void take_import_file(const char* answer) {
    patch_state.pending = pending_none;
    const std::string name = plain_name_in_folder(answer, show_folder());
    if (name.empty()) {
        set_command_line_text("");
        post_command_line_message("Import file must be in the show folder", true);
        return;
    }
    std::snprintf(patch_state.import_path, sizeof patch_state.import_path, "%s/%s", show_folder().c_str(),
                  name.c_str());
    if (patch_state.import_text) {
        save_command_line();
        patch_state.pending = pending_import_type;
        static const SelectChoice choices[] = {{1, "Patch only"}, {3, "Patch + Cues"}};
        open_select_dialog(patch_window_id, "Import type", choices, 2, 0, nullptr, nullptr);
        return;
    }
    set_command_line_text("");
    if (!import_patch_csv(patch_state.import_path, patch_window_options.auto_palettes))
        post_command_line_message("Could not import file", true);
    mark_all_windows_dirty();
}

// Pending 26: the USITT ASCII file with the chosen parts.
void import_text_file(const char* answer) {
    const long type = std::strtol(answer ? answer : "", nullptr, 10);
    patch_state.pending = pending_none;
    close_select_dialog();
    restore_command_line();
    if (type != 1 && type != 3) {
        clear_command_line_message();
        return;
    }
    if (!import_usitt_ascii(patch_state.import_path, int(type))) post_command_line_message("Could not import file", true);
    mark_all_windows_dirty();
}

// Pending 11 confirmed: REC on the chosen cells morphs each head; the pending code stays while
// the items run so that the record callback knows.
void morph_chosen_heads() {
    command_mode |= mode_record;
    apply_command_to_selection(patch_window_id, window_key_press | enter_key);
    command_mode &= uint16_t(~mode_record);
    patch_state.pending = pending_none;
    mark_all_windows_dirty();
}

// Pending 28 and 39 confirmed: REC or REM on the chosen cells; the pending code stays while the
// items run so that the item callbacks know.
void change_chosen_vdims(bool add) {
    const uint16_t mode = add ? mode_record : mode_remove;
    begin_patch_vdim_run();
    command_mode |= mode;
    apply_command_to_selection(patch_window_id, window_key_press | enter_key);
    command_mode &= uint16_t(~mode);
    patch_state.pending = pending_none;
    // The rows stay as they were while the items run; the new and removed dimmers show now.
    rebuild_patch_indexes();
    mark_all_windows_dirty();
}

// A choice's value, or -1 when the answer is none.
long chosen_value(const char* answer) {
    char* end = nullptr;
    const long n = std::strtol(answer ? answer : "", &end, 10);
    return end && end != answer && *end == 0 ? n : -1;
}

// Pending 7, 8 and 10: the select dialog's choice.
void take_patch_choice(uint32_t pending, long n) {
    patch_state.pending = pending_none;
    close_select_dialog();
    set_command_line_text("");
    if (pending == pending_renumber) {
        const char* words = n == 0 ? renumber_heads_by_address() : n == 1 ? renumber_heads_by_name()
                          : n == 2 ? renumber_heads_by_type(false) : n == 3 ? renumber_heads_by_type(true) : nullptr;
        if (words) {
            char text[120];
            std::snprintf(text, sizeof text, "Renumbered head numbers %s", words);
            post_command_line_message(text, false);
        }
    } else if (pending == pending_auto_groups) {
        if (n > 0) generate_auto_groups(uint32_t(n));
    } else if (n >= 0 && set_patch_sort_mode(uint16_t(n))) {
        rebuild_patch_indexes();
        clear_command_line_message();
    }
    mark_all_windows_dirty();
}

// "Split FX": the clones (marked as new copies) leave the FX they share with their originals in
// every cue and get FX instances of their own.
void split_fx_of_new_copies() {
    deselect_all_heads();
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch) {
        ChannelSlot* s = slot_of(ch);
        if (!s || !(s->selection_flags & SEL_GROUP_MARK)) continue;
        s->selection_flags &= ~SEL_GROUP_MARK;
        if (s->personality && s->head_offset == 0) select_head(ch);
    }
    split_fx_by_selection_in_all_cues();
    deselect_all_heads();
}

// Pending 25: COPY on the chosen heads, the source and then the destination (the same cells:
// clones go to free room), with the parts the clones take along.
void clone_chosen_heads() {
    patch_state.pending = pending_none;
    close_select_dialog();
    set_command_line_text("");
    ConsoleWindow* w = console_window(patch_window_id);
    if (!w) return;
    const bool range = (w->state & window_selection) != 0;
    const uint32_t anchor = w->range_anchor;
    patch_window_options.clone_type = uint16_t(patch_state.clone_parts & 3);
    command_mode |= mode_copy;
    apply_command_to_selection(patch_window_id, window_key_press | enter_key);
    if (range) w->cursor = anchor;
    apply_command_to_selection(patch_window_id, window_key_press | enter_key);
    if (patch_state.clone_parts & clone_split_fx) split_fx_of_new_copies();
    patch_window_options.clone_type = 0;
    patch_state.clone_mode = 0;
    mark_all_windows_dirty();
}

// Pendings 6 and 35: a head type of the library by its head-file name, tried in order.
void choose_library_head(std::initializer_list<const char*> names, const char* chosen, const char* missing) {
    patch_state.pending = pending_none;
    set_command_line_text("");
    Personality* p = nullptr;
    for (const char* name : names)
        if ((p = load_head_type_file(name)) != nullptr) break;
    take_chosen_head_type(p, p ? plain_name_in_folder(personality_file_name(p), heads_folder_path()) : std::string());
    post_command_line_message(p ? chosen : missing, p == nullptr);
    mark_window_dirty(patch_window_id);
    mark_window_dirty(head_editor_window);
    update_patch_soft_buttons();
}

// Pendings 12 and 13: the head type of the cursor row's head becomes the chosen one. Its file name
// comes from the show, so it must name a plain file of the heads folder.
bool rechoose_cursor_head() {
    const ConsoleWindow* w = console_window(patch_window_id);
    const uint16_t view = current_view();
    uint32_t ch = 0;
    if (w && w->columns) {
        const uint32_t row = w->cursor / w->columns;
        ch = view == patch_view_channels ? row + 1 : patch_row_head(view, row);
    }
    const ChannelSlot* s = slot_of(ch);
    Personality* p = s ? s->personality : nullptr;
    set_command_line_text("");
    if (!p) {
        post_command_line_message("Could not re choose personality", true);
        return false;
    }
    const std::string name = plain_name_in_folder(personality_file_name(p), heads_folder_path());
    if (name.empty()) {
        post_command_line_message("Head file must be in the heads folder", true);
        return false;
    }
    take_chosen_head_type(p, name);
    char text[200];
    std::snprintf(text, sizeof text, "Chose %s", personality_file_name(p));
    post_command_line_message(text, false);
    mark_window_dirty(head_editor_window);
    mark_window_dirty(patch_window_id);
    return true;
}

int answer_pending(const char* answer) {
    const uint32_t pending = patch_state.pending;
    switch (pending) {
    case pending_clone_confirm: {
        if (!answered_yes(answer)) {
            patch_state.clone_mode = 0;
            return not_confirmed(), 1;
        }
        set_command_line_text("");
        patch_state.pending = pending_clone_parts;
        patch_state.clone_parts = 3;
        static const SelectChoice choices[] = {{1, "Palettes"}, {2, "Cues"}, {clone_split_fx, "Split FX"}};
        open_select_dialog(patch_window_id, "Select clone type", choices, 3, 0, &patch_state.clone_parts, nullptr);
        return 1;
    }
    case pending_clone_parts: clone_chosen_heads(); return 1;
    case pending_test_show:
        patch_state.pending = pending_test_show_erase;
        if (patched_head_count > 0) {
            open_confirm_dialog(patch_window_id, "Erase current show from memory?");
            return 1;
        }
        return answer_pending("Y");
    case pending_test_show_erase: {
        if (!answered_yes(answer)) {
            patch_state.test_show_pending = false;
            return not_confirmed(), 1;
        }
        set_command_line_text("");
        const ChannelSlot* first = slot_of(1);
        if (!current_personality || (first && first->personality == current_personality)) {
            // The head type is chosen first; the show is built once it is.
            patch_state.pending = pending_choose_head;
            return answer_pending("Y");
        }
        patch_state.pending = pending_none;
        patch_state.test_show_pending = false;
        build_chosen_test_show();
        return 1;
    }
    case pending_renumber:
    case pending_auto_groups:
    case pending_sort: take_patch_choice(pending, chosen_value(answer)); return 1;
    case pending_export_name: export_to_named_file(answer); return 1;
    case pending_import_confirm: {
        if (!answered_yes(answer)) return not_confirmed(), 1;
        set_command_line_text("");
        patch_state.pending = pending_import_file;
        const std::string folder = show_folder();
        if (auto open = window_hooks().open_file_chooser)
            open(patch_window_id, folder.c_str(), patch_state.import_text ? ".asc" : ".csv", 16);
        return 1;
    }
    case pending_import_file: take_import_file(answer); return 1;
    case pending_import_type: import_text_file(answer); return 1;
    case pending_morph:
        if (!answered_yes(answer)) return not_confirmed(), 1;
        set_command_line_text("");
        morph_chosen_heads();
        return 1;
    case pending_add_vdim:
    case pending_remove_vdim:
        if (!answered_yes(answer)) return not_confirmed(), 1;
        set_command_line_text("");
        change_chosen_vdims(pending == pending_add_vdim);
        return 1;
    case pending_head_file: take_chosen_head_file(answer); return 1;
    case pending_generic_dimmer:
        if (!answered_yes(answer)) return not_confirmed(), 1;
        choose_library_head({"generic dimmer", "generic_dimmer"}, "Chose Generic Dimmer", "Can't find Generic Dimmer");
        return 1;
    case pending_stelmar:
        choose_library_head({"media server_stelmar"}, "Chose Stelmar", "Can't find Stelmar");
        return 1;
    case pending_head_kind_confirm: {
        if (!answered_yes(answer)) return not_confirmed(), 1;
        set_command_line_text("");
        patch_state.pending = pending_head_kind;
        static const SelectChoice kinds[] = {
            {0, "Generic Dimmer"}, {1, "Generic LED"}, {3, "Stelmar"}, {2, "Media Server"}, {4, "Other Head"}};
        open_select_dialog(patch_window_id, "Select head type", kinds, 5, 0, nullptr, nullptr);
        return 1;
    }
    case pending_head_kind: {
        close_select_dialog();
        const long kind = chosen_value(answer);
        set_command_line_text("");
        switch (kind) {
        case 0: patch_state.pending = pending_generic_dimmer; return answer_pending("Y");
        case 3: patch_state.pending = pending_stelmar; return answer_pending("Y");
        case 4: patch_state.pending = pending_choose_head; return answer_pending("Y");
        case 1:
        case 2:
            // LED and media server types are chosen from the heads folder: the chooser opens on the
            // head (manufacturer_name) or the manufacturer the command line names.
            set_command_line_text(kind == 1 ? "generic_led3ch" : "media server");
            open_head_chooser(149);
            return 1;
        default:
            patch_state.pending = pending_none;
            clear_command_line_message();
            return 1;
        }
    }
    case pending_rechoose_head:
    case pending_edit_head:
        if (!answered_yes(answer)) return not_confirmed(), 1;
        patch_state.pending = pending_none;
        if (rechoose_cursor_head() && pending == pending_edit_head)
            post_window_message(head_editor_window, message_command, command_open, 0);
        return 1;
    case pending_choose_head:
        if (!answered_yes(answer)) return not_confirmed(), 1;
        open_head_chooser(21);
        return 1;
    case pending_patch_text: patch_typed_text(); return 1;
    case pending_first_patch:
        // The setup option itself: the console's copy of it is taken from the options every pass.
        if (answer && (answer[0] == 'y' || answer[0] == 'Y')) {
            set_setup_value(opt_visualiser, setup_value(opt_visualiser) | 1);
            console_settings.visualiser |= 1;
        }
        restore_command_line();
        patch_state.pending = pending_none;
        patch_or_ask_numbering();
        return 1;
    case pending_vis_patch: {
        patch_state.pending = pending_none;
        const long n = std::strtol(answer ? answer : "", nullptr, 10);
        if (answer && answer[0] && n >= 0 && n <= 4) {
            vis_patch_mode = uint16_t(n);
            // The capture patch mode starts with an exchange of the patch.
            if (n == 4) capture_request_patch();
        }
        post_command_line_message("Set Vis Patch", false);
        update_patch_encoder_legends();
        return 1;
    }
    case pending_auto_palettes:
        patch_state.pending = pending_none;
        patch_window_options.auto_palettes = uint16_t(patch_state.auto_palette_bits & 0x3ff);
        post_command_line_message("Auto palette set", false);
        return 1;
    case pending_one_number:
        patch_state.pending = pending_none;
        patch_one_number_per_head = answer && (answer[0] == 'y' || answer[0] == 'Y');
        restore_command_line();
        patch_from_typed_text();
        return 1;
    case pending_theatre_repatch: {
        patch_state.pending = pending_none;
        const long choice = std::strtol(answer ? answer : "", nullptr, 10);
        restore_command_line();
        if (choice == 1) {
            const int moved = repatch_head_from_text();
            set_command_line_text("");
            if (moved) post_command_line_message("Repatched channels", false);
            else clear_command_line_message();
            mark_all_windows_dirty();
        } else if (choice == 2) {
            patch_from_typed_text();
        }
        return 1;
    }
    case pending_patch_or_level: {
        patch_state.pending = pending_none;
        const long choice = std::strtol(answer ? answer : "", nullptr, 10);
        restore_command_line();
        if (choice == 2) {
            // The intensity window takes the "@" as a level.
            send_window_message(7, message_command, command_key, window_key_press | int(enter_key));
        } else if (choice == 1) {
            patch_new_heads();
        } else {
            clear_command_line_message();
        }
        return 1;
    }
    default: return answer_patch_vis_pending(pending, answer);
    }
}

}  // namespace

int patch_choose_head_type() {
    patch_state.insert_after_choose = false;
    return confirm_losing_edits(pending_choose_head);
}

int patch_choose_head_kind(bool shift) {
    patch_state.insert_after_choose = false;
    return confirm_losing_edits(shift ? pending_generic_dimmer : pending_head_kind_confirm);
}

int patch_rechoose_cursor_head() {
    patch_state.insert_after_choose = false;
    return confirm_losing_edits(pending_rechoose_head);
}

int patch_edit_head(bool shift) {
    const bool filtered = current_view() == patch_view_heads && patch_state.personality_filter != 0;
    if (!shift && !filtered && (current_personality || head_type_edited || patched_head_count == 0)) {
        post_window_message(head_editor_window, message_command, command_open, 0);
        return 1;
    }
    return confirm_losing_edits(pending_edit_head);
}

int patch_choose_head_type_for_item() {
    patch_state.insert_after_choose = true;
    return confirm_losing_edits(pending_choose_head);
}

int patch_it() {
    patch_state.test_show_pending = false;
    if (!current_personality) {
        patch_state.insert_after_choose = false;
        patch_state.pending = pending_choose_head;
        return answer_pending("Y");
    }
    const uint16_t view = current_view();
    patch_state.pending = pending_patch_text;
    if (view != patch_view_channels && command_line_text[0] == 0) {
        const char* prompt = console_settings.theatre_patch_syntax ? "THEATRE: Enter head number@uni-chan  (e.g. 10@2-1)"
                             : strcasecmp(current_personality->manufacturer, "media server") == 0
                                 ? "Enter DMX address of media server (e.g. 2-1)"
                                 : "Enter number of heads@uni-chan  (e.g. 5@2-1)";
        open_keyboard_dialog(patch_window_id, prompt, "");
        return 1;
    }
    return answer_pending(command_line_text);
}

int check_patch() {
    int removed = 0;
    const uint32_t count = patch_channel_count();
    // Every channel, the last one too: a multi-part head whose first channel is not marked as
    // the start of a part is taken out.
    for (uint32_t ch = 1; ch <= count; ++ch) {
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality || ((s->patch_flags >> 22) & 3) != 1) continue;
        const ChannelSlot* before = ch > 1 ? slot_of(ch - 1) : nullptr;
        if (ch == 1 || !before->personality || !(before->patch_flags & patch_multipart)) {
            if (unpatch_head(ch, true)) ++removed;
        }
    }
    if (removed > 0) {
        char text[48];
        std::snprintf(text, sizeof text, "Removed %i heads", removed);
        post_command_line_message(text, false);
        rebuild_patch_indexes();
    } else {
        post_command_line_message("Patch ok", false);
    }
    mark_all_windows_dirty();
    return 1;
}

// Enter without a question: the pending command mode (REC for a new theatre-numbered head) acts on
// the selection; head numbers changed on the way rebuild the indexes.
static int apply_pending_command(uint32_t key, bool record) {
    if (record) command_mode |= mode_record;
    apply_command_to_selection(patch_window_id, key);
    if (record) command_mode &= uint16_t(~mode_record);
    if (patch_state.head_numbers_changed) {
        patch_state.head_numbers_changed = false;
        rebuild_patch_indexes();
    }
    mark_window_dirty(patch_window_id);
    return 1;
}

int patch_window_enter(uint32_t key) {
    if (patch_state.pending != pending_none) {
        // A yes/no question has had its answer: it leaves the screen (and the keys) before the
        // answer acts.
        if (confirm_dialog_state.open && confirm_dialog_state.target == patch_window_id) close_confirm_dialog();
        return answer_pending(command_line_text);
    }
    const bool at = std::strchr(command_line_text, '@') != nullptr;
    if (at && console_settings.theatre_patch_syntax) {
        // "10@2-1": head 10 moves there when it exists, else a new head 10 is patched there.
        const long number = std::strtol(command_line_text, nullptr, 10);
        const uint32_t head = number > 0 && uint32_t(number) < patch_channel_count() ? find_head_channel_by_number(uint32_t(number)) : 0;
        if (!head) return apply_pending_command(key, true);
        save_command_line();
        patch_state.pending = pending_theatre_repatch;
        const ChannelSlot* s = slot_of(head);
        if (s && (s->patch_flags & patch_no_output)) return answer_pending("1");
        static const SelectChoice choices[] = {{1, "Repatch"}, {2, "Patch"}};
        open_select_dialog(patch_window_id, "Repatch existing head with this head no?", choices, 2, 0, nullptr, nullptr);
        return 1;
    }
    if (at) {
        save_command_line();
        patch_state.pending = pending_patch_or_level;
        static const SelectChoice choices[] = {{1, "Patch It"}, {2, "Set intensity"}};
        open_select_dialog(patch_window_id, "Patch heads or set intensities?", choices, 2, 0, nullptr, nullptr);
        return 1;
    }
    return apply_pending_command(key, false);
}

void patch_window_cancel() {
    // The import-type choice survives a cancel; every other pending dialog ends.
    if (patch_state.pending != pending_import_type) patch_state.pending = pending_none;
    patch_state.test_show_pending = false;
    patch_state.clone_mode = 0;
    stop_patch_test();
}

int patch_export_heads() {
    patch_state.pending = pending_export_name;
    open_keyboard_dialog(patch_window_id, "Enter export file name", "");
    return 1;
}

int patch_import_heads(bool text) {
    patch_state.import_text = text;
    return confirm_then(pending_import_confirm, "Import may overwrite existing patched chans. Is this ok?");
}

int patch_choose_auto_groups() {
    patch_state.pending = pending_auto_groups;
    static const SelectChoice choices[] = {{1, "Dimmer Groups"}, {2, "Head Groups"}, {4, "Multi Head Groups"},
                                           {8, "Multi Part Groups"}, {15, "All"}};
    open_select_dialog(patch_window_id, "Select method for generating auto groups", choices, 5, 0, nullptr, nullptr);
    return 1;
}

int patch_choose_renumbering() {
    patch_state.pending = pending_renumber;
    static const SelectChoice choices[] = {{0, "By DMX"}, {1, "By Name"}, {2, "Best Fit"}, {3, "Heads (All start 1)"}};
    open_select_dialog(patch_window_id, "Select method for renumbering head numbers", choices, 4, 0, nullptr, nullptr);
    return 1;
}

int patch_choose_sort() {
    patch_state.pending = pending_sort;
    static const SelectChoice choices[] = {{0, "By Head No"},   {1, "By Head Name"},  {2, "By DMX"},
                                           {3, "By Gel"},       {4, "By Head Type"},  {5, "By Type,Name"},
                                           {6, "By Type,No"},   {7, "By Unpatched"}};
    open_select_dialog(patch_window_id, "Select method for sorting", choices, 8, 0, nullptr, nullptr);
    return 1;
}

int patch_export_tracking() {
    if (!export_tracking_patch()) {
        post_command_line_message("Failed to write file", true);
        return 0;
    }
    post_command_line_message("Exported cvtrack.csv", false);
    return 1;
}

int patch_test_show() {
    patch_state.test_show_pending = true;
    patch_state.pending = pending_test_show;
    return answer_pending("");
}

int patch_clone_heads(bool copy_programming) {
    if (copy_programming) {
        // COPY as the key gives it; the copies take programming until the command ends.
        patch_state.clone_mode = 1;
        handle_command_key(copy_key);
        return 1;
    }
    patch_state.clone_mode = 2;
    return confirm_then(pending_clone_confirm, "Clone heads (make a copy of the heads)");
}

int patch_morph_heads() {
    if (!current_personality) {
        post_command_line_message("No head chosen.  Choose head to morph to", true);
        return 0;
    }
    char question[300];
    std::snprintf(question, sizeof question, "Morph head(s) into %s", personality_file_name(current_personality));
    return confirm_then(pending_morph, question);
}

int patch_change_vdims(bool add) {
    return add ? confirm_then(pending_add_vdim, "Add vdim for head(s)")
               : confirm_then(pending_remove_vdim, "Remove vdim for head(s)");
}
