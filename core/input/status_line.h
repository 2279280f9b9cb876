#pragma once
// The command line (typed text with the command mode and pending key words in front) and the
// status line (date, version, programmer state, warning flags), and the desk lamp levels.
#include <cstdint>

constexpr int command_line_capacity = 1000;   // at most 999 characters typed
extern char command_line_text[command_line_capacity];
extern uint16_t typing_flag;
extern uint16_t remote_keypad_flag;

// What UPDATE acts on, written when it becomes known (an included cue or step, an FX, a
// palette): the cue, palette id (kind << 12 | number) and FX number, the playback (65535 none),
// step (65535 none) and stack.
struct UpdatePending {
    uint16_t fx = 0, cue = 0, stack_playback = 65535, cue_stack = 0, step = 65535, palette = 0;
};
extern UpdatePending update_pending;

struct PanelLampSettings {
    uint16_t desk_lamp_mode = 0;   // 0 White, 1 Off, 2 Blue, 3 Both, 4 Always
    uint16_t desk_lamp_level = 0;
    uint16_t led_brightness = 0;
    uint16_t display_brightness = 0;
    uint16_t wing_lcd_brightness = 0;
    uint16_t backlights_off = 0;
    uint16_t wing_lcd_contrast[8] = {};
};
extern PanelLampSettings panel_lamps;
// The wing 0-7 whose LCD contrast the contrast encoder sets, 0xffff all of them: a wing key
// pressed with CTRL held picks its wing until CTRL is let go.
inline constexpr uint16_t all_contrast_wings = 0xffff;
extern uint16_t contrast_wing;
extern bool screen_saver_on;
extern uint32_t lights_alarm_until;
extern bool lights_alarm_phase;

// Installs the command line's part of show_message.
void install_command_line_message_hooks();

void set_command_line_text(const char* text);
// 1 when the command line holds text of only digits, '+', '-', '.' and '>'.
int command_line_is_numeric();
void clear_command_line();
void draw_command_line();
// The text draw_command_line built last.
const char* command_line_display();
// In remote control the command line shows the worked console's, as its status texts bring it.
void show_mirrored_command_line(const char* text);
void update_status_line();

// Text providers of the status boxes; dst holds at least 256 bytes.
void format_status_datetime(char* dst);
void format_status_flags(char* dst);
void format_programmer_summary(char* dst);
void format_crossfade_master_text(char* dst);

// A key from the dispatcher: bit 0x800000 marks a press, the low 16 bits the key.
void enter_command_line_key(uint32_t key);
void cancel_all();
void reset_status_texts();
void update_panel_lamps();
// A new show's desk: unlocked, lit, white desk lamp and screens at full, LEDs off, volume 63 and
// not muted (the contrasts are the console's and stay); the new-show layouts on a wing-mode panel;
// then the lamps.
void new_show_defaults();
void check_lights_alarm();

constexpr const char* software_version_text = "1.8.0.5";
constexpr int software_build_number = 16021;
