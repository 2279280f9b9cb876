/*
 * Runs the window of stored FX, in which item 0 is FX 1 and so on. The shared store window code
 * provides layout and message handling; the functions here are plugged in as callbacks and as
 * parts passed to store_window_proc. An FX gets its content from a numbered cue or from a generic
 * cue of its own, its body, and the operations have to look after both. Changes go into fx_table
 * first and are then announced by number and shown by marking windows. Library loading and saving
 * take two steps: a button notes the request and opens a dialog, and the answer arrives later
 * through the window procedure.
 */
#include "console/cues/fx_store_window.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/cues/fx_store_encoders.h"
#include "console/cues/group_window.h"
#include "console/cues/store_window.h"
#include "core/files/library_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/net/item_sync.h"
#include "core/programmer/cue_ops.h"
#include "core/show/cue_table.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/stored_fx.h"
#include "core/programmer/fx_lists.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/include_cue.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/services/data_paths.h"
#include "core/programmer/free_numbers.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/prog_info.h"
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t fx_items = 1000;
constexpr int programmer_window = 2, cue_window = 12, cue_stack_window = 14, cue_store_window = 16,
              fx_editor_window = 29, output_window = 31, curve_editor_window = 41;

constexpr int fx_encoders[4] = {403, 404, 406, 407};

enum LibraryPending : int { library_none = 0, library_loading = 1, library_saving = 2 };
// Remembers between button and answer which library action the dialog was opened for, since both
// kinds of answer arrive at library_answer.
int library_pending = library_none;

const StoreWindowLayout layout{"FX", fx_items, 25, {"ID", "Name", "Contents"}};

// Number 0 and numbers past the table give null just like an empty place, so a caller needs one
// check only.
Fx* fx_at(uint32_t f) { return f >= 1 && f <= max_fx_number ? fx_table[f] : nullptr; }
// Null covers no FX, no cue number and a number whose cue no longer exists.
Cue* cue_of(const Fx* fx) { return fx && fx->cue_number && fx->cue_number <= max_cue_number ? cue_table[fx->cue_number] : nullptr; }

void mark_fx_windows() {
    for (int w : {fx_window_id, cue_window, output_window}) mark_window_dirty(w);
}

void fx_window_soft_buttons(int id) {
    // Started for playback only, the console neither edits nor writes FX libraries.
    const bool playback = start_flags.playback_start_mode != 0;
    const StoreButton all[] = {
        {205, "EDIT", "FX", 0x102},
        {206, "ADD", "FX", 0x002, "RELOAD", "FX"},
        {207, "ADD", "GROUP FX", 0x102, "ADD", "FX 0 SIZE"},
        {208, "SAVE", "FX LIB", 0x202},
        {209, "LOAD", "FX LIB", 0x002},
        {210, "CURVE", "EDITOR", 0x002, "UNLOAD", "UNUSED"},
        {211, "REMOVE", "ALL FX", 0x002},
    };
    // Must have room for as many buttons as the list above holds, since outside playback each of
    // them is copied.
    StoreButton shown[7];
    int n = 0;
    // In playback the edit, save and load buttons drop out, and the four others move up to close
    // the gaps.
    for (const StoreButton& b : all)
        if (!playback || (b.id != 205 && b.id != 208 && b.id != 209)) shown[n++] = b;
    store_label_buttons(id, shown, n, true);
    // A window before this one may have laid the wing encoders out in an order of its own.
    reset_encoder_order();
    for (int e : fx_encoders) {
        // The four FX encoders are blanked and attached to this window first; fx_encoder_legend
        // below then gives them their text.
        set_soft_button(e, "", "", "", id, e, 0);
        attach_encoder(e, id, e);
    }
    fx_encoder_legend(id);
}

// The generic FX's own cue, copied with its values and FX.
Cue* copy_generic_cue(const Cue& from) {
    // A count without an array behind it is treated as zero.
    const uint32_t timed = from.channel_times ? from.channel_time_count : 0;
    Cue* copy = new_cue(0, from.entry_count, timed);
    if (!copy) return nullptr;
    // The header's values as they are; the arrays are the copy's own.
    CueEntry* entries = copy->entries;
    CueTimeEntry* times = copy->channel_times;
    std::memcpy(static_cast<void*>(copy), &from, sizeof(Cue));
    copy->entries = entries;
    copy->channel_times = times;
    // If the copy got no time array its count must be 0 too, so that no loop over it follows a
    // null pointer.
    copy->channel_time_count = times ? timed : 0;
    // After the memcpy the list still points at the source's FX. It has to be emptied before
    // copy_fx_list builds the copy's own.
    copy->fx_list = nullptr;
    copy->fx_count = 0;
    copy->number = 0;
    for (uint32_t i = 0; i < from.entry_count; ++i) copy->entries[i] = from.entries[i];
    for (uint32_t i = 0; times && i < timed; ++i) copy->channel_times[i] = from.channel_times[i];
    copy_fx_list(const_cast<Cue*>(&from), copy, false, false);
    return copy;
}

