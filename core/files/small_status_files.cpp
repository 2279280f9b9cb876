/*
 * Reads and writes the small text record files kept in the data folder: playback status,
 * calibration, core parameters and the media-server files. Saving hands a capture-less fill
 * function to write_record_file_atomically, which gets a header and then the records. Loading goes
 * through read_record_file, which keeps the file's version and passes each other record to a
 * callback that picks its own by letters. Values go to and from settings_record_state,
 * small_status_state, the setup options, the touch calibration and the playback tables. A load
 * result of 1 means that the file opened, not that a record was found or applied.
 */
#include "core/files/small_status_files.h"

#include "core/files/atomic_file.h"
#include "core/services/file_access.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/settings_record.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/touch_input.h"
#include "core/platform/clock.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/services/data_paths.h"
#include "core/input/core_startup.h"
#include "core/files/show_file_hooks.h"

#include <cstring>
#include <memory>
#include <string>

SmallStatusState small_status_state;

namespace {

std::time_t wall_now() { return std::time_t(platform::wall_time_s()); }

// In the data folder, like the status file, wherever the program was started from.
constexpr const char* calibration_file = "calibrate.dat";
constexpr const char* core_params_file = "coreparams.dat";

uint32_t option_id_by_name(const char* name) { return setup_option_id(name); }

uint32_t country_id() { return option_id_by_name("Country"); }

// Runs read_record for each record of the file at path with the given letters; false when the
// file cannot be opened.
template <typename Each>
bool read_record_file(const char* path, Each each) {
    FILE* file = fopen_utf8(path, "rb");
    if (!file) return false;
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_file(*r, file);
    show_record_begin(*r);
    // Filled anew for each record by show_record_read_line; the callback gets it with the reader
    // placed just after the letters.
    char letters[record_field_capacity];
    while (!r->end_of_text && show_record_read_line(*r, letters)) {
        // The version record is handled here and not passed on, so a callback can rely on
        // r->show_file_version only for records that follow it in the file. The global
        // last_read_record_version also changes, even for these small files.
        if (std::strcmp(letters, "V") == 0) {
            r->show_file_version = show_record_read_hex(*r);
            last_read_record_version = r->show_file_version;
        } else {
            // The callback may return without reading anything; the next pass then looks for the
            // next record.
            each(*r, letters);
        }
    }
    std::fclose(file);
    return true;
}

// The version record goes ahead of the data because read_record_file applies a version only to the
// records after it.
void write_small_header(RecordWriter& w, const char* title) {
    show_record_printf(w, "\\ %s\n\n", title);
    write_short_version_record(w);
    show_record_printf(w, "\n");
}

// The fill function is a lambda without captures, so its arguments travel through an untyped
// pointer to this struct, which has to live until the write call returns.
struct PlaybackStatusContext {
    const char* show_name;
    uint32_t show_word;
};

}  // namespace

// Collects the active playbacks first and prints them second, because their count stands in the
// record's first line, ahead of the entries. With playbacks 3 and 7 active the count is 0002 and
// two groups of four fields follow.
void write_playback_status_record(RecordWriter& w, const char* show_name, uint32_t show_word) {
    struct Entry {
        uint32_t playback, page, step, level;
    };
    // One place for each playback from 0 to playback_status_last, so the array holds them all even
    // when every playback is active.
    Entry entries[playback_status_last + 1];
    int count = 0;
    for (int p = 0; p <= playback_status_last; ++p) {
        if (!playback_state.active[p]) continue;
        const int16_t level = playback_state.fader_level[p];
        // The level is signed in the playback table but written as unsigned hex, so a negative one
        // is stored as 0 rather than as a huge number.
        entries[count++] = {uint32_t(p), playback_state.loaded_page[p], playback_state.current_step[p],
                            uint32_t(level > 0 ? level : 0)};
    }
    show_record_printf(w, "J,%04x,%04x,%08x,%08x,\"%s\",\n", 0, count, uint32_t(wall_now()), show_word,
                       show_record_text(w, show_name ? show_name : ""));
    for (int i = 0; i < count; ++i) {
        show_record_printf(w, "%x,%x,%x,%x,", entries[i].playback, entries[i].page, entries[i].step, entries[i].level);
        // Ten entries to a line. The last entry ends its line too, and with 20 entries both
        // conditions meet at i = 19, which still gives a single line break.
        if (i % 10 == 9 || i == count - 1) show_record_printf(w, "\n");
    }
    show_record_printf(w, ";\n");
}

