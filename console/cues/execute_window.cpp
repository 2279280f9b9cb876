/*
 * Runs the three execute windows, each showing one page of the exec grid table as cells to press.
 * init_execute_window hooks the drawing, editing and input functions into the window record; after
 * that execute_window_proc receives focus, keys, encoders and levels and passes them to the item,
 * view or dialog code. A page or grid change mostly just marks windows dirty, and
 * execute_draw_title then fits rows, columns, cursor and title to the grid. View, pending dialog
 * and key lock live in ExecWindowState, page numbers in a separate array. The MAX view belongs to
 * window 27 and can switch on execute-only mode.
 */
#include "console/cues/execute_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/engine/engine_clock.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/net/item_sync.h"
#include "core/programmer/attribute_values.h"
#include "core/remote/wand_remote.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/exec_busking.h"
#include "console/cues/exec_design.h"
#include "console/cues/exec_grid_edit.h"
#include "console/cues/exec_item_actions.h"
#include "console/cues/exec_item_cells.h"
#include "console/cues/exec_users.h"
#include "console/windows/boxs.h"
#include "console/windows/encoder_order.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// Two states for three windows: the second window has its own, while the third shares the first's,
// including view and pending code. Page numbers are kept apart for all three.
ExecWindowState states[2];
// The page word of windows 27, 39 and 40, and the page each showed at its last title.
uint16_t pages[3] = {1, 2, 3};
uint16_t titled_pages[3] = {0, 0, 0};
int32_t page_steps = 0;
// Calls of exec_message_countdown left until the message line is cleared; 0 when nothing is due.
int32_t message_ticks = 0;

// Index into pages and titled_pages; an id other than the second or third window falls back to
// window 27.
int slot(int id) { return id == execute_window_2_id ? 1 : id == execute_window_3_id ? 2 : 0; }

const char* const appearance_names[3] = {"Boxes", "Coloured", "Images"};
const char* const colour_names[10] = {"Button type", "Red", "Green", "Blue", "Cyan", "Magenta", "Orange", "Pink",
                                      "Brown", "Yellow"};

// The first matching flag wins, so an item flagged both fader and flash reads as Fader.
const char* style_name(uint32_t flags) {
    if (flags & exec_style_fader) return "Fader";
    if (flags & exec_style_flash) return "Button (FL)";
    if (flags & exec_style_solo) return "Button (SO)";
    if (flags & exec_style_encoder) return "Encoder";
    if (flags & exec_style_link) return "Link";
    return "Button";
}

// Decides whether the editing soft buttons are offered at all.
bool editing_allowed() { return recording_allowed() && !start_flags.playback_start_mode; }

uint16_t view_of(int id) { return execute_window_state(id).view; }

bool grid_visible(const ExecGrid* g) { return g && current_user_may_use_exec_grid(g->id); }

}  // namespace

ExecWindowState& execute_window_state(int id) { return states[id == execute_window_2_id ? 1 : 0]; }

uint16_t exec_window_page(int id) { return pages[slot(id)]; }
void set_exec_window_page(int id, uint16_t page) { pages[slot(id)] = page; }

// Pages count from 1, so 0 and numbers past the table give null, just like a page without a grid.
// Callers have to handle null.
ExecGrid* exec_grid(uint32_t page) { return page >= 1 && page <= max_exec_grids ? exec_grid_table[page] : nullptr; }
ExecGrid* exec_window_grid(int id) { return exec_grid(exec_window_page(id)); }
// Gives 0 for a null grid, which lets loops over the cells run without a null check of their own.
uint32_t exec_grid_cells(const ExecGrid* g) { return g ? uint32_t(g->rows) * g->columns : 0; }
// Cells count from 0 along the whole grid: a 2 by 10 grid has 0 to 19. Null means no grid, a cell
// out of range or an empty cell.
ExecGridItem* exec_cell_item(const ExecGrid* g, uint32_t cell) {
    return g && cell < exec_grid_cells(g) ? g->cells[cell] : nullptr;
}

uint16_t get_exec_page() { return exec_window_page(execute_window_id); }

