/*
 * Turns button presses on an exec grid window into dialogs, and the answers to those dialogs into
 * changes to the grid. A press enters through execute_soft_button, which either acts at once or
 * stores a dialog number in the window's pending field and opens a dialog. execute_dialog_answer
 * later reads that number, clears it and hands the typed text to the matching handler. Some
 * handlers open a further dialog, so a choice made in several steps is carried between calls in
 * chosen_option and zone_mask of the same window state. The create functions work out a name and
 * parameter and pass them to create_exec_item_at_cursor, which fills the cell under the cursor.
 */
#include "console/cues/exec_design.h"
#include "console/cues/selectable_attributes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/services/file_access.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/heads/attributes.h"
#include "core/net/item_sync.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/stack_tests.h"
#include "core/services/data_paths.h"
#include "core/show/display_times.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QFileInfo>
#include <QString>

#include "console/cues/cue_stack_state.h"
#include "console/cues/exec_busking.h"
#include "console/cues/exec_grid_edit.h"
#include "console/cues/exec_item_actions.h"
#include "console/cues/exec_item_cells.h"
#include "console/cues/exec_users.h"
#include "console/cues/execute_window.h"
#include "console/patch/palette_view.h"
#include "console/windows/window_manager.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

// The index is the code: the clock dialog offers each name with its position, and
// create_clock_item stores that position as the item's target. Reordering the names would change
// what a chosen entry means.
const char* const clock_names[10] = {"Timecode", "Timecode Full", "TC Sim",   "Start TC",        "Stop TC",
                                     "Restart TC", "Time 24h",    "Time 12h", "Next Sched Time", "Next Sched Event"};
// The position is the option number that grid_option_answer switches on, so the two must keep the
// same order.
const char* const grid_options[5] = {"Win Size", "Set Wallpaper", "Clear Wallpaper", "Set Password", "Set User"};

bool editing_allowed() { return recording_allowed() && !start_flags.playback_start_mode; }

// The copy is made before the text is emptied. Text left behind would be taken as a ready answer
// by the grid size button, which skips its dialog when the command line is not empty.
std::string take_typed() {
    std::string s = command_line_text;
    set_command_line_text("");
    return s;
}

// Only an empty answer or a lone "N" in either case counts as a refusal. "0" passes, because 0 is
// a real code in several of the choice lists.
bool cancelled(const std::string& answer) { return answer.empty() || strcasecmp(answer.c_str(), "N") == 0; }

// Every selected cell of the window, or the cursor cell without a selection.
template <class F>
void for_each_selected(int id, F f) {
    // Cells are taken from the window's item count or its cursor and are not compared with the
    // grid's size here, so each callback has to cope with a cell that holds nothing or lies past
    // the end.
    const ConsoleWindow* w = console_window(id);
    if (!w) return;
    bool any = false;
    for (uint32_t c = 0; c < w->item_count; ++c)
        if ((w->state & window_selection) && item_in_selection(*w, c)) {
            any = true;
            f(c);
        }
    // Covers both a window without selection state and one whose selection matches none of its
    // cells.
    if (!any) f(w->cursor);
}

void offer(const ExecChoice* table, int count) {
    begin_select_choices();
    for (int k = 0; k < count; ++k) add_select_choice(table[k].name, table[k].code, k == 0);
}

// The pending number is stored before the dialog opens, so the answer finds its handler however
// soon it arrives. The code of the chosen table entry is what execute_dialog_answer then parses as
// a number.
void ask_select(int id, uint16_t pending, const char* prompt, const ExecChoice* table, int count) {
    offer(table, count);
    execute_window_state(id).pending = pending;
    open_select_dialog_current(id, prompt, nullptr);
}

void ask_keyboard(int id, uint16_t pending, const char* prompt) {
    execute_window_state(id).pending = pending;
    open_keyboard_dialog(id, prompt, "");
}

