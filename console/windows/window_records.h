#pragma once
// Console window records: one ConsoleWindow per window id 1-42 in console_window_table, addressed
// by id (which is also the index). A window type fills its record in its init function; the Boxs
// widget paints it, the window manager and the window commands read and write it directly.
#include <cstdint>

#include "core/programmer/text_helpers.h"

inline constexpr int console_window_count = 43;   // ids 1-42; record 0 is never used
inline constexpr int last_console_window_id = 42;
inline constexpr int no_current_window_id = 109;  // what "the current window" is when none is open
inline constexpr int window_max_columns = 1024;
inline constexpr int window_titled_columns = 128;
inline constexpr int window_max_views = 16;
inline constexpr int window_max_tabs = 20;
inline constexpr uint32_t no_window_item = 0xffff;  // drag_item, scroll_target, resume_item unset

// state bits
inline constexpr uint16_t window_shown = 0x1;
inline constexpr uint16_t window_temporary = 0x2;
inline constexpr uint16_t window_has_focus = 0x4;
inline constexpr uint16_t window_cells_refreshable = 0x8;
inline constexpr uint16_t window_just_opened = 0x10;
inline constexpr uint16_t window_redrawn = 0x20;
inline constexpr uint16_t window_selection = 0x40;
inline constexpr uint16_t window_operation_running = 0x80;
inline constexpr uint16_t window_placed = 0x100;
inline constexpr uint16_t window_in_recalled_layout = 0x200;
inline constexpr uint16_t window_confirmed_yes = 0x800;
inline constexpr uint16_t window_confirm_pending = 0x1000;
inline constexpr uint16_t window_pointer_held = 0x2000;
inline constexpr uint16_t window_first_item = 0x4000;
inline constexpr uint16_t window_off_main_screen = 0x8000;

// flags bits
inline constexpr uint16_t window_flag_title = 0x1;
inline constexpr uint16_t window_flag_refill = 0x2;
inline constexpr uint16_t window_flag_scroll_drag = 0x4;
inline constexpr uint16_t window_flag_range_by_move = 0x8;
inline constexpr uint16_t window_flag_hide_empty_columns = 0x10;
inline constexpr uint16_t window_flag_column_headings = 0x20;
inline constexpr uint16_t window_flag_keep_selection = 0x40;
inline constexpr uint16_t window_flag_message_band = 0x80;
inline constexpr uint16_t window_flag_title_pressed = 0x100;
inline constexpr uint16_t window_flag_external_monitor = 0x200;
inline constexpr uint16_t window_flag_stretch = 0x400;
inline constexpr uint16_t window_flag_size_to_text = 0x800;
inline constexpr uint16_t window_flag_panning = 0x1000;
inline constexpr uint16_t window_flag_busy_overlay = 0x2000;
inline constexpr uint16_t window_flag_tabs_without_lamps = 0x4000;

// WindowCell.cell_flags bits the framework itself reads
inline constexpr uint16_t cell_drawn = 0x1;
inline constexpr uint16_t cell_selected = 0x2;
inline constexpr uint16_t cell_cursor = 0x4;
inline constexpr uint16_t cell_fader = 0x10;
inline constexpr uint16_t cell_header = 0x20;
inline constexpr uint16_t cell_colour_dot = 0x100;
inline constexpr uint16_t cell_picture = 0x400;
// WindowCell.paint_flags bits the framework itself reads
inline constexpr uint16_t cell_repaint = 0x10;
inline constexpr uint16_t cell_timeline_bar = 0x40;
inline constexpr uint16_t cell_span_mask = 0x180;  // spans ((bits >> 7) & 3) + 1 rows
inline constexpr uint16_t cell_spanned = 0x200;
inline constexpr uint16_t cell_dial = 0x1000;
inline constexpr uint16_t cell_joined = 0x4000;
inline constexpr uint16_t cell_corner_colour = 0x8000;   // media is a colour (a head's tag) drawn in a corner
inline constexpr uint32_t cell_media_file_marker = 0xFD000000;  // top byte: text3 is a picture file

