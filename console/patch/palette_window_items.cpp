// The palette operations of the palette windows: REC, SET, REM, INC, select, MOVE and COPY of a
// palette item, the palette soft buttons and Enter with a typed palette number.
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "console/patch/palette_view.h"
#include "console/patch/palette_window.h"
#include "core/input/engine_tick_source.h"
#include "core/files/icon_files.h"
#include "core/input/command_keys.h"
#include "core/input/core_startup.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/palette_maintenance.h"
#include "core/programmer/palette_tools.h"
#include "core/programmer/palette_values.h"
#include "core/files/palette_head_file.h"
#include "core/programmer/channel_times.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/record_palettes.h"
#include "core/programmer/undo.h"
#include "core/input/shell_state.h"
#include "core/show/keypad_parse.h"
#include "core/show/selection.h"
#include "core/show/subselection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"

namespace {

// Carries out what the operator does to a palette item, whether by command, by select, by soft
// button or by Enter with a number. The item callbacks turn window id and item into a palette id
// and hand the work to the programmer's palette functions; record, set, remove, include, move and
// copy first check that the palettes view is shown. Enter either runs the pending command or moves
// the cursor and calls the window's selectItem callback. Messages pass through one shared buffer,
// which Enter clears before the select and reads after it. The soft buttons follow the window's
// first visible item, remembered at each labelling so that a scroll can be noticed.
constexpr uint32_t select_heads_on_include_option = 28;
constexpr int included_lamp = 60;
constexpr uint32_t key_next_head = 181;
constexpr int first_item_button = 206;
constexpr int key_repeat_flag = 0x400000;
// Half a second of engine ticks (33.3333 a second): a second press counts up to 16 ticks later.
constexpr uint32_t double_press_ticks = 16;

// One buffer for all the windows: the last message wins, and text past 63 characters is cut.
char operation_message[64];

// The format must take a string and then an int. "Set %s %i" with COLOUR's item 11 gives "Set COL
// 12".
void leave_message(const char* format, const PaletteKind& kind, uint32_t item) {
    char text[64];
    std::snprintf(text, sizeof text, format, kind.word, int(item + 1));
    set_palette_operation_message(text);
}

void point_palette_view(const PaletteKind& kind, uint32_t item) { show_palette_in_view(palette_item_id(kind, item)); }

// The id the palette tables take (bit 15: a reference; the tables ignore it).
uint16_t reference_of(const PaletteKind& kind, uint32_t item) { return palette_reference(palette_item_id(kind, item)); }

}  // namespace

uint64_t programmer_filter_mask() {
    if (!programmer_filter_on) return all_attributes;
    const AttributeMask& f = programmer_attribute_filter.filter;
    // Bit 3 of words[1] becomes bit 35 of the mask. The word is widened before the shift, since
    // shifting a 32-bit value by 32 is undefined.
    return uint64_t(f.words[0]) | uint64_t(f.words[1]) << 32;
}

void set_palette_operation_message(const char* text) {
    std::snprintf(operation_message, sizeof operation_message, "%s", text ? text : "");
    set_window_operation_message(operation_message);
}

// Asks only when the slot already holds a palette; an empty slot is recorded at once. Any answer
// but 1 goes back to the caller unchanged and nothing is recorded.
int palette_record_item(int id, uint32_t item) {
    const PaletteKind* kind = palette_kind_of_window(id);
    if (!kind || item >= palette_window_items || !palette_view_shown(id)) return 0;
    if (const Palette* p = palette_of_item(*kind, item)) {
        char question[120];
        std::snprintf(question, sizeof question, "Update Palette entry %s %i %.15s.  Are you sure?", kind->word,
                      int(item + 1), p->name);
        const int answer = confirm_window_action(id, question);
        if (answer != 1) return answer;
    }
    const uint16_t palette = reference_of(*kind, item);
    // Capturing: what is live of the kind's attributes is recorded.
    if (command_state.include_capture) grab_output_into_programmer(kind->mask, 0);
    const int recorded = record_palette_entry(palette, kind->mask, kind->type == 1);
    if (recorded && palette_record_message[0]) set_palette_operation_message(palette_record_message);
    // Follows the recording, so the file gets the new contents. INTENSITY palettes are left out.
    if (recorded && shift_held() && kind->type != 1) save_palette_to_head_file(palette);
    return recorded;
}

