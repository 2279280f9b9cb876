/*
 * Runs the window that lists the playback pages, where item n stands for page n + 1. The item
 * callbacks registered in page_window_init edit page_table directly and then report the change, so
 * that idle playbacks and the windows showing pages can follow. Soft buttons and Enter arrive
 * through page_window_proc. Set lists take two steps: a button notes the wanted action in
 * set_list_pending and asks for a file, and the Enter that follows carries it out in page_enter.
 */
#include "console/cues/page_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cues/page_set_list.h"
#include "console/cues/store_window.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/programmer/page_loading.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_tables.h"
#include "core/services/data_paths.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"
#include "core/show/show_link_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"

namespace {

// Items run 0-499 and pages 1-500, so the callbacks that touch a page check the item against this
// before using it.
constexpr uint32_t page_items = 500;
constexpr int playback_overview_window = 17;
constexpr int page_banks = 17;   // the main playbacks and the 16 wing banks

enum SetListPending : int { set_list_none = 0, set_list_loading = 1, set_list_saving = 2 };
// Outlives the button press: the file name comes back later with an Enter, and this tells
// page_enter what that Enter is for. Cancel and window set-up put it back to none, otherwise a
// later plain Enter would be taken as the answer.
int set_list_pending = set_list_none;

const StoreWindowLayout layout{"PAGE", page_items, 0, {"Page", "Name", "Pbs programmed"}};

const StoreButton buttons[] = {
    {203, "PRELOAD", "PAGE", 0x302},
    {204, "SET ALL", "WINGS", 0x302},
    {206, "SAVE", "SET LIST", 0x202},
    {207, "LOAD", "SET LIST", 0x102},
};

// Empties one playback of a page. The stack itself is not deleted; the page just lets go of its
// pointer.
void clear_slot(Page& page, int slot) {
    page.stacks[slot] = nullptr;
    page.playback_words[slot] = 0;
    page.fader_levels[slot] = 0;
}

// b is an optional second page; 0 can stand for none because pages count from one. Both are
// reported before the playbacks reload, since the reload goes by which pages have changed.
void pages_changed(uint16_t a, uint16_t b = 0) {
    page_changed(a);
    if (b) page_changed(b);
    // Idle playbacks take the changed pages' stacks; running ones keep theirs until released.
    reload_changed_inactive_playbacks();
    mark_window_dirty(page_window_id);
    mark_window_dirty(playback_overview_window);
}

void change_all_banks(uint16_t page) {
    for (int bank = 0; bank < page_banks; ++bank) call_hook(SubsystemHook::change_page, bank, page);
}

// PRELOAD with a typed page number.
void preload_typed(const char* text) {
    // strtol stops at the first character that is no digit, so "12x" still gives 12; end == text
    // means that no number was found at all.
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && n >= 1 && n <= long(page_items)) {
        next_page_preset = uint16_t(n);
        char comment[40];
        std::snprintf(comment, sizeof comment, "Preloaded Page %i", int(n));
        post_command_line_message(comment, false);
    } else {
        // A bad entry also overwrites an earlier preload, with 0, which is no page number.
        next_page_preset = 0;
        post_command_line_message("Invalid page", true);
    }
}

void page_window_button(int id, int button) {
    const ConsoleWindow* w = console_window(id);
    const uint32_t cursor = w ? w->cursor : 0;
    switch (button) {
    case 203:
        if (command_line_text[0]) {
            preload_typed(command_line_text);
            set_command_line_text("");
        } else {
            // With nothing typed the page under the cursor is preloaded: cursor 11 gives page 12.
            next_page_preset = uint16_t(cursor + 1);
        }
        break;
    case 204: change_all_banks(uint16_t(cursor + 1)); break;
    case 206:
        set_list_pending = set_list_saving;
        open_keyboard_dialog(id, "Enter set list file name", "");
        break;
    case 207:
        set_list_pending = set_list_loading;
        if (auto open = window_hooks().open_file_chooser) open(id, show_dir_path(), ".txt", 17);
        break;
    default: break;
    }
}

