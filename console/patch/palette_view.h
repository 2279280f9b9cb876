#pragma once
// The PALETTE VIEW window (window 23): the contents of one palette of any type as a table, a row
// per head it holds values for (name, type and number, then a column per attribute). Values are
// set and removed cell by cell; FLIP turns positions half a turn; the output can be captured into
// a new palette, once or whenever it settles; palettes can be loaded from another show file.
// GUI thread only.
#include <cstdint>

struct Palette;
struct WindowCell;

inline constexpr int palette_view_window_id = 23;
inline constexpr uint32_t palette_view_head_columns = 3;
inline constexpr uint32_t palette_view_columns = palette_view_head_columns + 64;
inline constexpr uint32_t palette_view_path_capacity = 160;

enum PaletteViewMode : uint16_t { palette_view_values = 0, palette_view_used = 1, palette_view_raw = 2 };
enum PaletteCaptureState : uint16_t { capture_idle = 0, capture_load_options = 1, capture_choosing_file = 2,
                                      capture_choosing_heads = 3, capture_single = 4, capture_auto = 5 };

struct PaletteViewState {
    uint16_t palette_id = 0;   // type << 12 | number (1-1024)
    Palette* palette = nullptr;
    uint16_t view = palette_view_values;
    uint16_t capture_state = capture_idle;
    int16_t relative = 0;
    int32_t last_change_tick = 0;
    uint32_t load_options = 0;
    // The row iterator: the row's head (first channel), its row and its place in the head order.
    uint32_t row_head = 0;
    int32_t row_index = -1;
    uint32_t row_order_pos = 0;
    uint32_t row_count = 0;
    // Columns per row: the head and attribute columns, then the element columns of the widest
    // multi-element head in the palette.
    uint32_t columns = palette_view_columns;
    char import_path[palette_view_path_capacity] = {};
};
PaletteViewState& palette_view_state();

// Points the window at a palette (type << 12 | number) whether or not it is open.
void show_palette_in_view(uint16_t id);

void palette_view_window_init(int window);
void palette_view_set_view(int window, uint16_t view);
void palette_view_draw_title(int window);
void palette_view_item_text(int window, uint32_t item, WindowCell* cell);
int palette_view_set_item(int window, uint32_t item);
int palette_view_remove_item(int window, uint32_t item);
int palette_view_window_proc(int window, int message, uint16_t code, int parameter);
void palette_view_soft_buttons(int window);
// Encoder 404's legend: the cursor cell's head, channel and value.
void palette_view_encoder_legend(int window);
// The cursor legend's texts of a cell (buffers of palette_view_text_size): head name, the attribute
// channel's name, its value text and value. 0 past the items or without the row; view 1 leaves them empty.
inline constexpr int palette_view_text_size = 64;
int palette_view_cell_info(int window, uint32_t item, char* head_name, char* channel_name, char* value_text,
                           int* value);
// A turn of encoder 404: the steps added to the values of the chosen cells.
void palette_view_encoder(int window, int encoder);
int palette_view_button(int window, int id);

// The head (first channel) of row n; 0 when there is none.
uint32_t palette_view_seek_row(uint32_t n);

// The tracker number a typed SET TRACKER gives: 1-10 as typed, 1 for anything else.
int palette_tracker_number(const char* typed);
// Half a turn of a one-byte pan value for a head type's pan range in degrees (0: 540).
uint8_t palette_flipped_pan(uint8_t value, uint16_t pan_range);
// Takes the show file the chooser handed back for a palette load: false, with the message shown,
// for a path too long for the import or outside the data folder.
bool take_palette_import_path(const char* chosen);
