#pragma once
// SETUP's conversations on settings files, profiles, backups and the new show: the first question
// of each, and the steps that carry them on.
#include <cstdint>

// Conversation steps of this file.
inline constexpr uint16_t setup_step_new_show = 2, setup_step_settings_confirmed = 9,
                          setup_step_settings_chosen = 10, setup_step_settings_name = 11, setup_step_backup_confirmed = 20,
                          setup_step_backup_chosen = 21, setup_step_profile_name = 35,
                          setup_step_profile_confirmed = 36, setup_step_profile_chosen = 37,
                          setup_step_select_profile = 38, setup_step_good_copy = 39,
                          setup_step_media_demo = 61;

// "Enter profile name". 1.
int setup_save_profile_action(int id);
// A profile load: asked first when heads are patched. 1.
int setup_load_profile_action(int id);
// Asked from outside SETUP (a start with a profile to choose): "Select new profile?" on SETUP. 1.
int ask_select_new_profile();
// Asked from outside SETUP (a manned start whose last show did not load): "Last show file
// damaged - load its copy <copy>?" on SETUP; yes loads it in the show's place. 1. Not last_show:
// a show file the operator chose did not read whole ("Show file damaged - ...").
int ask_load_good_copy(const char* copy, bool last_show = true);
// A show load asked from outside SETUP (a remote console, FILE MANAGER, the welcome choice):
// "Loading show - may take some time", then SETUP's load step with the path as the answer. 1.
int queue_show_load(const char* path);
// A settings file load asked from outside SETUP (FILE MANAGER): SETUP's settings-load step with
// the path as the answer. 1.
int queue_settings_load(const char* path);
// A backup load: asked first when heads are patched. 1.
int setup_load_backup_action(int id);
// A settings file load: asked first when heads are patched. 1.
int setup_load_settings_action(int id);
// "Enter settings file name". 1.
int setup_save_settings_action(int id);
// "Erase current show from memory (saved shows remain on disk) ?". 1.
int setup_new_show_action(int id);
// One of the steps above with the command line as the answer; 0 for another step.
int run_setup_file_step(int id);
