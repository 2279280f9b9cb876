#pragma once
// Bringing the console core up (from the main window, finished over the first base-task passes)
// and taking it down again step by step: autosave, links and panels closed, threads stopped, then
// exit, restart or shut the computer down.
#include <cstdint>
#include <ctime>

struct StartFlags {
    uint16_t remote = 0;         // "wand", "remote" and "multiwin"
    uint16_t wand = 0;
    uint16_t multi_window = 0;
    uint16_t playback_start_mode = 0;  // "playback"
};
extern StartFlags start_flags;
// 0 console, 1 remote control of another console, 2 network wing, 3 multi-window client.
extern uint16_t console_role;
extern uint32_t last_show_loaded;
// Whether the status file named a show to load at start (false on a first start).
extern bool last_show_wanted;
extern char current_show_name[160];
// The last show, named by the status file, that did not load, while the console holds nothing of
// its own in its place: no save points the status files away from it (cleared by a load, a save
// or a change).
extern char last_show_set_aside[160];
// The newest good copy of that show, offered to the operator at a manned start; empty when none
// is offered.
extern char offered_good_copy[160];
// The show that copy stands behind (the status file's last show, or a file the operator chose).
extern char offered_show_name[160];
// Loads the offered copy in place of the last show (the operator said yes); 1 when it loaded.
int take_offered_good_copy();
extern bool shutdown_reset;
extern uint32_t shutdown_step;
// The program's exit code when the shut-down's save of the show failed (the show on disk stays
// the last good one).
constexpr int shutdown_save_failed_exit_code = 4;
extern std::time_t start_time;
extern char code_name_text[160];
extern uint32_t channel_count;
constexpr uint32_t universe_count = 200;
// The universes this console runs; a show with more does not load (tests set fewer).
extern int console_universe_count;

// Reads the start mode from the program's first argument (any case).
void set_start_flags_from_argument(const char* argument);
// The console a multi-window client shows, or a wand works with, from the second argument of the
// "multiwin" or "wand" start mode: four decimal octets and nothing else, network byte order; 0 for
// none or anything else.
extern uint32_t multiwin_console_address;
extern uint32_t wand_console_address;
void set_multiwin_console_from_argument(const char* argument);

int start_console_core();
void open_log_and_folders();
void apply_start_mode();
void show_startup_messages();
void run_startup_action();
void reinit_after_show_load(bool full);
int copy_demo_movies();
// reason: 1 quit, 2 quit and shut the computer down, 3 quit and restart the computer. detail: a
// byte for the log (2 delayed shut-down, 7 core-dump word, 8 installer).
constexpr uint32_t shutdown_detail_installer = 8;
void shutdown_console(uint32_t reason, uint32_t detail);
void run_shutdown_step();
// Flushes the log and asks the application's event loop to end with code.
void exit_application(int code);

// What exit_application does with the code; the program installs its event loop's exit.
void set_application_exit(void (*exit_with)(int code));
// The last exit code asked for, -1 before any.
int requested_exit_code();
// How a restart starts the program again (the program's own path, no arguments).
void set_program_restarter(void (*restart)());

// The last step of a shutdown of kind 2 powers the machine off, of kind 3 restarts it: a fixed
// command run through run_process.
void power_off_computer();
void restart_computer();
// A power-off or restart asked from a press or a trigger: only when Setup's "Allow remote Power
// off" is on and on the console's own hardware; otherwise false, with the reason on the command
// line.
bool remote_power_allowed();

// Back to the state before start-up (tests).
void reset_core_startup_state();