int palette_set_item(int id, uint32_t item) {
    const PaletteKind* kind = palette_kind_of_window(id);
    if (!kind || item >= palette_window_items || !palette_view_shown(id)) return 0;
    Palette* p = palette_of_item(*kind, item);
    const uint16_t palette = reference_of(*kind, item);
    // Giving an existing palette an icon asks no question and leaves its name alone; the command
    // line text is the icon's file name here, not a new name.
    if (p && command_state.set_icon) {
        p->icon_id = icon_id_from_file_name(QString::fromUtf8(command_line_text));
        palette_changed(palette_item_id(*kind, item));
        return 1;
    }
    // Only a name that would be lost needs confirming, so an unnamed palette goes straight to the
    // renaming.
    if (p && p->name[0]) {
        char question[80];
        std::snprintf(question, sizeof question, "Rename Palette entry %.15s.  Are you sure?", p->name);
        const int answer = confirm_window_action(id, question);
        if (answer != 1) return answer;
    }
    return rename_palette(palette);
}

int palette_remove_item(int id, uint32_t item) {
    const PaletteKind* kind = palette_kind_of_window(id);
    if (!kind || item >= palette_window_items || !palette_view_shown(id)) return 0;
    const Palette* p = palette_of_item(*kind, item);
    if (!p) return 0;
    char question[80];
    std::snprintf(question, sizeof question, "Remove Palette entry %.15s.  Are you sure?", p->name);
    const int answer = confirm_window_action(id, question);
    if (answer != 1) return answer;
    const uint16_t palette = palette_item_id(*kind, item);
    // Playback is told while the palette still exists, before its attributes are taken out.
    playback_hooks().send_remove_palette(palette);
    int removed = remove_attributes_from_palette(palette, all_attributes);
    // Entries of channels no longer patched have no attribute to match: the whole palette goes.
    if (Palette** slot = palette_slot(palette); removed && slot && *slot) {
        // The slot is emptied before the references are updated and the change is announced, so
        // nothing that looks the palette up from there can reach the freed record. The references
        // are matched with bit 15 set, the change is announced with the plain id.
        free_palette(*slot);
        *slot = nullptr;
        update_palette_references(nullptr, palette_reference(palette));
        palette_changed(palette);
    }
    return removed;
}

int palette_include_item(int id, uint32_t) {
    const PaletteKind* kind = palette_kind_of_window(id);
    const ConsoleWindow* w = console_window(id);
    // The item argument is unnamed because the cursor decides, so the cursor is what gets the
    // range check.
    if (!kind || !w || !palette_view_shown(id) || w->cursor >= palette_window_items) return 0;
    // Capturing: the kind's attributes of what is live come into the programmer, nothing else.
    if (command_state.include_capture) return grab_output_into_programmer(kind->mask, 0), 1;
    const uint32_t item = w->cursor;
    const uint16_t palette = reference_of(*kind, item);
    // The heads have to be selected before the palette is applied below, because applying works on
    // the selected heads.
    if (setup_value(select_heads_on_include_option)) select_heads_in_palette(palette);
    // Given as the object, the palette hands its values over without the reference.
    if (const Palette* p = palette_of_item(*kind, item)) {
        apply_palette_to_selected_heads(palette, programmer_filter_mask(), false, p);
    }
    // UPDATE now records the programmer into this palette.
    update_pending.palette = palette_item_id(*kind, item);
    point_palette_view(*kind, item);
    label_palette_item_buttons(id);
    mark_data_windows_dirty();
    leave_message("Included %s %i", *kind, item);
    set_key_lamp(included_lamp, 1);
    return 1;
}

int apply_palette_item(int id, uint32_t item) {
    const PaletteKind* kind = palette_kind_of_window(id);
    if (!kind || !palette_of_item(*kind, item)) return 0;
    return apply_palette_to_selected_heads(reference_of(*kind, item), all_attributes, false, nullptr);
}

// A held ALL selects the heads that use the palette, and a held next-head key narrows the
// selection; both return before the press is remembered, so they never form half of a double
// press. Otherwise a second quick press selects the palette's heads and a single one applies the
// palette.
int palette_select_item(int id, uint32_t item) {
    const PaletteKind* kind = palette_kind_of_window(id);
    ConsoleWindow* w = console_window(id);
    if (!kind || !w || item >= palette_window_items) return 0;
    PaletteWindowState& st = palette_window_state(id);
    const uint16_t palette = reference_of(*kind, item);
    if (key_held(key_all)) {
        select_heads_using_palette(int16_t(palette));
        skip_next_all_release();
        return 1;
    }
    if (key_held(key_next_head)) {
        subselect_heads_with_palette_level(1);
        skip_next_next_head_release();
        return 1;
    }
    const uint32_t now = current_engine_tick();
    // A press at tick 100 pairs with one on the same item up to tick 116, not 117; the unsigned
    // difference stays right when the counter wraps. The selection must be empty, so once the
    // second press has selected heads, the next press applies the palette again. Fresh state holds
    // item 0xffffffff, which no valid item equals, so the first press never counts as a second.
    const bool double_press = !selected_head_list.first && item == st.last_select_item &&
                              now - st.last_select_tick <= double_press_ticks;
    st.last_select_item = item;
    st.last_select_tick = now;
    if (double_press) {
        const uint32_t picked = kind->type == 2 ? item : w->cursor;
        // The cursor has not been checked in this function, so an out-of-range one gives way to
        // the pressed item, which has.
        select_heads_in_palette(reference_of(*kind, picked < palette_window_items ? picked : item));
    } else {
        apply_palette_item(id, item);
        point_palette_view(*kind, item);
        leave_message("Set %s %i", *kind, item);
    }
    mark_windows_for_change(id);
    label_palette_item_buttons(id);
    return 1;
}

