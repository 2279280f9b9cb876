#include "core/input/monitor_table.h"

ScreenEntry screen_table[screen_table_size];
uint16_t monitor_resolution_codes[2] = {};