int set_exec_page(int page) {
    // An out-of-range page is ignored, yet the result is 1 as on success.
    if (page < 1 || page > max_exec_page) return 1;
    set_exec_window_page(execute_window_id, uint16_t(page));
    mark_window_dirty(execute_window_id);
    return 1;
}

int exec_page_playbacks_on() {
    const ExecGrid* g = exec_window_grid(execute_window_id);
    return g && (g->flags & exec_grid_playbacks) ? 1 : 0;
}

int exec_grid_has_clock_items(int id) {
    const ExecGrid* g = exec_window_grid(id);
    for (uint32_t c = 0; c < exec_grid_cells(g); ++c)
        if (g->cells[c] && g->cells[c]->kind == exec_clock) return 1;
    return 0;
}

// Tells enter_key whether the page has one of these specials of its own; if it does, an empty cell
// does not act as the CLOSE cell.
int exec_grid_has_page_keys() {
    const ExecGrid* g = exec_window_grid(execute_window_id);
    for (uint32_t c = 0; c < exec_grid_cells(g); ++c) {
        const ExecGridItem* i = g->cells[c];
        if (i && i->kind == exec_special && (i->reference <= 2 || i->reference == 9)) return 1;
    }
    return 0;
}

int exec_grid_changed(uint32_t page) {
    // Only an existing grid is synced, and a page without one returns 0. The windows and the
    // remote are refreshed either way, so a grid that was just removed disappears from them too.
    const int result = exec_grid(page) ? sync_exec_grid_changed(page) : 0;
    mark_windows_27_39_40_dirty();
    send_wand_exec_pages();
    return result;
}

int create_default_exec_grid() {
    if (exec_grid_table[1]) {
        post_command_line_message("Exec Grid 1 already allocated", false);
        return 0;
    }
    ExecGrid* g = new_exec_grid(1, 2, 10);
    if (!g) return 0;
    // Has to be in the table before exec_grid_changed, which syncs only pages that have a grid.
    exec_grid_table[1] = g;
    exec_grid_changed(1);
    post_command_line_message("Set Exec Grid 1 to size 10/2", false);
    return 1;
}

void init_execute_window(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "EXECUTE");
    w->flags |= window_flag_stretch;
    w->kind = 1;
    w->row_height_nominal = w->row_height = 48;
    // Starting width of a twelfth of the window, 1024 / 12 = 85 when the client width is not known
    // yet. execute_draw_title later replaces it with the grid's own column width.
    const uint16_t width = uint16_t((w->client_width ? w->client_width : 1024) / 12);
    for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = width;
    w->columns = 1;
    w->rows = 0;
    w->item_count = 0;
    // The wallpaper is named as the window paints, ahead of its cells.
    w->paintTitle = [](int window, QPainter*) { return execute_background_picture(window); };
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &execute_draw_title;
    c.itemText = &execute_item_text;
    c.windowProc = &execute_window_proc;
    c.recordItem = &execute_record_item;
    c.setItem = &execute_set_item;
    c.moveItem = &execute_move_item;
    c.copyItem = &execute_copy_item;
    c.removeItem = &execute_remove_item;
    c.includeItem = &execute_include_item;
    c.selectItem = &exec_window_item_press;
    c.mode8Item = [](int, uint32_t, uint32_t) { return 1; };
    c.helpTopic = [](int, char* topic) { std::snprintf(topic, 40, "%s", "Execute Window"); };
    // Set before the view, since set_execute_view looks up the grid through the page.
    set_exec_window_page(id, id == execute_window_3_id ? 3 : id == execute_window_2_id ? 2 : 1);
    ExecWindowState& st = execute_window_state(id);
    st.source_grid = 0;
    st.key_lock = 0;
    st.preload_counter = 0;
    st.new_password[0] = st.button_bitmap[0] = 0;
    // set_execute_view takes the low byte as the old view, so a stale value must not be left
    // there.
    w->view = 0;
    st.view = exec_view_design;
    set_execute_view(id, exec_view_design);
}