// Enter has four readings, tried in this order: the answer to a load, the answer to a save, a
// typed page ending in * to preload, and otherwise a command for the selected items. The set list
// answers come first because their text is on the command line too and would otherwise be read as
// a page number.
void page_enter(int id, int parameter) {
    if (set_list_pending == set_list_loading) {
        // Cleared before the work starts, so one answer is used once, even if loading fails.
        set_list_pending = set_list_none;
        const int loaded = load_page_set_list();
        // load_page_set_list reads the path from the command line itself, so the answer is taken
        // only after it has run.
        store_take_typed_answer();
        if (loaded) post_command_line_message("Loaded set list", false);
        return;
    }
    if (set_list_pending == set_list_saving) {
        set_list_pending = set_list_none;
        const std::string typed = store_take_typed_answer();
        // An empty answer gives up the save without a message.
        if (typed.empty()) return;
        const std::string path = store_show_folder_file(typed, "txt");
        if (path.empty()) return;
        clear_command_line_message();
        // A file that could not be written is said so, not left to look saved.
        if (!save_page_set_list(path.c_str())) {
            post_command_line_message("Can't create set list file", true);
            return;
        }
        char comment[200];
        std::snprintf(comment, sizeof comment, "Set list saved %s", path.c_str());
        post_command_line_message(comment, false);
        return;
    }
    if (command_line_text[0] && !command_mode_active()) {
        // The test above makes n at least 1, so n - 1 is a valid index. "25*" preloads page 25;
        // the digits are copied out before the command line is cleared.
        const size_t n = std::strlen(command_line_text);
        if (command_line_text[n - 1] == '*') {
            const std::string page(command_line_text, n - 1);
            set_command_line_text("");
            preload_typed(page.c_str());
            return;
        }
        // A plain number brings its page into view, "40" showing item 39. The test for at least 1
        // comes before the cast, since a negative number would turn into a huge unsigned one.
        const long typed = std::strtol(command_line_text, nullptr, 10);
        const ConsoleWindow* w = console_window(id);
        if (w && typed >= 1 && uint32_t(typed) <= w->item_count) window_item_visible(id, uint32_t(typed - 1));
        clear_command_line_message();
    }
    apply_command_to_selection(id, uint32_t(parameter));
}

// MOVE and COPY: two pages in range, and nothing on the destination yet.
bool may_fill_page(uint32_t destination, uint32_t source) {
    // The items are unsigned, so one worked out as page 0 minus 1 wraps to a huge number and fails
    // the range test as well. An empty source page is accepted.
    if (destination == source || destination >= page_items || source >= page_items) return false;
    if (page_has_stacks(uint16_t(destination + 1))) {
        post_command_line_message("Destination page not empty", true);
        return false;
    }
    return true;
}

}  // namespace

// Takes a page number, not an item. 0 and numbers past the end count as empty instead of reading
// outside the table.
bool page_has_stacks(uint16_t page) {
    if (page < 1 || page > max_page_number) return false;
    for (const CueStack* s : page_table[page].stacks)
        if (s) return true;
    return false;
}

void page_window_init(int id) {
    store_window_init(id, layout);
    set_list_pending = set_list_none;
    ConsoleWindowCallbacks& c = console_window(id)->callbacks;
    c.itemText = &page_window_item_text;
    c.windowProc = &page_window_proc;
    c.recordItem = &page_window_record;
    c.setItem = &page_window_set;
    c.moveItem = &page_window_move;
    c.copyItem = &page_window_copy;
    c.removeItem = &page_window_remove;
    c.selectItem = &page_window_select;
}

void page_window_item_text(int, uint32_t item, WindowCell* cell) {
    if (item >= page_items) return store_cell_empty(cell);
    const uint16_t p = uint16_t(item + 1);
    const bool programmed = page_has_stacks(p);
    char label[16];
    std::snprintf(label, sizeof label, "P%i", int(p));
    const int32_t state = programmed ? store_state_recorded : p == current_pages[0] ? store_state_active : store_state_unused;
    store_cell(cell, label, page_table[p].name, programmed ? "*" : "", state, page_table[p].icon_id);
}

// Registered so that recording onto a page item fails and changes nothing.
int page_window_record(int, uint32_t) { return item_op_failed; }

int page_window_set(int, uint32_t item) {
    if (item >= page_items) return item_op_failed;
    const uint16_t p = uint16_t(item + 1);
    if (store_setting_icon()) {
        page_table[p].icon_id = store_typed_icon();
        page_changed(p);
        return item_op_done;
    }
    store_take_typed_name(page_table[p].name);
    page_changed(p);
    clear_command_line_message();
    mark_window_dirty(page_window_id);
    return item_op_done;
}