// All Busking and Simple Busking: one item per cell from the cursor on.
void fill_busking(int id, bool simple) {
    // The create functions place their item at the window's cursor, so the fill works by moving
    // that cursor along rather than by passing a cell.
    ConsoleWindow* w = console_window(id);
    const ExecGrid* g = exec_window_grid(id);
    if (!w || !g) return;
    struct Entry {
        uint16_t type;
        uint32_t code;
    };
    // The literal types have to agree with the exec_timing and exec_busking_fx constants tested in
    // the loop; an entry of any other type is made as an FX parameter item.
    static const Entry all[] = {
        {16, 0}, {16, 1}, {16, 2}, {16, 3}, {16, 5}, {16, 6}, {16, 7}, {16, 8}, {16, 9},
        {17, 0}, {17, 5}, {17, 4}, {17, 1}, {17, 2}, {17, 3}, {17, 32768}, {17, 32769}, {17, 32770},
        {18, 0}, {18, 1}, {18, 2}, {18, 3}, {18, 4}, {18, 5},
    };
    static const Entry simple_set[] = {
        {16, 1}, {16, 2}, {16, 3}, {17, 0}, {17, 5}, {17, 4}, {17, 1}, {17, 2}, {17, 32768}, {17, 32769},
        {18, 0}, {18, 1}, {18, 2}, {18, 3}, {18, 4}, {18, 5},
    };
    const Entry* list = simple ? simple_set : all;
    const size_t count = simple ? std::size(simple_set) : std::size(all);
    // The cursor advances even when a create call refuses an occupied cell, so that entry is
    // dropped rather than pushed along. With the second cell occupied, the second entry is lost
    // and the third still lands in the third cell.
    for (size_t k = 0; k < count && w->cursor < exec_grid_cells(g); ++k, ++w->cursor) {
        const Entry& e = list[k];
        if (e.type == exec_timing) create_timing_item(id, e.code, 0);
        else if (e.type == exec_busking_fx) create_busking_fx_item(id, e.code, 0);
        else create_fx_param_item(id, e.code, 0);
    }
    // The loop can leave the cursor one past the last cell. On a grid of 144 cells with the cursor
    // at 130, 14 entries are tried, the cursor reaches 144 and is set back to 143.
    if (w->cursor >= exec_grid_cells(g)) w->cursor = exec_grid_cells(g) - 1;
    post_command_line_message(simple ? "Assigned simple busking" : "Assigned timing, rate, FX items", false);
}

// The palette type (1 intensity, 2 position, 3 colour, 4 beam) of a palette item; 0 for others.
int exec_palette_type(uint16_t kind) {
    switch (kind) {
    case exec_intensity_palette: return 1;
    case exec_position_palette: return 2;
    case exec_colour_palette: return 3;
    case exec_beam_palette: return 4;
    default: return 0;
    }
}

// Expects a window that exists, which execute_soft_button has checked before calling. An item's
// reference counts from 0 while stacks, cues and palettes are numbered from 1, hence the + 1 on
// each path. Kinds other than stacks, cues and palettes do nothing.
void view_item(int id) {
    const ConsoleWindow* w = console_window(id);
    const ExecGridItem* i = exec_cell_item(exec_window_grid(id), w->cursor);
    if (!i) return;
    if (i->kind == exec_cue_stack) {
        int p = 0;
        // The playback is selected only when the lookup reports one; the stack is shown in either
        // case.
        if (get_stack_test_playback(i->reference + 1, &p)) select_playback(uint16_t(p));
        cue_stack_window_show_stack(cue_stack_window_id, i->reference + 1);
        post_window_message(cue_stack_window_id, message_command, command_open, 0);
    } else if (i->kind == exec_cue) {
        // The hook may be unset, and the open command is posted regardless.
        if (auto show = window_hooks().show_cue_in_cue_window) show(uint16_t(i->reference + 1), 0, 0, 0);
        post_window_message(12, message_command, command_open, 0);
    } else if (const int type = exec_palette_type(i->kind)) {
        show_palette_in_view(palette_id(type, uint16_t(i->reference + 1)));
        post_window_message(palette_view_window_id, message_command, command_open, 0);
    }
}

// Needs a page that has a grid, because the callback uses it unchecked; the button handler tests
// for that. Clearing writes link 0 and leaves placeholders in their cells.
void set_region(int id, bool clear) {
    const uint16_t page = exec_window_page(id);
    ExecGrid* g = exec_grid(page);
    // Chosen once, before the loop, so that all the selected cells share one number and form one
    // region. Asking again for each cell could give them different numbers.
    const uint16_t link = clear ? 0 : uint16_t(first_free_exec_link(page));
    for_each_selected(id, [&](uint32_t c) {
        if (c >= exec_grid_cells(g)) return;
        // An empty cell has nowhere to keep a link, so a placeholder item is made to carry it.
        // Clearing needs none, since an empty cell has no link to reset.
        if (g->cells[c]) g->cells[c]->link = link;
        else if (!clear) add_exec_item(page, c, exec_placeholder, 0, "", link);
    });
    // The selection goes unless the window is set to keep it.
    if (window_is_hidden_check(id)) clear_selection(id);
    post_command_line_message(clear ? "Cleared region for button(s)" : "Set region for button(s)", false);
    exec_grid_changed(page);
}

