/*
 * Unpacks the heads library pack into one head file per entry, pulls out a single entry, writes
 * plain copies of head files, merges and saves FX libraries, and copies files. In the pack a "PP"
 * record opens an entry and names its file; the records after it go from a RecordReader to a
 * RecordWriter until the next "PP". The stamp in heads.exp tells whether the pack was expanded
 * before, and a plain first line marks the head files that the expansion wrote. An FX library
 * holds its waves ahead of its FX, because loading an FX needs the new ids of its waves.
 */
#include "core/files/library_files.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "core/files/atomic_file.h"
#include "core/services/file_access.h"
#include "core/files/fx_records.h"
#include "core/files/record_reader.h"
#include "core/files/record_scramble.h"
#include "core/files/record_writer.h"
#include "core/files/show_load.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/show/fx_table.h"
#include "core/services/data_paths.h"
#include "core/input/core_startup.h"
#include "core/input/base_task.h"
#include "core/files/record_fields.h"
#include "core/files/record_pack.h"

LibraryFileHooks library_file_hooks;

namespace {

bool heads_expansion_stop() { return library_file_hooks.heads_expansion_stop && library_file_hooks.heads_expansion_stop(); }
void self_contain_fx(uint16_t id) {
    if (library_file_hooks.make_fx_self_contained) library_file_hooks.make_fx_self_contained(id);
}

// is_library_head_file compares this text exactly, newline included, and copy_head_file_plain
// searches for its words. Changing it makes head files expanded earlier count as the operator's
// own.
const char* const expanded_line = "\\ Expanded personality from heads.all\n";

// Entry names come from the pack: only a bare head-file name may become a path.
bool acceptable_entry_name(const char* name) {
    // The length test comes before the suffix test, so name + n - 4 cannot point ahead of the
    // string. A bare ".hed" has length 4 and is refused; "a.hed" has 5 and passes.
    const size_t n = std::strlen(name);
    return is_plain_file_name(name) && !std::strchr(name, '\\') && !std::strchr(name, ':') && n > 4 &&
           strcasecmp(name + n - 4, ".hed") == 0;
}

}  // namespace

// The marker line is 38 characters long and fits the buffer. A longer first line is cut at 63
// characters and so compares unequal; an empty or unreadable file gives false.
bool is_library_head_file(const char* path) {
    FILE* f = path ? fopen_utf8(path, "rb") : nullptr;
    if (!f) return false;
    char first[64] = "";
    const bool read = std::fgets(first, sizeof first, f) != nullptr;
    std::fclose(f);
    return read && std::strcmp(first, expanded_line) == 0;
}

