#pragma once
// Board test mode: while it is on, buttons, faders, encoders and PC keys report themselves on the
// command line and in a result table, and do nothing else.
#include <cstdint>

struct BoardTest {
    bool active = false;
    bool keys = false, faders = false, encoders = false, touch = false, pc_keys = false;
    uint8_t results[435] = {};   // 0-222 buttons, 223-235 faders, 236-279 encoders, 280-410 wing buttons, 411-434 wing faders
    uint16_t last_button = 0;
    bool led_follow_keys = false;     // each tested front-panel button lights its own lamp
    bool panel_ctrl = false;          // the front panel's CTRL, held while testing
    uint16_t encoder_count[44] = {};
    int8_t encoder_direction[44] = {};
    bool encoder_counts_reset = false;   // the encoder counts start over at the next record
    uint8_t rgb_step = 0;   // the RGB LED test: 0 off, 1 red, 2 green, 3 blue
};
extern BoardTest board_test;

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
