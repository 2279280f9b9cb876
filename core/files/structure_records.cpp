/*
 * Turns groups, grids and execute grids into text records and back, and puts what it reads into
 * the group, grid and execute grid tables. A reader takes the fields in file order, checks number
 * and size before it allocates, fills a new object outside the table and swaps it in only if the
 * record did not fail. The show file's version decides which later fields are expected, while the
 * writers put out the full set, so a reader and its writer must change together. Execute grid
 * items are records of their own that find their grid by number, so the grid has to be read first.
 */
#include "core/files/structure_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "core/files/record_fields.h"
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/show/channel_slots.h"
#include "core/show/group_seam.h"
#include "core/show/head_icons.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"

namespace {

// Compared with the width as the header holds it, before that is narrowed to 16 bits.
constexpr uint32_t max_grid_width = 1024;
// An execute page is a screen of buttons; this bounds the cell array a damaged file can ask for.
constexpr uint64_t max_exec_grid_cells = 65536;

// A channel slot without a personality counts as unpatched, and a group drops such members on
// reading.
bool patched_member(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    return s && s->personality;
}

// A channel number that is not valid becomes 0, meaning none. The cell itself stays, because its
// index is its place in the grid.
uint32_t cell_channel(uint32_t ch) { return valid_channel(ch) ? ch : 0; }

}  // namespace

// Groups.

void read_group_record_tail(RecordReader& r, Group* g) {
    // The members must be filled in before this runs, as the icon fall-back looks at the first
    // one. A field newer than the file is given a default without reading, or the fields after it
    // would be taken from the wrong place. A version 40 file, for example, yields the icon and the
    // change counter, no subselection and a stored word of 0.
    const uint16_t v = r.show_file_version;
    g->icon = v >= 20 ? show_record_read_hex32(r) : 0;
    g->change_counter = v >= 36 ? int32_t(loaded_change_count(show_record_read_hex32(r))) : 1;
    // The icon of the group's first head, as the group that is not entered yet would give it.
    if (g->icon == 0 && g->member_count) g->icon = head_icon_id(g->members[0]);
    if (v > 71) {
        const uint16_t n = show_record_read_hex(r);
        if (n && record_count_fits(r, n, 1, 0xffff)) {
            auto* list = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
            // The entries are read even when the allocation failed, so that the stored word after
            // them is still found.
            for (uint32_t i = 0; i < n && record_has_more(r); ++i) {
                const int32_t e = show_record_read_int(r);
                if (list) list[i] = uint32_t(e);
            }
            if (list) {
                // The group takes over the list. Entries that were not reached stay 0 from calloc.
                g->subselection = list;
                g->subselection_count = n;
            }
        }
    }
    g->stored_word = v > 78 ? show_record_read_hex32(r) : 0;
}

Group* read_group_record(RecordReader& r, bool replace) {
    const uint32_t number = show_record_read_hex32(r);
    char name[16];
    show_record_read_text(r, name, sizeof name);
    const uint32_t count = show_record_read_hex32(r);
    if (number == 0 || number > max_groups) {
        show_record_parse_error(r, "Group id out of range");
        return nullptr;
    }
    // A group being replaced goes only once the new one has been read whole.
    Group* const old = group_table[number];
    if (old && !replace) {
        show_record_parse_error(r, "Group already allocated");
        return nullptr;
    }
    // The count comes from the file and sizes the allocation below, so it is held to the number of
    // patch channels first.
    if (!record_count_fits(r, count, 1, patch_channel_count())) return nullptr;
    Group* g = new_group(uint16_t(number), count);
    if (!g) return nullptr;
    std::snprintf(g->name, sizeof g->name, "%s", name);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count && record_has_more(r); ++i) {
        const uint32_t ch = show_record_read_hex32(r);
        // Unpatched channels are left out and the rest close up: with channels 5, 9 and 7 where 9
        // is unpatched, the members become 5 and 7 and the count 2.
        if (patched_member(ch)) g->members[kept++] = ch;
    }
    g->member_count = kept;
    read_group_record_tail(r, g);
    // The new group is not in the table yet, so freeing it is enough and a group already under
    // this number stays as it was.
    if (r.record_failed) {
        free_group(g);
        return nullptr;
    }
    if (old) free_group(old);
    group_table[number] = g;
    return g;
}

