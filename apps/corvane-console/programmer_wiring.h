#pragma once
// Connects the programmer and the playbacks to the console shell's start-up and base task: the
// programmer's allocation, the patch hand-over to the engine, the engine's event handlers and
// requests for cue copies and group heads, and the once-a-pass pushes of programmer and stack
// changes. The programmer's own hooks (playback_seam.h) have no owner built yet.
void connect_programmer_to_console();

// True when start-up could not allocate the programmer; the reason is in the log. The program
// then stops with programmer_failure_exit_code.
bool programmer_allocation_failed();
constexpr int programmer_failure_exit_code = 3;

// CAPTURE INPUT's share of the engine's DMX input and input-check answers; the other readers keep
// theirs. After the OUTPUTS window's answers are connected.
void connect_input_capture_answers();
