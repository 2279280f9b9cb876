#pragma once
// Keeps an error on the command line flashing while it lasts and plain once it has expired:
// the widget only repaints when asked, so the base task asks on each pass that changes either.
// Returns 0 (a base-task stage).
int check_command_line_error();