// Each selected cell steps on from its own style, so a mixed selection stays mixed.
void change_styles(int id) {
    const uint16_t page = exec_window_page(id);
    ExecGrid* g = exec_grid(page);
    for_each_selected(id, [&](uint32_t c) {
        ExecGridItem* i = exec_cell_item(g, c);
        if (!i) return;
        const uint32_t style = i->flags & exec_style_mask;
        uint32_t next = style;
        if (i->kind == exec_cue_stack || i->kind == exec_cue) {
            // Repeated presses take a plain stack or cue through fader, flash and solo and back to
            // plain. The link style leads to fader, and any other combination of style bits falls
            // back to plain.
            next = style == 0                  ? exec_style_fader
                   : style == exec_style_fader ? exec_style_flash
                   : style == exec_style_flash ? exec_style_solo
                   : style == exec_style_link  ? exec_style_fader
                                               : 0;
        } else if (i->kind == exec_colour_palette || i->kind == exec_beam_palette || i->kind == exec_position_palette ||
                   i->kind == exec_intensity_palette) {
            // Palettes only switch the link style on and off; other style bits they may carry stay
            // as they are.
            next = style ^ exec_style_link;
        }
        // Only the style bits are replaced, because the same word also holds the colour changed by
        // change_colours.
        i->flags = (i->flags & ~exec_style_mask) | next;
    });
    clear_selection(id);
    exec_grid_changed(page);
}

void change_colours(int id) {
    const uint16_t page = exec_window_page(id);
    ExecGrid* g = exec_grid(page);
    const bool down = shift_held();
    for_each_selected(id, [&](uint32_t c) {
        ExecGridItem* i = exec_cell_item(g, c);
        if (!i) return;
        uint32_t colour = i->flags & exec_colour_mask;
        // Colours run from 0 to 9. Going up wraps, so 8, 9, 0 follow each other, while going down
        // with Shift stops at 0. Counting by 1 works in place only as long as exec_colour_mask
        // covers the lowest bits of the flags.
        colour = down ? (colour ? colour - 1 : 0) : (colour >= 9 ? 0 : colour + 1);
        i->flags = (i->flags & ~exec_colour_mask) | colour;
    });
    clear_selection(id);
    exec_grid_changed(page);
}

// Reads columns first, then rows: "12/8" gives 12 columns and 8 rows, and "0/0" removes the grid.
// The %i format also accepts octal and hexadecimal, so "010" is read as 8.
void grid_size_answer(int id, const std::string& answer) {
    const uint16_t page = exec_window_page(id);
    int columns = 0, rows = 0;
    const int n = std::sscanf(answer.c_str(), "%i/%i", &columns, &rows);
    if (n == 2 && columns == 0 && rows == 0) {
        send_remove_exec_grid(page);
        free_exec_grid(exec_grid_table[page]);
        // The slot must be emptied once the grid is freed, because resize_exec_grid takes any
        // non-null slot for a live grid and would copy from it.
        exec_grid_table[page] = nullptr;
        exec_grid_changed(0);
        post_command_line_message("Grid removed", false);
        return;
    }
    // A single number makes a square grid, "12" giving 12 by 12, but only on a page without one.
    // For an existing grid rows stays 0 and the answer is refused below.
    if (n == 1 && !exec_grid(page)) rows = columns;
    // With at most 40 each way a grid has no more than 1600 cells, so cell numbers fit the 16-bit
    // ids stored in the items.
    if (n >= 1 && columns >= 1 && columns <= 40 && rows >= 1 && rows <= 40) {
        post_command_line_message("Set grid size", false);
        resize_exec_grid(page, uint16_t(columns), uint16_t(rows));
        return;
    }
    post_command_line_message("Invalid size", true);
}

void window_size_answer(int id, const std::string& answer) {
    const uint16_t page = exec_window_page(id);
    int width = 0, height = 0;
    // Both numbers are required here, unlike for the grid size, and a bad answer leaves the stored
    // size untouched.
    if (std::sscanf(answer.c_str(), "%i/%i", &width, &height) != 2 || width < 1 || width > 2047 || height < 1 ||
        height > 2047) {
        post_command_line_message("Invalid size", true);
        return;
    }
    post_command_line_message("Set window size", false);
    // The default size is kept in the grid record, so a page without a grid first gets one of 12
    // by 12 to hold it. The grid is then looked up again, as making it can fail.
    if (!exec_grid(page)) resize_exec_grid(page, 12, 12);
    if (ExecGrid* g = exec_grid(page)) {
        g->default_width = uint16_t(width);
        g->default_height = uint16_t(height);
        exec_grid_changed(page);
    }
}

