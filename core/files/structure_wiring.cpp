/*
 * Connects record letters of a show file to the functions that read them, and show sections to the
 * functions that write them. The small adapters give readers and writers of different shapes one
 * common signature, drop the unused text argument and fix the replace choice for a show load.
 * register_show_structure_records puts them in the shared tables, so it has to run before a show
 * is loaded or saved through those tables. It also hands over clear_show_structure_tables, which
 * empties what the loaders filled.
 */
#include "core/files/structure_wiring.h"

#include "core/files/layout_records.h"
#include "core/files/record_reader.h"
#include "core/files/show_record_table.h"
#include "core/files/options_record.h"
#include "core/files/small_show_records.h"
#include "core/files/structure_records.h"
#include "core/input/key_macros.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/users.h"

namespace {

int layout_loader(RecordReader& r, const char*) { return read_layout_item_record(r, false); }
// The returned pointer becomes 1 or 0. With replace false, a second group under a number already
// in the table is refused, so the first one read stays.
int group_loader(RecordReader& r, const char*) { return read_group_record(r, false) ? 1 : 0; }
int grid_loader(RecordReader& r, const char*) { return read_grid_record(r, false) ? 1 : 0; }
// There is no replace choice here: a later exec grid takes the place of an earlier one with its
// number, so the last one read stays, unlike groups and grids.
int exec_grid_loader(RecordReader& r, const char*) { return read_exec_grid_record(r) ? 1 : 0; }
// A dropped item (its page or cell missing) is not a failed record.
int exec_item_loader(RecordReader& r, const char*) {
    read_exec_grid_item_record(r);
    return 1;
}
int view_loader(RecordReader& r, const char*) { return read_view_record(r, true); }
int automation_loader(RecordReader& r, const char*) { return read_automation_record(r, true, false) ? 1 : 0; }
int curve_loader(RecordReader& r, const char*) { return read_curve_record(r); }
int users_loader(RecordReader& r, const char*) { return read_users_record(r); }
int rdm_loader(RecordReader& r, const char*) { return read_rdm_devices_record(r, true, false); }
int key_macro_loader(RecordReader& r, const char*) { return read_key_macro_record(r, false); }
int text_loader(RecordReader& r, const char*) { return read_text_record(r); }

void layout_section(RecordWriter& w) { write_all_layout_items(w); }
void group_section(RecordWriter& w) { write_all_groups(w); }
void grid_section(RecordWriter& w) { write_all_grid_records(w); }
void exec_grid_section(RecordWriter& w) { write_all_exec_grids(w); }
void automation_section(RecordWriter& w) { write_all_automation(w); }
void curve_section(RecordWriter& w) { write_all_curves(w); }
void text_section(RecordWriter& w) { write_all_text_records(w); }
// One section holds two kinds of record, and the users go out ahead of the devices.
void users_and_rdm_section(RecordWriter& w) {
    write_users_record(w);
    write_rdm_devices_record(w);
}

}  // namespace

void register_show_structure_records() {
    // Letters are case sensitive: 'U' is a curve and 'u' the users, 'R' a grid and 'r' the RDM
    // devices. A new kind of record needs a letter not in this list.
    set_show_record_loader('H', layout_loader);
    set_show_record_loader('G', group_loader);
    set_show_record_loader('R', grid_loader);
    set_show_record_loader('M', exec_grid_loader);
    set_show_record_loader('N', exec_item_loader);
    set_show_record_loader('Z', view_loader);
    set_show_record_loader('D', automation_loader);
    set_show_record_loader('U', curve_loader);
    set_show_record_loader('u', users_loader);
    set_show_record_loader('r', rdm_loader);
    set_show_record_loader('K', key_macro_loader);
    set_show_record_loader('A', text_loader);
    set_show_section_writer(ShowSection::layout_items, layout_section);
    set_show_section_writer(ShowSection::groups, group_section);
    set_show_section_writer(ShowSection::grids, grid_section);
    set_show_section_writer(ShowSection::exec_grids, exec_grid_section);
    set_show_section_writer(ShowSection::automations, automation_section);
    set_show_section_writer(ShowSection::curves, curve_section);
    set_show_section_writer(ShowSection::texts, text_section);
    set_show_section_writer(ShowSection::users_and_rdm, users_and_rdm_section);
    set_show_section_writer(ShowSection::options, write_options_record);
    add_show_table_clearer(clear_show_structure_tables);
}

void clear_show_structure_tables() {
    clear_layout_items();
    clear_group_table();
    clear_grid_table();
    clear_exec_grids();
    clear_small_show_records();
    // The key macros are gone: no recording, insert or assignment goes on into one.
    reset_key_macro_state();
    clear_user_table();
}
