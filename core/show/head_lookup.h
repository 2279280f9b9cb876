#pragma once
// Finding patched heads by head number.
#include <cstdint>

// 0 or a personality id: restricts head-number lookups among duplicate head numbers.
extern uint16_t personality_filter;

uint32_t find_head_channel_by_number(uint32_t head_number);
uint32_t find_head_number_range_end(uint32_t head_number);
