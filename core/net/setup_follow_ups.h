#pragma once
// What a SETUP change of a multi-console option brings with it (starting the net mode, a new
// session id, the sync role), the set-up of a training console, and the numbered show names
// ("name_NNN.shw") that saving uses.
#include <cstddef>
#include <cstdint>

// Runs the follow-up of the option with this id after its value changed: the multi-console
// options here, the options other parts of the console act on through their hooks.
void apply_net_option_follow_up(uint32_t option_id);
// What a new "Show data sync type" brings with it (the sync role, the engine's sync peers),
// without the SETUP change's trace line.
void apply_sync_type_change();
// A time typed in seconds as engine ticks, held to what the 16-bit setting can keep.
uint16_t seconds_to_setting_ticks(double seconds);

// Training console n: address 2.0.0.n and the patch's universes on its own block of Art-Net
// universes ((universes used) x (n - 1) onwards).
void setup_training_console(uint32_t n);

// NNN of "..._NNN.ext" (0 for other names).
int show_file_number(const char* name);
// The name with NNN replaced by n; false for a name that is not numbered.
bool set_show_file_number(const char* name, char* out, size_t size, int n);
// The current show's name with the next number and no extension, relative to the show folder.
int next_show_file_name(char* out, size_t size);
// Deletes the lower-numbered .shw and .sbk files of a numbered show name (relative to the data
// folder), never the name itself; false for a name that is not numbered or a file that stayed.
bool remove_older_numbered_shows(const char* name);

// The wireless modes of the network settings: no wireless adapter is detected on this platform
// (0), and the comment that says so on the command line.
int wifi_adapter_present();
void report_wifi_unsupported();
