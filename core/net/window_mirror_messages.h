#pragma once
// The window-mirroring messages a console sends a client that works it (window state, cell, title
// with column headings, window list, button texts, status texts, key lamps, main fader levels,
// wing lamps) and the window size a client sends back. Pure builders and readers over byte
// buffers; every reader checks the bytes that came before it reads them and bounds every count
// by the message, so a peer cannot make it read past the end or ask for more than a window holds.
#include <cstddef>
#include <cstdint>

constexpr size_t window_state_size = 332;
// The type-7 payload is 161 u16 words from offset 10; these are the words' indexes.
constexpr int window_state_words = 161;
enum WindowStateWord : int {
    ws_id = 0, ws_kind = 1, ws_state = 2, ws_flags = 3, ws_view = 4, ws_x = 5, ws_y = 6, ws_content_height = 7,
    ws_content_width = 8, ws_width_margin = 9, ws_height_margin = 10, ws_height_margin_2 = 11, ws_row_height = 12,
    ws_first_column = 13, ws_display = 14,   // seven display words 14-20
    ws_visible_columns = 21, ws_rows = 22, ws_frozen_columns = 23, ws_title_height = 24, ws_column_widths = 25,
    ws_layout = 153,   // three layout words 153-155
    ws_position = 156, ws_columns_per_row = 157, ws_rows_on_screen = 158, ws_redraw = 159,
};
constexpr int window_state_widths = 128;
// State flags as a client sees them.
constexpr uint16_t mirrored_open = 0x0001, mirrored_shown_to_remote = 0x8000;

struct WindowStateMessage {
    uint16_t words[window_state_words] = {};
};

constexpr int mirrored_cell_text = 40;   // each text at most 39 characters and its NUL
struct WindowCellMessage {
    uint16_t window = 0, position = 0, word1 = 0, word2 = 0;
    uint32_t dword1 = 0, dword2 = 0;
    char text[3][mirrored_cell_text] = {};
    uint16_t flags = 0;
    bool has_values = false;   // flags 0x40: ten values follow
    uint32_t values[10] = {};
};
constexpr uint16_t cell_values_flag = 0x40;

constexpr int mirrored_title_size = 200;
constexpr int mirrored_headings = 128;
struct WindowTitleMessage {
    uint16_t window = 0, heading_count = 0;
    char title[mirrored_title_size] = {};
    char headings[mirrored_headings][40] = {};
};

constexpr size_t window_list_size = 184;
constexpr int window_list_entries = 43;
struct WindowListMessage {
    uint16_t count = 0;                        // 36 or 43
    uint16_t states[window_list_entries] = {}; // by window id
    uint16_t open_ids[window_list_entries] = {};
};

struct ButtonTextsMessage {
    uint16_t button = 0, kind = 0;   // kind 0 soft or encoder button, 1 encoder's second legend, 2 extra button
    uint32_t value1 = 0, value2 = 0;
    int text_count = 0;              // 3, or 5 for kind 2
    char texts[5][40] = {};
};

constexpr int status_text_count = 4;
// Status flags: bit 0 touch calibration running, bits 1-3 its step, 0x10 the current message is an
// error.
constexpr uint32_t status_message_is_error = 0x10;
constexpr int status_text_size = 200;
struct StatusTextsMessage {
    uint16_t colour_scheme = 0;
    uint32_t status_flags = 0;
    uint16_t focused_window = 0;
    // prompt text, second line, current message, status text
    char texts[status_text_count][status_text_size] = {};
};

// Type 28: what a window shows besides its cells, up to 20 values and texts.
constexpr size_t window_extras_size = 896;
constexpr int window_extras_slots = 20;
struct WindowExtrasMessage {
    uint16_t window = 0, count = 0;
    uint32_t values[window_extras_slots] = {};
    char texts[window_extras_slots][40] = {};
};

constexpr int mirrored_key_lamps = 64;
constexpr int mirrored_main_faders = 13;
constexpr int mirrored_wing_lamps = 119;

// Builders write the type and payload from offset 8 and return the message length (the header's
// first eight bytes are the link's).
size_t build_window_state(uint8_t* out, const WindowStateMessage& state);
size_t build_window_cell(uint8_t* out, const WindowCellMessage& cell);
// headings[i] is the heading of visible column i (the sender leaves it empty for a narrow column).
size_t build_window_title(uint8_t* out, const WindowTitleMessage& title);
size_t build_window_list(uint8_t* out, const WindowListMessage& list);
size_t build_client_window_size(uint8_t* out, uint16_t window, uint16_t content_height, uint16_t content_width);
size_t build_button_texts(uint8_t* out, const ButtonTextsMessage& texts);
size_t build_status_texts(uint8_t* out, const StatusTextsMessage& status);
size_t build_key_lamps(uint8_t* out, const uint8_t* lamps);
size_t build_main_fader_levels(uint8_t* out, const uint8_t* levels);
size_t build_wing_lamps(uint8_t* out, int wing, const uint8_t* lamps);
size_t build_builtin_wing_lamps(uint8_t* out, const uint8_t* lamps);
size_t build_window_extras(uint8_t* out, const WindowExtrasMessage& extras);
// Type 17: the dialog's three values, the two block lengths, then the two blocks.
size_t build_remote_dialog(uint8_t* out, uint16_t kind, uint16_t value_a, uint16_t value_b, const uint8_t* block_a,
                           size_t length_a, const uint8_t* block_b, size_t length_b);

// Readers: false when the message is too short or malformed (nothing is taken then).
bool read_window_state(const uint8_t* m, uint32_t length, WindowStateMessage& out);
bool read_window_cell(const uint8_t* m, uint32_t length, bool with_flags, WindowCellMessage& out);
bool read_window_title(const uint8_t* m, uint32_t length, WindowTitleMessage& out);
bool read_window_list(const uint8_t* m, uint32_t length, WindowListMessage& out);
bool read_client_window_size(const uint8_t* m, uint32_t length, uint16_t& window, uint16_t& height, uint16_t& width);
bool read_button_texts(const uint8_t* m, uint32_t length, ButtonTextsMessage& out);
bool read_status_texts(const uint8_t* m, uint32_t length, StatusTextsMessage& out);
// The count is cut to the 20 slots; every text ends within its slot.
bool read_window_extras(const uint8_t* m, uint32_t length, WindowExtrasMessage& out);
// Lamps and levels: the count the message names, bounded by the table and the bytes that came.
int read_lamp_states(const uint8_t* m, uint32_t length, size_t count_offset, uint8_t* out, int capacity);
