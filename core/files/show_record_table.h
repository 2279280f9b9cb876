#pragma once
// Which loader reads each record kind of a show file, and which writer writes each section that
// belongs to another subsystem. Kinds whose loader is not registered are skipped by the load;
// sections without a writer are left out of the save. Their owners register them at start-up.
#include <cstdint>

struct RecordReader;
struct RecordWriter;

// Reads one record whose letters have been read; 0 marks the record failed.
using ShowRecordLoader = int (*)(RecordReader& r, const char* letters);
using ShowSectionWriter = void (*)(RecordWriter& w);

// Registered by letter (the first letter decides, as the load dispatches).
void set_show_record_loader(char letter, ShowRecordLoader loader);
ShowRecordLoader show_record_loader(char letter);

// Sections of a show file written by other subsystems, in file order.
enum class ShowSection {
    settings,          // T
    options,           // Y, K, Z (after the layout capture)
    media_server,      // E1
    curves,            // U
    personalities,     // P
    patch,             // L
    layout_items,      // H
    groups,            // G
    texts,             // A
    grids,             // R
    exec_grids,        // M, N
    automations,       // D
    playback_status,   // J
    users_and_rdm,     // u, r
    count
};
void set_show_section_writer(ShowSection section, ShowSectionWriter writer);
void write_show_section(RecordWriter& w, ShowSection section);

// Tables of other subsystems that a new show or a load must start from empty; each owner registers
// its clear once (a clear registered twice runs once). clear_show_file_tables runs them all.
using ShowTableClearer = void (*)();
void add_show_table_clearer(ShowTableClearer clearer);
void run_show_table_clearers();

// The loaders and writers of this folder's own records, registered once.
void register_show_file_records();