// Reads the old stamp, proves the folder writable, then walks the pack once, switching the output
// file at each "PP" record. The marker heads.exp is written last and only when nothing failed, so
// a stopped or failed run does not pass for a finished one.
int expand_heads_library(const char* folder) {
    const std::string old_stamp = read_pack_marker_stamp(pack_path_in_folder(folder, "heads.exp"), "PP");
    log_printf("Heads exp file last expand time %s", old_stamp.c_str());
    // The writability probe also takes what the pack holds before its first entry; a completed
    // expansion deletes it.
    const std::string probe = pack_path_in_folder(folder, "dummy");
    PackOutput out;
    if (!open_pack_output(out, probe)) {
        post_command_line_message("Not able to write head files - check permissions", false);
        log_printf("Not able to write head files - check permissions");
        return 0;
    }
    const std::string pack_path = pack_path_in_folder(folder, "heads.all");
    FILE* pack = fopen_utf8(pack_path.c_str(), "rb");
    if (!pack) {
        log_printf("Could not open heads.all %s", pack_path.c_str());
        auto w = std::make_unique<RecordWriter>();
        close_pack_output(out, *w);
        return 0;
    }
    auto r = std::make_unique<RecordReader>();
    auto w = std::make_unique<RecordWriter>();
    std::fseek(pack, 0, SEEK_END);
    const long pack_size = std::ftell(pack);
    std::rewind(pack);
    // Starting at -1 lets the first report(0) reach the hook; after that a repeated figure is held
    // back.
    int reported = -1;
    auto report = [&](int percent) {
        if (percent == reported || !library_file_hooks.heads_expansion_progress) return;
        reported = percent;
        library_file_hooks.heads_expansion_progress(percent);
    };
    report(0);
    show_record_reader_from_file(*r, pack);
    // The key must be set before show_record_begin, which already fetches the first line.
    r->unscrambling = true;
    r->key = record_scramble_seed;
    show_record_begin(*r);
    show_record_writer_to_file(*w, out.file);
    std::string stamp;
    bool first = true, ok = true;
    int heads = 0;
    char letters[record_field_capacity];
    // The early returns inside the loop go through here, so the pack and the current output are
    // closed and the marker keeps its old stamp.
    auto stop = [&](int result) {
        std::fclose(pack);
        close_pack_output(out, *w);
        return result;
    };
    // The writer is passed only while an output is open. After a refused or kept entry there is
    // none, so that entry's lines are read and dropped.
    while (show_record_read_line_copy(*r, out ? w.get() : nullptr, letters)) {
        if (heads_expansion_stop()) return stop(0);
        // The reader runs ahead of the records by its buffer: the figure is near, never past, 100.
        if (pack_size > 0) report(int(std::min<long>(99, std::ftell(pack) * 100 / pack_size)));
        if (std::strcmp(letters, "PP") != 0) {
            if (out) show_record_copy_record(*r, *w);
            // heads counts the files opened so far, so the text shows 0, 100, 200 and so on.
            if (heads % 100 == 0) {
                char text[64];
                std::snprintf(text, sizeof text, "%i...Expanding heads library.", heads);
                post_command_line_progress(text, 2.0f);
            }
            continue;
        }
        char name[pack_text_size], record_stamp[pack_text_size];
        read_pack_entry_header(*r, name, record_stamp);
        // Both assignments belong to the if: the first entry's stamp is the one stored in
        // heads.exp at the end.
        if (first) stamp = record_stamp, first = false;
        // Finishes the previous entry's file, or the probe at the first entry. A failed close only
        // clears ok, so the remaining heads are still expanded.
        if (!close_pack_output(out, *w)) ok = false;
        // An empty old stamp means no earlier expansion is known, so it matches nothing. When the
        // first entry matches, the job ends before any head file is opened.
        if (!old_stamp.empty() && strcasecmp(old_stamp.c_str(), record_stamp) == 0) {
            log_printf("Library heads already expanded, expand time %s", record_stamp);
            return stop(0);
        }
        if (!acceptable_entry_name(name)) {
            // Its content is passed over; nothing outside the heads folder is ever named.
            log_printf("Refused head file name in heads.all: %s", name);
            ok = false;
            continue;
        }
        const std::string path = pack_path_in_folder(folder, name);
        // A file that carries the marker line is overwritten by the newer entry. Keeping an
        // operator's file leaves ok as it is, so it does not hold back the marker.
        if (::access(path.c_str(), F_OK) == 0 && !is_library_head_file(path.c_str())) {
            // The operator's own head file of that name stays; the pack's entry is passed over.
            log_printf("Kept the operator's head file %s", path.c_str());
            continue;
        }
        // The marker line goes out in plain text before scrambling starts below, so
        // is_library_head_file can read it without a key.
        if (!open_pack_output(out, path) || std::fputs(expanded_line, out.file) < 0) {
            post_command_line_message("Error expanding heads", false);
            log_printf("Error expanding heads %s", path.c_str());
            return stop(0);
        }
        show_record_writer_to_file(*w, out.file);
        show_record_start_scrambling(*w);
        ++heads;
    }
    std::fclose(pack);
    report(100);
    // Closing comes before the removal: in a pack without entries the probe is still the open
    // output.
    if (!close_pack_output(out, *w)) ok = false;
    remove_utf8(probe.c_str());
    if (!ok) {
        // A head file that could not be written completely, or an entry refused: the marker stays
        // as it was, so the next start tries again.
        post_command_line_message("Error expanding heads", false);
        log_printf("Error expanding heads %s", pack_path.c_str());
        return 0;
    }
    if (!write_pack_marker(pack_path_in_folder(folder, "heads.exp"), "PP", "All persons", stamp)) {
        log_printf("Error expanding heads %s", pack_path_in_folder(folder, "heads.exp").c_str());
        return 0;
    }
    return 1;
}

