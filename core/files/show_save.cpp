#include "core/files/show_save.h"

#include "core/files/atomic_file.h"
#include "core/files/cue_records.h"
#include "core/services/file_access.h"
#include "core/files/fx_records.h"
#include "core/input/log_maintenance.h"
#include "core/files/palette_records.h"
#include "core/files/record_writer.h"
#include "core/files/show_load.h"
#include "core/files/show_record_table.h"
#include "core/files/stack_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/platform/clock.h"
#include "core/show/cue_table.h"
#include "core/show/display_times.h"
#include "core/services/data_paths.h"
#include "core/input/engine_tick_source.h"
#include "core/input/core_startup.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/base_task.h"
#include "core/files/show_file_hooks.h"
#include "core/files/record_fields.h"
#include "core/show/show_link_seam.h"
#include "core/input/console_hardware_hooks.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

ShowSaveState show_save_state;

namespace {

FILE* emergency_file;
char emergency_path[160];
// The emergency file is held open without a name until a save needs it, so that a run that is
// killed leaves no empty file behind.
bool emergency_unnamed = false;

// Gives the unnamed emergency file its name; false when it cannot be linked.
bool name_emergency_file(FILE* file) {
    if (!emergency_unnamed) return true;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fileno(file));
    ::unlink(emergency_path);
    emergency_unnamed = false;
    return ::linkat(AT_FDCWD, self, AT_FDCWD, emergency_path, AT_SYMLINK_FOLLOW) == 0;
}

struct InstallShowPath {
    InstallShowPath() { set_current_show_path_buffer(current_show_name); }
} install_show_path;

std::string data_file(const char* rel) { return data_path_utf8(rel); }

bool file_exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}

bool finish_file(FILE* file, const RecordWriter& w) { return finish_record_file(file, w); }

bool replace_file(const char* from, const char* to) { return replace_file_atomically(from, to); }

// An archive copy of the file at from under the name to, which is never missing on the way. The
// copy keeps the time the file was last written, as a moved file would: the archive's ages count
// from the version it holds.
bool copy_into_archive(const char* from, const char* to) {
    struct stat source;
    const bool timed = ::stat(from, &source) == 0;
    const bool ok = copy_file_atomically(from, to);
    if (ok && timed) {
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::utimensat(AT_FDCWD, to, times, 0);
    }
    return ok;
}

// Seconds since the file was last written, or -1 when there is none.
int64_t file_age_s(const char* path, int64_t now) {
    struct stat st;
    if (::stat(path, &st) != 0) return -1;
    return now - int64_t(st.st_mtime);
}

void note_backup_fault(const char* why) {
    std::snprintf(show_save_state.backup_fault, sizeof show_save_state.backup_fault, "%s", why);
}

// What stopped a write, from the errno it left.
const char* write_fault(int error) {
    return error == ENOSPC || error == EDQUOT ? "the disk is full" : "the file could not be written";
}

void set_status_text(StatusText& status) {
    save_time_text(status.text, sizeof status.text);
    status.tick = current_engine_tick();
}

const char* weekday_copy_names[7] = {"backupthur", "backupfri", "backupsat", "backupsun",
                                     "backupmon",  "backuptues", "backupwed"};

void write_header(RecordWriter& w, const char* saved_as) {
    write_show_header(w, saved_as, console_serial_text(), std::time_t(platform::wall_time_s()),
                      last_patched_channel(), show_file_format());
}


void write_patch_sections(RecordWriter& w) {
    write_show_section(w, ShowSection::media_server);
    write_show_section(w, ShowSection::curves);
    write_show_section(w, ShowSection::personalities);
    write_show_section(w, ShowSection::patch);
    write_show_section(w, ShowSection::layout_items);
}

void write_closing_sections(RecordWriter& w, bool with_playback_status) {
    write_all_fx_records(w);
    write_stack_records(w, 0, 2001);
    write_show_section(w, ShowSection::texts);
    write_page_records(w);
    write_current_pages_record(w);
    write_show_section(w, ShowSection::grids);
    write_show_section(w, ShowSection::exec_grids);
    write_show_section(w, ShowSection::automations);
    if (with_playback_status) write_show_section(w, ShowSection::playback_status);
    write_show_section(w, ShowSection::users_and_rdm);
}

}  // namespace

void write_opening_sections(RecordWriter& w, const char* saved_as, bool selected_heads_only) {
    record_screen_layout();
    if (selected_heads_only) {
        show_record_printf(w, "\\ Corvane Show File.\n");
        show_record_printf(w, "\\ Show saved as '%s'\n", show_record_text(w, saved_as));
        show_record_printf(w, "\\ Selected heads only\n");
        write_version_record(w, last_patched_channel(), show_file_format());
    } else {
        write_header(w, saved_as);
    }
    write_show_section(w, ShowSection::settings);
    write_show_section(w, ShowSection::options);
}

