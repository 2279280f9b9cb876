#pragma once
// The monitors the console windows can be placed on, part of the console settings: up to four,
// the first the panel's, and the resolution codes SETUP chose for the first two. The settings
// record keeps them over a restart.
#include <cstdint>

struct ScreenEntry {
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    uint16_t flags = 0;  // monitor_fitted, monitor_enabled, monitor_full_screen
};
// A screen takes windows only with both bits; the operator switches "enabled" in SETUP.
inline constexpr uint16_t monitor_fitted = 0x1;
inline constexpr uint16_t monitor_enabled = 0x4;
inline constexpr uint16_t monitor_full_screen = 0x20;
inline constexpr int screen_table_size = 4;

extern ScreenEntry screen_table[screen_table_size];
// 0 for a custom size; the codes are SETUP's resolution list.
extern uint16_t monitor_resolution_codes[2];
inline constexpr int monitor_resolution_code_count = 20;
