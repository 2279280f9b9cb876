/*
 * Sets up the four OUTPUTS windows, switches their views and passes framework messages on to the
 * sheet, plan, button and encoder code. outputs_window_init installs the callbacks and asks for
 * the heads view; outputs_set_view then resolves the view and its filters, has lay_out_view set
 * widths and provisional sizes, and runs outputs_draw_title. That title pass, which is also the
 * refresh callback, lists what the view shows and settles rows, columns and item count. It divides
 * the window width by the column widths, so the layout has to come first. Each window keeps its
 * own entry in states.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/panel_lamps.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_columns.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/setup/outputs_window.h"
#include "console/setup/setup_window.h"
#include "console/windows/boxs.h"
#include "console/windows/item_operations.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_layout.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

#include <QApplication>
#include <QFontMetrics>
#include <QString>

namespace {

// The position of an id here also picks its name in type_names and its entry in states, so the
// three arrays must keep the same order and length.
constexpr int instance_ids[4] = {1, 25, 33, 34};
constexpr const char* type_names[4] = {"OUTPUTS", "OUTPUTS INFO", "OUTPUTS 3", "OUTPUTS 4"};
constexpr uint16_t header_height = 20;
constexpr uint16_t graphics_title_height = 22;

// Indexed by the type number outputs_set_view receives. Rows 6 to 13 are not views of their own:
// they are the heads or chans view with one filter switched on.
const char view_names[16][16] = {"DMX", "Movement", "DMX/Move", "Heads", "Plan", "Chans",
                                 "Heads Prog Only", "Heads Sel Only", "Heads PB Only",
                                 "Chans Prog Only", "Chans Sel Only", "Chans PB Only",
                                 "Heads Active", "Chans Active", "Heads Parked", "Chans Parked"};

OutputsWindowState states[4];
// One flag for all the windows, not a field of their state, so switching it renames every one of
// them at its next title pass.
bool inputs_mode = false;

// Returns -1 for an id outside the four; outputs_window_state turns that into entry 0, while
// outputs_window_init uses it to choose the OUTPUTS INFO name.
int instance_of(int window) {
    for (int i = 0; i < 4; ++i)
        if (instance_ids[i] == window) return i;
    return -1;
}

bool heads_view(uint16_t v) { return v == outputs_view_heads || v == outputs_view_heads_parked; }
bool chans_view(uint16_t v) { return v == outputs_view_chans || v == outputs_view_chans_parked; }

// A lower bound in pixels for the heads columns from index 4 on. lay_out_view takes the larger of
// this and widest_level_width, so the 25 only counts when the font is very small.
uint16_t value_column_width(const OutputsWindowState& st) {
    if (st.heads_value_mode == outputs_values) return 40;
    if (st.heads_value_mode == outputs_origin && st.origin_mode == 1) return 60;
    return 25;
}

// The width the framework sizes a column to for a full intensity level.
uint16_t widest_level_width() {
    return uint16_t(QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("100%")) + 8);
}

// Stops at window_max_columns, so a caller may pass that or a larger end. The minimum width is set
// along with the width, which replaces any minimum left by the previous view.
void set_widths(ConsoleWindow* w, uint32_t from, uint32_t to, uint16_t width) {
    for (uint32_t k = from; k < to && k < uint32_t(window_max_columns); ++k) w->column_widths[k] = w->column_min_widths[k] = width;
}

// Sets what depends on the view alone. The row and column counts of the sheets are provisional
// here, because outputs_draw_title replaces them once the list and the window width are known.
void lay_out_view(ConsoleWindow* w, OutputsWindowState& st) {
    const uint16_t v = st.view;
    // The flags, frame and frozen columns are cleared first because each branch sets only what its
    // view needs; otherwise the heads view's frozen columns would stay on in the DMX view.
    w->flags = uint16_t(w->flags & ~(window_flag_column_headings | window_flag_hide_empty_columns | window_flag_size_to_text));
    for (uint16_t& b : w->cell_frame) b = 0;
    w->frozen_columns = 0;
    if (heads_view(v)) {
        w->kind = 1;
        w->title_height = header_height;
        w->row_height_nominal = w->row_height = 18;
        // Three leading columns plus the 64 attributes heads_rows tests. That pass cuts the number
        // down to the widest listed head.
        w->columns = 67;
        w->rows = 0;
        w->column_widths[0] = w->column_min_widths[0] = 57;
        w->column_widths[1] = w->column_min_widths[1] = 60;
        // A value column holds a full level without growing: a level going to full would
        // otherwise widen its column and repaint the whole sheet.
        set_widths(w, 2, 3, 35);
        set_widths(w, 3, 4, std::max<uint16_t>(35, widest_level_width()));
        set_widths(w, 4, window_max_columns, std::max(value_column_width(st), widest_level_width()));
        for (uint16_t& f : w->column_flags) f = 1;
        w->frozen_columns = 3;
        // Columns as wide as their names and values, the empty ones narrow.
        w->flags |= window_flag_column_headings | window_flag_hide_empty_columns | window_flag_size_to_text;
    } else if (chans_view(v)) {
        const bool names = st.view_flags & outputs_names;
        w->kind = 1;
        w->title_height = header_height;
        w->row_height_nominal = w->row_height = (st.view_flags & outputs_horizontal) && !names ? 20 : 18;
        const int width = w->width > 0 ? w->width : 640;
        // A repeating group is three columns with names and two without. At a width of 640 this
        // gives 3 * 4 = 12 or 2 * 10 = 20; chans_rows then counts again from the real widths.
        w->columns = uint32_t(names ? 3 * (width / 133) : 2 * (width / 63));
        w->rows = 0;
        for (uint32_t k = 0; k < uint32_t(window_max_columns); ++k) {
            const uint16_t px = names ? (k % 3 == 0 ? 70 : k % 3 == 1 ? 35 : 33) : (k % 2 == 0 ? 35 : 33);
            w->column_widths[k] = w->column_min_widths[k] = px;
        }
        w->cell_frame[1] = 2;
        w->cell_frame[3] = 3;
        for (uint16_t& f : w->column_flags) f = 1;
        w->flags |= window_flag_column_headings;
    } else if (v == outputs_view_plan) {
        // A table: the grid layout would refit the columns to the width, not to the grid's.
        w->kind = 1;
        w->title_height = 0;
        for (uint16_t& b : w->cell_frame) b = 1;
    } else if (v == outputs_view_movement || v == outputs_view_chart) {
        w->kind = 2;
        w->title_height = graphics_title_height;
        w->columns = 0;
        // These views are painted and have no cells, so the counts and the cursor of the sheet
        // shown before must not survive.
        w->item_count = w->first_item = w->cursor = 0;
        w->visible_rows = 0;
    } else if (st.network_view) {
        w->kind = 1;
        w->title_height = header_height;
        w->row_height_nominal = w->row_height = 18;
        w->columns = w->rows = 16;
        set_widths(w, 0, 16, 40);
        w->flags |= window_flag_column_headings;
    } else {
        w->kind = 1;
        w->title_height = header_height;
        w->row_height_nominal = w->row_height = 14;
        w->columns = 31;
        w->rows = 21;
        set_widths(w, 0, 37, 27);
        for (int k = 0; k < 37; ++k) w->column_flags[k] = 1;
        w->cell_frame[2] = 2;
        w->flags |= window_flag_column_headings;
    }
}

// Sizes the sheet by the highest attribute any listed head has, gaps included: a head with
// attributes 0, 1 and 5 needs 6, which makes 9 columns. With no heads listed there are 3 columns,
// no rows and no items. The listing call comes first because the loop walks the list it fills.
void heads_rows(ConsoleWindow* w, int window) {
    const uint32_t rows = outputs_count_listed(window);
    uint32_t widest = 0;
    for (uint32_t head : outputs_listed(window)) {
        uint32_t attributes = 0;
        for (uint32_t k = 0; k < 64; ++k) {
            // A fresh copy each time, since the call gets a pointer and may change the value,
            // which must not disturb the loop counter.
            uint32_t column = k;
            if (find_attribute_channel(slot_of(head), &column)) attributes = k + 1;
        }
        if (attributes > widest) widest = attributes;
    }
    w->columns = 3 + widest;
    w->rows = rows;
    w->item_count = rows * w->columns;
}

// Fits whole groups of columns into the window, then works out the rows. With widths 35 + 33 = 68
// and a window of 640, 9 groups fit, so there are 18 columns.
void chans_rows(ConsoleWindow* w, const OutputsWindowState& st, int window) {
    const bool names = st.view_flags & outputs_names;
    const uint32_t c = names ? 3 : 2;
    uint32_t group = 0;
    for (uint32_t k = 0; k < c; ++k) group += w->column_widths[k];
    // Both fallbacks keep the divisions valid: a group of zero width counts as 100, and a window
    // narrower than one group still gets one.
    if (!group) group = 100;
    const int width = w->width > 0 ? w->width : 640;
    uint32_t columns = c * (uint32_t(width) / group);
    if (!columns) columns = c;
    const uint32_t n = outputs_count_listed(window);
    uint32_t rows;
    if (!n) {
        rows = 2;
        columns = 0;
    } else if ((st.view_flags & outputs_horizontal) && !names) {
        // Here each channel takes one column in a band of two rows. With 40 channels and 18
        // columns this is 2 * 2 + 2 = 6 rows, three bands.
        rows = 2 * (n / columns) + 2;
        if (n <= columns) columns = n;
    } else if (c * n > columns) {
        // Here each channel takes c cells side by side. With 40 channels, c = 2 and 18 columns
        // this is 80 / 18 + 1 = 5 rows, room for 45 channels.
        rows = c * n / columns + 1;
    } else {
        columns = c * n;
        rows = 2;
    }
    w->columns = columns;
    w->rows = rows;
    w->item_count = rows * columns;
}

void dmx_rows(ConsoleWindow* w, const OutputsWindowState& st) {
    if (st.network_view) {
        w->columns = w->rows = 16;
        w->item_count = 256;
        return;
    }
    const int width = w->width > 0 ? w->width : 800;
    // At the laid-out width of 27 the wide shape needs 26 * 27 = 702 pixels; a narrower window
    // gets 21 columns by 26 rows instead. Both shapes have 546 cells, and the item count ends
    // short of that: 538 is 512 + 26 and 533 is 512 + 21, a universe plus one cell a row.
    if (width < 26 * int(w->column_widths[0] ? w->column_widths[0] : 27)) {
        w->columns = 21;
        w->rows = 26;
        w->item_count = 538;
    } else {
        w->columns = 26;
        w->rows = 21;
        w->item_count = 533;
    }
    // Spreads the columns over the window, 800 / 26 = 30 pixels each, but never below 27; a
    // smaller window then holds more columns than it can show at once.
    uint16_t px = uint16_t(width / int(w->columns));
    if (px < 27) px = 27;
    set_widths(w, 0, w->columns, px);
}

}  // namespace

OutputsWindowState& outputs_window_state(int window) {
    const int i = instance_of(window);
    return states[i < 0 ? 0 : i];
}

bool outputs_inputs_mode() { return inputs_mode; }
void set_outputs_inputs_mode(bool on) { inputs_mode = on; }
// DRAG MOVE is the console's own drag-and-drop flag, the one SHIFT+MOVE flips and the pointer reads.
bool outputs_drag_mode() { return command_state.drag_drop_move != 0; }
// The lamp is set together with the flag so that the MOVE key shows the mode however it was
// changed.
void set_outputs_drag_mode(bool on) {
    command_state.drag_drop_move = on ? 1 : 0;
    set_front_panel_key_lamp(lamp_move, on ? 4 : 0);
}

// Clears the stored state only. Open windows are not laid out again here, and the drag mode stays
// as it is because it lives in command_state.
void reset_outputs_windows() {
    for (OutputsWindowState& st : states) st = OutputsWindowState{};
    inputs_mode = false;
}

void outputs_window_init(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    OutputsWindowState& st = outputs_window_state(window);
    OutputsEngineData& data = outputs_engine_data();
    // The engine copies are shared, so a non-null output_levels means an earlier window has
    // allocated them. On failure the function leaves before any callback is installed.
    if (!data.output_levels && !allocate_outputs_engine_data(patch_channel_count())) {
        show_message("Not enough room for output data", true);
        return;
    }
    const int i = instance_of(window);
    std::snprintf(w->type_name, sizeof w->type_name, "%s", i < 0 ? "OUTPUTS INFO" : type_names[i]);
    w->kind = 1;
    w->item_count = 0;
    w->title_height = header_height;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &outputs_draw_title;
    c.itemText = &outputs_cell_text;
    c.windowProc = &outputs_window_proc;
    c.setItem = &outputs_set_item;
    c.editPrompt = &outputs_edit_prompt;
    c.moveItem = &outputs_plan_move_cell;
    c.copyItem = &outputs_plan_copy_cell;
    c.removeItem = &outputs_plan_remove_cell;
    // A touch without a command mode arrives as a select; on the sheets it selects the head.
    c.selectItem = [](int id, uint32_t item) {
        return outputs_window_state(id).view == outputs_view_plan ? outputs_plan_touch(id, item) : outputs_set_item(id, item);
    };
    c.setView = [](int id, uint16_t view, int) { outputs_set_view(id, view, 0); };
    c.helpTopic = &outputs_help_topic;
    w->paintTitle = &outputs_paint;
    w->view_names = view_names;
    w->view_count = 16;
    // The scope flag and the top two bits outlive a new init; filters, labels, prompts and the
    // listed rows start afresh.
    const uint16_t kept = uint16_t(st.view_flags & (outputs_scope | 0x4000 | 0x8000));
    st = OutputsWindowState{};
    st.view_flags = kept;
    st.grid_number = 1;
    st.zoom = 100;
    st.repaint = 1;
    st.scope_channel = 1;
    st.view = 0xffff;   // the first request always lays out
    // The 1 leaves the soft buttons alone; the window sets them when it receives message_focus.
    outputs_set_view(window, outputs_view_heads, 1);
}

// Returns 1 in every case, also when the window does not exist or the type is above 15 and nothing
// was changed.
int outputs_set_view(int window, uint16_t type, int keep_buttons) {
    ConsoleWindow* w = console_window(window);
    if (!w || type > 15) return 1;
    OutputsWindowState& st = outputs_window_state(window);
    if (setup_simple_mode() && (type == outputs_view_movement || type == outputs_view_chart)) type = outputs_view_heads;
    // The 0xffff set by init means no view has been shown yet, so there is nothing to switch away
    // from.
    if (st.view != 0xffff) switch_window_view(window, st.view, type);
    // Asking for the view already shown skips this block and keeps its filter, so a change of
    // value mode does not lose it. Types 6 to 13 never equal a stored view: type 9 is stored as
    // chans with the programmer filter, type 12 as heads with the active filter.
    if (type != st.view) {
        static const uint16_t filter_of[16] = {0, 0, 0, 0, 0, 0, outputs_prog_only, outputs_selected_only,
                                               outputs_playback_only, outputs_prog_only, outputs_selected_only,
                                               outputs_playback_only, outputs_active_only, outputs_active_only, 0, 0};
        if (type == 2 || type == 3 || type == 5) {
            st.view = type;
            st.view_flags = uint16_t(st.view_flags & ~outputs_filter_bits);
        } else if (type >= 6 && type <= 13) {
            st.view = (type <= 8 || type == 12) ? outputs_view_heads : outputs_view_chans;
            st.view_flags = uint16_t((st.view_flags & ~outputs_filter_bits) | filter_of[type]);
        } else if (type == 14 || type == 15) {
            st.view = type;
            st.view_flags = uint16_t((st.view_flags & ~outputs_filter_bits) | outputs_parked_only);
        } else {
            st.view = type;
        }
    }
    st.repaint = 1;
    // Packs the layout into one word: view in the low byte, value mode from bit 8, names in bit
    // 15. Chans with names and origin values is 0x8205; command_layout_value reads view 5 and mode
    // 2 back from such a word, its 0xf mask dropping the names bit.
    w->view = uint16_t((w->view & 0x00ff) | (st.heads_value_mode << 8) | ((st.view_flags & outputs_names) ? 0x8000 : 0));
    w->view = uint16_t((w->view & 0xff00) | (st.view & 0xff));
    lay_out_view(w, st);
    w->item_count = 0;
    w->rebuilt_count = 0xffffffffu;
    mark_window_dirty(window);
    if (!keep_buttons) outputs_set_soft_buttons(window);
    outputs_draw_title(window);
    window_row_layout(window);
    return 1;
}

// More than a title: it lists the rows again and resizes the sheet, so it has to run whenever the
// selection, a filter or the window width changes what is shown.
void outputs_draw_title(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    OutputsWindowState& st = outputs_window_state(window);
    char selection[201] = {};
    format_selection_title(selection, sizeof selection);
    char title[300];
    if (st.view_flags & outputs_label_cue)
        std::snprintf(title, sizeof title, "%s (Cur Cue)", w->type_name);
    else if (inputs_mode)
        std::snprintf(title, sizeof title, "INPUTS%s (%s)", std::strlen(w->type_name) > 7 ? w->type_name + 7 : "",
                      selection);
    else
        std::snprintf(title, sizeof title, "%s (%s)", w->type_name, selection);
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(window, w->title);
    if (heads_view(st.view)) heads_rows(w, window);
    else if (chans_view(st.view)) chans_rows(w, st, window);
    else if (st.view == outputs_view_plan) outputs_plan_layout(window);
    else if (st.view == outputs_view_movement || st.view == outputs_view_chart) {
        w->item_count = 0;
        st.repaint = 1;
    } else dmx_rows(w, st);
    for (int e = 0; e < encoder_count && e < 20; ++e) outputs_set_encoder_legend(window, encoder_first_id + e);
    outputs_column_headers(window);
}

int outputs_window_proc(int window, int message, uint16_t code, int parameter) {
    ConsoleWindow* w = console_window(window);
    if (!w) return 1;
    OutputsWindowState& st = outputs_window_state(window);
    if (message == message_focus) {
        outputs_set_soft_buttons(window);
        return 1;
    }
    if (message == message_pointer_release) {
        // A drag over the plan selects every head of the dragged cells (a select here: SET with
        // nothing typed would ask for a value).
        if (st.view == outputs_view_plan && !(st.view_flags & outputs_grid_editing) && !command_mode_active()) {
            // Unless selection is additive, the dragged heads replace the old selection, so that
            // is cleared before the new heads go in.
            if (!head_select_is_additive()) {
                deselect_all_heads();
                rebuild_channel_order(false);
            }
            command_mode |= mode_select;
            // Raised only around the call, so that the dragged cells select their heads where a
            // single touch would toggle them. The select mode is taken back too, as no command
            // mode was active before.
            st.head_select_from_drag = 1;
            apply_command_to_selection(window, uint32_t(key_enter) | window_key_press);
            st.head_select_from_drag = 0;
            command_mode = uint16_t(command_mode & ~mode_select);
        }
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // Key releases are ignored; otherwise one stroke of Enter would answer a prompt twice.
        if (!(parameter & window_key_press)) break;
        if ((parameter & 0xffff) == key_enter) outputs_prompt_answer(window, parameter);
        st.repaint = 1;
        mark_window_dirty(window);
        break;
    case command_encoder: outputs_encoder_turned(window, parameter); break;
    case command_layout_value:
        st.heads_value_mode = uint16_t((parameter >> 8) & 0xf);
        outputs_set_view(window, uint16_t(parameter & 0xff), 0);
        mark_window_dirty(window);
        break;
    // Remembers the grid shown when the operation began, since grid_number can change before the
    // destination is picked.
    case command_operation_pending: st.copy_source_grid = st.grid_number; break;
    case command_cursor_moved:
        if (st.view == outputs_view_plan && st.head_test) outputs_plan_head_test(window);
        break;
    case command_cancel:
        st.pending_prompt = 0;
        outputs_stop_head_tests();
        break;
    case command_soft_button:
    case command_held_released: outputs_button_action(window, parameter); break;
    default: break;
    }
    return 1;
}

void outputs_help_topic(int window, char* topic) {
    // Writes up to 40 bytes, so the caller's buffer must be at least that large.
    std::snprintf(topic, 40, "%s", outputs_window_state(window).view == outputs_view_plan ? "Plan View" : "Outputs Windows");
}

// Grid numbers start at 1, so 0 opens the first. Editing also turns off selection by dragging in
// outputs_window_proc. The flags can be set before the switch because the plan type leaves
// view_flags untouched.
void open_outputs_grid_view(uint16_t grid) {
    OutputsWindowState& st = outputs_window_state(outputs_window_id);
    st.view_flags |= outputs_grid_editing | outputs_label_numbers;
    st.grid_number = grid ? grid : 1;
    outputs_set_view(outputs_window_id, outputs_view_plan, 0);
}

void outputs_show_artnet() {
    // Set before the switch because lay_out_view and dmx_rows read it to choose the 16 by 16
    // overview. outputs_set_view does not clear it, so the DMX view stays an overview until
    // something else resets it.
    outputs_window_state(outputs_window_id).network_view = 1;
    outputs_set_view(outputs_window_id, outputs_view_dmx, 0);
}

void outputs_show_sacn() {
    outputs_window_state(outputs_window_id).network_view = 2;
    outputs_set_view(outputs_window_id, outputs_view_dmx, 0);
}