// Handles the second step of making a special item. Codes that need more detail open another
// dialog and return; the item is then made when that dialog is answered.
void special_answer(int id, uint32_t code) {
    ExecWindowState& st = execute_window_state(id);
    switch (code) {
    case 5: case 6: case 7: case 8: {
        // The answer to the zone dialog carries only the zones, so the code chosen here has to be
        // remembered for create_special_item.
        st.chosen_option = code;
        begin_select_choices();
        for (int z = 1; z <= 16; ++z) {
            char text[16];
            std::snprintf(text, sizeof text, "Zone %i", z);
            add_select_choice(text, uint32_t(z), z == 1);
        }
        // The dialog receives a pointer to this mask and uses it after this function has returned,
        // which is why it lives in the window state and not in a local. It is cleared first so
        // that zones from an earlier choice do not come back.
        st.zone_mask = 0;
        st.pending = exec_dialog_zones;
        open_select_dialog_current(id, "Select zones", &st.zone_mask);
        return;
    }
    case 9: ask_keyboard(id, exec_dialog_page, "Select page (1 to 10)"); return;
    case 17: {
        begin_select_choices();
        const int n = build_setup_choice_list();
        for (int k = 0; k < n; ++k) add_select_choice(setup_choice_list[k].name, setup_choice_list[k].id, k == 0);
        st.pending = exec_dialog_setup_option;
        open_select_dialog_current(id, "Select option", nullptr);
        return;
    }
    case 18: {
        static const ExecChoice encoders[2] = {{0, "Rate"}, {1, "Attribute"}};
        ask_select(id, exec_dialog_encoder, "Select encoder option", encoders, 2);
        return;
    }
    // The counts 10, 9 and 6 here and in the next two cases are also passed by the create
    // functions for the same tables, so both places must change together when a table grows.
    case 22: ask_select(id, exec_dialog_timing, "Select timing option", exec_timing_names, 10); return;
    case 23: ask_select(id, exec_dialog_busking_fx, "Select FX option", exec_busking_fx_names, 9); return;
    case 24: ask_select(id, exec_dialog_fx_param, "Select parameter", exec_fx_param_names, 6); return;
    case 27: {
        begin_select_choices();
        for (uint32_t k = 0; k < 10; ++k) add_select_choice(clock_names[k], k, k == 0);
        st.pending = exec_dialog_clock;
        open_select_dialog_current(id, "Select TC/Time option", nullptr);
        return;
    }
    case 28: {
        begin_select_choices();
        int defined = 0;
        for (uint16_t u = 1; u <= max_users; ++u)
            if (user_table[u].rights) {
                ++defined;
                add_select_choice(user_table[u].name, u, u == current_user);
            }
        // Leaves before pending is set, so that no later key press is taken as the answer to a
        // dialog that was never opened.
        if (!defined) {
            post_command_line_message("Create some valid Users in Setup, View Wings, View Users", true);
            return;
        }
        st.pending = exec_dialog_user;
        open_select_dialog_current(id, "Select user", nullptr);
        return;
    }
    case 25: fill_busking(id, false); return;
    case 26: fill_busking(id, true); return;
    default:
        // The remaining codes need no further answer and become an item at once with value 0; a
        // code above 29 makes nothing.
        if (code <= 29) create_special_item(id, code, 0);
        return;
    }
}

void grid_option_answer(int id, uint32_t option) {
    ExecGrid* g = exec_window_grid(id);
    switch (option) {
    case 0: ask_keyboard(id, exec_dialog_window_size, "Enter window size width/height (e.g. 800/600)"); return;
    case 1:
        // The old wallpaper goes as soon as the chooser is requested, so ending without a picture
        // leaves the grid with none.
        if (g) g->wallpaper[0] = 0;
        execute_window_state(id).pending = exec_dialog_wallpaper;
        if (auto choose = window_hooks().open_file_chooser) choose(id, show_dir_path(), "", 16);
        return;
    case 2:
        if (g) {
            g->wallpaper[0] = 0;
            exec_grid_changed(g->id);
        }
        post_command_line_message("Cleared wallpaper", false);
        return;
    case 3: exec_ask_new_password(id); return;
    case 4: exec_ask_grid_user(id); return;
    default: return;
    }
}

