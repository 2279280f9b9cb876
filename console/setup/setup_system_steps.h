#pragma once
// SETUP's conversations on how this console works with the others and with its own parts: the
// programming mode, the channels a slave asks its master to control, and the firmware of the
// USB panel interfaces.
#include <cstdint>

inline constexpr uint16_t setup_step_new_show_mode = 16, setup_step_console_mode = 18, setup_step_prog_mode_confirm = 46,
                          setup_step_control_choice = 52, setup_step_control_zones = 53,
                          setup_step_control_universes = 54, setup_step_firmware_file = 60,
                          setup_step_control_universe = 69;

// The list of the five programming modes, its answer taken by the step. 1.
int open_programming_mode_list(int id, const char* prompt, uint16_t step);
// "Change Prog Mode - ..." asked first; the chosen mode sets the options and stack defaults. 1.
int setup_prog_mode_action(int id);
// A slave (or Slave Control) chooses what its master lets it control; a master takes every
// channel back. 1.
int setup_multi_console_control_action(int id);
// The firmware file for the panel interface under the cursor is chosen from "firmware". 1.
int setup_firmware_upgrade_action(int id);
// The firmware check of the panel interface under the cursor. 1.
int setup_firmware_check_action(int id);
// The control choice n (0-7) taken as if chosen from the list the action opens: 1, or 0 when a
// question is open or this console follows no master (neither slave nor Slave Control).
int slave_playback_select(int n);
// One of the steps above with the command line as the answer; 0 for another step.
int run_setup_system_step(int id);
