#pragma once
// The EXECUTE window's design tools: its soft and encoder buttons, the dialogs they open, the
// answers, and the making of special, timing, busking, parameter, clock, setup-option and
// encoder items in the cursor cell, including the one-press busking pages.
#include <cstdint>

// The dialog a window waits on (ExecWindowState::pending).
enum ExecDialog : uint16_t {
    exec_dialog_grid_size = 1, exec_dialog_window_size = 2, exec_dialog_new_password = 3,
    exec_dialog_confirm_password = 4, exec_dialog_quit = 5, exec_dialog_unlock = 6, exec_dialog_special = 7,
    exec_dialog_zones = 8, exec_dialog_wallpaper = 9, exec_dialog_page = 10, exec_dialog_bitmap = 11,
    exec_dialog_key_lock = 12, exec_dialog_setup_option = 13, exec_dialog_setup_value = 14,
    exec_dialog_encoder = 15, exec_dialog_attribute = 16, exec_dialog_grid_options = 17, exec_dialog_timing = 18,
    exec_dialog_seconds = 19, exec_dialog_busking_fx = 20, exec_dialog_fx_param = 21, exec_dialog_clock = 22,
    exec_dialog_grid_user = 23, exec_dialog_user = 24, exec_dialog_user_password = 25,
};

int execute_soft_button(int id, int button);
// Enter on the window: the answer to the pending dialog, else the framework's key handling.
int execute_dialog_answer(int id, int key);
// A new item in the window's cursor cell ("Entry not empty" for an occupied one; a placeholder
// gives way and leaves its link number). 0 when nothing was made.
int create_exec_item_at_cursor(int id, uint16_t type, uint32_t target, uint32_t value, const char* name);
int create_special_item(int id, uint32_t code, uint32_t value);
int create_timing_item(int id, uint32_t code, uint32_t value);
int create_busking_fx_item(int id, uint32_t code, uint32_t value);
int create_fx_param_item(int id, uint32_t code, uint32_t value);
int create_clock_item(int id, uint32_t code, uint32_t value);
int create_setup_option_item(int id, uint32_t option, uint32_t value);
int create_encoder_item(int id, uint32_t target, uint32_t value);
// The chooser's answer for a wallpaper (show folder) or button bitmap (its bitmaps folder): the
// path relative to the data folder when the file is a picture inside that folder; empty when not.
bool exec_chosen_picture(const char* chosen, const char* folder, char* out, unsigned size);