// The picked path is kept in the window state as well as written to the selected items, because
// add_exec_item_with_text gives it to items made later in this window.
void bitmap_answer(int id, const std::string& chosen) {
    ExecWindowState& st = execute_window_state(id);
    char folder[200];
    std::snprintf(folder, sizeof folder, "%s/bitmaps", show_dir_path());
    char relative[160] = "";
    // Emptied first, so an empty or refused choice ends with no bitmap.
    st.button_bitmap[0] = 0;
    if (exec_chosen_picture(chosen.c_str(), folder, relative, sizeof relative))
        std::snprintf(st.button_bitmap, sizeof st.button_bitmap, "%.139s", relative);
    char text[220];
    std::snprintf(text, sizeof text, "Selected button bitmap %s", st.button_bitmap);
    post_command_line_message(text, false);
    const uint16_t page = exec_window_page(id);
    ExecGrid* g = exec_grid(page);
    for_each_selected(id, [&](uint32_t c) {
        ExecGridItem* i = exec_cell_item(g, c);
        if (!i) return;
        // Copied even when empty, so a refused choice also removes the bitmaps the selected items
        // had. Empty cells are skipped, and the message appears only when a bitmap was set.
        std::snprintf(i->bitmap, sizeof i->bitmap, "%s", st.button_bitmap);
        if (st.button_bitmap[0]) {
            std::snprintf(text, sizeof text, "Set button bitmap %s", st.button_bitmap);
            post_command_line_message(text, false);
        }
    });
    exec_grid_changed(page);
}

void wallpaper_answer(int id, const std::string& chosen) {
    ExecGrid* g = exec_window_grid(id);
    if (!g) return;
    // Cleared before the check, so a refused file leaves the grid without wallpaper instead of
    // with the previous one.
    g->wallpaper[0] = 0;
    char relative[160] = "";
    if (exec_chosen_picture(chosen.c_str(), show_dir_path(), relative, sizeof relative))
        std::snprintf(g->wallpaper, sizeof g->wallpaper, "%.139s", relative);
    exec_grid_changed(g->id);
    mark_window_dirty(execute_window_id);
}

}  // namespace

bool exec_chosen_picture(const char* chosen, const char* folder, char* out, unsigned size) {
    // The result is emptied before any test, so the caller can read it after a false return; this
    // needs a buffer of at least one byte.
    out[0] = 0;
    if (!chosen || !chosen[0] || !is_image_file_name(chosen)) return false;
    const QFileInfo file(QString::fromUtf8(data_path_utf8(chosen)));
    const QFileInfo dir(QString::fromUtf8(data_path_utf8(folder)));
    // Existence has to be settled before the comparison below: Qt returns an empty canonical path
    // for a missing file, and two empty paths would compare equal.
    if (!file.isFile() || !dir.isDir()) return false;
    // The picture must lie directly in the folder: a typed or handed-back ".." or another folder
    // never becomes a path the show keeps.
    if (file.canonicalPath() != dir.canonicalFilePath() || !is_plain_file_name(file.fileName().toUtf8().constData()))
        return false;
    char path[160];
    std::snprintf(path, sizeof path, "%s", file.canonicalFilePath().toUtf8().constData());
    strip_data_path_in_place(path);
    // The test is made on the shortened path because that is the form written to the show,
    // including any cut made by the 160-byte buffer.
    if (exec_data_file_path(path).empty()) return false;
    std::snprintf(out, size, "%s", path);
    return true;
}

// The common end of all the create functions. It returns 1 when an item was made and 0 for a
// missing window or grid, a cursor outside the grid, an occupied cell or a failed allocation.
int create_exec_item_at_cursor(int id, uint16_t type, uint32_t target, uint32_t value, const char* name) {
    const ConsoleWindow* w = console_window(id);
    const uint16_t page = exec_window_page(id);
    ExecGrid* g = exec_grid(page);
    if (!w || !g || w->cursor >= exec_grid_cells(g)) return 0;
    const ExecGridItem* old = g->cells[w->cursor];
    if (old && old->kind != exec_placeholder) {
        post_command_line_message("Entry not empty", true);
        return 0;
    }
    // Read before the cell is cleared, since clearing frees the placeholder that holds the number.
    const uint16_t link = old ? old->link : 0;
    clear_exec_cell(page, w->cursor);
    ExecGridItem* i = add_exec_item_with_text(id, page, w->cursor, type, target, name, link);
    if (!i) return 0;
    // add_exec_item_with_text takes no parameter value, so it is set here, before the change is
    // announced.
    i->parameter = value;
    exec_grid_changed(page);
    return 1;
}

