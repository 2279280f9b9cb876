#pragma once
// Groups (G, g), grids (R) and execute grids (M with their N items) as show records.
#include <cstdint>

struct RecordReader;
struct RecordWriter;
struct Group;
struct Grid;
struct ExecGrid;
struct ExecGridItem;

// What an execute-grid page and item carry beyond the show model's ExecGrid and ExecGridItem.
// The page fields live in exec_grid_page_fields (by number); an item's fields are its data block.
struct ExecGridPageFields {
    char name[16];
    char wallpaper[160];
    uint32_t change_counter;
};
extern ExecGridPageFields exec_grid_page_fields[101];

struct ExecGridItemFields {
    uint32_t flags;
    uint32_t reference;   // number of the referenced object - 1 (kinds 13 and 14: as it stands)
    uint32_t parameter;
    uint16_t link;
    char name[16];
    char bitmap[160];     // empty: none
    uint32_t word;
};
// The fields of an item read from a file; null for an item made elsewhere without them.
ExecGridItemFields* exec_item_fields(ExecGridItem* item);

// replace false (show load): a number already taken is refused; true (sync): it is replaced.
Group* read_group_record(RecordReader& r, bool replace);
int write_group_record(RecordWriter& w, const Group* group);
int write_all_groups(RecordWriter& w);

Grid* read_grid_record(RecordReader& r, bool replace);
int write_grid_record(RecordWriter& w, uint32_t number, bool selected_only);
int write_all_grid_records(RecordWriter& w);

// An exec grid of the same number is always replaced, with its items.
ExecGrid* read_exec_grid_record(RecordReader& r);
ExecGridItem* read_exec_grid_item_record(RecordReader& r);
int write_exec_grid_records(RecordWriter& w, uint32_t number);
int write_all_exec_grids(RecordWriter& w);
void clear_exec_grids();