int write_group_record(RecordWriter& w, const Group* g) {
    if (!g) return 0;
    // Ids up to 200 are written under "G", higher ones under "g". Members go out in hex but the
    // subselection in signed decimal, as the reader expects of each.
    show_record_printf(w, "%s,%04x,\"%s\",%x,", g->id <= 200 ? "G" : "g", g->id, show_record_text(w, g->name, 15),
                       g->member_count);
    for (uint32_t i = 0; i < g->member_count; ++i) show_record_printf(w, "%x,", g->members[i]);
    show_record_printf(w, "%08x,\r\n%08x,", g->icon, uint32_t(g->change_counter));
    if (g->subselection_count && g->subselection) {
        // The reader takes this count as 16 bits, so the same mask limits both the count and the
        // loop, and the two agree.
        show_record_printf(w, "%04x,\r\n", g->subselection_count & 0xffff);
        for (uint32_t i = 0; i < (g->subselection_count & 0xffff); ++i)
            show_record_printf(w, "%i,", int32_t(g->subselection[i]));
    } else {
        show_record_printf(w, "0,\r\n");
    }
    show_record_printf(w, "%08x;\r\n\r\n", g->stored_word);
    return 1;
}

int write_all_groups(RecordWriter& w) {
    // Numbers without a group hold null, for which nothing is written.
    for (uint32_t n = 1; n <= max_groups; ++n) write_group_record(w, group_table[n]);
    return 1;
}

// Grids.

GridRecordHeader read_grid_record_header(RecordReader& r, bool wide_size) {
    GridRecordHeader h;
    h.number = show_record_read_hex32(r);
    show_record_read_text(r, h.name, sizeof h.name);
    h.flags = uint16_t(show_record_read_hex32(r) & 0xffff);
    // Either form takes one field each for width and height, so what follows lines up the same.
    // The limits are checked in read_grid_record_body.
    h.width = wide_size ? show_record_read_hex32(r) : show_record_read_hex(r);
    h.height = wide_size ? show_record_read_hex32(r) : show_record_read_hex(r);
    return h;
}

Grid* read_grid_record(RecordReader& r, bool replace) {
    const GridRecordHeader h = read_grid_record_header(r);
    const uint32_t number = h.number;
    if (number == 0 || number > max_grid_number) {
        show_record_parse_error(r, "Grid id out of range");
        return nullptr;
    }
    // A grid being replaced goes only once the new one has been read whole.
    if (grid_table[number] && !replace) {
        show_record_parse_error(r, "Grid already allocated");
        return nullptr;
    }
    Grid* g = read_grid_record_body(r, h, uint16_t(number));
    if (!g) return nullptr;
    // The whole record is parsed before the lock is taken, so others waiting on this grid's lock
    // wait only for the swap.
    GridWriteLocker lock(&grid_locks[number]);
    if (grid_table[number]) free_grid(grid_table[number]);
    grid_table[number] = g;
    return g;
}

