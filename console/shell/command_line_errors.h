#pragma once
// Keeps an error on the command line flashing while it lasts and plain once it has expired:
// the widget only repaints when asked, so the base task asks on each pass that changes either.
// Returns 0 (a base-task stage, run on every pass).
int check_command_line_error();
// Shows what a thread without Qt left in the message record (set_command_line_message), when it
// asked for a repaint since the last call; the base task's "check comment" stage.
void flush_command_line_repaint();
