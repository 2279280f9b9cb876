#include "core/files/show_load.h"

#include "core/platform/start_hooks.h"

#include "core/input/console_log.h"

#include "core/services/file_access.h"
#include "core/files/record_reader.h"
#include "core/files/show_record_table.h"
#include "core/files/show_save.h"
#include "core/input/command_line_messages.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/undo.h"
#include "core/input/engine_tick_source.h"
#include "core/input/core_startup.h"
#include "core/files/show_file_hooks.h"
#include "core/heads/head_index.h"
#include "core/programmer/patch_handover.h"
#include "core/show/channel_slots.h"
#include "core/show/engine_post_seam.h"
#include "core/show/grid_fill.h"
#include "core/show/grid_store.h"
#include "core/show/layout_items.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/unused_head_types.h"
#include "core/show/users.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

ShowLoadState show_load_state;

namespace {

void reset_load_state() {
    uint16_t mask = show_load_state.settings_load_mask;
    std::memset(&show_load_state, 0, sizeof show_load_state);
    show_load_state.settings_load_mask = mask;
}

// V: version, product, software version, highest universe, show file format.
bool read_version_record(RecordReader& r) {
    r.show_file_version = show_record_read_hex(r);
    last_read_record_version = r.show_file_version;
    char product[record_field_capacity];
    show_record_read_text(r, product, sizeof product);
    show_record_read_hex32(r);
    uint16_t highest_universe = show_record_read_hex(r);
    r.show_file_flags = show_record_read_hex(r);
    int console_universes = console_universe_count;
    if (highest_universe >= console_universes) {
        char message[80];
        std::snprintf(message, sizeof message, "Show file has %i universes.  Console set to %i.",
                      highest_universe + 1, console_universes);
        show_record_parse_error(r, message);
        return false;
    }
    return true;
}

// One record by its letters; false when it failed.
bool dispatch_record(RecordReader& r, const char* letters, int load_settings) {
    char first = letters[0];
    switch (first) {
        case 'V': return read_version_record(r);
        case 'E':
            if (std::strcmp(letters, "E1") != 0) return true;
            break;
        case 'g':
            if (letters[1]) return true;
            first = 'G';
            break;
        case 'C':
            if (r.show_file_version < 2) return true;
            break;
        case 'F':
            if (r.show_file_version <= 2) return false;
            break;
        case 'T':
            if (!load_settings && !show_load_state.settings_load_mask) return true;
            if (ShowRecordLoader loader = show_record_loader('T')) loader(r, letters);
            if (show_load_state.settings_load_mask & 0x10) {
                notify_settings_changed();
            }
            return true;
        default: break;
    }
    ShowRecordLoader loader = show_record_loader(first);
    if (!loader) return true;
    return loader(r, letters) != 0;
}

// Reads records to the end of the text; false when any failed. damaged is set when a record
// held a field the reader could not take, also in a record whose loader goes on without it
// (settings, options): that show is not the one that was saved.
bool read_show_records(RecordReader& r, int load_settings, bool& damaged) {
    register_show_file_records();
    show_record_clear_last_error(r);
    show_record_begin(r);
    bool ok = true;
    int records = 0;
    char letters[record_field_capacity];
    while (!r.end_of_text && show_record_read_line(r, letters)) {
        // Letters that run into the end of the text: a record of ours was cut off there; other
        // trailing bytes (an old editor's end-of-file mark) are passed over as before.
        if (r.end_of_text) {
            if (letters[0] == 'V' || show_record_loader(letters[0])) {
                show_record_parse_error(r, "Show file ends inside a record");
                ok = false;
            }
            break;
        }
        ++records;
        if (!dispatch_record(r, letters, load_settings)) ok = false;
        if (r.record_failed) damaged = true;
        if (!r.record_ended) show_record_skip_record(r);
        // A record that runs into the end of the text was cut off, whether its loader or the
        // skip above met the end: what followed it in the file is missing.
        if (r.cut_off) {
            show_record_parse_error(r, "Show file ends inside a record");
            ok = false;
            break;
        }
    }
    // Text that holds no record at all is no show, even when nothing in it failed.
    if (records == 0 && (r.file ? r.block_bytes_read > 0 : r.memory_length > 0)) {
        show_record_parse_error(r, "Show file holds no records");
        ok = false;
    }
    return ok;
}

// ok: no record failed; damaged: some record held a field that could not be read.
void finish_load(bool ok, bool damaged) {
    rebuild_after_show_load();
    vis_update_flags |= layout_new_show;
    uint32_t tick = current_engine_tick();
    std::snprintf(show_save_state.last_save_text.text, sizeof show_save_state.last_save_text.text, "Show loaded");
    std::snprintf(show_save_state.last_backup_text.text, sizeof show_save_state.last_backup_text.text, "Show loaded");
    show_save_state.last_save_text.tick = show_save_state.last_backup_text.tick = tick;
    show_save_state.autosave_is_newest = false;
    // Either way the autosave must not put this show over the good copies.
    show_load_state.loaded_with_errors = !ok || damaged;
    if (show_load_state.loaded_with_errors) post_command_line_message("Show loaded with errors", true);
}

}  // namespace