int palette_move_item(int id, uint32_t destination, uint32_t source) {
    const PaletteKind* kind = palette_kind_of_window(id);
    if (!kind || !palette_view_shown(id) || destination >= palette_window_items || source >= palette_window_items)
        return 0;
    // The callback receives the destination first, while move_palette takes the source first;
    // swapping them would move the wrong palette.
    return move_palette(reference_of(*kind, source), reference_of(*kind, destination));
}

int palette_copy_item(int id, uint32_t destination, uint32_t source) {
    const PaletteKind* kind = palette_kind_of_window(id);
    if (!kind || !palette_view_shown(id) || destination >= palette_window_items || source >= palette_window_items)
        return 0;
    // Source first here too, as in the move.
    return copy_palette(reference_of(*kind, source), reference_of(*kind, destination));
}

// Two overloads, because the move and copy callbacks take two items and the others one; the type
// of the callback field picks the right one.
int window_callback_false(int, uint32_t) { return 0; }
int window_callback_false(int, uint32_t, uint32_t) { return 0; }

void install_palette_item_callbacks(ConsoleWindowCallbacks& c) {
    c.itemText = &palette_cell_text;
    c.recordItem = &palette_record_item;
    c.setItem = &palette_set_item;
    c.removeItem = &palette_remove_item;
    c.includeItem = &palette_include_item;
    c.selectItem = &palette_select_item;
    c.moveItem = &palette_move_item;
    c.copyItem = &palette_copy_item;
}

// Installs the complete set of item callbacks and returns the record's callback table, so a window
// must make its own replacements after this call. The state is reset as well, which drops the
// current head, the encoder page and the remembered press.
ConsoleWindowCallbacks* start_palette_window(int id, const char* type_name) {
    ConsoleWindow* w = console_window(id);
    if (!w) return nullptr;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", type_name);
    w->kind = 0;
    w->title_height = 0;
    w->item_count = palette_window_items;
    set_palette_column_titles(id);
    install_palette_item_callbacks(w->callbacks);
    palette_window_state(id) = PaletteWindowState{};
    return &w->callbacks;
}

void show_cursor_palette_in_view(int id) {
    const PaletteKind* kind = palette_kind_of_window(id);
    const ConsoleWindow* w = console_window(id);
    if (!kind || !w || w->cursor >= palette_window_items) return;
    // The palette is set before the window is asked to open, so it opens on the right one.
    point_palette_view(*kind, w->cursor);
    post_window_message(palette_view_window_id, message_command, command_open, 0);
}

void label_window_button(int id, int button, const char* line1, const char* line2, int style) {
    set_soft_button(button, line1, line2, "", id, button, style);
}

// The bank's buttons end at 199 plus the count: with 14 buttons the item buttons are 206 to 213,
// and with first visible item 10, button 208 stands for item 12. The 64-bit result leaves room for
// -1 beside every 32-bit item.
int64_t palette_button_item(int id, int button) {
    const ConsoleWindow* w = console_window(id);
    if (!w || soft_button_bank_count <= 6 || start_flags.playback_start_mode) return -1;
    const int last = 199 + soft_button_bank_count;
    if (button < first_item_button || button > last) return -1;
    return int64_t(w->first_item) + (button - first_item_button);
}

void label_palette_item_buttons(int id, void (*item_text)(int, uint32_t, WindowCell*)) {
    const ConsoleWindow* w = console_window(id);
    if (!w || soft_button_bank_count <= 6) return;
    if (start_flags.playback_start_mode) {
        // In playback start mode the buttons stand for no items, as palette_button_item also says,
        // so they are blanked.
        for (int button = first_item_button; button <= 199 + soft_button_bank_count; ++button)
            label_window_button(id, button, "", "", button == first_item_button ? 0x200 : 0);
        return;
    }
    if (!item_text) item_text = &palette_cell_text;
    // Remembered for palette_first_item_moved, which compares it with the window to decide on a
    // relabel.
    palette_window_state(id).labelled_first_item = w->first_item;
    for (int button = first_item_button; button <= 199 + soft_button_bank_count; ++button) {
        const int extra = button == first_item_button ? 0x200 : 0;
        const uint32_t item = uint32_t(palette_button_item(id, button));
        // A zeroed cell counts as not drawn, so a button past the end of the list, where item_text
        // is not called, comes out blank.
        WindowCell cell{};
        if (item < w->item_count) item_text(id, item, &cell);
        if (!(cell.cell_flags & cell_drawn)) {
            label_window_button(id, button, "", "", extra);
            continue;
        }
        label_window_button(id, button, cell.text1, cell.text2, int(uint32_t(cell.colour) & 0xffff) | extra);
    }
}

