#pragma once
// The input layer's waiting state: the pending key word of the keypad, the keys still held, the
// operator's last activity, and the timers the base task runs every pass (window-key hold, cursor
// settling, screen saver, pending-word timeout).
#include <cstdint>

struct HeldKey {
    uint16_t source = 0;   // 1 front panel, 5 wing, 7 PC keyboard
    uint16_t index = 0;
    bool operator==(const HeldKey& o) const { return source == o.source && index == o.index; }
};

struct InputState {
    uint32_t pending_key_word = 0;
    uint32_t pending_key_tick = 0;
    bool keypad_palette_key_pressed = false;
    HeldKey held_key_last, held_key_previous;
    uint32_t last_activity_tick = 0;
    bool screen_save_requested = false;
    bool input_seen = false;
    uint32_t last_released_key = 0;
    uint32_t last_cursor_key_tick = 0;
    uint32_t window_key_press_tick = 0;
    uint16_t held_window = 0;
    bool window_hold_active = false;
    int16_t selected_wing_for_ctrl = -1;
    bool add_swap = false;
    uint32_t test_key_flags = 0;   // one bit per main playback
    uint32_t fan_press_tick = 0;
    bool fan_state_before = false;  // FAN held long gives this back
    bool all_had_text = false;      // the command line held text when ALL went down
    // Set by a window that used ALL, NEXT HEAD or MIR while it was down: the key's next release
    // does nothing. PREV HEAD with an attribute key held marks an attribute step until the next
    // programmer key.
    bool all_follow_up = false, next_head_follow_up = false, mirror_follow_up = false;
    bool previous_step_flag = false;
};
extern InputState input_state;

constexpr uint32_t pending_word_timeout_ticks = 333;
constexpr uint32_t window_hold_ticks = 15;
constexpr uint32_t cursor_settle_ticks = 16;
constexpr uint32_t screen_saver_idle_ticks = 39999;

bool is_key_pending(uint32_t code);
bool any_key_pending();
void set_pending_key_word(uint32_t code);
void act_on_pending_key_word();
void clear_key_modifiers();
void clear_modifier_keys();
bool keypad_selects_palettes();
void note_user_activity();
void track_held_key(uint16_t source, uint16_t index, bool pressed);
void clear_held_keys();
// A window that used ALL, NEXT HEAD or MIR while it was held leaves the key's release nothing to do.
void skip_next_all_release();
void skip_next_next_head_release();
void skip_next_mir_release();
void reset_input_state();
// A base-task stage, every pass.
void run_input_timers();
// Base-task stage: the select dialog is laid out once its layout deadline is reached.
int run_select_dialog_layout_timer();

// A password or key is being typed: into the keyboard dialog (set_secret_typing), or onto the
// command line while the current window's cursor sits on such a field (set_secret_field_window,
// 0 for none). The key and touch traces of the console log then carry no key or position, since
// the log is kept on disk and the web server serves it, and the shown line carries stars.
void set_secret_typing(bool on);
void set_secret_field_window(int window);
bool secret_typing();