// The value's meaning depends on the code: a page number for 9, a user number for 28 and a mask of
// zones for 5 to 8.
int create_special_item(int id, uint32_t code, uint32_t value) {
    char name[40];
    std::snprintf(name, sizeof name, "%s", exec_choice_name(exec_special_names, 29, code));
    if (code == 9) std::snprintf(name, sizeof name, "Page %i", int(value));
    // The range test guards the index into user_table; a value outside it keeps the general name.
    if (code == 28 && value >= 1 && value <= max_users) std::snprintf(name, sizeof name, "User %.15s", user_table[value].name);
    if (code >= 5 && code <= 8) {
        int zones = 0, zone = 0;
        // Bit 0 stands for zone 1. A value of 4 has one bit set and appends " 3" to the name, a
        // value of 6 has two and appends just "s", and 0 leaves the name as it is.
        for (int z = 0; z < 16; ++z)
            if (value & (1u << z)) ++zones, zone = z + 1;
        // A copy is needed because snprintf must not read from the buffer it is writing to.
        const std::string base = name;
        if (zones == 1) std::snprintf(name, sizeof name, "%s %i", base.c_str(), zone);
        else if (zones > 1) std::snprintf(name, sizeof name, "%ss", base.c_str());
    }
    return create_exec_item_at_cursor(id, exec_special, code, value, name);
}

int create_timing_item(int id, uint32_t code, uint32_t value) {
    char name[40];
    // For code 4 the value is a time in engine ticks, divided back into seconds for the name with
    // one decimal; the other codes take their name from the table.
    if (code == 4) std::snprintf(name, sizeof name, "%.01f secs", double(float(value) / engine_ticks_per_second));
    else std::snprintf(name, sizeof name, "%s", exec_choice_name(exec_timing_names, 10, code));
    return create_exec_item_at_cursor(id, exec_timing, code, value, name);
}

int create_busking_fx_item(int id, uint32_t code, uint32_t value) {
    return create_exec_item_at_cursor(id, exec_busking_fx, code, value, exec_choice_name(exec_busking_fx_names, 9, code));
}

int create_fx_param_item(int id, uint32_t code, uint32_t value) {
    // The dialog and the busking fill both pass 0 and rely on this starting value for code 0. It
    // also means that such an item cannot be created with parameter 0.
    if (code == 0 && value == 0) value = 1000;
    return create_exec_item_at_cursor(id, exec_fx_param, code, value, exec_choice_name(exec_fx_param_names, 6, code));
}

int create_clock_item(int id, uint32_t code, uint32_t value) {
    // Codes outside 2 to 5 are stored with an empty name. The range test also keeps the index
    // inside the ten names.
    return create_exec_item_at_cursor(id, exec_clock, code, value, code >= 2 && code <= 5 ? clock_names[code] : "");
}

int create_setup_option_item(int id, uint32_t option, uint32_t value) {
    return create_exec_item_at_cursor(id, exec_setup_option, option, value, "Setup Option");
}

// Target 0 is the rate encoder; any other target takes value as an attribute number and is named
// after it.
int create_encoder_item(int id, uint32_t target, uint32_t value) {
    if (!create_exec_item_at_cursor(id, exec_encoder, target, value, target == 0 ? "Rate" : attribute_short_name(value)))
        return 0;
    const ConsoleWindow* w = console_window(id);
    // The create function reports only success, so the new item is fetched again through the
    // cursor, which has not moved. Success also means the window exists.
    if (ExecGridItem* i = exec_cell_item(exec_window_grid(id), w->cursor)) i->flags |= exec_style_encoder;
    return 1;
}

