#include "console/windows/window_records.h"

ConsoleWindow console_window_table[console_window_count];
