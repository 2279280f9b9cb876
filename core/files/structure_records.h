#pragma once
// Groups (G, g), grids (R) and execute grids (M with their N items) as show records.
#include <cstdint>

struct RecordReader;
struct RecordWriter;
struct Group;
struct Grid;
struct ExecGrid;
struct ExecGridItem;

// replace false (show load): a number already taken is refused; true (sync): it is replaced.
Group* read_group_record(RecordReader& r, bool replace);
// What follows a G record's members, by file version: icon, change counter, sub-selection and
// the stored word.
void read_group_record_tail(RecordReader& r, Group* g);
int write_group_record(RecordWriter& w, const Group* group);
int write_all_groups(RecordWriter& w);

Grid* read_grid_record(RecordReader& r, bool replace);
// A grid record in two steps, for readers that number the grid themselves: the fields ahead of
// the cells, then the cells and the rest as a grid of the given number, not yet in the table.
struct GridRecordHeader {
    uint32_t number = 0;
    char name[16] = {};
    uint16_t flags = 0;
    uint32_t width = 0, height = 0;
};
// A show load reads the width and height as 16-bit fields; an import takes them as 32-bit ones,
// and a height beyond 16 bits is then a grid too big.
GridRecordHeader read_grid_record_header(RecordReader& r, bool wide_size = false);
Grid* read_grid_record_body(RecordReader& r, const GridRecordHeader& h, uint16_t number);
int write_grid_record(RecordWriter& w, uint32_t number, bool selected_only);
int write_all_grid_records(RecordWriter& w);

// An exec grid of the same number is always replaced, with its items.
ExecGrid* read_exec_grid_record(RecordReader& r);
// The grid of an M record, not put in the table (the caller owns it); null when damaged.
ExecGrid* read_exec_grid_record_aside(RecordReader& r);
ExecGridItem* read_exec_grid_item_record(RecordReader& r);
// The fields after the grid number, as an item appended to its cell of g.
// An imported item keeps its bitmap text as written; a loaded one has doubled slashes made single.
ExecGridItem* read_exec_grid_item_fields(RecordReader& r, ExecGrid* g, bool single_slash_bitmap = true);
// An N record taken only as an item of g: one naming another grid fails the record.
ExecGridItem* read_exec_grid_item_record_of(RecordReader& r, ExecGrid* g);
int write_exec_grid_records(RecordWriter& w, uint32_t number);
int write_all_exec_grids(RecordWriter& w);
void clear_exec_grids();
