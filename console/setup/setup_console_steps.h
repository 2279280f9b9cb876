#pragma once
// SETUP's conversations on the console itself: zones of universes, touch calibration and the
// host name, time and date entries; the first question of each and the steps that carry them on.
#include <cstdint>

// Conversation steps of this file.
inline constexpr uint16_t setup_step_touch_calibration = 15, setup_step_host_name = 41, setup_step_zones_chosen = 42,
                          setup_step_zone_action = 43, setup_step_take_control = 80, setup_step_training = 81,
                          setup_step_takeover_snapshot = 82, setup_step_serial_number = 48,
                          setup_step_timecode = 50, setup_step_grab_confirmed = 30, setup_step_grab_console = 70,
                          setup_step_grab_run = 31, setup_step_release_control = 83,
                          setup_step_takeover_all = 59;

struct SelectChoice;
// "Zone 1" to "Zone 16", values 0 to 15 (the bits of a zone mask).
const SelectChoice* setup_zone_choices();
// Zones: with nothing typed the zones to act on are chosen, a typed zone 1-16 is taken as the
// only one; then the action. "Invalid Zone" for another number. 1.
int setup_zones_action(int id);
// Touch calibration, from SETUP or CTRL + SET: ends a running one, takes a yes when its question
// waits, else asks first. 1.
int calibrate_touchscreen_command();
// "Enter new hostname", "Enter time HH/MM/SS", "Enter date DD/MM/YY": the text is taken and
// changes nothing on this platform. 1.
int setup_text_entry_action(int id, uint32_t code);
// The session's outputs: take control (after a YES; the other consoles are told to step down),
// release control, inhibit or release the outputs of every console (after a YES), resynchronise with the master
// (on a slave; elsewhere the same button grabs the show of a console chosen from the list, with
// SHIFT its settings too, after a YES), and set this console up as training console 1-4 (typed). 1.
int setup_take_control_action(int id);
int setup_release_control_action(int id);
int setup_inhibit_outputs_action(int id);
int setup_resync_action(int id);
int setup_training_action(int id);
// A hot takeover with a manual fade: YES lets the snapshot fade out of the programmer. 1.
int ask_clear_takeover_snapshot(int id);
// The console's serial number: "Enter new serial number" with the current one, or a typed one at
// once; at most 15 characters, kept with the core parameters. 1.
int setup_serial_number_action(int id);
// The internal timecode simulation: on and off, and (while on) started and stopped, or set to a
// typed time; with it off the time typed sets the external timecode. 1.
int setup_timecode_simulation_action(int id);
int setup_timecode_action(int id);
bool timecode_simulation_on();
bool timecode_simulation_running();
// One of the steps above with the command line as the answer; 0 for another step.
int run_setup_console_step(int id);