int execute_soft_button(int id, int button) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 1;
    ExecWindowState& st = execute_window_state(id);
    const uint16_t page = exec_window_page(id);
    ExecGrid* g = exec_grid(page);
    const bool design_tools = editing_allowed() && st.view != exec_view_execute;
    // Buttons 203 to 211 need editing rights and a view other than execute. 205 is left out
    // because it checks the rights itself and has a second use outside the design view.
    if (button >= 203 && button <= 211 && button != 205 && !design_tools) return 1;
    switch (button) {
    case 200: case 201: case 202:
        // Buttons 200 to 202 map directly to views 0 to 2.
        set_execute_view(id, uint16_t(button - 200));
        execute_relabel_soft_buttons(id);
        break;
    case 204: view_item(id); break;
    case 205:
        if (!editing_allowed()) break;
        if (st.view == exec_view_design) ask_select(id, exec_dialog_special, "Select option", exec_special_names, 29);
        else exec_preload_button(id);
        break;
    case 206:
        if (!g) break;
        if (shift_held()) {
            for_each_selected(id, [&](uint32_t c) {
                ExecGridItem* i = exec_cell_item(g, c);
                // Only items that have a bitmap are touched, so the message is posted once for
                // each one actually cleared.
                if (i && i->bitmap[0]) {
                    i->bitmap[0] = 0;
                    post_command_line_message("Cleared bitmap for button", false);
                }
            });
            exec_grid_changed(page);
        } else {
            // The remembered bitmap is dropped before the chooser opens, so items made before an
            // answer arrives do not inherit the old one.
            st.button_bitmap[0] = 0;
            st.pending = exec_dialog_bitmap;
            char folder[200];
            std::snprintf(folder, sizeof folder, "%s/bitmaps", show_dir_path());
            if (auto choose = window_hooks().open_file_chooser) choose(id, folder, "", 16);
        }
        break;
    case 207:
        if (g) set_region(id, shift_held());
        break;
    case 209:
        st.pending = exec_dialog_grid_size;
        // A size already typed on the command line is used without a dialog. The answer handler is
        // called directly with 13, the Enter key, and finds the pending number set just above.
        if (command_line_text[0]) {
            execute_dialog_answer(id, 13);
        } else {
            set_keyboard_dialog_keypad();
            open_keyboard_dialog(id, "Enter grid size width/height", "");
        }
        break;
    case 210:
        // The grid options belong to the main execute window; other windows ignore the button.
        if (id != execute_window_id) break;
        begin_select_choices();
        for (uint32_t k = 0; k < 5; ++k) add_select_choice(grid_options[k], k, k == 0);
        st.pending = exec_dialog_grid_options;
        open_select_dialog_current(id, "Set Exec grid option", nullptr);
        break;
    case 400:
        // In set mode the button names the grid, keeping 15 characters of the typed text.
        // Otherwise, or when the page has no grid, it turns to the next page, or with Shift to the
        // previous one, stopping at page 1 and at max_exec_page.
        if ((command_mode & mode_set) && g) {
            std::snprintf(g->name, sizeof g->name, "%.15s", command_line_text);
            post_command_line_message("Stored text", false);
            clear_command_mode(0);
            exec_grid_changed(page);
            execute_relabel_soft_buttons(id);
        } else if (shift_held()) {
            if (page > 1) set_exec_window_page(id, uint16_t(page - 1));
        } else if (page < max_exec_page) {
            set_exec_window_page(id, uint16_t(page + 1));
        }
        break;
    case 401:
        if (!g) break;
        // Steps from neither flag to images, then to coloured, then back to neither. Both bits are
        // removed first, so the two are not left set together.
        g->flags = (g->flags & ~(exec_grid_coloured | exec_grid_images)) |
                   ((g->flags & exec_grid_images)     ? exec_grid_coloured
                    : (g->flags & exec_grid_coloured) ? 0u
                                                      : exec_grid_images);
        exec_grid_changed(page);
        break;
    case 402:
        if (!g) break;
        g->flags ^= exec_grid_playbacks;
        exec_grid_changed(page);
        mark_window_dirty(execute_window_id);
        break;
    case 404:
        // The cursor has to lie inside the grid even when a selection is what will be changed.
        if (st.view == exec_view_design && g && w->cursor < exec_grid_cells(g)) change_styles(id);
        break;
    case 405:
        if (st.view == exec_view_design && g && w->cursor < exec_grid_cells(g)) change_colours(id);
        break;
    default: break;
    }
    mark_window_dirty(id);
    return 1;
}