int save_playback_status_file(const char* path) {
    // In this mode nothing is written and the file on disk stays as it was; the caller sees the
    // same 0 as for a failed write.
    if (start_flags.playback_start_mode) return 0;
    PlaybackStatusContext context{"", 0};
    auto fill = [](RecordWriter& w, const void* c) {
        auto* pc = static_cast<const PlaybackStatusContext*>(c);
        write_small_header(w, "Corvane playback status file");
        write_playback_status_record(w, pc->show_name, pc->show_word);
    };
    return write_record_file_atomically(data_path_utf8(path), fill, &context) ? 1 : 0;
}

// Reads the header fields in the order write_playback_status_record prints them, then decides
// whether the entries count. A record with no entries, no time or a time before oldest_time is
// skipped with 0: for an oldest_time of 1000, 999 is refused and 1000 accepted. The result is 1
// for any other record, even when its show word differs and nothing is restored.
int load_playback_status_record(RecordReader& r, std::time_t oldest_time, uint32_t show_word, int level_flag) {
    // The writer's constant first field; it has to be read to reach the count.
    show_record_read_hex(r);
    uint32_t count = show_record_read_hex(r);
    uint32_t written = show_record_read_hex32(r);
    uint32_t record_word = show_record_read_hex32(r);
    char name[record_field_capacity];
    show_record_read_text(r, name, sizeof name);
    if (count == 0 || written == 0 || std::time_t(written) < oldest_time) {
        show_record_skip_record(r);
        return 0;
    }
    // A show_word of 0 from the caller accepts a record of any show. On a mismatch the entries are
    // still read, but not applied.
    bool restore = show_word == 0 || show_word == record_word;
    for (uint32_t i = 0; i < count && record_has_more(r); ++i) {
        uint32_t playback = show_record_read_hex32(r), page = show_record_read_hex32(r);
        uint32_t step = show_record_read_hex32(r), level = show_record_read_hex32(r);
        // Checked before the entry is used, so a half-read entry is never restored. Entries
        // already restored stay in force.
        if (r.record_failed) break;
        // An entry outside the playback or page range is passed over while the ones after it are
        // still read. A level above 16 bits is held at the top, so 0x12345 becomes 0xffff instead
        // of wrapping to 0x2345.
        if (restore && playback <= playback_status_last && page < playback_status_pages)
            set_playback_page_step_level(uint16_t(playback), uint16_t(page), uint16_t(step),
                                         uint16_t(level > 0xffff ? 0xffff : level), true, level_flag != 0);
    }
    show_record_skip_record(r);
    return 1;
}

// The path is taken relative to the data folder; null or empty gives 0 before any file is touched.
// A file whose record is too old still gives 1.
int load_playback_status_file(const char* path, std::time_t oldest_time, uint32_t show_word, int level_flag) {
    if (!path || !path[0]) return 0;
    bool opened = read_record_file(data_path_utf8(path), [&](RecordReader& r, const char* letters) {
        if (std::strcmp(letters, "J") == 0) load_playback_status_record(r, oldest_time, show_word, level_flag);
    });
    return opened ? 1 : 0;
}

int save_calibration_file() {
    auto fill = [](RecordWriter& w, const void*) {
        const SettingsRecordState& s = settings_record_state;
        uint32_t c[4];
        main_touch_calibration_words(c);
        write_small_header(w, "Corvane calibration file");
        show_record_printf(w, "t1,%04x,%04x,%04x,%04x,\n%04x,\n", c[0] & 0xffff, c[1] & 0xffff, c[2] & 0xffff,
                           c[3] & 0xffff, s.calibration_level & 0xffff);
        // The other touch records follow the level, so that a reader of the four words and the
        // level alone still finds them where it looks.
        uint32_t others[other_touch_calibration_words];
        other_touch_calibration_words_of(others);
        for (uint32_t v : others) show_record_printf(w, "%04x,", v & 0xffff);
        show_record_printf(w, ";\n");
    };
    return write_record_file_atomically(data_path_utf8(calibration_file), fill, nullptr) ? 1 : 0;
}

// A file without a t1 record changes nothing, yet gives 1 and no message, since only a failed open
// is reported.
int load_calibration_file() {
    bool opened = read_record_file(data_path_utf8(calibration_file), [](RecordReader& r, const char* letters) {
        if (std::strcmp(letters, "t1") != 0) return;
        SettingsRecordState& s = settings_record_state;
        uint32_t words[4];
        for (uint32_t& c : words) c = show_record_read_hex(r);
        set_main_touch_calibration_words(words);
        uint32_t level = show_record_read_hex(r);
        // A stored level of 0 is replaced by 70, so the setting never becomes 0 through this file.
        s.calibration_level = level ? level : 70;
        uint32_t others[other_touch_calibration_words];
        // The other touch words are taken as a full set or not at all: a file that ends after the
        // level leaves their present calibration alone.
        if (show_record_read_hex_words(r, others, other_touch_calibration_words) == other_touch_calibration_words)
            set_other_touch_calibration_words(others);
    });
    if (!opened) post_command_line_message("Can't open cal file", true);
    return opened ? 1 : 0;
}