void fx_window_button(int id, int b) {
    switch (b) {
    case 205:
        mark_window_dirty(fx_editor_window);
        post_window_message(fx_editor_window, message_command, command_open, 0);
        break;
    case 206: add_fx_in_prog_info(false); break;
    case 207: add_fx_in_prog_info(true); break;
    case 208:
        library_pending = library_saving;
        open_keyboard_dialog(id, "Enter fx library file name", "");
        break;
    case 209:
        library_pending = library_loading;
        if (auto choose = window_hooks().open_file_chooser) choose(id, show_dir_path(), ".fxl", 17);
        break;
    case 210:
        // With SHIFT the button unloads unused waves instead of opening the curve editor, and
        // reports how many were freed.
        if (!shift_held()) {
            post_window_message(curve_editor_window, message_command, command_open, 0);
        } else if (const int freed = free_unused_waves()) {
            char comment[40];
            std::snprintf(comment, sizeof comment, "Unloaded %i FX", freed);
            post_command_line_message(comment, false);
        } else {
            post_command_line_message("No unused FX in show", true);
        }
        break;
    // Clears the FX in the programmer; the stored FX in fx_table keep their places. With the last
    // selected number at 0, no cell is drawn as active any more.
    case 211:
        clear_programmer_fx();
        request_programmer_update(0);
        mark_data_windows_dirty();
        last_selected_fx = 0;
        break;
    case 404: fx_offset_button(id); break;
    case 405: store_scroll_pressed(id); break;
    default: break;
    }
}

// Encoder 405 scrolls the window and the others go to the FX values. A call that brings no steps
// is dropped, which saves a needless redraw.
void encoder(int id, int e) {
    if (e == 405) return store_scroll_turned(id);
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(e, param, id);
    if (steps) fx_encoder_turned(id, e, steps);
}

void library_answer(int id) {
    // Taken and cleared before anything else, so that an empty answer or a failure further down
    // leaves no old request for the next dialog.
    const int pending = library_pending;
    library_pending = library_none;
    const std::string typed = store_take_typed_answer();
    if (typed.empty()) return;
    const std::string path = store_show_folder_file(typed, "fxl");
    if (path.empty()) return;
    if (pending == library_loading) {
        // load_fx_library reports a file it cannot open itself.
        if (load_fx_library(path.c_str())) post_command_line_message("Loaded FX library", false);
        // The redraw is asked for whether or not the load worked.
        mark_window_dirty(id);
        return;
    }
    // Removes an older message, so that what stands there afterwards belongs to this save.
    clear_command_line_message();
    if (!save_fx_library(path.c_str())) {
        post_command_line_message("Can't save FX library file", true);
        return;
    }
    char comment[200];
    std::snprintf(comment, sizeof comment, "FX library saved %s", path.c_str());
    post_command_line_message(comment, false);
}

}  // namespace

// Describes an FX in one line. The result tells whether the number is recorded, so an FX with
// neither cue nor body still gives 1. When both exist the cue is the one reported. With a capacity
// of 0 nothing is written.
int fx_contents_report(uint32_t f, char* text, size_t capacity) {
    if (!capacity) return 0;
    const Fx* fx = fx_at(f);
    if (!fx) {
        std::snprintf(text, capacity, "FX%d not recorded", int(f));
        return 0;
    }
    if (const Cue* cue = cue_of(fx))
        std::snprintf(text, capacity, "FX%d %.15s with %i FX", int(f), fx->name, int(cue->fx_count));
    else if (fx->body)
        std::snprintf(text, capacity, "FX%d %.15s with %i FX <generic>", int(f), fx->name, int(fx->body->fx_count));
    else
        std::snprintf(text, capacity, "FX%d has no FX", int(f));
    return 1;
}

void fx_window_init(int id) {
    // The shared setup goes first; the FX functions are then installed in the window's callbacks.
    store_window_init(id, layout);
    library_pending = library_none;
    ConsoleWindowCallbacks& c = console_window(id)->callbacks;
    c.refreshItems = &fx_window_draw_title;
    c.itemText = &fx_window_item_text;
    c.windowProc = &fx_window_proc;
    c.recordItem = &fx_window_record;
    c.setItem = &fx_window_set;
    c.moveItem = &fx_window_move;
    c.copyItem = &fx_window_copy;
    c.removeItem = &fx_window_remove;
    c.selectItem = &fx_window_select;
    c.includeItem = &fx_window_include;
}