// Leaves the grid table alone: the caller owns the grid that comes back and must store or free it.
Grid* read_grid_record_body(RecordReader& r, const GridRecordHeader& h, uint16_t number) {
    const char* name = h.name;
    const uint16_t flags = h.flags;
    // Multiplied in 64 bits because the sizes are still unchecked here: 65536 by 65536 would wrap
    // to 0 in 32 bits. A grid may not have more cells than the patch has channels, so with 4096
    // channels 64 by 64 passes and 65 by 64, which is 4160, does not.
    const uint64_t cells = uint64_t(h.width) * h.height;
    if (h.width > max_grid_width || h.height > 0xffff || cells > patch_channel_count()) {
        show_record_parse_error(r, "Grid size too big");
        return nullptr;
    }
    const uint16_t width = uint16_t(h.width), height = uint16_t(h.height);
    // Each cell takes six fields in the loop below: the head, three colour channels, the intensity
    // channel and the flags.
    if (!record_count_fits(r, cells, 6, patch_channel_count())) return nullptr;
    Grid* g = new_grid(number, width, height, height);
    if (!g) return nullptr;
    g->flags = flags;
    std::snprintf(g->name, sizeof g->name, "%s", name);
    for (uint64_t i = 0; i < cells; ++i) {
        GridCell& c = g->cells[i];
        const uint32_t head = show_record_read_hex32(r);
        // A head number that is too high is lowered to the maximum instead of failing the record.
        c.head = head > max_head_number ? max_head_number : head;
        for (uint32_t& ch : c.colour) ch = cell_channel(show_record_read_hex32(r));
        c.intensity = cell_channel(show_record_read_hex32(r));
        c.flags = show_record_read_hex(r);
    }
    const uint16_t v = r.show_file_version;
    g->extra_c = v >= 20 ? int32_t(show_record_read_hex32(r)) : 0;
    g->change_counter = v >= 36 ? int32_t(loaded_change_count(show_record_read_hex32(r))) : 1;
    // Rotations form a second run over the cells, after the counter, and not a seventh field of
    // each cell.
    if (v > 44)
        for (uint64_t i = 0; i < cells; ++i) g->cells[i].rotation = show_record_read_hex(r);
    if (v > 58) {
        g->depth = show_record_read_hex(r);
        g->layer = show_record_read_hex(r);
    }
    if (v > 73) {
        g->feed_setting = int16_t(show_record_read_hex(r));
        for (float& f : g->feed_options) f = show_record_read_float(r);
        if (v > 84) {
            for (float& f : g->bounds) f = show_record_read_float(r);
            const uint32_t count = show_record_read_hex32(r);
            if (!record_count_fits(r, count, 5, UINT32_MAX)) {
                free_grid(g);
                return nullptr;
            }
            // The array is sized by the cells, not by the count in the file. With 4 cells and 6
            // positions the last two are read but not stored, which keeps the index within the
            // array.
            if (count) g->positions = new_grid_positions(uint32_t(cells));
            for (uint64_t i = 0; i < count && record_has_more(r); ++i) {
                GridCellPosition p{};
                p.zero = show_record_read_hex32(r);
                p.x = show_record_read_float(r);
                p.y = show_record_read_float(r);
                p.c = show_record_read_float(r);
                p.d = show_record_read_float(r);
                if (g->positions && i < cells) g->positions[i] = p;
            }
        }
    } else {
        // Files up to version 73 carry no feed fields, so the options get fixed values. The media
        // feed flag came with the header and is cleared, since no feed settings were read to go
        // with it.
        g->feed_options[0] = g->feed_options[1] = 0;
        for (int i = 2; i < 8; ++i) g->feed_options[i] = 1.0f;
        g->flags &= ~grid_media_feed;
    }
    // One check here covers the reads above; a failed record gives up the half-filled grid.
    if (r.record_failed) {
        free_grid(g);
        return nullptr;
    }
    return g;
}

namespace {

bool cell_selected(const GridCell& c) {
    // The intensity channel speaks for the cell, or else its first colour channel that is not 0:
    // with intensity 0 and colours 0, 12 and 13 the key is 12. A cell without channels counts as
    // not selected.
    uint32_t key = c.intensity;
    for (int i = 0; i < 3 && !key; ++i) key = c.colour[i];
    const ChannelSlot* s = key ? slot_of(key) : nullptr;
    // This model keeps the patched-list mark in the same word, so the selected bit decides.
    return s && (s->selection_flags & SEL_SELECTED);
}

}  // namespace