// A view above MAX changes nothing, and MAX on the second or third window becomes the design view.
// The result is 1 in every case.
int set_execute_view(int id, uint16_t view) {
    ConsoleWindow* w = console_window(id);
    if (!w || view > exec_view_max) return 1;
    if (view == exec_view_max && id != execute_window_id) view = exec_view_design;
    const ExecGrid* g = exec_window_grid(id);
    // Without a grid the MAX view keeps the window's current size and does not turn on
    // execute-only mode.
    if (view == exec_view_max && g) {
        w->width = int16_t(g->default_width);
        // The playback buttons stay on screen below the page: its last row must not hide under them.
        const int strip = (g->flags & exec_grid_playbacks) ? panel_metrics.lower_row_height : 0;
        w->height = int16_t(std::max(0, int(g->default_height) - strip));
        if (setup_value(opt_run_in_execute)) set_execute_only(true);
    }
    std::snprintf(w->column_titles[0], 40, "%s", "ID");
    std::snprintf(w->column_titles[1], 40, "%s", "Name");
    w->column_titles[2][0] = 0;
    // The low byte holds the view; the high byte is carried over untouched, so 0x0102 switched to
    // view 1 becomes 0x0101.
    const uint16_t old = w->view & 0xff;
    if (old != view) switch_window_view(id, old, view);
    w->view = uint16_t((w->view & 0xff00) | view);
    execute_window_state(id).view = view;
    // Only window 27 may change the global grid mode; the other two leave it as it is.
    if (id == execute_window_id) set_execute_grid_mode(view == exec_view_max);
    w->repaint_all = 1;
    return 1;
}

int set_exec_window_grid_size_mode(int flag) { return set_execute_view(execute_window_id, flag ? exec_view_max : exec_view_design); }

int execute_background_picture(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    // Cleared up front, so that each early return leaves no picture from a previous page or view
    // behind.
    w->background[0] = 0;
    const ExecGrid* g = exec_window_grid(id);
    if (view_of(id) == exec_view_design || !g || !g->wallpaper[0] || !exec_data_file_exists(g->wallpaper)) return 0;
    std::snprintf(w->background, sizeof w->background, "%s", g->wallpaper);
    return 1;
}

void execute_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    ExecWindowState& st = execute_window_state(id);
    const int k = slot(id);
    if (pages[k] == 0) pages[k] = 1;
    // Page changes only mark the window dirty; the difference is noticed here and turned into a
    // full repaint.
    if (pages[k] != titled_pages[k]) {
        titled_pages[k] = pages[k];
        w->repaint_all = 1;
    }
    const ExecGrid* g = exec_window_grid(id);
    const int width = w->client_width, height = w->client_height - w->title_height;
    // A missing grid, or one the current user may not use, is shown as a single cell filling the
    // window.
    if (grid_visible(g)) {
        w->item_count = exec_grid_cells(g);
        w->columns = g->columns;
        w->rows = g->rows;
        // Whole-number division: a height of 480 with 2 rows gives 240, a width of 1024 with 10
        // columns gives 102 and leaves 4 pixels over. A grid without rows or columns takes the
        // full size instead of dividing by zero.
        w->row_height_nominal = w->row_height = uint16_t(g->rows ? height / g->rows : height);
        const uint16_t column = uint16_t(g->columns ? width / g->columns : width);
        for (int c = 0; c < window_max_columns; ++c) w->column_widths[c] = w->column_min_widths[c] = column;
        exec_drop_idle_busking_fx(g->id);
        if (!w->item_count) w->cursor = 0;
    } else {
        w->item_count = w->columns = w->rows = 1;
        w->row_height_nominal = w->row_height = uint16_t(height);
        w->column_widths[0] = w->column_min_widths[0] = uint16_t(width);
    }
    // The cursor may come from a larger page shown before; past the end it goes back to the first
    // cell.
    if (w->cursor >= w->item_count) w->cursor = 0;
    if (w->first_item >= w->item_count) w->first_item = 0;
    // The execute and MAX views do not scroll.
    if (st.view != exec_view_design) w->first_item = 0;
    // Comes after the cursor is corrected, because the legends describe the cursor's item.
    execute_refresh_encoder_legends(id);
    const char* suffix = id == execute_window_2_id ? " 2" : id == execute_window_3_id ? " 3" : "";
    char title[200];
    if (st.view == exec_view_max) {
        std::snprintf(title, sizeof title, "%s", "Keldwyn Corvane PC");
    } else if (g) {
        // The 15-character limit on the name keeps n far below the buffer size, so the user name
        // can be appended at title + n.
        int n = std::snprintf(title, sizeof title, "EXECUTE%s (Page %i: %.15s)", suffix, int(pages[k]), g->name);
        // Owner 0 is the Default choice and adds no name to the title.
        if (g->owner_user >= 1 && g->owner_user <= max_users)
            std::snprintf(title + n, sizeof title - size_t(n), " User %.15s", user_table[g->owner_user].name);
    } else {
        std::snprintf(title, sizeof title, "EXECUTE%s (Page %i)", suffix, int(pages[k]));
    }
    expire_tap_tempo(st.taps);
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(id, title);
}