// Walks the pack like the expansion but opens an output only for the wanted entry and stops at the
// "PP" after it. When that entry is the last one, the close at the end finishes the file.
// Scrambling is not started on the writer, so the records come out as plain text.
void extract_personality_from_library(const char* folder, const char* file_name) {
    if (!file_name || !acceptable_entry_name(file_name)) return;
    FILE* pack = fopen_utf8(pack_path_in_folder(folder, "heads.all").c_str(), "rb");
    if (!pack) return;
    auto r = std::make_unique<RecordReader>();
    auto w = std::make_unique<RecordWriter>();
    show_record_reader_from_file(*r, pack);
    r->unscrambling = true;
    r->key = record_scramble_seed;
    show_record_begin(*r);
    PackOutput out;
    bool writing = false, written = false;
    char letters[record_field_capacity];
    while (show_record_read_line_copy(*r, out ? w.get() : nullptr, letters)) {
        if (std::strcmp(letters, "PP") != 0) {
            if (out) show_record_copy_record(*r, *w);
            continue;
        }
        close_pack_output(out, *w);
        if (writing) {
            written = true;
            break;
        }
        char name[pack_text_size], stamp[pack_text_size];
        read_pack_entry_header(*r, name, stamp);
        // Case is ignored in the match, but the file is created with the caller's spelling of the
        // name.
        if (strcasecmp(name, file_name) != 0) continue;   // other head files are passed over
        if (!open_pack_output(out, pack_path_in_folder(folder, file_name))) break;
        std::fputs(expanded_line, out.file);
        show_record_writer_to_file(*w, out.file);
        writing = true;
    }
    (void)written;
    std::fclose(pack);
    close_pack_output(out, *w);
}

void copy_head_file_plain(const char* path) {
    // Leaves room for the four characters of ".hd1" and the terminator, so the copy and the new
    // extension fit in dst.
    if (!path || std::strlen(path) + 5 >= path_buffer_size) return;
    char dst[path_buffer_size];
    std::snprintf(dst, sizeof dst, "%s", path);
    set_file_extension(dst, ".hd1", true);
    FILE* in = fopen_utf8(path, "rb");
    if (!in) return;
    PackOutput out;
    if (!open_pack_output(out, dst)) {
        std::fclose(in);
        return;
    }
    auto r = std::make_unique<RecordReader>();
    auto w = std::make_unique<RecordWriter>();
    show_record_reader_from_file(*r, in);
    show_record_writer_to_file(*w, out.file);
    // Set before the first line is copied, so that no record passes through scrambled.
    w->scrambling_suppressed = true;
    // A saved head file is scrambled from its first byte; an expanded one after its plain marker.
    show_record_begin(*r);
    // When the first line was already recognised as scrambled, there is no plain marker to look
    // for.
    if (!r->unscrambling && std::strstr(r->line, "Expanded personality from heads.all"))
        r->expanded_personality_marker = true;
    char letters[record_field_capacity];
    while (show_record_read_line_copy(*r, w.get(), letters)) show_record_copy_record(*r, *w);
    std::fclose(in);
    close_pack_output(out, *w);
}

// FX libraries.

