#pragma once
// Board test mode: while it is on, buttons, faders, encoders and PC keys report themselves on the
// command line and in a result table, and do nothing else.
#include <cstdint>

// The mode and its enable flags, all set together on entry; the Debug window may turn single
// input kinds off and on.
extern uint32_t board_test_active;
extern uint32_t board_test_keys, board_test_faders, board_test_encoders, board_test_touch, board_test_pc_keys;
extern uint32_t led_follow_keys;    // each tested front-panel button lights its own lamp
// The front panel's CTRL, kept aside while testing or working another console.
extern uint32_t panel_ctrl_state;
// 0-222 buttons, 223-235 main faders, 236-279 encoders, 280-410 wing buttons, 411-434 wing faders
// (the Debug window lists all 435).
constexpr uint32_t board_test_result_count = 435;
extern uint8_t board_test_results[board_test_result_count];
extern uint16_t board_test_last_button;
extern uint16_t board_test_encoder_counts[44];
extern int8_t board_test_encoder_directions[44];
extern uint32_t board_test_counts_reset;   // the encoder counts start over at the next record
extern uint8_t board_test_rgb_step;        // the RGB LED test: 0 off, 1 red, 2 green, 3 blue

// Everything back to its start: not testing, no results.
void reset_board_test_state();

// On or off; either way the LED tests (lamp pattern and RGB colour) end and the lamps show their
// states again.
void set_board_test(bool on);
// kind 0 front-panel button, 1 main fader, 2 encoder, 3 wing button, 4 wing fader.
void record_board_test(int kind, uint32_t index, uint32_t value);
void clear_board_test_results();
// A key pressed with CTRL while testing: "0"-"8" light a lamp test pattern (8 also lets each
// button light its own lamp), other keys patterns 9 and 10, PAGE UP and PAGE DOWN go to the Debug
// window. front_panel: the front panel's keys, else the PC keyboard's ("0"-"7" only). 1 when taken.
int board_test_ctrl_key(uint32_t code, bool pressed, bool front_panel);
// The hidden "xcvbn" + CTRL + P (or SETUP): the command line cleared, the Debug window opened on
// its first view.
void open_debug_window();
// A power-on combination: board-test mode on, with the error that no product was detected.
void report_no_product();