void save_time_text(char* buffer, size_t size) {
    if (!current_time_text(buffer, size) && buffer && size) buffer[0] = 0;
}

namespace {

// The local time as the platform's date text with every blank and colon removed
// ("Sun Feb 1 13:05:09 2026" gives "SunFeb11305092026").
void compact_time_text(char (&out)[64], std::time_t now) {
    std::tm tm{};
    localtime_r(&now, &tm);
    char when[64];
    asctime_r(&tm, when);
    size_t n = 0;
    for (const char* c = when; *c && *c != '\n' && n + 1 < sizeof out; ++c)
        if (*c != ':' && *c != ' ') out[n++] = *c;
    out[n] = 0;
}

}  // namespace

void make_temp_save_name(char* out, const char* target, std::time_t now) {
    const char* slash = std::strrchr(target, '/');
    const char* back = std::strrchr(target, '\\');
    if (back > slash) slash = back;
    size_t folder = slash ? size_t(slash - target) + 1 : 0;
    char compact[64];
    compact_time_text(compact, now);
    std::snprintf(out, 160, "%.*s%sbackup.sbk", int(std::min<size_t>(folder, 120)), target, compact);
}

void make_backup_file_name(char* out, std::time_t now) {
    char compact[64];
    compact_time_text(compact, now);
    std::snprintf(out, 160, "%.120s/%s.sbk", show_dir_path(), compact);
}

int write_show_records(RecordWriter& w, const char* path) {
    write_opening_sections(w, path);
    write_patch_sections(w);
    write_all_palette_records(w);
    write_show_section(w, ShowSection::groups);
    write_all_waves(w);
    write_all_cue_records(w, 0, max_cue_number + 1);
    write_closing_sections(w, true);
    return w.write_failed ? 0 : 1;
}

int write_show_records_to_log() {
    // Written aside first: the records' own messages go to the log while they are written.
    FILE* aside = std::tmpfile();
    if (!aside) return 0;
    char path[1000];   // data_path_utf8's buffer is reused while the records are written
    std::snprintf(path, sizeof path, "%s", data_path_utf8(current_show_name));
    RecordWriter w;
    show_record_writer_to_file(w, aside);
    const bool written = write_show_records(w, path) == 1;
    std::rewind(aside);
    const bool appended = written && append_to_console_log(aside);
    std::fclose(aside);
    return appended ? 1 : 0;
}

namespace {

// A save that could not write the show: the operator reads so, the caller sees the failure.
int cannot_write_show() {
    show_message("Can't write show file", true);
    show_save_state.last_save_failed = true;
    return 0;
}

// The console runs an empty show in place of a last show that did not load, and nothing has
// been made in it since: a save would only point the status files away from that show.
bool holds_only_a_set_aside_show() {
    if (last_show_set_aside[0] && show_changed_mark) last_show_set_aside[0] = 0;
    return last_show_set_aside[0] != 0;
}

}  // namespace

int save_show_file(const char* path_in, int update_status) {
    show_save_state.last_save_failed = false;
    if (start_flags.playback_start_mode || heads_library_expanding()) return 0;
    // A path made by data_path_utf8 lives in a buffer the archive's own paths reuse.
    char path[1000];
    std::snprintf(path, sizeof path, "%s", path_in ? path_in : "");
    abort_autosave();
    char temp[160];
    make_temp_save_name(temp, path, std::time_t(platform::wall_time_s()));
    if (file_exists(temp)) remove_utf8(temp);
    errno = 0;
    FILE* file = fopen_utf8(temp, "wb");
    bool used_emergency = false;
    if (!file) {
        log_printf("Failed to open %s.", temp);
        const char* usb = usb_stick_folder();
        size_t usb_len = std::strlen(usb);
        if (usb_len && strncasecmp(path, usb, usb_len) == 0) return cannot_write_show();
        std::snprintf(temp, sizeof temp, "%s", data_file("show/tempshow.shw").c_str());
        file = fopen_utf8(temp, "wb");
        if (!file && emergency_file) {
            std::snprintf(temp, sizeof temp, "%s", emergency_path);
            file = emergency_file;
            emergency_file = nullptr;
            used_emergency = true;
            if (!name_emergency_file(file)) log_printf("Failed to name the emergency file %s.", temp);
        }
        if (!file) return cannot_write_show();
    }
    // Large blocks: a show of many megabytes goes out in few writes.
    if (!used_emergency) std::setvbuf(file, nullptr, _IOFBF, size_t(1) << 16);
    hold_while_written(fileno(file));
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_file(*w, file);
    errno = 0;
    write_show_records(*w, path);
    if (!finish_file(file, *w)) {
        const int write_error = errno;
        // The previous show stays as it was, and so do the status files naming it; the
        // incomplete copy goes.
        log_printf("Failed to write %s: %s.", temp, write_fault(write_error));
        remove_utf8(temp);
        return cannot_write_show();
    }
    if (keep_backup_archive()) archive_backup(path);
    if (!replace_file(temp, path)) {
        log_printf("Failed to rename temp file %s -> %s", temp, path);
        show_message("Failed to save file", true);
        show_save_state.last_save_failed = true;
        return 0;
    }
    show_save_state.autosave_is_newest = false;
    show_load_state.loaded_with_errors = false;
    last_show_set_aside[0] = 0;
    show_save_state.last_save_text.tick = current_engine_tick();
    if (update_status) write_status_show_name(path);
    save_time_text(show_save_state.last_save_text.text, sizeof show_save_state.last_save_text.text);
    if (used_emergency) {
        show_message("Show saved to emergency file - all further changes will be lost", true);
        return 0;
    }
    return 1;
}

