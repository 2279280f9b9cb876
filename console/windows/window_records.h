#pragma once
// Console window records: one ConsoleWindow per window id 1-42, addressed by id.

#include <cstdint>

inline constexpr int console_window_count = 43;  // record 0 is never used
inline constexpr uint16_t no_current_window_id = 109;

struct ConsoleWindow {
    ConsoleWindow* next = nullptr;
    ConsoleWindow* opened_from = nullptr;
    uint16_t id = 0;
};

extern ConsoleWindow console_window_table[console_window_count];
