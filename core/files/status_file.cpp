#include "core/files/status_file.h"

#include "core/files/atomic_file.h"
#include "core/services/file_access.h"
#include "core/files/options_record.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/settings_record.h"
#include "core/files/show_load.h"
#include "core/files/show_record_table.h"
#include "core/files/small_show_records.h"
#include "core/files/show_save.h"
#include "core/files/small_status_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/show/password_hash.h"

#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

struct StatusContext {
    const char* show_path;
    SettingsSource source = SettingsSource::status_file;
};

void write_status_text(RecordWriter& w, const void* context) {
    auto* c = static_cast<const StatusContext*>(context);
    show_record_printf(w, "\\ Corvane status file\n\n");
    write_short_version_record(w);
    show_record_printf(w, "\n");
    write_settings_record(w, c->show_path, c->source);
}

// The show the status file names, as it was last written or read.
std::string named_show;

const char* own_status_name = status_file_name;
const char* own_last_status_name = last_status_file_name;
bool own_calibration = true;

bool file_exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}

// The settings just read hold the wireless key or the web server password as typed, or a secret
// no longer kept (a status file written by hand or by an older console): a byte copy would keep
// it readable.
bool holds_typed_secret() {
    if (settings_record_held_unkept_secret()) return true;
    for (uint32_t option : {opt_wireless_key, opt_web_server_password}) {
        if (is_typed_password(setup_text_value(option))) return true;
    }
    return false;
}

// Reads V and T of the file at path; settings when false loads only the start-up fields. A file
// read as a show file's settings applies only mask and no calibration.
int read_status_records(const char* path, char* show_path_out, bool full, uint16_t mask = settings_mask_all,
                        SettingsSource source = SettingsSource::status_file) {
    FILE* file = fopen_utf8(path, "rb");
    if (!file) return 0;
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_file(*r, file);
    show_record_begin(*r);
    bool have_version = false, have_settings = false, failed = false;
    char letters[record_field_capacity];
    while (!r->end_of_text && show_record_read_line(*r, letters)) {
        if (std::strcmp(letters, "V") == 0) {
            r->show_file_version = show_record_read_hex(*r);
            have_version = true;
        } else if (std::strcmp(letters, "T") == 0) {
            // Without a version the fields cannot be placed; the next fall-back is safer.
            if (!have_version) break;
            const int read = full ? load_settings_record(*r, show_path_out, mask, source,
                                                         source == SettingsSource::status_file, false)
                                  : load_startup_settings(*r);
            have_settings = true;
            // A settings record that failed part way: the next fall-back holds the whole set.
            if (!read) failed = true;
            break;
        }
    }
    std::fclose(file);
    if (failed) log_printf_plain("Status file %s has a damaged settings record", path);
    return have_version && have_settings && !failed ? 1 : 0;
}

int settings_loader(RecordReader& r, const char*) {
    // A show's settings never fail its load; a damaged record applies nothing past its fault.
    load_settings_record(r, nullptr, show_load_state.settings_load_mask, SettingsSource::show_file, false, false);
    return 1;
}

int media_server_loader(RecordReader& r, const char* letters) {
    if (std::strcmp(letters, "E1") != 0) return 1;
    return load_media_server_settings_record(r);
}

int playback_status_loader(RecordReader& r, const char* letters) {
    if (std::strcmp(letters, "J") != 0) return 1;
    // A show file's playback status is only carried: the start-up restores from its own file.
    show_record_skip_record(r);
    return 1;
}

int options_loader(RecordReader& r, const char* letters) {
    if (std::strcmp(letters, "Y") != 0) return 1;
    return read_options_record(r);
}

void write_show_settings(RecordWriter& w) {
    write_settings_record(w, current_show_name, SettingsSource::show_file);
}
void write_show_media_server(RecordWriter& w) { write_media_server_settings_record(w); }
void write_show_playback_status(RecordWriter& w) { write_playback_status_record(w, "", 0); }

}  // namespace

int save_status_file(const char* show_path, const char* status_path) {
    if (start_flags.playback_start_mode) return 0;
    if (own_calibration) save_calibration_file();
    const bool own = !status_path || !status_path[0];
    const std::string target = data_path_utf8(own ? own_status_name : status_path);
    StatusContext context{show_path ? show_path : ""};
    const bool written = write_record_file_atomically(target.c_str(), write_status_text, &context);
    if (written && own) named_show = context.show_path;
    return written ? 1 : 0;
}

const char* status_named_show() { return named_show.c_str(); }

void set_program_status_files(const char* status, const char* last, bool calibration) {
    own_status_name = status;
    own_last_status_name = last;
    own_calibration = calibration;
}

const char* program_status_file_name() { return own_status_name; }