int press_palette_item_button(int id, int button) {
    const int64_t item = palette_button_item(id, button);
    if (item < 0) return 0;
    // An empty slot applies nothing and skips the redraw, but the press still counts as handled
    // and returns 1.
    if (apply_palette_item(id, uint32_t(item))) {
        // COLOUR and BEAM show the pressed palette in the PALETTE VIEW window too.
        const PaletteKind* kind = palette_kind_of_window(id);
        // Only type 2 is left out, so an INTENSITY palette is shown there as well.
        if (kind && kind->type != 2) point_palette_view(*kind, uint32_t(item));
        mark_data_windows_dirty();
        label_palette_item_buttons(id);
    }
    return 1;
}

bool palette_first_item_moved(int id) {
    const ConsoleWindow* w = console_window(id);
    return w && w->first_item != palette_window_state(id).labelled_first_item;
}

// Returns 0 only for a window without a record or kind. An auto-repeated Enter ignores the typed
// number in both branches but still runs the command or selects the cursor's item.
int palette_enter_key(int id, int parameter, int (*typed_item)(int, const char*)) {
    ConsoleWindow* w = console_window(id);
    const PaletteKind* kind = palette_kind_of_window(id);
    if (!w || !kind) return 0;
    const bool repeat = (parameter & key_repeat_flag) != 0;
    auto typed = [&]() -> int {
        if (typed_item) return typed_item(id, command_line_text);
        char* end = nullptr;
        const long m = std::strtol(command_line_text, &end, 10);
        if (end == command_line_text) return -1;
        // "12" gives item 11. Text without leading digits gives -1 too, and so moves nothing.
        return m > 0 ? int(m - 1) : -1;   // "0" names no palette: the cursor stays
    };
    if (command_mode & mode_active_mask) {
        // The number picks an item only while the kind's own key is pending. INTENSITY has key 0,
        // so it never takes this path.
        if (!repeat && command_line_is_numeric() && kind->key && is_key_pending(kind->key)) {
            const int item = typed();
            if (item >= 0 && uint32_t(item) < w->item_count) window_item_visible(id, uint32_t(item));
            // The number has done its work, so the text is cut back before the command runs, even
            // when the item was out of range.
            strip_to_after_slash(command_line_text);
        }
        // Read before the command runs, so the choice below does not depend on the state the
        // command leaves behind.
        const bool icon = command_state.set_icon != 0;
        apply_command_to_selection(id, uint32_t(parameter));
        mark_windows_for_change(id);
        if (!icon) label_palette_item_buttons(id);
        return 1;
    }
    if (!repeat && command_line_text[0]) {
        const int item = typed();
        if (item >= 0 && uint32_t(item) < w->item_count) window_item_visible(id, uint32_t(item));
    }
    // Emptied first, so any text found after the select was left by this select and not by an
    // earlier operation.
    operation_message[0] = 0;
    // Goes through the record rather than calling palette_select_item, so a window that installed
    // its own select gets that one.
    if (w->callbacks.selectItem) w->callbacks.selectItem(id, w->cursor);
    if (operation_message[0]) post_command_line_message(operation_message, false);
    set_window_operation_message("");
    return 1;
}

// Calls relabel without a null check, so a window must pass one. On false the message was left
// untouched and the window's own proc has to handle it.
bool palette_window_shared_message(int id, int message, uint16_t code, int parameter, void (*relabel)(int id),
                                   int (*typed_item)(int id, const char* text)) {
    if (message == message_focus) {
        relabel(id);
        end_programmer_edit();
        return true;
    }
    if (message != message_command) return false;
    // The low 16 bits of the parameter are the key and the higher ones flags. An Enter without the
    // press flag falls through and returns false.
    if (code == command_key && (parameter & 0xffff) == key_enter && (parameter & key_press)) {
        palette_enter_key(id, parameter, typed_item);
        relabel(id);
        return true;
    }
    if (code == command_cursor_moved) {
        // A cursor move inside the visible items keeps the labels as they are, yet still counts as
        // handled.
        if (palette_first_item_moved(id)) relabel(id);
        return true;
    }
    return false;
}