void execute_relabel_soft_buttons(int id) {
    ConsoleWindow* w = console_window(id);
    // The soft buttons are shared between windows, so one without focus must not relabel them.
    if (!w || !(w->state & window_has_focus)) return;
    const uint16_t v = view_of(id);
    const bool edit = editing_allowed();
    const int lit = 3, plain = 2;
    set_soft_button(200, "VIEW", "DESIGN", "", id, 200, v == exec_view_design ? lit : plain);
    set_soft_button(201, "VIEW", "EXECUTE", "", id, 201, v == exec_view_execute ? lit : plain);
    if (id == execute_window_id) set_soft_button(202, "VIEW", "MAX", "", id, 202, v == exec_view_max ? lit : plain);
    else set_soft_button(202, "", "", "", id, 202, 0);
    // Blanks the whole range first; the branches below then fill in only what the view offers, and
    // nothing of the last view remains.
    for (int b = 203; b <= 219; ++b) set_soft_button(b, "", "", "", id, b, 0);
    if (edit) {
        if (v == exec_view_execute) {
            const bool queued = execute_window_state(id).preload_counter != 0;
            set_soft_button(205, "PRELOAD", queued ? "GO" : "", "", id, 205, queued ? lit : plain);
        } else {
            set_soft_button(204, "VIEW", "ITEM", "", id, 204, plain);
            set_soft_button(205, "ASSIGN", "SPECIAL", "", id, 205, plain);
            set_soft_button(206, "BUTTON", "BITMAP", "", id, 206, plain);
            set_soft_button_shifted(206, "CLEAR", "BITMAP", "", id, 206, plain);
            set_soft_button(207, "SET", "REGION", "", id, 207, plain);
            set_soft_button_shifted(207, "CLEAR", "REGION", "", id, 207, plain);
            set_soft_button(209, "SET GRID", "SIZE", "", id, 209, plain);
            if (id == execute_window_id) set_soft_button(210, "GRID", "OPTIONS", "", id, 210, plain);
        }
    }
    // The view buttons above are set in any case, but the encoders stay with the palette window
    // unless key 2 is held.
    if (palette_window_keeps_encoders() && !key_held(2)) return;
    soft_button_owner_window = id;
    // A window before this one may have laid the wing encoders out in an order of its own.
    reset_encoder_order();
    for (int e = 400; e <= 405; ++e) attach_encoder(e, id, e);
    for (int e = 406; e <= 419; ++e) set_encoder_legend(e, "", "", "", id, e, 0, 0);
    set_encoder_legend(403, "", "", "", id, 403, 0, 0);
    set_soft_button(400, "Next Page", "", "", id, 400, plain);
    set_soft_button_shifted(400, "Prev Page", "", "", id, 400, plain);
    // The editing encoders are offered in the design and MAX views, not in the execute view.
    const bool design_edit = edit && v != exec_view_execute;
    set_soft_button(404, design_edit ? "Button/Fader" : "", "", "", id, 404, design_edit ? plain : 0);
    for (int e : {401, 402, 405}) set_soft_button(e, "", "", "", id, e, design_edit ? plain : 0);
    // Has to follow the attach calls: legends are written only on encoders this window owns.
    execute_refresh_encoder_legends(id);
}