int save_core_params_file() {
    if (start_flags.playback_start_mode) return 0;
    auto fill = [](RecordWriter& w, const void*) {
        write_small_header(w, "Corvane core parameters file");
        // The second field is the constant 29, printed as 001d; the loader reads past it. The
        // serial is cut to 15 characters, which with the terminator fills the 16 bytes of the
        // serial field.
        show_record_printf(w, "t2,%04x,\n%04x,%04x,\n\"%s\",;\n", settings_record_state.configured_universes & 0xffff,
                           29, setup_value(country_id()) & 0xffff,
                           show_record_text(w, small_status_state.serial, 15));
    };
    return write_record_file_atomically(data_path_utf8(core_params_file), fill, nullptr) ? 1 : 0;
}

int load_core_params_file() {
    bool opened = read_record_file(data_path_utf8(core_params_file), [](RecordReader& r, const char* letters) {
        if (std::strcmp(letters, "t2") != 0) return;
        uint32_t universes = show_record_read_hex(r);
        // Read only to step over the constant, so that the next field is the country.
        show_record_read_hex(r);
        uint32_t country = show_record_read_hex(r);
        char serial[16];
        show_record_read_text(r, serial, sizeof serial);
        // Held to 6-200 whatever the file says: 2 becomes 6, 64 stays and 500 becomes 200.
        settings_record_state.configured_universes = universes < 6 ? 6 : universes > 200 ? 200 : universes;
        set_setup_value(country_id(), country);
        std::snprintf(small_status_state.serial, sizeof small_status_state.serial, "%s", serial);
    });
    if (!opened) post_command_line_message("Can't open core params file", true);
    return opened ? 1 : 0;
}

// The record carries no count, so the length of media_server_words is part of the format: the
// loader reads exactly as many words as this writes.
void write_media_server_settings_record(RecordWriter& w) {
    show_record_printf(w, "E1");
    for (uint32_t v : small_status_state.media_server_words) show_record_printf(w, ",%08x", v);
    show_record_printf(w, ";\n");
}

int load_media_server_settings_record(RecordReader& r) {
    for (uint32_t& v : small_status_state.media_server_words) v = show_record_read_hex32(r);
    return 1;
}

namespace {

// Differs from write_small_header in its second, blank comment line and in the extra text given to
// the version record.
void write_media_header(RecordWriter& w, const char* title) {
    show_record_printf(w, "\\ %s\n\\ \n", title);
    write_short_version_record(w, "Stelmar 1");
    show_record_printf(w, "\n");
}

}  // namespace

// Holds the settings words only. The network address and mask are not written here, so loading
// such a file leaves them as they are.
int save_media_server_status_file(const char* path) {
    auto fill = [](RecordWriter& w, const void*) {
        write_media_header(w, "Stelmar status file");
        write_media_server_settings_record(w);
    };
    return write_record_file_atomically(data_path_utf8(path), fill, nullptr) ? 1 : 0;
}

// The records are used by pointer while the file is being written, which also holds for the
// default argument, as that temporary lives until the call ends. A null write function just leaves
// its records out.
int save_capture_status_file(const char* path, const CaptureStatusRecords& records) {
    auto fill = [](RecordWriter& w, const void* context) {
        const auto& r = *static_cast<const CaptureStatusRecords*>(context);
        write_media_header(w, "Tessary status file");
        if (r.write_feeds) r.write_feeds(w);
        show_record_printf(w, "en,%08x,%08x;\n", small_status_state.media_server_address, small_status_state.media_server_mask);
        if (r.write_outputs) r.write_outputs(w);
    };
    return write_record_file_atomically(data_path_utf8(path), fill, &records) ? 1 : 0;
}

// Serves both kinds of status file, as each record is chosen by its letters and none is required.
// Feed and output records need both a records struct and its load function; otherwise they are
// passed over.
int load_media_server_status_file(const char* path, const CaptureStatusRecords* records) {
    bool opened = read_record_file(data_path_utf8(path), [records](RecordReader& r, const char* letters) {
        if (std::strcmp(letters, "E1") == 0) {
            load_media_server_settings_record(r);
        } else if (std::strcmp(letters, "en") == 0) {
            small_status_state.media_server_address = show_record_read_hex32(r);
            small_status_state.media_server_mask = show_record_read_hex32(r);
        } else if ((std::strcmp(letters, "ef") == 0 || std::strcmp(letters, "ed") == 0) && records && records->load) {
            // The version comes from the V record met earlier in the same file, so the owner can
            // tell older layouts apart.
            records->load(r, letters, r.show_file_version);
        }
    });
    return opened ? 1 : 0;
}
