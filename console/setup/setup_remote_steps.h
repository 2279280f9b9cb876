#pragma once
// SETUP's remote control of another console: the REMOTE CONTROL action, the questions a console
// started in a client role asks at start, the choice of the console to work from the console
// list, and the end of remote control.
#include <cstdint>

inline constexpr uint16_t setup_step_remote_confirm = 33, setup_step_remote_chosen = 34,
                          setup_step_remote_wing_confirm = 62;

// REMOTE CONTROL: with nothing typed asks whether to work another console (with SHIFT as its
// remote wing); "x" and an address works that console at once. 1.
int setup_remote_control_action(int id);
// The multi-window client action: a console in local operation becomes one. 1.
int setup_multiwin_client_action(int id);
// The start-up question of the client roles (the base task asks it while remote control is off).
int prompt_remote_start();
// Steps 33, 34 and 62 with the command line as the answer; 0 for another step.
int run_setup_remote_step(int id);
