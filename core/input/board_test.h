#pragma once
// Board test mode: while it is on, buttons, faders, encoders and PC keys report themselves on the
// command line and in a result table, and do nothing else.
#include <cstdint>

struct BoardTest {
    bool active = false;
    bool keys = false, faders = false, encoders = false, touch = false, pc_keys = false;
    uint8_t results[432] = {};   // 0-222 buttons, 223-235 faders, 236-279 encoders, 280-410 wing buttons, 411-431 wing faders
    uint16_t last_button = 0;
    uint16_t encoder_count[44] = {};
    int8_t encoder_direction[44] = {};
};
extern BoardTest board_test;

void set_board_test(bool on);
// kind 0 front-panel button, 1 main fader, 2 encoder, 3 wing button, 4 wing fader.
void record_board_test(int kind, uint32_t index, uint32_t value);
void clear_board_test_results();