void fx_window_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    char selection[200];
    format_selection_title(selection, sizeof selection);
    std::snprintf(w->title, sizeof w->title, "FX (%s)", selection);
    char text[200];
    fx_contents_report(w->cursor + 1, text, sizeof text);
    store_set_info_text(id, text);
    // The encoders are shared between windows, so the legends are written only while this window
    // owns the soft buttons; otherwise a redraw would replace another window's.
    if (soft_button_owner_window == id) fx_encoder_legend(id);
}

void fx_window_item_text(int, uint32_t item, WindowCell* cell) {
    if (item >= fx_items) return store_cell_empty(cell);
    const uint32_t f = item + 1;
    const Fx* fx = fx_at(f);
    char label[16];
    std::snprintf(label, sizeof label, "F%u", f);
    // Unused comes before active, so an empty place is not drawn as active even if its number is
    // still the last selected.
    const int32_t state = !fx ? store_state_unused : f == last_selected_fx ? store_state_active : store_state_recorded;
    // The star marks an FX whose cue exists; one with only a generic body has no star.
    store_cell(cell, label, fx ? fx->name : "", cue_of(fx) ? "*" : "", state, fx ? fx->icon_id : 0);
}

// Stores the programmer as a new FX: it is recorded into a free cue, and the FX then refers to
// that cue. An occupied or invalid number, no free cue or a failed recording gives 0 with fx_table
// unchanged.
int record_fx(uint16_t n) {
    if (n < 1 || n > max_fx_number || fx_at(n)) return 0;
    const uint32_t q = find_free_cue_number(1);
    if (!q || !record_into_cue(q, 0)) return 0;
    Fx* fx = new_fx(n, 0, 0);
    if (!fx) {
        // The cue has already been recorded by now; left in place it would belong to no FX.
        remove_cue(q);
        return 0;
    }
    fx->cue_number = uint16_t(q);
    std::memcpy(fx->name, cue_table[q]->name, sizeof fx->name);
    // Has to be in the table before fx_changed, which is given only the number.
    fx_table[n] = fx;
    fx_changed(n);
    std::snprintf(operation_result_text, sizeof operation_result_text, "Recorded FX %i", int(n));
    return 1;
}

int fx_window_record(int, uint32_t item) {
    if (item >= fx_items) return item_op_failed;
    if (fx_at(item + 1)) return store_refuse("FX already in use");
    // Emptied first so that any text found after the call comes from this recording and not from
    // an earlier operation.
    operation_result_text[0] = 0;
    const int recorded = record_fx(uint16_t(item + 1));
    if (operation_result_text[0]) set_window_operation_message(operation_result_text);
    mark_fx_windows();
    return recorded ? item_op_done : item_op_failed;
}

int fx_window_set(int, uint32_t item) {
    Fx* fx = item < fx_items ? fx_at(item + 1) : nullptr;
    if (!fx) return item_op_failed;
    // The same callback serves names and icons; which of the two was entered decides the field
    // that changes.
    if (store_setting_icon()) fx->icon_id = store_typed_icon();
    else store_take_typed_name(fx->name);
    fx_changed(fx->id);
    mark_window_dirty(fx_window_id);
    mark_window_dirty(cue_stack_window);
    return item_op_done;
}

// Moves the FX object itself, so its cue and body go with it unchanged. Moving an FX onto its own
// place is refused as in use.
int fx_window_move(int, uint32_t destination, uint32_t source) {
    if (destination >= fx_items || source >= fx_items) return item_op_failed;
    if (!fx_at(source + 1)) return store_refuse("Source FX empty");
    if (fx_at(destination + 1)) return store_refuse("Destination FX in use");
    // The old number is reported as removed while the FX is still there; the new number is
    // reported once the table holds it.
    send_remove_fx(source + 1);
    Fx* fx = fx_table[source + 1];
    fx_table[source + 1] = nullptr;
    // The id must match the place in the table, because fx_window_set reports a change by id.
    fx->id = uint16_t(destination + 1);
    fx_table[destination + 1] = fx;
    fx_changed(destination + 1);
    for (int w : {fx_window_id, cue_stack_window, cue_window, output_window}) mark_window_dirty(w);
    return item_op_done;
}

