#pragma once
// The key word that carries every button through the console core, the key code space shared by
// all sources, and the table of held keys.
#include <array>
#include <cstdint>

constexpr uint32_t key_from_pc = 0x100000;
constexpr uint32_t key_from_panel = 0x200000;
constexpr uint32_t key_press = 0x800000;
constexpr uint32_t key_code_count = 537;

inline uint32_t key_code_of(uint32_t key) { return key & 0xffff; }
inline uint32_t key_wing_of(uint32_t key) { return (key >> 16) & 0xf; }
inline bool key_is_press(uint32_t key) { return (key & key_press) != 0; }

enum KeyCode : uint16_t {
    key_shift = 1, key_ctrl = 2, key_alt = 3, key_backspace = 8, key_enter = 13, key_up = 16, key_down_arrow = 17,
    key_left = 18, key_right = 19, key_home = 22, key_end = 23, key_page_up = 24, key_page_down = 25,
    key_thru = 160, key_full = 161, key_at = 162, key_select = 164, key_undo = 165, key_clear = 167, key_copy = 169,
    key_update = 170, key_remove = 171, key_set = 172, key_move = 173, key_include = 174, key_record = 175,
    key_fan = 177, key_all = 180, key_close = 186, key_head = 189, key_time = 190, key_goto = 191, key_group = 192,
    key_intensity = 193, key_position = 194, key_colour = 195, key_beam = 196, key_cue = 197, key_blind = 198, key_help = 201,
    key_page = 203, key_fx = 210, key_release = 214, key_page_left = 216, key_page_right = 217, key_swap_add = 218,
    key_man_forward = 219, key_man_back = 220, key_flash_1 = 256, key_pause_1 = 266, key_go_1 = 276,
    key_man_go = 286, key_man_pause = 287, key_grand_flash = 288, key_big_go = 290, key_prev_page = 291,
    key_next_page = 293, key_dbo = 294, key_select_1 = 295, key_top_soft_7 = 311, key_soft_l1 = 317,
};

enum KeyClass : uint8_t {
    class_none = 0, class_playback = 1, class_soft = 2, class_window = 3, class_programmer = 4, class_navigation = 5,
    class_character = 6, class_command = 7, class_extended_wing = 9, class_halvard_macro = 10,
};
// One entry per key code; its low 4 bits are the code's class.
extern const std::array<uint16_t, key_code_count> key_class_table;

// 1 while the key is held (0x80 | state for a key pressed through the ALT remapping).
extern uint8_t key_down[key_code_count];
extern uint8_t key_consumed[key_code_count];
inline bool key_held(uint32_t code) { return code < key_code_count && key_down[code] != 0; }
void set_key_down(uint32_t code, uint8_t state);
// SHIFT held: the operator's, or set around a remote command that acts as shifted.
bool shift_held();
// The PC keyboard's caps lock, as its key and the letters typed last show it.
bool caps_lock_on();
void note_caps_lock(bool pressed_lock_key, int typed_char, bool shift);
bool ctrl_held();
