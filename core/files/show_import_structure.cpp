// Grids, exec grids with their items and key macros of an imported show: each takes a free
// number where its own is taken, and what it refers to follows through the import tables.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

#include "core/files/record_reader.h"
#include "core/files/show_import.h"
#include "core/files/small_show_records.h"
#include "core/files/structure_records.h"
#include "core/input/shell_state.h"
#include "core/programmer/free_numbers.h"
#include "core/programmer/palette_table.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"

namespace {

ShowImportTables& tables() { return show_import_tables; }

// Numbers 1 to 100 are user grids. A higher number belongs to a group and is 100 plus the group's
// number, so group 5 has grid 105.
constexpr uint32_t max_user_grid = 100;

// Gives 0 for a channel beyond the end of the import's channel table, so a damaged number never
// indexes past it.
uint32_t translated_channel(uint32_t channel) {
    const auto& t = tables().channels;
    return channel < t.size() ? t[channel] : 0;
}

// The current show's object of the number the import made of a referenced one.
bool object_exists(uint16_t kind, uint32_t number) {
    // Each case tests the range before it indexes, because the number comes from an import table
    // and not from the object table itself. An unlisted kind counts as absent.
    switch (kind) {
        case 1: return number <= max_key_macros && key_macro_table[number];
        case 2: return number <= max_cue_stack_number && cue_stack_table[number];
        case 3: return number <= max_cue_number && cue_table[number];
        case 4: return number <= max_fx_number && fx_table[number];
        case 5: return number <= max_groups && group_table[number];
        default: break;
    }
    return false;
}

// The import table of an exec item kind that refers to a numbered object; null for the kinds
// whose reference stays as it is. Palette kinds: intensity 15, position 8, colour 6, beam 7.
const uint16_t* reference_table(uint16_t kind, uint32_t* size, int* palette_type) {
    // The palette type is one-based, so that 0 can tell the caller to check the object with
    // object_exists instead of in the palette tables. The size is set only when a table is
    // returned; on null the caller must not use it.
    ShowImportTables& t = tables();
    *palette_type = 0;
    switch (kind) {
        case 1: *size = std::size(t.key_macros); return t.key_macros;
        case 2: *size = std::size(t.stacks); return t.stacks;
        case 3: *size = std::size(t.cues); return t.cues;
        case 4: *size = std::size(t.fx); return t.fx;
        case 5: *size = std::size(t.groups); return t.groups;
        case 15: *palette_type = 1; break;
        case 8: *palette_type = 2; break;
        case 6: *palette_type = 3; break;
        case 7: *palette_type = 4; break;
        default: return nullptr;
    }
    *size = std::size(t.palettes[0]);
    return t.palettes[*palette_type - 1];
}

// Searches the item list of each cell through a pointer to the link itself, so the first item of a
// list is taken out the same way as a later one. The item is freed only once nothing in the list
// points to it.
void unlink_item(ExecGrid* g, ExecGridItem* item) {
    const uint32_t cells = uint32_t(g->rows) * g->columns;
    for (uint32_t c = 0; c < cells; ++c)
        for (ExecGridItem** link = &g->cells[c]; *link; link = &(*link)->next)
            if (*link == item) {
                *link = item->next;
                free_exec_grid_item(item);
                return;
            }
}

}  // namespace