// Returns 1 when a pending dialog took the key and 0 when none was waiting.
int execute_dialog_answer(int id, int key) {
    ExecWindowState& st = execute_window_state(id);
    const uint16_t pending = st.pending;
    if (!pending) {
        call_hook(SubsystemHook::window_choose_media, id, key);
        // The press may have changed what the remote exec clients show.
        call_hook(SubsystemHook::wand_remote_recently_seen);
        return 0;
    }
    // Asked before pending is cleared and the text taken, so that the password and user dialogs
    // can deal with both themselves.
    if (exec_users_answer(id, pending)) return 1;
    // Cleared before the handler runs, because a handler may set a new number for its next dialog,
    // and clearing afterwards would lose it.
    st.pending = 0;
    const std::string answer = take_typed();
    // Text that is not a number becomes 0, which is also a valid code, so the cases below test for
    // a refusal separately where 0 would be accepted.
    const uint32_t value = uint32_t(std::strtoul(answer.c_str(), nullptr, 10));
    // The item dialogs clear the message line before they act, so that a refusal stays readable.
    if (pending >= exec_dialog_setup_option && pending <= exec_dialog_clock) clear_command_line_message();
    switch (pending) {
    case exec_dialog_grid_size: grid_size_answer(id, answer); break;
    case exec_dialog_window_size: window_size_answer(id, answer); break;
    case exec_dialog_special:
        if (!cancelled(answer)) special_answer(id, value);
        break;
    case exec_dialog_zones:
        // The zones come back in the mask rather than in the text, so an empty answer still counts
        // when at least one bit is set.
        if (!cancelled(answer) || st.zone_mask) create_special_item(id, st.chosen_option, st.zone_mask);
        break;
    case exec_dialog_wallpaper: wallpaper_answer(id, answer); break;
    case exec_dialog_page:
        // No test for a refusal is needed, since an empty answer or "N" reads as 0 and fails the
        // range.
        if (value >= 1 && value <= max_exec_page) create_special_item(id, 9, value);
        break;
    case exec_dialog_bitmap: bitmap_answer(id, answer); break;
    case exec_dialog_setup_option: {
        if (cancelled(answer)) break;
        st.chosen_option = value;
        char prompt[80];
        const SetupChoice* choices = nullptr;
        uint16_t count = 0;
        // An unknown option ends the exchange here with nothing pending.
        if (!find_setup_option(value, prompt, &choices, &count)) break;
        st.pending = exec_dialog_setup_value;
        // An option with a list of choices gets a selection dialog; one without has its value
        // typed in.
        if (count) {
            begin_select_choices();
            for (uint16_t k = 0; k < count; ++k) add_select_choice(choices[k].label, choices[k].value, k == 0);
            open_select_dialog_current(id, prompt, nullptr);
        } else {
            open_keyboard_dialog(id, prompt, "");
        }
        break;
    }
    case exec_dialog_setup_value:
        if (!answer.empty()) create_setup_option_item(id, st.chosen_option, value);
        break;
    case exec_dialog_encoder:
        if (cancelled(answer)) break;
        if (value == 0) {
            create_encoder_item(id, 0, 0);
        } else {
            begin_select_choices();
            for (uint16_t k = 0; k < selectable_attribute_count; ++k) {
                const ValueNameEntry& a = selectable_attribute_list[k];
                char label[48];
                std::snprintf(label, sizeof label, "%i %s", int(a.id), a.name);
                add_select_choice(label, uint32_t(a.id), k == 0);
            }
            st.pending = exec_dialog_attribute;
            open_select_dialog_current(id, "Select attribute", nullptr);
        }
        break;
    case exec_dialog_attribute:
        if (!cancelled(answer) && value < no_attribute) create_encoder_item(id, 1, value);
        break;
    case exec_dialog_grid_options:
        if (!cancelled(answer)) grid_option_answer(id, value);
        break;
    case exec_dialog_timing:
        if (cancelled(answer)) break;
        // Code 4 is the one timing choice that needs a time, so its item waits for another answer.
        if (value == 4) ask_keyboard(id, exec_dialog_seconds, "Enter time in seconds");
        else create_timing_item(id, value, 0);
        break;
    case exec_dialog_seconds: {
        const double seconds = std::strtod(answer.c_str(), nullptr);
        // The bounds turn away negative, huge and NaN input before the cast to an unsigned tick
        // count, which has no defined result for a value it cannot hold.
        if (seconds >= 0 && seconds < 100000) create_timing_item(id, 4, uint32_t(seconds * engine_ticks_per_second));
        break;
    }
    case exec_dialog_busking_fx:
        if (!cancelled(answer)) create_busking_fx_item(id, value, 0);
        break;
    case exec_dialog_fx_param:
        if (!cancelled(answer)) create_fx_param_item(id, value, 0);
        break;
    case exec_dialog_clock:
        if (!cancelled(answer)) create_clock_item(id, value, 0);
        break;
    case exec_dialog_user:
        if (!cancelled(answer)) create_special_item(id, 28, value);
        break;
    default: break;
    }
    return 1;
}
