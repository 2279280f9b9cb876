#pragma once
// The status file: the console's memory between runs. It names the show to load at the next
// start and holds the settings record; a backup copy and a factory file stand behind it.
#include <cstdint>

struct RecordWriter;

constexpr const char* status_file_name = "show/status.dat";
constexpr const char* last_status_file_name = "show/laststatus.dat";
constexpr const char* factory_status_file_name = "factorystatus.dat";   // the working folder

// The status file this program keeps and its backup copy (paths in the data folder): the
// console's by default. The visualiser shares the console's data folder, so it keeps its own pair
// and leaves the console's calibration file alone (calibration false: saves write none).
void set_program_status_files(const char* status, const char* last, bool calibration);
// The program's status file, as save_status_file and load_status_file use it.
const char* program_status_file_name();

// Writes the status file (null or empty status_path: the program's status file in the data folder);
// 0 in the playback start mode or when it cannot be written, and the old file stays.
int save_status_file(const char* show_path, const char* status_path);
// The show the status file names, as this run last wrote or read it ("" before either).
const char* status_named_show();
// A profile at path (in the data folder): the status file's form, without its secrets (the allow
// list, the password hashes), as load_profile_settings never takes them. 0 as save_status_file.
int save_profile_file(const char* show_path, const char* path);
// Reads a status file with every settings group; show_path_out gets 160 bytes. 1 when the file
// holds a V and a T record.
int load_status_settings(const char* path, char* show_path_out);
// The settings file: the show's options with their views and key macros, read back by
// load_settings_file. 0 in the playback start mode or when it cannot be written.
int save_settings_file(const char* path);
// A profile the operator chose: its settings groups in mask, read as a show file's, so that it
// never switches network services on nor changes addresses; show_path_out gets 160 bytes. 1 when
// the file holds a V and a T record.
int load_profile_settings(const char* path, char* show_path_out, uint16_t mask);
// The full status load with its fall-backs; show_path_out gets the show to load (empty: none).
int load_status_file(char* show_path_out, const char* profile);
// The early start-up read of the addresses, colour scheme and universe count.
int load_startup_status();

// The T, Y, E1 and J readers and the settings, options, media-server and playback-status
// section writers.
void register_status_file_records();
