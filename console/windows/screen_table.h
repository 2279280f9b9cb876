#pragma once
// The table of screens the console windows can be placed on: up to four, the first the panel's.
#include <QList>
#include <QRect>
#include <cstdint>

#include "core/input/monitor_table.h"

extern uint16_t used_screen_total;

// Refills the table: in the Halvard layout two 1920 by 1080 screens side by side; otherwise, when
// rescan is non-zero or the table is still empty, from the desktop's screens. Returns 1.
int update_screen_geometry(int rescan);
// Fills the table from the available areas of the desktop's screens, in order (at most four;
// none gives one 1024 by 768 screen).
void record_screen_areas(const QList<QRect>& areas);
QList<QRect> desktop_screen_areas();
// The number of entries that exist and are used, at least 1.
int used_screen_count();
// The size of the screen touch monitor source (1-3) serves: its own screen, the external one
// for source 1 in the Halvard layout (whose first two screens are the main window's). 0 with
// both sizes 0 when that screen is not fitted.
int screen_size_of_monitor(int source, int* width, int* height);
// The screen entry of touch monitor source 1-3 (as above); nullptr when that screen is not fitted.
const ScreenEntry* screen_of_touch_monitor(int source);
