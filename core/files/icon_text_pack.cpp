#include "core/files/icon_pack.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "core/files/extras_archive.h"
#include "core/files/record_fields.h"
#include "core/files/record_pack.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"
#include "core/services/file_access.h"

bool expand_icon_text_pack(const char* folder) {
    // The writability probe, in the data folder, also takes what the pack holds before its first
    // icon; a completed expansion deletes it.
    char probe[path_buffer_size] = "dummy";
    make_data_path_in_place(probe);
    PackOutput out;
    if (!open_pack_output(out, probe)) {
        post_command_line_message("Not able to write icons files - check permissions", false);
        return false;
    }
    auto w = std::make_unique<RecordWriter>();
    const std::string old_stamp = read_pack_marker_stamp(pack_path_in_folder(folder, "icons.exp"), "II");
    const std::string pack_path = pack_path_in_folder(folder, "icons.all");
    FILE* pack = fopen_utf8(pack_path.c_str(), "rb");
    if (!pack) {
        close_pack_output(out, *w);
        return false;
    }
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_file(*r, pack);   // plain or scrambled, as its first byte says
    show_record_begin(*r);
    show_record_writer_to_file(*w, out.file);
    show_record_start_scrambling(*w);
    set_activity_holdoff(300);
    auto stop = [&](bool result) {
        set_activity_holdoff(0);
        std::fclose(pack);
        close_pack_output(out, *w);
        return result;
    };
    std::string stamp;
    bool first = true;
    int copied = 0, icons = 0;
    char letters[record_field_capacity];
    while (show_record_read_line_copy(*r, out ? w.get() : nullptr, letters)) {
        if (std::strcmp(letters, "II") != 0) {
            if (!out) continue;
            show_record_copy_record(*r, *w);
            if (++copied % 100 == 0) {
                char text[64];
                std::snprintf(text, sizeof text, "%i...Expanding icons library", copied);
                post_command_line_message(text, false);
            }
            continue;
        }
        char name[pack_text_size], record_stamp[pack_text_size];
        read_pack_entry_header(*r, name, record_stamp);
        if (first) stamp = record_stamp, first = false;
        if (!old_stamp.empty() && strcasecmp(old_stamp.c_str(), record_stamp) == 0) return stop(false);
        close_pack_output(out, *w);
        // Names come from the pack: only a plain icon file name of this folder may become a path.
        // Its records are passed over until the next icon.
        if (const char* why = name[0] == '.' ? "no icon name" : refused_icon_file_name(name)) {
            log_printf("Skipped icon %s (%s) in %s", name, why, pack_path.c_str());
            continue;
        }
        if (!open_pack_output(out, pack_path_in_folder(folder, name))) {
            log_printf("Could not open %s", pack_path_in_folder(folder, name).c_str());
            continue;
        }
        // The icon file starts with its own first line: the rest of the II line stays behind, so
        // the file's first byte is scrambled and tells the reader so.
        show_record_skip_record(*r);
        r->position = r->line_length;
        show_record_writer_to_file(*w, out.file);
        show_record_start_scrambling(*w);
        ++icons;
    }
    stop(true);
    remove_utf8(probe);
    if (!write_pack_marker(pack_path_in_folder(folder, "icons.exp"), "II", "All icons", stamp))
        log_printf("Could not write %s", pack_path_in_folder(folder, "icons.exp").c_str());
    return icons > 0;
}

