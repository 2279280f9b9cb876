#pragma once
// Importing items of another show file into the current one. Each imported item takes a free
// number where its own is taken, and the import tables translate the file's numbers into the
// current show's for the records that come later.
#include <cstdint>
#include <vector>

struct RecordReader;

// The import options the operator chose (the setup window keeps them between imports).
constexpr uint32_t import_settings = 1u << 0, import_patch = 1u << 1, import_palettes = 1u << 2,
                   import_fx_library = 1u << 3, import_cues = 1u << 4, import_cue_stacks = 1u << 5,
                   import_playbacks = 1u << 6, import_grids = 1u << 7, import_curves = 1u << 8,
                   import_vis = 1u << 9, import_merge_heads = 1u << 10, import_merge_palettes = 1u << 11,
                   import_merge_cues = 1u << 12, import_merge_pages = 1u << 13, import_overwrite_cues = 1u << 14,
                   import_all_heads = 1u << 18, import_selected_heads = 1u << 19,
                   // Only cues of the current show with the import mark and the file cue's name
                   // are updated (the cue windows' IMPORT CUE).
                   import_marked_cues_only = 1u << 20;
extern uint32_t import_options;
// The options of loading palettes from another show: 0 takes everything; else bits 4-7 select
// the intensity, position, colour and beam palettes taken, "Group" brings the groups too, and
// with merged heads "Match Hd No" and "Expand Head Type" say which of the show's heads a file's
// head is.
extern uint32_t palette_load_options;
constexpr uint32_t palette_load_groups = 0x8, palette_match_head_number = 0x800, palette_expand_head_type = 0x1000;

// What the file's numbers became in the current show during one import (0: not imported).
struct ShowImportTables {
    std::vector<uint32_t> channels;   // channel count + 1 entries
    uint16_t personalities[101];
    uint16_t groups[5001];
    uint16_t head_counts[101];        // heads of each head type read so far
    uint16_t cues[5001];
    uint16_t stacks[2001];
    uint16_t waves[201];
    uint16_t fx[1001];
    uint16_t key_macros[501];
    uint16_t exec_grids[101];
    uint16_t palettes[4][1025];       // per palette type, by number
};
extern ShowImportTables show_import_tables;
// Where the search for free channels for the next imported head begins; kept between imports.
extern uint32_t import_placement_start;

// The V record of the file: its version and flags go into the reader; false when its highest
// universe is beyond the console's.
bool read_import_version_record(RecordReader& r, uint16_t* highest_universe);
// 1 when every imported record loaded; 0 when one failed, the file cannot be opened, or the
// options leave nothing to import ("Show not merged").
int import_show_items(const char* path);
// An L record of the imported file: patched at its channel or the next free run, or with "Merge
// Heads" matched to the head already patched at its channel. 1 when done.
int import_patch_channel_record(RecordReader& r);
// A G record: its own number when free, else the first free one; with "Merge Palettes" a group of
// the same name takes the members instead. Members translate through the channel table. The
// group, or null when it was not imported.
struct Group;
Group* import_group_record(RecordReader& r);

// An R record: a user grid takes the first free user grid from its number ("Out of grids" when
// none), a group's grid follows the group's new number ("No group for Group Grid id"); its cells'
// channels translate through the channel table.
struct Grid;
Grid* import_grid_record(RecordReader& r);
// An M record: its own number when free, else the first free one from 1 to 99 ("All grids
// already allocated" when none); the exec grid table maps the file's number to it.
struct ExecGrid;
ExecGrid* import_exec_grid_record(RecordReader& r);
// An N record of an imported exec grid: a reference to a key macro, stack, cue, FX, group or
// palette follows what the import made of it; an item whose object was not imported is dropped.
struct ExecGridItem;
ExecGridItem* import_exec_grid_item_record(RecordReader& r);
// A K record: its own number when free, else the first free one from 1 to 499. 1 when read.
int import_key_macro_record(RecordReader& r);

// An imported item left with nothing to play is dropped when the current show has patched heads
// or the patch comes along with the import.
bool import_drops_empty_items();

// The playback content of the imported file. Each returns 1 when the record was imported, merged
// or skipped as the options ask, 0 when it failed or was dropped.
int import_cue_record(RecordReader& r);      // S
int import_reduced_cue_record(RecordReader& r);  // s
int import_stack_record(RecordReader& r);    // C
int import_page_record(RecordReader& r);     // B
int import_fx_record(RecordReader& r);       // X
int import_palette_record(RecordReader& r);  // F
int import_reduced_palette_record(RecordReader& r);  // f

// The head types of a show file, as the operator chooses among them before an import of
// selected heads ("Sel Heads"): one entry per P record.
struct ImportHeadEntry {
    char text[40];              // "maker name (heads patched)" as the choice list shows it
    uint16_t personality_id;    // the loaded head type of the same names, 0 for none
    char manufacturer[50];
    char short_name[16];
    char mode[50];
    uint8_t flags;              // bit 0: import this head type
};
extern std::vector<ImportHeadEntry> show_file_head_list;
// Lists the head types of the show file (loaded_only: only those loaded here) and checks that
// its universes fit the console: 0 with "Show file has %i universes.  Console set to %i." when
// they do not, or "Can't open show file"; else 1.
int check_show_universe_count(const char* path, bool loaded_only);
// Whether an import takes the head type: always without "Sel Heads", else as its entry in the
// head list is marked (a head type the list does not hold is not taken).
bool import_personality_selected(const char* manufacturer, const char* short_name, const char* mode);
