#pragma once
// Saving the show: full save through a temporary file and one rename, the backup archive, the
// sliced autosave and the emergency file.
#include <cstdint>
#include <ctime>

#include "core/input/setup_options.h"

struct RecordWriter;

// The setup options the saves read: "Auto backup" (0 No, 1 On changes, 2 Always), "Keep a backup
// archive" (1 Yes) and "Show file format" (8 reduced records, 2 high-resolution FX times).
inline uint16_t auto_backup_mode() { return uint16_t(setup_value(opt_auto_backup)); }
inline bool keep_backup_archive() { return setup_value(opt_keep_backup_archive) == 1; }
inline uint16_t show_file_format() { return uint16_t(setup_value(opt_show_file_format)); }

struct StatusText {
    char text[40];
    uint32_t tick;
};

struct ShowSaveState {
    bool autosave_requested;
    bool autosave_running;
    int autosave_state;   // 0 idle, 1-5 slices done, 6 finished
    char autosave_target[160];
    char autosave_temp[160];
    uint32_t autosave_next_cue;
    bool autosave_update_status;
    uint32_t next_backup_check_tick;
    uint32_t last_weekday_backup_day;
    StatusText last_save_text;
    StatusText last_backup_text;
    char last_autosave_text[40];
    bool autosave_is_newest;
    // Why the last autosave or archive copy was not made (empty once one was): SETUP says it.
    char backup_fault[48];
    // The last save_show_file wrote nothing although it was asked to (a write fault, not a refusal).
    bool last_save_failed;
    // The backup name the autosaves of a show never saved nor loaded go under; the show itself
    // keeps no name until the operator gives it one.
    char unnamed_backup_name[160];
};
extern ShowSaveState show_save_state;

int save_show_file(const char* path, int update_status);
// The shut-down's autosave to path: refused (0, logged) while the show loaded with errors and
// has been neither saved nor confirmed, so an empty or partial show never replaces a good copy.
int save_show_at_shutdown(const char* path, int update_status);
// The header, the V record, the settings and the setup options: how every show file begins.
// A partial show of the selected heads has the short header: product, saved-as path and a line
// saying so, then the version record.
void write_opening_sections(RecordWriter& w, const char* saved_as, bool selected_heads_only = false);
// Writes the header and every record in show-file order; 0 when a write failed.
int write_show_records(RecordWriter& w, const char* path);
int save_show_with_message(const char* path);
// The current show's records written into the console log (a service word asks for it); 0 when
// the log is not open or a write failed.
int write_show_records_to_log();
void archive_backup(const char* path);
// "<folder of target><ctime of now without colons and blanks>backup.sbk".
void make_temp_save_name(char* out, const char* target, std::time_t now);
// A fresh name for the autosave of a show that has none of its own, in a 160-byte buffer:
// "<show folder>/<ctime of now without colons and blanks>.sbk".
void make_backup_file_name(char* out, std::time_t now);

void request_autosave(bool now);
void backup_check_stage();
void autosave_step();
int start_autosave(const char* target, bool update_status);
int autosave_slice();
void abort_autosave();

void open_emergency_file();
// Start-up: deletes the temporaries that a run stopped while it replaced a file left beside the
// status files, the shows, the archive and in the data and working folders (logged): the atomic
// writer's and the show saves' (make_temp_save_name), unless a live writer holds one.
void remove_stray_temporary_files();
// A name make_temp_save_name gives (without its folder).
bool is_save_temp_name(const char* name);
void close_emergency_file();

// The reason SETUP's title gives while the automatic backup or the archive does not work: the
// last fault met, or the setting that keeps the archive off; empty when nothing stops them.
const char* backup_fault_text();

// Local time as "%d %b %Y %H:%M:%S".
void save_time_text(char* buffer, size_t size);
