#pragma once
// The stand-alone visualiser's run log: one file per run, "quillon-vis_<date and time>.log" in the
// data folder's log folder, in the media log's line format. corvane-console never opens it.
#include <cstdarg>

class Logger;

// The visualiser log's logger while it is open, else null.
Logger* vis_logger();
// True while the visualiser log is open.
bool vis_log_open();
// One line in the category whatever categories are on; nothing while no log is open.
void vis_log(int category, const char* format, va_list args);
void vis_log_line(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vis_start_log();
void vis_stop_log();
// The console log's lines go into the visualiser log, every one of them (thread-tagged lines in
// category 4, plain lines in category 1).
void vis_route_console_log();