int load_fx_library(const char* path) {
    // Both tables start at zero so that no wave id of an earlier load is taken for one of this
    // file.
    std::memset(show_load_state.wave_id_remap, 0, sizeof show_load_state.wave_id_remap);
    uint16_t remap[201] = {};
    FILE* f = path ? fopen_utf8(path, "r") : nullptr;
    if (!f) {
        post_command_line_message("Can't open FX library file", true);
        return 0;
    }
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_file(*r, f);
    // Stays 0 until the "V" record supplies the version; records ahead of it are read as version
    // 0.
    r->show_file_version = 0;
    show_record_begin(*r);
    char letters[record_field_capacity];
    int result = 1;
    while (show_record_read_line(*r, letters)) {
        if (std::strcmp(letters, "W") == 0) {
            uint16_t file_id = 0;
            // A wave of a name the show has refills that wave, and the other consoles are told.
            const FxWave* wave = load_wave_record(*r, false, &file_id, true, true);
            // Maps the file's wave id to the id in the show: if file wave 7 became wave 12,
            // remap[7] is 12 for the "X" records that follow. Ids from 200 up get no entry.
            if (wave && file_id < 200) remap[file_id] = wave->id;
        } else if (std::strcmp(letters, "X") == 0) {
            // A bad FX ends the load with 0, but the waves and FX merged before it stay in the
            // show.
            if (!load_fx_record(*r, remap, false)) {
                result = 0;
                break;
            }
        } else if (std::strcmp(letters, "V") == 0) {
            r->show_file_version = show_record_read_hex(*r);
        }
    }
    std::fclose(f);
    return result;
}

namespace {

// Callback of write_record_file_atomically; context is the path, used only for the header text.
void fill_fx_library(RecordWriter& w, const void* context) {
    const char* path = static_cast<const char*>(context);
    show_record_stop_scrambling(w);
    show_record_printf(w, "\\ Corvane FX Library File.\n\\ Lighting console FX waves and FX.\n");
    show_record_printf(w, "\\ File saved as '%s'\n", path);
    // The last field is the zero-based block of 512 channels that holds the last patched one: 512
    // gives 0, 513 gives 1. With nothing patched the test avoids the unsigned wrap of 0 - 1.
    const uint32_t last = last_patched_channel();
    show_record_printf(w, "V,%04x,\"Corvane 1\",%08x,%04x;\n\n", record_format_version, 0x01080005u,
                       last ? (last - 1) / 512 : 0);
    // Waves go first, since load_fx_library must have filled its remap table before it reads an
    // FX.
    for (const FxWave* wave = wave_list; wave; wave = wave->next) write_wave_record(w, wave);
    for (uint16_t id = 1; id <= max_fx_number; ++id)
        if (fx_table[id]) write_fx_record(w, id, true);
}

}  // namespace

int save_fx_library(const char* path) {
    if (!path || start_flags.playback_start_mode) return 0;
    // Has to be done before the writing, so that the X records already find the private cues.
    for (uint16_t id = 1; id <= max_fx_number; ++id)
        if (fx_table[id]) self_contain_fx(id);
    return write_record_file_atomically(path, fill_fx_library, path) ? 1 : 0;
}

// File copy.

int copy_file_with_progress(const char* dst, const char* src) {
    FILE* in = src ? fopen_utf8(src, "rb") : nullptr;
    if (!in) return 0;
    FILE* out = dst ? fopen_utf8(dst, "wb") : nullptr;
    if (!out) {
        std::fclose(in);
        return 0;
    }
    // Held for the whole copy; the loop is left only by break, so the reset to 0 below is reached
    // on success and on failure.
    set_activity_holdoff(3600);
    char block[512];
    bool ok = true;
    for (uint32_t b = 0;; ++b) {
        const size_t n = std::fread(block, 1, sizeof block, in);
        if (n == 0) break;
        // 200 blocks of 512 bytes are 100k, and b / 2 turns blocks into k: block 400 shows 200k.
        if (b % 200 == 0) {
            char text[200];
            std::snprintf(text, sizeof text, "Copying %s %ik", src, int(b / 2));
            post_command_line_message(text, false);
        }
        if (std::fwrite(block, 1, n, out) != n) {
            ok = false;
            break;
        }
    }
    // fread returns 0 at the end and on an error alike; only ferror tells a cut-off read from a
    // complete one.
    if (std::ferror(in)) ok = false;
    set_activity_holdoff(0);
    std::fclose(in);
    // Buffered data may fail to reach the disk only here, for example when it is full, so the
    // flush and the close count as writes. The close runs even after a failed flush.
    if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
    if (std::fclose(out) != 0) ok = false;
    if (!ok) remove_utf8(dst);
    return ok ? 1 : 0;
}
