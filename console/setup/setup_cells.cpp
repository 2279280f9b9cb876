// The SETUP record's cell callbacks: each view's branch by the current view, with the cell's row
// and column from the item number.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/window_records.h"
#include "core/platform/utf8_cut.h"

namespace {

// Turns a window's item number into a grid position and hands the work to the view that
// setup_state.current_view names. Drawing, prompting, setting and removing all need split_item to
// succeed before a view is called, so a window that does not exist or has no columns stops there.
// With 21 columns, item 45 becomes row 2, column 3. The PromptOut methods and the small cell
// helpers only write through the pointers or into the cell they are given.
bool split_item(int id, uint32_t item, uint32_t& row, uint32_t& column) {
    const ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return false;
    row = item / w->columns;
    column = item % w->columns;
    return true;
}

}  // namespace

void PromptOut::ask(int prompt_kind, const char* text) const {
    *kind = prompt_kind;
    // At most 199 characters and a closing zero are written, so prompt must point to at least 200
    // bytes. The "%s" keeps a percent sign in the text literal.
    std::snprintf(prompt, 200, "%s", text);
}

// Only the address of the choices is passed on, so the array has to outlive this call.
void PromptOut::choose(const char* text, const SelectChoice* choices, int n, int current) const {
    ask(prompt_choice, text);
    *list = choices;
    *count = n;
    *choice = current;
}

void set_typed_name(char* field, size_t size, const char* typed) {
    // With a size of 0 the size - 1 below would wrap round to a huge limit.
    if (size == 0) return;
    // One byte is held back for the closing zero: a 16-byte field asks for at most 15 bytes of the
    // name.
    const size_t keep = utf8_cut_length(typed, std::strlen(typed), size - 1);
    std::memcpy(field, typed, keep);
    field[keep] = 0;
}

void setup_cell_style(WindowCell* cell, int colour_code) {
    // The flag is added with OR so that flags the cell already carries stay set.
    cell->cell_flags |= cell_drawn;
    cell->colour = colour_code;
}

void setup_cell_heading(WindowCell* cell) {
    cell->paint_flags |= cell_corner_colour;
    cell->media = 0xff0000;
}

void setup_cell_text(int id, uint32_t item, WindowCell* cell) {
    uint32_t row, column;
    if (!split_item(id, item, row, column)) return;
    switch (setup_state.current_view) {
    case setup_view_settings: settings_cell_text(row, column, cell); break;
    case setup_view_status: status_cell_text(row, column, cell); break;
    case setup_view_users: users_cell_text(row, column, cell); break;
    case setup_view_dmx: dmx_cell_text(row, column, cell); break;
    case setup_view_wings: wings_cell_text(row, column, cell); break;
    case setup_view_media: media_cell_text(row, column, cell); break;
    case setup_view_monitors: monitors_cell_text(row, column, cell); break;
    // A view without a case leaves the cell as it came.
    default: break;
    }
}

int setup_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, int*,
                      char* text) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    uint32_t row, column;
    // The prompt is for the cell under the window's cursor, since no item is passed in; that is
    // why the window record is fetched here too.
    if (!split_item(id, w->cursor, row, column)) return 0;
    switch (setup_state.current_view) {
    case setup_view_settings: return settings_edit_prompt(row, column, kind, prompt, list, count, choice, text);
    // Status cells are shown but not edited: the prompt is fixed, and setup_set_item has no case
    // for this view and returns 0.
    case setup_view_status: *kind = prompt_fixed; return 1;
    case setup_view_users: return users_edit_prompt(row, column, kind, prompt, list, count, choice, text);
    case setup_view_dmx: return dmx_edit_prompt(row, column, kind, prompt, list, count, choice, text);
    case setup_view_wings: return wings_edit_prompt(row, column, kind, prompt, list, count, choice, text);
    case setup_view_media: return media_edit_prompt(row, column, kind, prompt, list, count, choice, text);
    case setup_view_monitors: return monitors_edit_prompt(row, column, kind, prompt, list, count, choice, text);
    default: return 0;
    }
}

int setup_set_item(int id, uint32_t item) {
    uint32_t row, column;
    if (!split_item(id, item, row, column)) return 0;
    switch (setup_state.current_view) {
    case setup_view_settings: return settings_set_item(row, column);
    case setup_view_users: return users_set_item(row, column);
    case setup_view_dmx: return dmx_set_item(row, column);
    case setup_view_wings: return wings_set_item(row, column);
    case setup_view_media: return media_set_item(row, column);
    case setup_view_monitors: return monitors_set_item(row, column);
    default: return 0;
    }
}

// REM clears a wing's configuration or a media server.
int setup_remove_item(int id, uint32_t item) {
    uint32_t row, column;
    if (!split_item(id, item, row, column)) return 0;
    if (setup_state.current_view == setup_view_wings) return wings_remove_item(row, column);
    if (setup_state.current_view == setup_view_media) return media_remove_item(row, column);
    return 0;
}

namespace {

// COPY and MOVE act only on the media servers.
int copy_or_move(int id, uint32_t destination, uint32_t item, bool move) {
    // Other views answer 1 with nothing done, while a failed split below answers 0.
    if (setup_state.current_view != setup_view_media) return 1;
    uint32_t row, column, source_row;
    // Only the two rows count. The second call overwrites column, which is not used afterwards.
    if (!split_item(id, destination, row, column) || !split_item(id, item, source_row, column)) return 0;
    return media_copy_item(row, source_row, move);
}

}  // namespace

int setup_move_item(int id, uint32_t destination, uint32_t item) { return copy_or_move(id, destination, item, true); }
int setup_copy_item(int id, uint32_t destination, uint32_t item) { return copy_or_move(id, destination, item, false); }