int write_grid_record(RecordWriter& w, uint32_t number, bool selected_only) {
    const Grid* g = number >= 1 && number <= max_grid_number ? grid_table[number] : nullptr;
    if (!g || !g->cells) return 0;
    const uint64_t cells = uint64_t(g->width) * g->height;
    show_record_printf(w, "R,%04x,\"%s\",%08x,%04x,%04x,\r\n", number, show_record_text(w, g->name, 15), g->flags,
                       g->width, g->height);
    for (uint64_t i = 0; i < cells; ++i) {
        const GridCell& c = g->cells[i];
        // An unselected cell is written as zeros instead of being left out, so the cells after it
        // keep their index. Rotations and positions are written for all cells either way.
        if (selected_only && !cell_selected(c))
            show_record_printf(w, "0,0,0,0,0,0,\r\n");
        else
            show_record_printf(w, "%x,%x,%x,%x,%x,%x,\r\n", c.head, c.colour[0], c.colour[1], c.colour[2], c.intensity,
                               c.flags);
    }
    show_record_printf(w, "%08x,\r\n%08x,", uint32_t(g->extra_c), uint32_t(g->change_counter));
    for (uint32_t row = 0; row < g->height; ++row) {
        // This is the index order the reader uses: in a grid 4 wide, row 1 and column 2 give cell
        // 6.
        for (uint32_t col = 0; col < g->width; ++col)
            show_record_printf(w, "%04x,", g->cells[uint64_t(row) * g->width + col].rotation);
        show_record_printf(w, "\r\n");
    }
    show_record_printf(w, "%04x,%04x,%04x,", g->depth, g->layer, uint16_t(g->feed_setting));
    for (float f : g->feed_options) show_record_printf(w, "%f,", double(f));
    show_record_printf(w, "\r\n");
    for (float f : g->bounds) show_record_printf(w, "%f,", double(f));
    if (g->positions) {
        show_record_printf(w, "%08x,\r\n", uint32_t(cells));
        for (uint64_t i = 0; i < cells; ++i) {
            const GridCellPosition& p = g->positions[i];
            // Positions keep two decimals in the file, so 0.126 comes back as 0.13.
            show_record_printf(w, "%08x,%2.2f,%2.2f,%2.2f,%2.2f,\r\n", p.zero, double(p.x), double(p.y), double(p.c),
                               double(p.d));
        }
    } else {
        // With a count of 0 the reader makes no positions array.
        show_record_printf(w, "0,");
    }
    show_record_printf(w, ";\r\n\r\n");
    return 1;
}

int write_all_grid_records(RecordWriter& w) {
    for (uint32_t n = 1; n <= max_grid_number; ++n) write_grid_record(w, n, false);
    return 1;
}

// Execute grids.

ExecGrid* read_exec_grid_record(RecordReader& r) {
    // There is no replace choice here: a grid already under this number gives way, but only to a
    // record that was read whole.
    ExecGrid* g = read_exec_grid_record_aside(r);
    if (!g) return nullptr;
    free_exec_grid(exec_grid_table[g->id]);
    exec_grid_table[g->id] = g;
    return g;
}

ExecGrid* read_exec_grid_record_aside(RecordReader& r) {
    const uint32_t number = show_record_read_hex32(r);
    char name[16];
    show_record_read_text(r, name, sizeof name);
    const uint32_t flags = show_record_read_hex32(r);
    const uint16_t width = show_record_read_hex(r);
    const uint16_t height = show_record_read_hex(r);
    const uint16_t rows = show_record_read_hex(r);
    const uint16_t columns = show_record_read_hex(r);
    // Number 0 is accepted, unlike for groups and grids, so loops over this table start at 0.
    if (number > max_exec_grids) {
        show_record_parse_error(r, "Exec grid id out of range");
        return nullptr;
    }
    // The limit itself is allowed: 256 by 256 is 65536 cells and passes, 257 by 256 is 65792 and
    // fails.
    if (uint64_t(rows) * columns > max_exec_grid_cells) {
        show_record_parse_error(r, "Exec grid size too big");
        return nullptr;
    }
    ExecGrid* g = new_exec_grid(uint16_t(number), rows, columns);
    if (!g) return nullptr;
    g->flags = flags;
    g->default_width = width;
    g->default_height = height;
    std::snprintf(g->name, sizeof g->name, "%s", name);
    show_record_read_text(r, g->wallpaper, sizeof g->wallpaper);
    g->change_counter = r.show_file_version > 35 ? loaded_change_count(show_record_read_hex32(r)) : 1;
    g->owner_user = r.show_file_version > 83 ? show_record_read_hex(r) : 0;
    if (r.record_failed) {
        free_exec_grid(g);
        return nullptr;
    }
    return g;
}

namespace {

// Doubled slashes after the first character become one; a leading "//" stays.
void single_slashes(char* text) {
    // Works in place, as the write position cannot overtake the read position. "img//a///b"
    // becomes "img/a/b" and "//srv//x" becomes "//srv/x". An empty text must return here because
    // the loop starts at the second character.
    if (!text[0]) return;
    char* out = text + 1;
    for (const char* in = text + 1; *in; ++in)
        if (!(*in == '/' && out[-1] == '/' && out - 1 != text)) *out++ = *in;
    *out = 0;
}

}  // namespace