int save_show_at_shutdown(const char* path, int update_status) {
    if (show_load_state.loaded_with_errors) {
        log_printf_plain("Show loaded with errors: %s not autosaved at shut-down", path);
        return 0;
    }
    if (holds_only_a_set_aside_show()) {
        log_printf_plain("Nothing made since %s did not load: not replaced at shut-down", last_show_set_aside);
        return 0;
    }
    return save_show_file(path, update_status);
}

int save_show_with_message(const char* given) {
    char path[160];
    std::snprintf(path, sizeof path, "%s", given);
    if (show_file_format() & 8) add_reduced_suffix(path);
    char message[220];
    std::snprintf(message, sizeof message, "Trying to save %s.  May take some time", path);
    show_message(message, false);
    set_activity_holdoff(300);
    int ok = save_show_file(path, 0);
    if (ok)
        clear_message();
    else
        show_message("Unable to save", true);
    archive_show_extras(path);
    set_activity_holdoff(0);
    call_hook(SubsystemHook::mark_window_dirty, 0);
    if (ok) show_message("Copy of show saved", false);
    return ok;
}

void archive_backup(const char* path) {
    if (!file_exists(path)) return;
    int64_t now = platform::wall_time_s();
    uint32_t day = uint32_t(now / 86400);
    std::string folder = data_file("backuparchive");
    // A link there would put the copies outside the data folder.
    if (!make_own_folder(folder.c_str())) {
        log_printf_plain("The backup archive %s is a link out of the data folder or cannot be made: no archive copy made",
                         folder.c_str());
        note_backup_fault("backuparchive cannot be made");
        return;
    }
    char name[200];
    if (show_save_state.last_weekday_backup_day < day) {
        uint32_t weekday = day % 7;
        std::snprintf(name, sizeof name, "%s/%s.sbk", folder.c_str(), weekday_copy_names[weekday]);
        int64_t age = file_age_s(name, now);
        if (age < 0 || age > 259200) {
            errno = 0;
            bool ok = copy_into_archive(path, name);
            log_trace(16, ok ? 1 : 0x8001, 0, weekday);
            if (ok) {
                set_status_text(show_save_state.last_backup_text);
                show_save_state.last_weekday_backup_day = day;
                show_save_state.backup_fault[0] = 0;
            } else {
                note_backup_fault(write_fault(errno));
            }
            return;
        }
    }
    std::time_t t = std::time_t(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    int minute = utc.tm_min / 15 * 15;
    std::snprintf(name, sizeof name, "%s/backup%02d%02d.sbk", folder.c_str(), utc.tm_hour, minute);
    int64_t age = file_age_s(name, now);
    if (age >= 0 && age <= 43200) return;
    errno = 0;
    bool ok = copy_into_archive(path, name);
    log_trace(16, ok ? 2 : 0x8002, uint32_t(utc.tm_hour), uint32_t(minute));
    if (ok) {
        set_status_text(show_save_state.last_backup_text);
        show_save_state.backup_fault[0] = 0;
    } else {
        note_backup_fault(write_fault(errno));
    }
}

const char* backup_fault_text() {
    if (show_save_state.backup_fault[0]) return show_save_state.backup_fault;
    if (!keep_backup_archive()) return "Keep a backup archive is No";
    return "";
}

void request_autosave(bool now) {
    holds_only_a_set_aside_show();
    show_save_state.autosave_requested = true;
    show_changed_mark = false;
    if (now) autosave_step();
}

void backup_check_stage() {
    uint32_t tick = current_engine_tick();
    if (tick > show_save_state.next_backup_check_tick) {
        show_save_state.next_backup_check_tick = tick + 1999;
        platform_time_check_hook();
        holds_only_a_set_aside_show();
        uint16_t mode = auto_backup_mode();
        if (mode == 2 || (mode == 1 && show_changed_mark)) {
            show_save_state.autosave_requested = true;
            show_changed_mark = false;
        }
        call_hook(SubsystemHook::mark_window_dirty, 4);
    }
    autosave_step();
}

void autosave_step() {
    if (console_role || start_flags.playback_start_mode ||
        heads_library_expanding())
        return;
    if (show_save_state.autosave_running) {
        if (!autosave_slice()) show_save_state.autosave_running = false;
        return;
    }
    if (!show_save_state.autosave_requested) return;
    if (holds_only_a_set_aside_show()) {
        show_save_state.autosave_requested = false;
        return;
    }
    // A show that loaded with errors must not push the good copies out until it is confirmed.
    if (show_load_state.loaded_with_errors) {
        note_backup_fault("the show loaded with errors");
        return;
    }
    // A show never saved nor loaded is backed up from its first change on, under a backup name of
    // its own that the shut-down takes too; the show stays unnamed until the operator names it.
    char* unnamed = show_save_state.unnamed_backup_name;
    if (!current_show_name[0] && !unnamed[0]) make_backup_file_name(unnamed, std::time_t(platform::wall_time_s()));
    const char* name = current_show_name[0] ? current_show_name : unnamed;
    // The show's name is relative to the data folder, as every other save resolves it.
    char target[160];
    std::snprintf(target, sizeof target, "%s", name[0] ? data_path_utf8(name) : "");
    set_file_extension_if_named(target, "sbk", true);
    show_save_state.autosave_requested = false;
    // No show to back up yet, or no temporary file: a console waiting for the copy hears so.
    if (!target[0] || (show_save_state.autosave_state == 0 && !start_autosave(target, true))) {
        note_backup_fault("the autosave file cannot be made");
        send_console_save_status(false);
        return;
    }
    show_save_state.autosave_running = true;
}

int start_autosave(const char* target, bool update_status) {
    ShowSaveState& s = show_save_state;
    std::snprintf(s.autosave_target, sizeof s.autosave_target, "%s", target);
    s.autosave_update_status = update_status;
    s.autosave_state = 0;
    s.autosave_next_cue = 0;
    make_temp_save_name(s.autosave_temp, target, std::time_t(platform::wall_time_s()));
    if (file_exists(s.autosave_temp)) remove_utf8(s.autosave_temp);
    FILE* file = fopen_utf8(s.autosave_temp, "wb");
    if (!file) {
        s.autosave_temp[0] = 0;
        return 0;
    }
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_file(*w, file);
    write_opening_sections(*w, target);
    if (!finish_file(file, *w)) {
        remove_utf8(s.autosave_temp);
        s.autosave_temp[0] = 0;
        return 0;
    }
    s.autosave_state = 1;
    return 1;
}

namespace {

// An autosave that cannot go on: its temporary file goes, the operator is warned and a console
// waiting for the copy hears that none comes.
int give_up_autosave() {
    note_backup_fault(write_fault(errno));
    abort_autosave();
    show_message("Unable to autosave - save to USB immediately", true);
    send_console_save_status(false);
    return 0;
}

}  // namespace

int autosave_slice() {
    ShowSaveState& s = show_save_state;
    if (s.autosave_state == 0) return 0;
    errno = 0;
    FILE* file = fopen_utf8(s.autosave_temp, "ab");
    if (!file) return give_up_autosave();
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_file(*w, file);
    switch (s.autosave_state) {
        case 1: write_patch_sections(*w); s.autosave_state = 2; break;
        case 2: write_all_palette_records(*w); s.autosave_state = 3; break;
        case 3:
            write_show_section(*w, ShowSection::groups);
            write_all_waves(*w);
            s.autosave_state = 4;
            s.autosave_next_cue = 0;
            break;
        case 4:
            s.autosave_next_cue = write_all_cue_records(*w, s.autosave_next_cue, 100);
            if (s.autosave_next_cue > max_cue_number) s.autosave_state = 5;
            break;
        case 5: write_closing_sections(*w, false); s.autosave_state = 6; break;
        default: break;
    }
    if (!finish_file(file, *w)) return give_up_autosave();
    if (s.autosave_state != 6) return 1;
    s.backup_fault[0] = 0;
    if (keep_backup_archive()) archive_backup(s.autosave_target);
    // The previous autosave becomes lastshow.shw only once the new one has taken its name: until
    // then it waits under a temporary name, so a failed save leaves lastshow.shw as it was.
    const std::string last = data_file("show/lastshow.shw");
    std::string previous;
    if (file_exists(s.autosave_target) && !copy_to_temp_beside(s.autosave_target, last.c_str(), previous))
        log_printf("Failed to keep %s as %s", s.autosave_target, last.c_str());
    if (!replace_file(s.autosave_temp, s.autosave_target)) {
        log_printf("Failed to rename temp file %s -> %s", s.autosave_temp, s.autosave_target);
        if (!previous.empty()) remove_utf8(previous.c_str());
        return give_up_autosave();
    }
    if (!previous.empty() && !replace_file(previous.c_str(), last.c_str())) {
        log_printf("Failed to rename temp file %s -> %s", previous.c_str(), last.c_str());
        remove_utf8(previous.c_str());
    }
    s.last_save_text.tick = current_engine_tick();
    if (s.autosave_update_status) write_status_show_name(s.autosave_target);
    save_time_text(s.last_autosave_text, sizeof s.last_autosave_text);
    s.autosave_state = 0;
    s.autosave_target[0] = s.autosave_temp[0] = 0;
    s.autosave_is_newest = true;
    send_console_save_status(true);
    return 1;
}

void abort_autosave() {
    ShowSaveState& s = show_save_state;
    if (s.autosave_state != 0 && s.autosave_temp[0] && file_exists(s.autosave_temp)) remove_utf8(s.autosave_temp);
    s.autosave_state = 0;
    s.autosave_running = false;
}

void open_emergency_file() {
    std::string old = data_file("show/efh.sbk");
    if (file_exists(old.c_str())) remove_utf8(old.c_str());
    std::snprintf(emergency_path, sizeof emergency_path, "%s", data_file("efh.sbk").c_str());
    if (emergency_file) std::fclose(emergency_file);
    // An empty one is what a killed run left; one with a show in it stays until a save needs the
    // name again.
    struct stat st;
    if (::stat(emergency_path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) remove_utf8(emergency_path);
    const int fd = ::open(folder_of_path(emergency_path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    emergency_file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!emergency_file && fd >= 0) ::close(fd);
    emergency_unnamed = emergency_file != nullptr;
    // A file system without unnamed files: the named file as before.
    if (!emergency_file) emergency_file = fopen_utf8(emergency_path, "wb");
}

void close_emergency_file() {
    if (!emergency_file) return;
    std::fclose(emergency_file);
    if (!emergency_unnamed) remove_utf8(emergency_path);
    emergency_unnamed = false;
    emergency_file = nullptr;
}

bool is_save_temp_name(const char* name) {
    // make_temp_save_name's names: weekday and month (three letters each), the day, the time and
    // the year in 11 or more digits, then "backup.sbk". A show's own autosave ("mybackup.sbk")
    // never has that form.
    constexpr char tail[] = "backup.sbk";
    const size_t length = std::strlen(name), tail_length = sizeof tail - 1;
    if (length < 6 + 11 + tail_length || std::strcmp(name + length - tail_length, tail) != 0) return false;
    for (int i = 0; i < 6; ++i) {
        const bool capital = i == 0 || i == 3;
        if (capital ? !std::isupper(uint8_t(name[i])) : !std::islower(uint8_t(name[i]))) return false;
    }
    for (size_t i = 6; i < length - tail_length; ++i)
        if (!std::isdigit(uint8_t(name[i]))) return false;
    return true;
}

void remove_stray_temporary_files() {
    auto note = [](const char* path) { log_printf_plain("Removed %s left by an unfinished write", path); };
    // The folders whose files are replaced through temporaries: the status files and the shows,
    // the archive, the data folder itself and the working folder (calibration, core parameters).
    std::string folders[] = {data_file("show"), show_dir_path(), data_file("backuparchive"), data_file("."), "."};
    for (size_t i = 0; i < std::size(folders); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i; ++j) seen |= folders[j] == folders[i];
        if (seen) continue;
        remove_stray_temporaries(folders[i].c_str(), &is_atomic_temp_name, note);
        // A show save or autosave stopped part way leaves its temporary beside the show.
        remove_stray_temporaries(folders[i].c_str(), &is_save_temp_name, note);
    }
}