// One display cell: the item shown in cell k is first_item + k.
struct WindowCell {
    uint16_t value;        // level 0-255 of fader and dial cells
    uint16_t cell_flags;
    uint32_t media;        // icon id, media reference or marker colour
    int32_t colour;
    uint16_t paint_flags;
    uint16_t snapshot_key;  // one bit per console link still to be sent the cell
    char text1[40];
    char text2[40];
    char text3[40];
};

// Up to 117 characters over a cell's three lines, 39 to a line.
inline constexpr int cell_line_chars = 39;

struct SelectChoice {
    int32_t value;
    char text[40];
};
// The shared value/name table lookups over the select dialogs' rows.
inline int find_value_table_index(const SelectChoice* table, uint16_t rows, int32_t value) {
    return value_table_row(table, rows, value, &SelectChoice::value);
}
inline int format_value_table_name(char* out, size_t out_length, const SelectChoice* table, uint16_t rows,
                                   int32_t value) {
    return format_value_table_row(out, out_length, table, rows, value, &SelectChoice::value, &SelectChoice::text);
}

class QPainter;
// The callbacks take the window id first; a null entry leaves the role to the window's Boxs.
struct ConsoleWindowCallbacks {
    void (*refreshItems)(int id);
    void (*itemText)(int id, uint32_t item, WindowCell* cell);
    int (*windowProc)(int id, int message, uint16_t code, int parameter);  // result unused
    int (*recordItem)(int id, uint32_t item);
    int (*setItem)(int id, uint32_t item);
    int (*moveItem)(int id, uint32_t destination, uint32_t item);
    int (*copyItem)(int id, uint32_t destination, uint32_t item);
    int (*removeItem)(int id, uint32_t item);
    int (*selectItem)(int id, uint32_t item);
    int (*mode8Item)(int id, uint32_t destination, uint32_t item);
    int (*includeItem)(int id, uint32_t item);
    // kind, prompt (200 bytes), choice table, count, current choice, list flags, initial text (200 bytes)
    int (*editPrompt)(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                      int* value, char* text);
    void (*setView)(int id, uint16_t view, int argument);
    void* spareHook;   // the setup window's; the framework never calls it
    void* runAction;   // the setup window's action executor; the framework never calls it
    void (*helpTopic)(int id, char* topic);
};

// Item operations 3-10 return these.
inline constexpr int item_op_failed = 0;
inline constexpr int item_op_done = 1;
inline constexpr int item_op_confirming = -2;
inline constexpr int item_op_quick_set = -3;

