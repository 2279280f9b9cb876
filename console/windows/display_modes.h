#pragma once
// The two whole-display modes the base task follows on every pass: a multi-window client shows
// only the console windows its console sends (every panel widget hidden), and the EXECUTE-only
// mode shows window 27 full screen, with the playback row when its page shows playbacks.

// Switches the client display on or off on the change of flag (the console is a multi-window
// client).
void set_multiwin_client_display(bool flag);
// Enters or leaves the EXECUTE-only full screen on the change of execute_only_mode; leaving it
// gives back the main window's size, position and panel mode from before.
void update_execute_full_screen();
// Both of them, one pass. 0.
int check_window_layout(int is_multiwin_client);
// The windows' own follow-up of a pass: in the Halvard layout the media player closes once
// another window covers it. 0.
int window_housekeeping_tick();
// Forgets both modes (start-up and tests).
void reset_display_modes();
