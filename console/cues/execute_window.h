#pragma once
// The EXECUTE windows (27, and 39 and 40 titled EXECUTE 2 and EXECUTE 3): each shows one exec grid
// (its page, 1-100) as touch buttons, faders and displays. Windows 27 and 40 share one state
// record, window 39 has its own. Only window 27 has the MAX view and the page remotes address.
#include <cstdint>

#include "core/programmer/tap_tempo.h"

struct ExecGrid;
struct ExecGridItem;
struct WindowCell;

inline constexpr int execute_window_id = 27, execute_window_2_id = 39, execute_window_3_id = 40;
inline constexpr uint16_t max_exec_page = 100;

enum ExecView : uint16_t { exec_view_design = 0, exec_view_execute = 1, exec_view_max = 2 };

// Item types.
enum ExecItemType : uint16_t {
    exec_macro = 1, exec_cue_stack = 2, exec_cue = 3, exec_fx = 4, exec_group = 5, exec_colour_palette = 6,
    exec_beam_palette = 7, exec_position_palette = 8, exec_special = 11, exec_setup_option = 13, exec_encoder = 14,
    exec_intensity_palette = 15, exec_timing = 16, exec_busking_fx = 17, exec_fx_param = 18, exec_placeholder = 19,
    exec_clock = 20,
};
// Item flags: colour index in the low byte, then the styles.
inline constexpr uint32_t exec_colour_mask = 0xff, exec_style_fader = 0x100, exec_style_flash = 0x200,
                          exec_style_solo = 0x400, exec_style_encoder = 0x800, exec_style_link = 0x1000,
                          exec_style_mask = 0x1f00;
// Run-state bits of an item (not saved).
inline constexpr uint16_t exec_run_preloaded = 0x1, exec_run_on = 0x2;
// Grid flags.
inline constexpr uint32_t exec_grid_coloured = 0x1, exec_grid_images = 0x2, exec_grid_playbacks = 0x4;

struct ExecWindowState {
    uint16_t source_grid = 0;
    uint16_t view = exec_view_design;
    uint16_t pending = 0;           // the dialog whose answer is awaited; 0 none
    uint32_t zone_mask = 0;
    char button_bitmap[160] = {};   // new items get it as their bitmap
    uint16_t preload_counter = 0;   // 0 preload off; else the order the next pressed item gets
    char new_password[16] = {};     // first entry of a new execute password
    uint16_t key_lock = 0;
    TapTempo taps{};
    int32_t last_timecode = 0;      // hundredths of a second
    uint32_t chosen_option = 0;     // the setup option a setup-option item is being made for
};

// The second record for window 39, else the first.
ExecWindowState& execute_window_state(int id);
// Fills the record of window 27, 39 or 40 (window_types.h).
void init_execute_window(int id);

// The grid a window shows (its page word, 1-100) and that grid, null when the page has none.
uint16_t exec_window_page(int id);
void set_exec_window_page(int id, uint16_t page);
ExecGrid* exec_window_grid(int id);
ExecGrid* exec_grid(uint32_t page);
// The first item of a cell, null for an empty cell or one outside the grid.
ExecGridItem* exec_cell_item(const ExecGrid* g, uint32_t cell);
uint32_t exec_grid_cells(const ExecGrid* g);

uint16_t get_exec_page();
// Window 27 shows the page (1-100; other values change nothing). 1.
int set_exec_page(int page);
int exec_page_playbacks_on();
int exec_grid_has_clock_items(int id);
int exec_grid_has_page_keys();
int set_execute_view(int id, uint16_t view);
// Window 27 in the MAX view (flag set) or the DESIGN view. 1.
int set_exec_window_grid_size_mode(int flag);
int create_default_exec_grid();

void execute_draw_title(int id);
int execute_background_picture(int id);
int execute_window_proc(int id, int message, uint16_t code, int parameter);
void execute_relabel_soft_buttons(int id);
void execute_refresh_encoder_legends(int id);
// Runs once per base-task pass: clears the OSC-string message after its second.
void exec_message_countdown();
// A page holding a clock item redraws on every base-task pass.
void exec_redraw_clock_pages();
// A grid changed: its change count moves on and the EXECUTE windows redraw.
int exec_grid_changed(uint32_t page);

// Both records, the page words and the module's counters back to their start (tests, new show).
void reset_execute_windows();