// Called on its own when the cursor moves or the title is drawn, so it checks the owner of each
// encoder and leaves those of another window alone.
void execute_refresh_encoder_legends(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    const ExecGrid* g = exec_window_grid(id);
    auto legend = [&](int e, const char* a, const char* b, const char* c) {
        if (encoder_owner(e, id) == id) set_encoder_legend(e, a, b, c, id, e, 2, 0);
    };
    if (!g) {
        for (int e : {400, 401, 402, 404, 405}) legend(e, "", "", "");
        return;
    }
    char page[16], name[24];
    std::snprintf(page, sizeof page, "%i", int(exec_window_page(id)));
    // A grid without a name is shown by its size, columns first, such as 10x2.
    if (g->name[0]) std::snprintf(name, sizeof name, "%.15s", g->name);
    else std::snprintf(name, sizeof name, "%ix%i", int(g->columns), int(g->rows));
    legend(400, "View Page", page, name);
    // Images win over coloured when both flags are set.
    legend(401, "Appearance", "", appearance_names[(g->flags & exec_grid_images) ? 2 : (g->flags & exec_grid_coloured) ? 1 : 0]);
    legend(402, "Playbacks", "", (g->flags & exec_grid_playbacks) ? "On" : "Off");
    const ExecGridItem* item = exec_cell_item(g, w->cursor);
    if (view_of(id) == exec_view_design && item) {
        const uint32_t colour = item->flags & exec_colour_mask;
        legend(404, "Item", "type", style_name(item->flags));
        // The mask can yield more values than there are names, so the index is checked before the
        // table is read.
        legend(405, "Colour", "", colour < 10 ? colour_names[colour] : "Unknown");
    } else {
        legend(404, "", "", "");
        legend(405, "", "", "");
    }
}

namespace {

void encoder_turned(int id, int encoder) {
    uint32_t param = 0;
    // The steps are taken even if the encoder turns out to have no use here, so they do not pile
    // up for a later turn.
    const int32_t steps = take_encoder_steps(encoder, param, id);
    // In the MAX view the encoders adjust the selected heads and do not turn pages; encoders
    // outside the table do nothing.
    if (view_of(id) == exec_view_max) {
        static const struct {
            int encoder;
            uint32_t attribute;
        } attributes[5] = {{400, 16}, {401, 17}, {402, 18}, {406, 5}, {407, 4}};
        for (const auto& a : attributes)
            if (a.encoder == encoder && steps) adjust_selected_heads_attribute(a.attribute, steps, nullptr, false);
        return;
    }
    if (encoder != 400) return;
    // However many steps arrive, one event moves one page: 5 steps on page 3 lead to page 4. The
    // sum is then zeroed, and pages stop at 1 and max_exec_page without wrapping.
    page_steps += steps;
    uint16_t page = exec_window_page(id);
    if (page_steps > 0 && page < max_exec_page) ++page;
    if (page_steps < 0 && page > 1) --page;
    page_steps = 0;
    set_exec_window_page(id, page);
    mark_window_dirty(id);
}

// A level or a step typed onto the command line presses the cursor item.
void press_cursor_with(int id, int value) {
    ConsoleWindow* w = console_window(id);
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    set_command_line_text(text);
    exec_window_item_press(id, w->cursor);
    clear_message();
}

// The order of the tests matters: the OSC query, then the CLOSE cell, then the key lock, and last
// the normal key. The CLOSE cell can come before the lock because request_quit asks for the key
// lock password itself.
void enter_key(int id) {
    ConsoleWindow* w = console_window(id);
    ExecWindowState& st = execute_window_state(id);
    const ExecGrid* g = exec_window_grid(id);
    // Typing // and Enter on a filled cell shows its OSC address instead of pressing it. Cells
    // count from 1 there: cursor 4 on page 3 gives /exec/3/5.
    if (!st.pending && exec_cell_item(g, w->cursor) && std::strcmp(command_line_text, "//") == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "OSC string: /exec/%d/%d", int(exec_window_page(id)), int(w->cursor + 1));
        set_command_line_text("");
        post_command_line_message(text, false);
        message_ticks = 33;
        return;
    }
    // In the MAX view the last empty cell of the page acts as CLOSE. With cells 17 and 19 empty,
    // Enter on 19 asks to quit, while on 17 the loop finds 19 still empty and goes on as usual. A
    // page without a grid closes from anywhere.
    if (st.view == exec_view_max && !exec_grid_has_page_keys() && (!g || !g->rows || !exec_cell_item(g, w->cursor))) {
        bool close_cell = !g || !g->rows;
        if (!close_cell) {
            close_cell = true;
            for (uint32_t c = w->cursor + 1; c < exec_grid_cells(g); ++c)
                if (!g->cells[c]) close_cell = false;
        }
        if (close_cell) {
            request_quit();
            return;
        }
    }
    // With the keys locked, Enter opens the password dialog instead of reaching the item. Once
    // that dialog is pending, Enter passes through as its answer.
    if (st.view == exec_view_max && st.key_lock && !st.pending) {
        st.pending = exec_dialog_key_lock;
        open_keyboard_dialog(id, "Enter password", "");
        return;
    }
    // Without a dialog the key applies a pending command (REC, SET, COPY...) to the cursor cell.
    execute_dialog_answer(id, window_key_press | 13);
}

}  // namespace