int page_window_move(int, uint32_t destination, uint32_t source) {
    if (!may_fill_page(destination, source)) return item_op_failed;
    const uint16_t d = uint16_t(destination + 1), s = uint16_t(source + 1);
    Page& to = page_table[d];
    Page& from = page_table[s];
    // Each slot is cleared right after it is copied. That works because may_fill_page has ruled
    // out equal pages; a page moved onto itself would end up empty.
    for (int slot = 0; slot < playback_count; ++slot) {
        to.stacks[slot] = from.stacks[slot];
        to.playback_words[slot] = from.playback_words[slot];
        to.fader_levels[slot] = from.fader_levels[slot];
        clear_slot(from, slot);
    }
    std::memcpy(to.name, from.name, sizeof to.name);
    to.flags = from.flags;
    from.name[0] = 0;
    from.flags = 0;
    // A playback running a moved stack now plays it from the new page.
    for (int p = 0; p < playback_count; ++p)
        if (playback_state.loaded_page[p] == s && playback_state.stack[p] && playback_state.stack[p] == to.stacks[p])
            playback_state.loaded_page[p] = d;
    // The emptied source counts as changed just as the filled destination does. The reload inside
    // comes after loaded_page was corrected, so running playbacks already name the new page.
    pages_changed(s, d);
    return item_op_done;
}

// A linked copy puts the same CueStack pointers on both pages, so an edit to a stack shows on
// both. Unlinked, with CS5 on the source and 12 the free number, the destination slot points to
// CS12 instead.
int page_window_copy(int, uint32_t destination, uint32_t source) {
    if (!may_fill_page(destination, source)) return item_op_failed;
    const uint16_t d = uint16_t(destination + 1), s = uint16_t(source + 1);
    Page& to = page_table[d];
    const Page& from = page_table[s];
    for (int slot = 0; slot < playback_count; ++slot) {
        CueStack* stack = from.stacks[slot];
        if (stack && command_state.copy_unlinked) {
            // Unlinked: each playback gets a stack of its own; without a free number it stays empty.
            const uint32_t n = find_free_cue_stack_number(0);
            // n is 0 when no number is free, and the test then stops before copying. The pointer
            // is read from the table only after the copy has succeeded.
            const bool copied = n && copy_cue_stack(stack->number, n, command_state.copy_unlinked != 0, 0);
            stack = copied ? cue_stack_table[n] : nullptr;
        }
        to.stacks[slot] = stack;
        to.playback_words[slot] = from.playback_words[slot];
        // A copied page starts with its faders at zero, whereas a move carries the levels along.
        to.fader_levels[slot] = 0;
    }
    std::memcpy(to.name, from.name, sizeof to.name);
    to.flags = from.flags;
    pages_changed(d);
    return item_op_done;
}

int page_window_remove(int id, uint32_t item) {
    if (item >= page_items) return item_op_failed;
    const int answer = confirm_window_action(id, "Remove entire Page.  Are you sure?");
    // Any other answer goes back to the caller unchanged, and the page stays as it was.
    if (answer != item_op_done) return answer;
    const uint16_t p = uint16_t(item + 1);
    send_remove_page(p, 0);
    Page& page = page_table[p];
    for (int slot = 0; slot < playback_count; ++slot) clear_slot(page, slot);
    page.flags = 0;
    page.name[0] = 0;
    pages_changed(p);
    return answer;
}

int page_window_select(int, uint32_t item) {
    if (item >= page_items) return item_op_failed;
    const uint16_t p = uint16_t(item + 1);
    // Shift takes the main playbacks and the wing banks to the page together; a plain touch
    // changes bank 0, the main playbacks, alone.
    if (shift_held()) change_all_banks(p);
    else call_hook(SubsystemHook::change_page, 0, p);
    char comment[40];
    std::snprintf(comment, sizeof comment, "Selected PAGE %i", int(p));
    set_window_operation_message(comment);
    return item_op_done;
}

int page_window_proc(int id, int message, uint16_t code, int parameter) {
    if (message == message_focus) {
        store_label_buttons(id, buttons, int(sizeof buttons / sizeof buttons[0]), false);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_soft_button:
    case command_held_released: page_window_button(id, parameter); break;
    case command_cancel: set_list_pending = set_list_none; break;
    case command_key:
        // The low 16 bits hold the key code, 13 being Enter. The press flag is required too, so
        // that letting go of Enter does not run the command a second time.
        if ((parameter & window_key_press) && (parameter & 0xffff) == 13) page_enter(id, parameter);
        break;
    default: break;
    }
    return 1;
}
