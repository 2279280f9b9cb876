#pragma once
// Button layouts: the key code and name of every button position of the front panel and wings.
#include <cstdint>

constexpr uint32_t front_panel_positions = 223;
constexpr uint32_t standard_wing_positions = 76;
constexpr uint32_t wexley_wing_positions = 119;

uint32_t board_key_code(uint32_t index);
// The first position holding code on the front panel, else on a standard wing; 0 when none.
uint32_t board_key_for_code(uint32_t code);
const char* board_key_name(uint32_t index);
// wexley: the wing's setup word has bit 0x40.
uint32_t wing_key_code(uint32_t position, bool wexley);
