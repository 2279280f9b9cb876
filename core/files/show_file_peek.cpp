/*
 * Opens a show, settings or head file, walks its records one by one and picks out what the caller
 * asks for. Each reader builds a PeekFile, which opens the file and sets the reader to its first
 * record, then calls next until it has its answer or the text ends. The version from a V record
 * goes into the reader before later records are read, since their layout can depend on it. Only
 * load_settings_file itself changes the show's state, by way of the registered loaders;
 * read_show_file_records leaves that to its callback.
 */
#include "core/files/show_file_peek.h"

#include "core/services/file_access.h"
#include "core/files/record_reader.h"
#include "core/files/show_record_table.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/services/data_paths.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// An open file with its reader at the first line; empty when the file cannot be opened.
struct PeekFile {
    FILE* file = nullptr;
    // The unique_ptr also keeps a PeekFile from being copied, so the file is closed exactly once,
    // on whichever path a reader returns.
    std::unique_ptr<RecordReader> reader = std::make_unique<RecordReader>();
    explicit PeekFile(const char* path) : file(fopen_utf8(path, "rb")) {
        if (!file) return;
        show_record_reader_from_file(*reader, file);
        show_record_clear_last_error(*reader);
        show_record_begin(*reader);
    }
    ~PeekFile() {
        if (file) std::fclose(file);
    }
    bool next(char* letters) { return !reader->end_of_text && show_record_read_line(*reader, letters); }
};

}  // namespace

int load_settings_file(const char* path) {
    PeekFile f(path);
    if (!f.file) {
        post_command_line_message("Can't open settings file", true);
        return 0;
    }
    // How this console takes part in playback sync and hot takeover belongs to the console, not
    // to the settings a file carries: the show options record holds them, and they stay.
    static constexpr uint32_t console_own[] = {opt_playback_sync_type, opt_hot_takeover_fade_type,
                                               opt_hot_takeover_detect_time, opt_hot_takeover_fade_time};
    uint32_t kept[std::size(console_own)];
    // The values are taken before the first record is applied and put back after the last, so it
    // does not matter which record overwrote them.
    for (size_t i = 0; i < std::size(console_own); ++i) kept[i] = setup_value(console_own[i]);
    RecordReader& r = *f.reader;
    char letters[record_field_capacity];
    while (f.next(letters)) {
        if (std::strcmp(letters, "V") == 0) {
            r.show_file_version = show_record_read_hex(r);
            continue;
        }
        if (std::strcmp(letters, "K") && std::strcmp(letters, "Y") && std::strcmp(letters, "Z")) continue;
        // A loader's result is not looked at: 1 from this function means that the file could be
        // opened.
        if (ShowRecordLoader loader = show_record_loader(letters[0])) loader(r, letters);
    }
    for (size_t i = 0; i < std::size(console_own); ++i) set_setup_value(console_own[i], kept[i]);
    return 1;
}

int load_show_default_settings() {
    char path[1100];
    // snprintf returns the length the full path needs, so 1100 or more means that it was cut, and
    // a cut path must not be opened.
    if (std::snprintf(path, sizeof path, "%s/defaults.set", show_dir_path()) >= int(sizeof path)) return 0;
    FILE* file = fopen_utf8(path, "rb");
    if (!file) return 0;   // no defaults saved: the new show keeps the values it has
    std::fclose(file);
    return load_settings_file(path);
}

int read_show_file_records(const char* path, char letter, int (*each)(RecordReader& r)) {
    PeekFile f(path);
    if (!f.file) return -1;
    RecordReader& r = *f.reader;
    char letters[record_field_capacity];
    int last = 0;
    while (f.next(letters)) {
        if (std::strcmp(letters, "V") == 0)
            r.show_file_version = show_record_read_hex(r);
        else if (letters[0] == letter && letters[1] == 0 && each)
            last = each(r);
    }
    return last;
}

bool check_show_file(const char* path) {
    PeekFile f(path);
    if (!f.file) return false;
    char letters[record_field_capacity];
    // A V record with version 0 does not end the search; it only uses up one of the 100 tries.
    for (int i = 0; i < 100 && f.next(letters); ++i) {
        if (std::strcmp(letters, "V") != 0) continue;
        uint16_t version = show_record_read_hex(*f.reader);
        if (version > 0) {
            f.reader->show_file_version = version;
            return true;
        }
    }
    return false;
}

uint16_t show_file_highest_universe(const char* path) {
    PeekFile f(path);
    if (!f.file) return 0;
    RecordReader& r = *f.reader;
    char letters[record_field_capacity];
    while (f.next(letters)) {
        if (std::strcmp(letters, "V") != 0) continue;
        // The fields can only be read in order, so version, product text and a 32-bit value are
        // read past to reach the universe.
        show_record_read_hex(r);
        char product[record_field_capacity];
        show_record_read_text(r, product, sizeof product);
        show_record_read_hex32(r);
        return show_record_read_hex(r);
    }
    return 0;
}

int read_head_file_names(const char* path, char* manufacturer, char* short_name, char* mode) {
    // Emptied before the file is opened, so the caller has valid strings even when 0 is returned.
    manufacturer[0] = short_name[0] = mode[0] = 0;
    PeekFile f(path);
    if (!f.file) return 0;
    RecordReader& r = *f.reader;
    char letters[record_field_capacity];
    while (f.next(letters)) {
        if (std::strcmp(letters, "V") == 0) {
            r.show_file_version = show_record_read_hex(r);
            continue;
        }
        if (std::strcmp(letters, "P") != 0) continue;
        // Leaves the loop with the three names still empty; the result is 1 all the same.
        if (r.show_file_version < 8) break;
        char file_name[record_field_capacity];
        show_record_read_hex(r);
        show_record_read_text(r, file_name, sizeof file_name);
        show_record_read_text(r, manufacturer, 50);
        show_record_read_text(r, mode, 50);
        show_record_read_text(r, short_name, 16);
        break;
    }
    return 1;
}