struct ConsoleWindow {
    ConsoleWindow* next;         // current-window list, front window first
    ConsoleWindow* opened_from;  // front window when opened by a held window key; null otherwise
    uint16_t id;
    uint16_t kind;               // 0 grid, 1 table, 2 draws its own contents
    uint16_t state;
    uint16_t position;           // position code 0-16 on its screen
    uint16_t flags;
    uint16_t view;               // low byte: current view
    uint16_t screen;
    int16_t x, y;
    int16_t width, height;
    // The content size a client shows the window at: a multi-window client whose screens hold it,
    // and a full remote client.
    uint16_t block_height, block_width;
    uint16_t remote_height, remote_width;
    // What the window shows besides its cells, mirrored to clients.
    uint16_t extras_count;
    uint32_t extras_values[20];
    char extras_texts[20][40];
    uint16_t client_width;       // width - scroll_bar_width - 5
    uint16_t client_height;
    uint16_t scroll_bar_width;   // 10, 0 or 20
    uint16_t top_inset;
    uint16_t title_height;       // header above the first row of cells
    uint16_t band_height;        // frame title bar of the widget: 22 or 0
    uint16_t columns_width;
    uint16_t painted_columns_width;
    uint32_t drawn_first;
    uint32_t drawn_end;
    uint32_t drawn_count;
    uint16_t scroll_bar_option;
    uint16_t repaint_all;
    uint16_t rebuild_cells;
    uint32_t item_count;
    uint32_t columns;            // items per row
    uint32_t rows;
    uint32_t rebuilt_count;      // item count the cells are known current for
    uint16_t previous_position;
    uint16_t saved_position;
    uint32_t first_item;         // always a multiple of columns
    uint16_t visible_columns;
    uint16_t visible_rows;
    uint16_t first_column;
    uint16_t frozen_columns;
    uint32_t cursor;
    uint32_t range_anchor;
    uint32_t range_end;
    uint32_t* selection_bits;    // malloc'd; null while the selection is a range
    uint32_t selection_bit_count;  // bits selection_bits holds: a grown item_count reads no further
    uint32_t cue_stack_data;     // the cue stack window's own
    uint32_t drag_item;
    uint32_t press_tick;
    uint32_t selection_tick;
    uint16_t pointer_moved;
    uint32_t scroll_target;
    uint32_t click_tick;
    uint32_t click_item;
    uint16_t press_x, press_y;
    uint16_t frame_height, frame_width;
    uint16_t widget_height, widget_width;
    uint16_t nominal_columns;
    uint16_t box_columns;
    uint16_t column_min_widths[window_max_columns];
    uint16_t column_widths[window_max_columns];
    uint16_t row_height_nominal;
    uint16_t row_height;
    uint16_t cell_frame[4];
    int32_t op_done;
    int32_t op_total;
    uint16_t op_row;
    uint32_t cell_count;
    uint32_t resume_item;
    char confirm_text[1000];     // the typed command line while a confirmation is asked: all of it
    char column_titles[window_titled_columns][40];
    uint16_t column_flags[window_titled_columns];
    uint16_t resend_mask;
    void* type_buffer;           // malloc'd: the outputs, patch, cue and timeline windows' own buffer
    WindowCell* cells;           // calloc'd by allocate_window_cells
    int (*paintTitle)(int id, QPainter* painter);
    ConsoleWindowCallbacks callbacks;
    char type_name[80];
    char title[200];
    char message[200];
    char background[200];
    uint32_t patch_data;         // the patch window's own
    uint32_t view_index;
    int32_t view_first_item[window_max_views];
    int32_t view_cursor[window_max_views];
    uint16_t view_first_column[window_max_views];
    uint16_t view_count;
    const char (*view_names)[16];  // view_count names; null: "View %i"
    uint16_t tab_count;
    char tab_texts[window_max_tabs][40];
    int32_t tab_active[window_max_tabs];
    int32_t tab_icons[window_max_tabs];
    uint32_t tab_flags[window_max_tabs];
    uint16_t layout_params[4];
    float layout_floats[8];
};

extern ConsoleWindow console_window_table[console_window_count];

// The record of a console window id 1-42, null for any other id.
ConsoleWindow* console_window(int id);

// Grows the cells to n zeroed cells, keeping the old ones; 0 (record unchanged) when memory runs out.
int allocate_window_cells(int id, uint32_t n);
// allocate_window_cells when n is nonzero and above cell_count; 1 otherwise.
int ensure_window_cells(int id, uint32_t n);
// Cells enough for the grid the window shows (its visible rows by its columns per row); a grid
// past 256 rows of the widest row is no real one and is left alone. 1 unless memory ran out.
int ensure_visible_window_cells(int id);
// Second line of the cell under the cursor; "" when the window has no such cell.
const char* cursor_cell_text(int id);
// Spreads a text of up to 117 characters over the three lines, 39 to a line.
void set_cell_text(WindowCell* cell, const char* text);
int window_has_selection(int id);
int window_item_check(int id);
int window_screen_if_shown(int id);
int window_columns_fit(int id);
// Frees the cells and the selection and zeroes the record (tests and a program restart).
void clear_window_record(int id);