int execute_window_proc(int id, int message, uint16_t code, int parameter) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 1;
    ExecWindowState& st = execute_window_state(id);
    if (message == message_focus) {
        execute_relabel_soft_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        if ((parameter & 0xffff) == 13) enter_key(id);
        return 1;
    case command_soft_button: execute_soft_button(id, parameter); return 1;
    case command_cell_level: {
        if (shift_held()) return 1;
        // Scales 0-255 to percent and pulls the bottom end to zero: 255 gives 100, 128 gives 50,
        // 21 gives 8, but 20 gives 7 and so 0.
        int p = parameter * 100 / 255;
        if (p <= 7) p = 0;
        press_cursor_with(id, p);
        return 1;
    }
    case command_encoder: encoder_turned(id, parameter); return 1;
    case command_layout_value:
        set_execute_view(id, uint16_t(parameter & 0xff));
        execute_relabel_soft_buttons(id);
        mark_window_dirty(execute_window_id);
        return 1;
    // Remembers the page on which the operation began, so turning the page before choosing the
    // target does not lose the source.
    case command_operation_pending: st.source_grid = exec_window_page(id); return 1;
    case command_cursor_moved: execute_refresh_encoder_legends(id); return 1;
    case command_cancel:
        // Cancelling the unlock question does not end execute-only mode, so window 27 is brought
        // back.
        if (st.pending == exec_dialog_unlock) {
            clear_message();
            show_window_widget(execute_window_id, true);
        }
        st.pending = 0;
        return 1;
    case command_execute_press:
    case command_execute_release:
        // Flashing is held off while a dialog waits for its answer.
        if (!st.pending && exec_window_grid(id)) {
            if (code == command_execute_press) exec_window_flash_on(id, w->cursor);
            else exec_window_flash_off(id, w->cursor);
        }
        return 1;
    case command_drag_down:
    case command_drag_up:
        // Both directions share one path; the sign tells the item which way the drag went.
        press_cursor_with(id, code == command_drag_down ? parameter : -parameter);
        mark_window_dirty(execute_window_id);
        return 1;
    default: return 1;
    }
}

// Posts the empty message once, on the step from 1 to 0; at rest it returns early and leaves other
// messages alone.
void exec_message_countdown() {
    if (message_ticks <= 0) return;
    if (--message_ticks == 0) post_command_line_message("", false);
}

// Keeps clock items current without repainting pages that have none.
void exec_redraw_clock_pages() {
    // A hidden window is repainted whole when shown, so only shown pages are looked through.
    for (int id : {execute_window_id, execute_window_2_id, execute_window_3_id})
        if ((console_window(id)->state & window_shown) && exec_grid_has_clock_items(id)) mark_window_dirty(id);
}

void reset_execute_windows() {
    states[0] = ExecWindowState{};
    states[1] = ExecWindowState{};
    pages[0] = 1, pages[1] = 2, pages[2] = 3;
    // Zero matches no valid page, so the next title draw of each window sees a change and repaints
    // it in full.
    titled_pages[0] = titled_pages[1] = titled_pages[2] = 0;
    page_steps = message_ticks = 0;
    exec_reset_users();
}