Grid* import_grid_record(RecordReader& r) {
    const GridRecordHeader h = read_grid_record_header(r, true);
    uint32_t number = 0;
    if (h.number == 0 || h.number > max_grid_number) {
        show_record_parse_error(r, "Grid id out of range");
        return nullptr;
    }
    if (h.number <= max_user_grid) {
        number = find_free_grid_number(h.number);   // says "No free Grids" itself
        if (!number) {
            show_record_parse_error(r, "Out of grids");
            return nullptr;
        }
    } else {
        // The grid of a group follows the group's new number.
        const uint32_t group = h.number - max_user_grid;
        // Groups must have been imported before their grids, since the new number comes from their
        // table. If file group 5 became group 9, file grid 105 gives group 5 here and ends as grid
        // 109.
        const uint16_t to = group < std::size(tables().groups) ? tables().groups[group] : 0;
        if (!to) {
            show_record_parse_error(r, "No group for Group Grid id");
            return nullptr;
        }
        number = max_user_grid + to;
    }
    Grid* g = read_grid_record_body(r, h, uint16_t(number));
    if (!g) return nullptr;
    // Channels are translated while the grid is still outside grid_table, so the table never holds
    // it with the file's channel numbers.
    const uint64_t cells = uint64_t(g->width) * g->height;
    for (uint64_t i = 0; i < cells; ++i) {
        GridCell& c = g->cells[i];
        for (uint32_t& ch : c.colour) ch = translated_channel(ch);
        c.intensity = translated_channel(c.intensity);
    }
    // Held until the return, so freeing the old grid and storing the new one are a single step for
    // code that takes this lock. A group's number is not tested for being free, so a grid may
    // already stand there.
    GridWriteLocker lock(&grid_locks[number]);
    if (grid_table[number]) free_grid(grid_table[number]);
    grid_table[number] = g;
    return g;
}

ExecGrid* import_exec_grid_record(RecordReader& r) {
    ExecGrid* g = read_exec_grid_record_aside(r);   // says "Exec grid id out of range" itself
    if (!g) return nullptr;
    const uint16_t file_number = g->id;
    // The file's number is kept when it is free; otherwise 0 starts the search for the lowest free
    // one. With 1 to 3 taken, file grid 3 becomes 4.
    uint32_t number = exec_grid_table[file_number] ? 0 : file_number;
    for (uint32_t n = 1; !number && n < max_exec_grids; ++n)
        if (!exec_grid_table[n]) number = n;
    if (!number) {
        free_exec_grid(g);
        show_record_parse_error(r, "All grids already allocated");
        return nullptr;
    }
    g->id = uint16_t(number);
    g->owner_user = 0;   // an imported exec grid is for every user
    // Item records name their grid by the file's number and find it through this entry, so a grid
    // has to be imported before its items.
    tables().exec_grids[file_number] = uint16_t(number);
    exec_grid_table[number] = g;
    return g;
}

ExecGridItem* import_exec_grid_item_record(RecordReader& r) {
    const uint32_t file_grid = show_record_read_hex32(r);
    const uint16_t number = file_grid <= max_exec_grids ? tables().exec_grids[file_grid] : 0;
    ExecGrid* g = number ? exec_grid_table[number] : nullptr;
    if (!g) return nullptr;
    ExecGridItem* item = read_exec_grid_item_fields(r, g, false);
    if (!item) return nullptr;
    uint32_t size = 0;
    int palette_type = 0;
    const uint16_t* table = reference_table(item->kind, &size, &palette_type);
    if (!table) return item;
    // References are numbers less one.
    const uint32_t referenced = item->reference + 1;
    const uint16_t to = referenced < size ? table[referenced] : 0;
    // A translated number alone is not enough: the object must also exist now. Palette slots are
    // indexed by number less one, the other tables by the number itself.
    const bool present = to && (palette_type ? to <= palette_slots && palette_tables[palette_type - 1][to - 1]
                                             : object_exists(item->kind, to));
    if (!present) {
        // The item already belongs to the grid, so it has to leave its cell's list before it is
        // freed, or the list would keep a dangling pointer.
        unlink_item(g, item);
        return nullptr;
    }
    // Stored less one again: a reference of 4 means number 5, and if the import made that 12, 11
    // is written.
    item->reference = uint32_t(to) - 1;
    return item;
}

int import_key_macro_record(RecordReader& r) {
    const uint32_t file_number = show_record_read_hex32(r);
    if (file_number == 0 || file_number > max_key_macros) return 0;
    uint32_t number = key_macro_table[file_number] ? 0 : file_number;
    for (uint32_t n = 1; !number && n < max_key_macros; ++n)
        if (!key_macro_table[n]) number = n;
    if (!number) return 0;
    const int read = read_key_macro_fields(r, number);
    // Entered only when the macro was read and really stands in the table, so exec items are not
    // led to a number that holds nothing. Macros must come before the items that refer to them.
    if (read && key_macro_table[number]) tables().key_macros[file_number] = uint16_t(number);
    return read;
}