ExecGridItem* read_exec_grid_item_fields(RecordReader& r, ExecGrid* g, bool single_slash_bitmap) {
    const uint16_t cell = show_record_read_hex(r);
    const uint32_t flags = show_record_read_hex32(r);
    const uint16_t kind = show_record_read_hex(r);
    const uint32_t reference = show_record_read_hex32(r);
    const uint32_t parameter = show_record_read_hex32(r);
    // A grid of 4 rows and 5 columns has cells 0 to 19. An item outside is dropped without raising
    // a parse error here.
    if (cell >= uint32_t(g->rows) * g->columns) return nullptr;
    ExecGridItem* item = new_exec_grid_item(cell);
    if (!item) return nullptr;
    item->flags = flags;
    item->kind = kind;
    item->reference = reference;
    item->parameter = parameter;
    item->link = show_record_read_hex(r);
    show_record_read_text(r, item->name, sizeof item->name);
    // Read at full field length first, so that doubled slashes are removed before the text is cut
    // to the item's size.
    char bitmap[record_field_capacity];
    show_record_read_text(r, bitmap, sizeof bitmap);
    if (single_slash_bitmap) single_slashes(bitmap);
    // The text "(null)", in upper or lower case, is treated as no bitmap.
    if (bitmap[0] && strcasecmp(bitmap, "(null)") != 0) std::snprintf(item->bitmap, sizeof item->bitmap, "%s", bitmap);
    item->word = show_record_read_hex32(r);
    if (r.record_failed) {
        free_exec_grid_item(item);
        return nullptr;
    }
    // The item goes to the end of its cell's chain. The writer walks the chain from the front, so
    // items sharing a cell keep their order through save and load.
    ExecGridItem** link = &g->cells[cell];
    while (*link) link = &(*link)->next;
    *link = item;
    return item;
}

ExecGridItem* read_exec_grid_item_record(RecordReader& r) {
    const uint32_t number = show_record_read_hex32(r);
    ExecGrid* g = number <= max_exec_grids ? exec_grid_table[number] : nullptr;
    return g ? read_exec_grid_item_fields(r, g) : nullptr;
}

ExecGridItem* read_exec_grid_item_record_of(RecordReader& r, ExecGrid* g) {
    // Serves a grid that may not be in the table yet, so the record's number is compared with the
    // given grid instead of being looked up.
    if (show_record_read_hex32(r) != g->id) {
        show_record_parse_error(r, "Exec grid item of another grid");
        return nullptr;
    }
    return read_exec_grid_item_fields(r, g);
}

int write_exec_grid_records(RecordWriter& w, uint32_t number) {
    ExecGrid* g = number <= max_exec_grids ? exec_grid_table[number] : nullptr;
    if (!g) return 0;
    show_record_printf(w, "M,%04x,\"%s\",%08x,%04x,%04x,%04x,%04x,\"%s\",%08x,%04x;\r\n", number,
                       show_record_text(w, g->name, 15), g->flags, g->default_width, g->default_height, g->rows,
                       g->columns, show_record_text(w, g->wallpaper, 140), loaded_change_count(g->change_counter),
                       g->owner_user);
    // The items follow their grid's own record, since reading an item looks the grid up by number.
    // An empty cell writes nothing.
    for (uint32_t c = 0; c < uint32_t(g->rows) * g->columns; ++c)
        for (const ExecGridItem* i = g->cells[c]; i; i = i->next)
            show_record_printf(w, "N,%04x,%04x,%08x,%04x,%08x,%08x,%04x,\"%s\",\"%s\",%08x;\r\n", number, c, i->flags,
                               i->kind, i->reference, i->parameter, i->link, show_record_text(w, i->name, 15),
                               show_record_text(w, i->bitmap, 140), i->word);
    return 1;
}

int write_all_exec_grids(RecordWriter& w) {
    for (uint32_t n = 0; n <= max_exec_grids; ++n) write_exec_grid_records(w, n);
    return 1;
}

void clear_exec_grids() {
    for (uint32_t n = 0; n <= max_exec_grids; ++n) {
        free_exec_grid(exec_grid_table[n]);
        // Without this, the next grid record read under the number would free the old grid a
        // second time.
        exec_grid_table[n] = nullptr;
    }
}