void rebuild_after_show_load(bool importing) {
    rebuild_patch_indexes();
    refresh_all_grids();
    post_all_group_grids();
    build_all_group_grids();
    link_all_head_channels();
    restore_multipart_marks();
    refresh_head_attribute_info(0);
    if (!importing) select_start_user();
    apply_user_output_block();
    // The old show's levels leave the wire with it: the new patch starts from cleared channels.
    // An import adds to the show that plays, whose levels stay.
    if (!importing) clear_all_channels_in_engine();
    send_patch_to_engine();
    refresh_all_extra_address_links();
    recount_cue_references();
    // The engine takes the imported stacks as after any edit of the stack table.
    if (importing) refresh_playback_stacks();
    mark_loaded_head_files();
}

int load_show_file(const char* show_path, int load_settings) {
    // A copy: callers pass data_path_utf8's buffer, which the status file writes below reuse.
    const std::string kept_path = show_path ? show_path : "";
    const char* path = kept_path.c_str();
    reset_load_state();
    FILE* file = fopen_utf8(path, "rb");
    if (!file) {
        post_command_line_message("Can't open show file", true);
        return 0;
    }
    // The status file keeps naming the show it named until this one has read whole: a load that
    // fails, or a status write that fails on a full disk, must not leave it naming nothing.
    auto reader = std::make_unique<RecordReader>();
    show_record_reader_from_file(*reader, file);
    bool damaged = false;
    bool ok = read_show_records(*reader, load_settings, damaged);
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    if (ok && !damaged) {
        write_status_show_name(path);
        last_show_set_aside[0] = 0;
    } else if (reader->first_error_line) {
        // The log names the file and the first record that failed, whatever the message line shows.
        log_printf_plain("Could not load show file %s: Line %i : %s", path, reader->first_error_line, reader->first_error);
    } else {
        log_printf_plain("Could not load show file %s", path);
    }
    finish_load(ok, damaged);
    if (ok) show_load_hook(path);
    return ok ? 1 : 0;
}

int load_show_text(const char* text, size_t length, int load_settings) {
    reset_load_state();
    auto reader = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*reader, text, length, 0, 0);
    bool damaged = false;
    const bool ok = read_show_records(*reader, load_settings, damaged);
    finish_load(ok, damaged);
    return ok ? 1 : 0;
}

void confirm_show_loaded_with_errors() { show_load_state.loaded_with_errors = false; }

void clear_show_file_tables() {
    // An autosave in progress has written part of the old show; finishing it from the new tables
    // would mix two shows in one file, so it is abandoned first.
    abort_autosave();
    // The next unnamed show's backups take a name of their own.
    show_save_state.unnamed_backup_name[0] = 0;
    // The playbacks let go of the show's stacks (the engine's copies too) while they still exist.
    for (uint16_t p = 0; p < playback_count; ++p) unload_playback_stack(p);
    reset_playback_state();
    clear_cue_tables();
    clear_fx_tables();
    clear_palette_tables();
    clear_page_table();
    run_show_table_clearers();
    // With the patch gone the old show's head types are used by nobody: they go, so the next
    // show's head types get the ids its records prescribe. The head type the patch window or the
    // head editor holds stays, with the parts it needs.
    free_unused_personalities(false);
    // A record command or filter half set up for the old show does not carry into the next.
    reset_programmer_command_state();
    // UNDO must not bring the old show's programming into the next one.
    clear_undo_ring();
}
