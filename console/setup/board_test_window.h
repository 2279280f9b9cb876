#pragma once
// The BOARD TEST window (21), open while board-test mode is on: the TEST view lists every button,
// fader and encoder of the front panel and the wings coloured by how far each is tested; the DEBUG
// view monitors the captured panel traffic; the DATA view is a second, empty debug view.
#include <cstdint>

struct WindowCell;

inline constexpr int board_test_window_id = 21;
inline constexpr uint32_t board_test_items = 435;
enum BoardTestView : uint16_t { board_view_debug = 0, board_view_data = 1, board_view_test = 2 };

// The window's own part of the board-test state; the four test flags and the RGB step are the
// input handlers' (core/input/board_test.h), which record while they are on.
struct BoardTestState {
    uint16_t view = board_view_test;
    int32_t saved_first_visible[3] = {};
    int32_t saved_cursor[3] = {};
    int32_t tc_test_mode = 0;
};
extern BoardTestState board_test_state;
void reset_board_test_window_state();

void board_test_window_init(int id);
void board_test_set_view(int id, uint16_t view);
// 0 the TEST view, else the DEBUG view.
void board_test_show_view(int flag);
int board_test_record_item(int id, uint32_t item);
int board_test_set_item(int id, uint32_t item);
int board_test_remove_item(int id, uint32_t item);
int board_test_move_item(int id, uint32_t from, uint32_t to);
int board_test_copy_item(int id, uint32_t from, uint32_t to);
int board_test_select_item(int id, uint32_t item);
void board_test_draw_title(int id);
void board_test_cell_text(int id, uint32_t item, WindowCell* cell);
int board_test_window_proc(int id, int message, uint16_t code, int parameter);
void board_test_set_soft_buttons(int id);
int board_test_button_action(int id, int button);

// The test state of an item (0 not testable, else 4 | the two halves seen) and its name.
int board_test_item(uint32_t item, char* name, int size);
uint32_t count_board_test_items();
uint32_t board_test_item_at(uint32_t n);
// The on-screen panel kind the item rules read: 2 in a Halvard layout, else 0.
int board_test_panel_kind();
