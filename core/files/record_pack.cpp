/*
 * Reads entry headers and marker stamps of library packs, and writes markers and expanded files.
 * An output is opened under a temporary name, filled through a record writer and then closed,
 * which either moves it onto its target or removes it. Markers are written by the shared atomic
 * file writer instead.
 */
#include "core/files/record_pack.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "core/files/atomic_file.h"
#include "core/files/record_fields.h"
#include "core/files/record_reader.h"
#include "core/files/record_scramble.h"
#include "core/files/record_writer.h"
#include "core/input/base_task.h"
#include "core/services/file_access.h"

std::string pack_path_in_folder(const char* folder, const char* name) {
    std::string path = folder ? folder : "";
    // An empty folder gets no slash, so the bare name stays relative instead of becoming a root
    // path.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + name;
}

void read_pack_entry_header(RecordReader& r, char (&name)[pack_text_size], char (&stamp)[pack_text_size]) {
    show_record_read_text(r, name, sizeof name);
    show_record_read_text(r, stamp, sizeof stamp);
    show_record_read_hex(r);
    show_record_read_hex(r);
    // Lines are unscrambled whole when fetched, so the reset key first applies to the line after
    // the header's.
    r.key = record_scramble_seed;
}

std::string read_pack_marker_stamp(const std::string& marker, const char* letters) {
    FILE* f = fopen_utf8(marker.c_str(), "rb");
    if (!f) return {};
    // A large marker read keeps the reconnection checks quiet.
    set_activity_holdoff(300);
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_file(*r, f);
    show_record_begin(*r);
    std::string stamp;
    char found[record_field_capacity];
    while (show_record_read_line(*r, found)) {
        // The next read skips the unread fields of a record passed over here.
        if (std::strcmp(found, letters) != 0) continue;
        char name[pack_text_size], text[pack_text_size];
        show_record_read_text(*r, name, sizeof name);
        show_record_read_text(*r, text, sizeof text);
        // No break here: a later matching record replaces the stamp.
        stamp = text;
    }
    set_activity_holdoff(0);
    std::fclose(f);
    return stamp;
}

bool write_pack_marker(const std::string& path, const char* letters, const char* title, const std::string& stamp) {
    struct Marker {
        const char *letters, *title;
        const std::string* stamp;
    } m{letters, title, &stamp};
    return write_record_file_atomically(
        path.c_str(),
        [](RecordWriter& w, const void* c) {
            const Marker& mk = *static_cast<const Marker*>(c);
            show_record_printf(w, "%s,\"%s\",\"%s\",0,0;", mk.letters, mk.title,
                               show_record_text(w, mk.stamp->c_str(), 99));
        },
        &m);
}

bool open_pack_output(PackOutput& out, const std::string& target, bool scratch) {
    out.file = open_temp_beside(target.c_str(), out.temp);
    out.target = scratch ? std::string() : target;
    return out.file != nullptr;
}

bool close_pack_output(PackOutput& out, RecordWriter& w) {
    // An output that never opened also gives true, so the result of opening must be checked
    // separately.
    if (!out.file) return true;
    const bool ok = finish_record_file(out.file, w);
    out.file = nullptr;
    // Detaches the writer, which would otherwise keep pointing at the finished file.
    show_record_writer_to_file(w, nullptr);
    const bool placed = ok && !out.target.empty() && replace_file_atomically(out.temp.c_str(), out.target.c_str());
    if (!placed) remove_utf8(out.temp.c_str());
    if (!out.target.empty()) ::chmod(out.target.c_str(), 0644);
    // A scratch file is never placed, so its result is only whether the writing succeeded.
    return out.target.empty() ? ok : placed;
}