int fx_window_copy(int, uint32_t destination, uint32_t source) {
    if (destination >= fx_items || source >= fx_items) return item_op_failed;
    const Fx* from = fx_at(source + 1);
    if (!from) return store_refuse("Source FX empty");
    if (fx_at(destination + 1)) return store_refuse("Destination FX in use");
    Fx* fx = new_fx(uint16_t(destination + 1), from->map_count, from->type_count);
    if (!fx) return item_op_failed;
    fx_table[destination + 1] = fx;
    // The copy stays whatever part of it fails; the result tells whether its cue came along.
    int result = item_op_failed;
    // The copy gets a cue of its own under a free number. If both FX used one cue, editing or
    // removing it through one would affect the other.
    if (cue_of(from)) {
        const uint32_t q = find_free_cue_number(1);
        if (q && copy_cue(from->cue_number, q, 0)) {
            fx->cue_number = uint16_t(q);
            result = item_op_done;
        }
    }
    std::memcpy(fx->name, from->name, sizeof fx->name);
    fx->icon_id = from->icon_id;
    fx->fx_word = from->fx_word;
    fx->fx_flags = from->fx_flags;
    // The maps are copied only when there is something in them, so an empty one does not pass its
    // pointer to memcpy.
    if (from->map_count) std::memcpy(fx->channel_map, from->channel_map, from->map_count * sizeof *fx->channel_map);
    if (from->type_count) std::memcpy(fx->head_types, from->head_types, from->type_count * sizeof *fx->head_types);
    // A body that cannot be copied makes the result a failure even when the cue came along.
    if (from->body && !(fx->body = copy_generic_cue(*from->body))) result = item_op_failed;
    // Announced last, when name, icon, maps, cue and body are in place.
    fx_changed(destination + 1);
    mark_fx_windows();
    return result;
}

int fx_window_remove(int id, uint32_t item) {
    Fx* fx = item < fx_items ? fx_at(item + 1) : nullptr;
    if (!fx) return item_op_failed;
    const int answer = confirm_window_action(id, "Remove FX(s).  Are you sure?");
    // Any answer but done goes straight back, with nothing touched so far.
    if (answer != item_op_done) return answer;
    // Read now because the FX is freed before its cue is dealt with.
    const uint16_t q = cue_of(fx) ? fx->cue_number : 0;
    send_remove_fx(item + 1);
    // The table entry goes before the object is freed, so that no lookup by number can find a
    // freed FX.
    fx_table[item + 1] = nullptr;
    free_fx(fx);
    if (last_selected_fx == item + 1) last_selected_fx = 0;
    // The FX is gone either way; its cue goes too unless something else still plays it.
    if (q && remove_cue(q)) send_remove_cue(q);
    for (int w : {fx_window_id, cue_window, output_window, cue_store_window}) mark_window_dirty(w);
    return item_op_done;
}

int fx_window_select(int, uint32_t item) {
    Fx* fx = item < fx_items ? fx_at(item + 1) : nullptr;
    if (!fx) return item_op_failed;
    // The PROG window brings the FX it now holds into view at its next draw.
    if (apply_stored_fx(fx)) prog_hook_scroll_to_fx();
    request_programmer_update(0);
    // Makes the cell draw as active at the next redraw.
    last_selected_fx = uint16_t(item + 1);
    // The programmer window's FX view shows the newest FX at its next redraw.
    prog_hook_scroll_to_fx();
    mark_window_dirty(fx_window_id);
    return item_op_done;
}

int fx_window_include(int, uint32_t item) {
    const Fx* fx = item < fx_items ? fx_at(item + 1) : nullptr;
    // Including works from a cue, so an FX with only a generic body is refused here along with an
    // empty place.
    if (!cue_of(fx)) return item_op_failed;
    if (include_cue_in_programmer(nullptr, 0, fx->cue_number)) {
        set_window_operation_message("Included FX into programmer");
        last_included_fx = uint16_t(item + 1);
        // UPDATE now records the programmer into this FX's cue.
        update_pending.fx = last_included_fx;
    }
    mark_window_dirty(programmer_window);
    mark_data_windows_dirty();
    return item_op_done;
}

int fx_window_proc(int id, int message, uint16_t code, int parameter) {
    // The third part answers true only when a library request was waiting, after handling it;
    // false says that the answer was meant for something else. The last part drops a waiting
    // request.
    static const StoreWindowParts parts{&fx_window_soft_buttons, &fx_window_button,
                                        [](int w) {
                                            if (!library_pending) return false;
                                            library_answer(w);
                                            return true;
                                        },
                                        &encoder, [](int) { library_pending = library_none; }};
    return store_window_proc(id, message, code, parameter, parts);
}
