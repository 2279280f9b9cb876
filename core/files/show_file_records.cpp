/*
 * Connects the record letters of cues, stacks, pages, palettes, FX and waves with their loaders.
 * Small adapters give every loader the one signature the table takes, with fixed options and an
 * int result, and register_show_file_records enters them; until it has run, a lookup of these
 * letters does not find them.
 */
#include "core/files/cue_records.h"
#include "core/files/fx_records.h"
#include "core/files/palette_records.h"
#include "core/files/show_record_table.h"
#include "core/files/stack_records.h"

namespace {

int cue_loader(RecordReader& r, const char*) { return load_cue_record(r, false, nullptr, false) ? 1 : 0; }
int reduced_cue_loader(RecordReader& r, const char*) {
    return load_reduced_cue_record(r, false, nullptr, false, false) ? 1 : 0;
}
int stack_loader(RecordReader& r, const char*) { return load_stack_record(r, false); }
int page_loader(RecordReader& r, const char*) { return load_page_record(r); }
int current_pages_loader(RecordReader& r, const char*) { return load_current_pages_record(r); }
int palette_loader(RecordReader& r, const char*) { return load_palette_record(r, false); }
int reduced_palette_loader(RecordReader& r, const char*) { return load_reduced_palette_record(r, false, false); }
int fx_loader(RecordReader& r, const char*) { return load_fx_record(r, nullptr, false); }
int wave_loader(RecordReader& r, const char*) {
    // The loader has to be given a place for the file's wave id; here nothing needs the id
    // afterwards.
    uint16_t file_id;
    return load_wave_record(r, true, &file_id, false, false) ? 1 : 0;
}

}  // namespace

// Upper and lower case are separate entries: S is a full cue and s a reduced one, likewise F and f
// for palettes.
void register_show_file_records() {
    set_show_record_loader('S', cue_loader);
    set_show_record_loader('s', reduced_cue_loader);
    set_show_record_loader('C', stack_loader);
    set_show_record_loader('B', page_loader);
    set_show_record_loader('Q', current_pages_loader);
    set_show_record_loader('F', palette_loader);
    set_show_record_loader('f', reduced_palette_loader);
    set_show_record_loader('W', wave_loader);
    set_show_record_loader('X', fx_loader);
}