int save_profile_file(const char* show_path, const char* path) {
    if (start_flags.playback_start_mode || !path || !path[0]) return 0;
    // A profile lies in the show folder, where peers fetch files; it is read back as a show
    // file's settings, which never take a secret, so it carries none.
    StatusContext context{show_path ? show_path : "", SettingsSource::show_file};
    return write_record_file_atomically(data_path_utf8(path), write_status_text, &context) ? 1 : 0;
}

int load_status_settings(const char* path, char* show_path_out) {
    if (show_path_out) show_path_out[0] = 0;
    return read_status_records(path, show_path_out, true);
}

namespace {

// The settings file: a header, the short version record and the options with their views and
// key macros.
void write_settings_text(RecordWriter& w, const void*) {
    show_record_printf(w, "\\ Corvane settings file.\n\\\n\\ Corvane console settings\n\\\n\\\n\\\n");
    write_short_version_record(w);
    show_record_printf(w, "\n");
    write_show_section(w, ShowSection::options);
}

}  // namespace

int save_settings_file(const char* path) {
    if (start_flags.playback_start_mode) return 0;
    return write_record_file_atomically(data_path_utf8(path), write_settings_text, nullptr) ? 1 : 0;
}

int load_profile_settings(const char* path, char* show_path_out, uint16_t mask) {
    if (show_path_out) show_path_out[0] = 0;
    return read_status_records(path, show_path_out, true, mask, SettingsSource::show_file);
}

int load_status_file(char* show_path_out, const char* profile) {
    show_path_out[0] = 0;
    if (profile && profile[0]) {
        if (!load_status_settings(data_path_utf8(profile), show_path_out)) {
            log_printf_plain("Could not read profile status file");
            return 0;
        }
        return 1;
    }
    const std::string status = data_path_utf8(own_status_name);
    const std::string last = data_path_utf8(own_last_status_name);
    // Only a status file that loaded whole becomes the last good copy.
    if (load_status_settings(status.c_str(), show_path_out)) {
        named_show = show_path_out;
        log_printf_plain("Status show file %s", show_path_out);
        if (holds_typed_secret()) {
            // Both files are written again as the writer writes secrets: hashed.
            const StatusContext context{show_path_out};
            if (!start_flags.playback_start_mode) write_record_file_atomically(status.c_str(), write_status_text, &context);
            write_record_file_atomically(last.c_str(), write_status_text, &context);
        } else {
            copy_file_atomically(status.c_str(), last.c_str());
        }
        return 1;
    }
    log_printf_plain("Unable to read status file");
    if (load_status_settings(last.c_str(), show_path_out)) {
        named_show = show_path_out;
        log_printf_plain("Loaded status last file");
        if (holds_typed_secret()) {
            const StatusContext context{show_path_out};
            write_record_file_atomically(last.c_str(), write_status_text, &context);
        }
        return 1;
    }
    log_printf_plain("Unable to read status last file");
    show_message("Can't open status file", true);
    int loaded = load_status_settings(factory_status_file_name, show_path_out);
    // The factory file is the same on every desk: a password from it would be a built-in one.
    if (settings_record_state.exec_password[0]) {
        settings_record_state.exec_password[0] = 0;
        log_printf_plain("The factory status file's execute password is not taken");
    }
    log_printf_plain(loaded ? "Loaded factory default status" : "Unable to load factory default status");
    load_core_params_file();
    load_calibration_file();
    return loaded;
}

int load_startup_status() {
    const std::string status = data_path_utf8(status_file_name);
    const std::string last = data_path_utf8(last_status_file_name);
    // The first that reads whole: a damaged status file falls back as a missing one does.
    int loaded = 0;
    bool factory = false, any = false;
    for (const char* path : {status.c_str(), last.c_str(), factory_status_file_name}) {
        if (!file_exists(path)) continue;
        any = true;
        factory = path == factory_status_file_name;
        loaded = read_status_records(path, nullptr, false);
        if (loaded) break;
    }
    if (!any) {
        show_message("Can't open status file", true);
        load_core_params_file();
        load_calibration_file();
        return 0;
    }
    if (factory) {
        load_core_params_file();
        load_calibration_file();
    }
    return loaded;
}

void register_status_file_records() {
    set_show_record_loader('T', settings_loader);
    set_show_record_loader('E', media_server_loader);
    set_show_record_loader('J', playback_status_loader);
    set_show_record_loader('Y', options_loader);
    set_show_section_writer(ShowSection::options, write_options_record);
    set_show_section_writer(ShowSection::settings, write_show_settings);
    set_show_section_writer(ShowSection::media_server, write_show_media_server);
    set_show_section_writer(ShowSection::playback_status, write_show_playback_status);
}
