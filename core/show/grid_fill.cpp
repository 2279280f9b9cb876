/*
 * Places heads into grid cells, builds the automatic grid of a group and records groups from a
 * grid's cells. Inserting walks the selection, or the whole patch when nothing is selected, with a
 * cell cursor that advances past what was placed; multi-element heads first search for a free
 * block, plain heads take the next free cell. Cells are written through the grid store's setters,
 * which lock the grid themselves, so callers must not hold its lock. After an insert the grid
 * loses its generated mark, is refreshed and then announced. The group recorders work through the
 * shared head selection and replace it.
 */
#include "core/show/grid_fill.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <cstdio>
#include <vector>

#include "core/heads/personality_counts.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/show/engine_post_seam.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/head_lookup.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"

namespace {
constexpr uint16_t quarter_turn[16] = {3, 2, 7, 6, 1, 0, 7, 4, 11, 10, 15, 14, 9, 12, 15, 12};

bool cell_free(const Grid* g, uint32_t i) { return !(g->cells[i].flags & cell_used); }

// Once the generated mark is gone, build_group_grid leaves the grid alone unless asked for a
// rebuild, so an insert by hand survives a change of the group.
void clear_generated(Grid* g) {
    GridWriteLocker lock(&grid_locks[g->number]);
    g->flags &= ~grid_generated;
}

// The refresh re-resolves the cells and spreads expanded elements again, so it has to come before
// grid_changed announces the result. Both take the grid's write lock themselves.
void finish_insert(Grid* g) {
    clear_generated(g);
    refresh_grid(g);
    grid_changed(g->number);
}

uint32_t cell_count(const Grid* g) { return uint32_t(g->width) * g->height; }

// The selected slot of a multi-part head stands for the whole head once; true when it is the one.
bool handles_multi_part(const ChannelSlot* s) {
    // The first part speaks for its head whenever it is selected. Otherwise a selected element
    // part may do so, and as several elements can pass this test, the caller's first_time check
    // keeps the head from being placed twice.
    const uint32_t first = head_part_base_channel(s->channel);
    if (s->channel == first) return true;
    const ChannelSlot* f = slot_of(first);
    return f && !(f->selection_flags & SEL_SELECTED) && channel_element_index(s->channel) != 0 &&
           s->head_offset == 0;
}

// Places a head's elements by its element layout from the cell c onwards (duplicate: the elements
// are element numbers of one head; otherwise the element sub-heads of a multi-element head).
int insert_layout(Grid* g, ChannelSlot* head, uint32_t* cell, uint16_t flags, uint16_t rotation, bool duplicate) {
    // Works in four steps: take the rotated layout, search from the cursor for a free block of
    // that size, place the elements in wiring order, then move the cursor past the block. If no
    // block fits, the message is posted and the cursor stays where it was.
    const char* failure = duplicate ? "Dup element head won't fit" : "Multi element head won't fit";
    if (!g || !head || !head->personality || !cell || !g->width) return 0;
    const uint32_t main = head_base_channel(head->channel);
    // The slot passed in may be one part of a multi-element head, so the layout is read from the
    // main head's slot instead.
    const Personality* whole = duplicate ? head->personality : slot_of(main) ? slot_of(main)->personality : nullptr;
    if (!whole) return 0;
    ElementLayout layout = element_layout_of(whole);
    rotate_element_layout(&layout.width, &layout.height, &layout.code, rotation);
    const uint32_t gw = g->width, gh = g->height, lw = layout.width, lh = layout.height;
    uint32_t column = *cell % gw, row = *cell / gw;
    for (;;) {
        if (column >= gw && row >= gh) return 1;
        if (row + lh > gh) {
            post_command_line_message(failure, true);
            return 0;
        }
        // A block may not wrap round the right edge. In a grid 10 wide, a layout 4 wide at column
        // 7 would end at 11, so the search resumes at column 0 of the next row, provided the
        // block's rows still fit one row further down.
        if (column + lw > gw) {
            if (row + lh + 1 > gh) {
                post_command_line_message(failure, true);
                return 0;
            }
            column = 0, ++row;
            continue;
        }
        bool clear = true;
        // The whole block must be free, even cells that get no element. One used cell moves the
        // search a single column to the right.
        for (uint32_t y = 0; y < lh && clear; ++y)
            for (uint32_t x = 0; x < lw && clear; ++x) clear = cell_free(g, (row + y) * gw + column + x);
        if (clear) break;
        ++column;
    }
    const uint32_t first_element = duplicate ? head->channel - head->head_offset : head_element_base_channel(head->channel);
    // Duplicate elements share one head's channels and differ by element number alone, so their
    // stride is 0. Element sub-heads lie per channels apart: the third starts at first_element + 2
    // * per.
    const uint32_t per = duplicate ? 0 : personality_channels_per_element(whole);
    const auto order = element_wiring_order(layout.width, layout.height, layout.code);
    const bool expands = g->flags & grid_expands_elements;
    // A layout can have more cells than elements: with 10 elements in a 4 by 3 layout the last two
    // positions in wiring order stay empty.
    for (uint32_t k = 0; k < order.size() && k < layout.count; ++k) {
        const uint32_t x = column + order[k].first, y = row + order[k].second;
        if (x >= gw || y >= gh) break;
        uint32_t at = y * gw + x;
        ChannelSlot* element = slot_of(duplicate ? first_element : first_element + k * per);
        if (!element || !element->personality) break;
        // The insert advances at, which is a local copy, so the block's own position is kept. The
        // rotation goes into the first element's cell, where expand_grid_element_cells reads it
        // back.
        if (!insert_head_into_grid(g, element, &at, 0, k == 0 ? rotation : 0, duplicate ? k + 1 : 0)) return 0;
        // An expanding grid needs just the first element placed; the other cells are derived from
        // it here and again at a refresh.
        if (expands) {
            expand_grid_element_cells(g, y * gw + x, head->channel, first_element);
            break;
        }
    }
    // The cursor moves by a whole layout. After a 4 by 2 block at cell 0 of a grid 10 wide and 6
    // high it becomes cell 4, or cell 20 when filling downwards.
    if (flags & insert_downwards) {
        row += lh;
        if (row >= gh) row = 0, column += lw;
    } else {
        column += lw;
        if (column >= gw) column = 0, row += lh;
    }
    *cell = row * gw + column;
    clear_generated(g);
    show_changed_mark = true;
    return 1;
}

}  // namespace

ElementLayout element_layout_of(const Personality* p) {
    ElementLayout l{p->grid_width, p->grid_height, p->element_order, 0};
    if (p->options & person_duplicate) {
        // For duplicate elements the count is the highest element number among the channels:
        // elements 0, 1, 1, 2, 2 give 2. Without a channel list it stays 0.
        for (uint16_t k = 0; p->channels && k < p->channel_count; ++k) l.count = std::max<uint32_t>(l.count, p->channels[k].element);
    } else {
        l.count = p->element_count;
    }
    // This code has a block size of its own, matching the positions in element_wiring_order, and
    // overrides the stored width and height.
    if (l.code == 0x8002) {
        l.width = 4, l.height = 3;
    } else if (l.width == 0 || l.height == 0) {
        // Without a stored size the elements form one line. Odd codes below 16 run in columns, as
        // they do in element_wiring_order, so 12 elements become 1 by 12 with code 1 and 12 by 1
        // with code 0.
        const bool column = l.code < 16 && (l.code & 1);
        l.width = column ? 1 : static_cast<uint16_t>(l.count);
        l.height = column ? static_cast<uint16_t>(l.count) : 1;
    }
    return l;
}

// In the plain codes bit 0 selects columns instead of rows, bit 1 starts at the right, bit 2
// starts at the bottom and bit 3 reverses every second line. A 3 by 2 layout with code 8 gives
// (0,0), (1,0), (2,0), (2,1), (1,1), (0,1). A zero width or height gives an empty list there, so
// callers must not assume an element 0.
std::vector<std::pair<uint32_t, uint32_t>> element_wiring_order(uint16_t w, uint16_t h, uint16_t code) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    if (code == 0x8002) {
        // Seven of the twelve cells of the 4 by 3 block carry an element. The positions do not
        // depend on the width and height passed in.
        static constexpr uint32_t bb7[7][2] = {{1, 2}, {0, 1}, {1, 0}, {2, 0}, {3, 1}, {2, 2}, {1, 1}};
        for (const auto& c : bb7) out.emplace_back(c[0], c[1]);
        return out;
    }
    // The staggered layouts run as plain rows from their first corner.
    const uint16_t base = code == 0x8000 ? 0 : code == 0x8001 ? 2 : static_cast<uint16_t>(code & 7);
    const bool snake = code < 16 && (code & 8);
    const bool rows = (base & 1) == 0;
    const bool reverse_x = base == 2 || base == 3 || base == 6 || base == 7;
    const bool reverse_y = base >= 4;
    if (rows) {
        for (uint32_t i = 0; i < h; ++i) {
            const uint32_t row = reverse_y ? h - 1 - i : i;
            // The two reversals cancel out: in a snake that starts at the right, the odd rows run
            // from left to right.
            const bool back = reverse_x != (snake && (i & 1));
            for (uint32_t j = 0; j < w; ++j) out.emplace_back(back ? w - 1 - j : j, row);
        }
    } else {
        for (uint32_t i = 0; i < w; ++i) {
            const uint32_t column = reverse_x ? w - 1 - i : i;
            const bool back = reverse_y != (snake && (i & 1));
            for (uint32_t j = 0; j < h; ++j) out.emplace_back(column, back ? h - 1 - j : j);
        }
    }
    return out;
}

int insert_multi_element_head(Grid* g, ChannelSlot* head, uint32_t* cell, uint16_t flags, uint16_t rotation) {
    return insert_layout(g, head, cell, flags, rotation, false);
}

int insert_duplicate_element_head(Grid* g, ChannelSlot* head, uint32_t* cell, uint16_t flags, uint16_t rotation) {
    return insert_layout(g, head, cell, flags, rotation, true);
}

// Numbers the cells along a path through tiles of 8 by 8 and puts head n at the nth position.
// Cells already in use are kept.
int fill_grid_tile_pattern(Grid* g) {
    if (!g) return 0;
    const uint32_t w = g->width, total = cell_count(g);
    std::vector<uint32_t> positions;
    const uint32_t strips = (w + 7) / 8, tiles = (uint32_t(g->height) + 7) / 8;
    auto half = [&](uint32_t strip, uint32_t tile, bool right) {
        // The left half takes columns 0 to 4 in its upper four rows and 0 to 2 in the lower four,
        // the right half takes the rest, so each has 32 cells. Alternate rows run backwards, which
        // keeps successive numbers adjacent: in a grid 8 wide, number 5 is at cell 4 and number 6
        // right below it at cell 12.
        for (uint32_t r = 0; r < 8; ++r) {
            const uint32_t lo = right ? (r < 4 ? 5 : 3) : 0, hi = right ? 7 : (r < 4 ? 4 : 2);
            const bool backwards = right ? (r % 2 == 0) : (r % 2 == 1);
            for (uint32_t i = 0; i <= hi - lo; ++i) {
                const uint32_t c = backwards ? hi - i : lo + i;
                positions.push_back(strip * 8 + c + (tile * 8 + r) * w);
            }
        }
    };
    // Within a strip the path goes down the left halves of all tiles and then down the right
    // halves. With a single tile, number 33 therefore starts the right half at column 7 of row 0.
    for (uint32_t s = 0; s < strips; ++s) {
        for (uint32_t t = 0; t < tiles; ++t) half(s, t, false);
        for (uint32_t t = 0; t < tiles; ++t) half(s, t, true);
    }
    uint32_t number = 0;
    for (const uint32_t at : positions) {
        // This counts positions, not placed heads. An occupied cell or an unpatched number still
        // uses up its position, so later heads keep their place in the pattern.
        ++number;
        if (at >= total || !cell_free(g, at) || number > max_head_number) continue;
        if (find_head_channel_by_number(number)) set_grid_cell(g, at, number, 0, 0, 0, 0);
    }
    finish_insert(g);
    show_changed_mark = true;
    return 1;
}

// The anchor cell stands for element 0, and the others are placed by their distance from it in the
// unrotated layout, turned by the rotation stored in the anchor. set_grid_cell takes the grid's
// lock for each cell, so the caller must not hold it.
int expand_grid_element_cells(Grid* g, uint32_t cell, uint32_t head_channel, uint32_t first_element) {
    const ChannelSlot* head = slot_of(head_channel);
    if (!g || !head || !head->personality || cell >= cell_count(g)) return 0;
    const bool duplicate = head->personality->options & person_duplicate;
    const uint32_t main = head_base_channel(head_channel);
    const Personality* whole = duplicate ? head->personality : slot_of(main) ? slot_of(main)->personality : nullptr;
    if (!whole) return 0;
    const ElementLayout layout = element_layout_of(whole);
    // The cap of 100 each way bounds the list at 10000 positions, whatever size the personality
    // states.
    const auto order = element_wiring_order(std::min<uint16_t>(layout.width, 100), std::min<uint16_t>(layout.height, 100),
                                            layout.code);
    if (order.empty()) return 0;
    // The stored angle is rounded to the nearest quarter turn: 100 degrees gives one turn, 200
    // gives two and 330 gives none.
    const uint16_t rotation = g->cells[cell].rotation % 360;
    const int turns = rotation >= 45 && rotation < 135 ? 1 : rotation >= 135 && rotation < 225 ? 2 : rotation >= 225 && rotation < 315 ? 3 : 0;
    const uint32_t per = duplicate ? 0 : personality_channels_per_element(whole);
    const int64_t ax = cell % g->width, ay = cell / g->width;
    for (uint32_t k = 1; k < order.size() && k < layout.count; ++k) {
        // Offsets can be negative, because wiring may start at any corner and turning changes
        // signs. An offset of (2, 0) becomes (0, 2) after one turn and (-2, 0) after two.
        int64_t dx = int64_t(order[k].first) - order[0].first, dy = int64_t(order[k].second) - order[0].second;
        for (int t = 0; t < turns; ++t) std::swap(dx, dy), dx = -dx;  // a quarter turn clockwise
        const int64_t x = ax + dx, y = ay + dy;
        // An element that falls outside the grid is left out by itself; the remaining ones are
        // still placed.
        if (x < 0 || y < 0 || x >= g->width || y >= g->height) continue;
        const uint32_t at = static_cast<uint32_t>(y * g->width + x);
        // A used cell is not overwritten, so a head placed by hand beside the anchor wins over the
        // spread element.
        if (!cell_free(g, at)) continue;
        const ChannelSlot* e = slot_of(duplicate ? first_element : first_element + k * per);
        if (!e || !e->personality) continue;
        // The cell_expanded mark tells the refresh that this cell is derived: in an expanding grid
        // it is dropped and spread again from the anchor.
        set_grid_cell(g, at, e->head_number, e->channel, duplicate ? k + 1 : 0, 0, cell_expanded);
    }
    return 1;
}

void rotate_element_layout(uint16_t* width, uint16_t* height, uint16_t* code, uint16_t degrees) {
    if (degrees < 90) return;
    // Angles from 90 up are rounded up to whole quarter turns: 90 gives (90 + 89) / 90 = 1, and
    // 180 gives 2. Each turn swaps the sides, so 5 by 1 becomes 1 by 5.
    const uint32_t turns = (degrees + 89u) / 90u;
    for (uint32_t t = 0; t < turns; ++t) {
        std::swap(*width, *height);
        // Codes of 16 and above have no entry in the table and keep their value; just their sides
        // are swapped.
        if (*code < 16) *code = quarter_turn[*code];
    }
}

int insert_head_into_grid(Grid* g, ChannelSlot* head, uint32_t* cell, uint16_t flags, uint16_t rotation,
                          uint32_t element) {
    if (!g || !head || !head->personality || !cell) return 0;
    const uint32_t w = g->width, h = g->height, total = w * h;
    const bool down = flags & insert_downwards;
    // Steps the cursor and returns total at the end. Filling downwards in a grid 4 wide and 3
    // high, cell 9 is in the last row, so the next is cell 2, the top of the next column; after
    // cell 11 no column is left and the result is 12.
    auto next = [&](uint32_t c) -> uint32_t {
        if (!down) return c + 1;
        if (c + w < total) return c + w;
        const uint32_t column = c % w + 1;
        return column < w ? column : total;
    };
    uint32_t c = *cell;
    while (c < total && !cell_free(g, c)) c = next(c);
    if (c >= total) {
        *cell = c;
        // The cursor is left at the end of the grid, so a further insert with the same cursor
        // fails at once.
        post_command_line_message("No space for some heads", true);
        return 0;
    }
    set_grid_cell(g, c, head->head_number, head->channel, element, rotation, 0);
    *cell = next(c);
    return 1;
}

// Returns 1 if no head failed to fit. The first failure ends the run, but heads placed before it
// stay, and r->cell is left where the cursor got to.
int insert_heads_into_grid(GridInsertRequest* r) {
    if (!r || !r->grid) return 0;
    Grid* g = r->grid;
    show_message("Inserting heads..", false);
    set_activity_holdoff(300);
    // Grids above max_user_grids belong to the group with the remaining number, and resolve_cell
    // refuses channels outside that group. The group is therefore passed to select_group before
    // the selection is read.
    if (g->number > max_user_grids) select_group(g->number - max_user_grids);
    bool all_in = true;
    std::vector<uint32_t> done;  // multi-part heads already placed, by their first channel
    // Asking also records the head, so a second call for another part of the same head returns
    // false.
    auto first_time = [&](const ChannelSlot* s) {
        const uint32_t first = head_part_base_channel(s->channel);
        if (std::find(done.begin(), done.end(), first) != done.end()) return false;
        done.push_back(first);
        return true;
    };
    if (selected_head_list.first) {
        std::vector<ChannelSlot*> heads;
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->head_offset == 0 && !(s->selection_flags & SEL_EXCLUDED)) heads.push_back(s);
        uint32_t part_start = r->cell;
        uint32_t part_head = 0;
        for (ChannelSlot* s : heads) {
            int ok = 1;
            const bool multi = s->patch_flags & patch_multipart;
            if (multi && (r->flags & insert_parts_in_grids)) {
                // Parts 0 and 1 go into this grid, part k into grid number + k - 1, each from the
                // cell where the head's first part started.
                const uint32_t first = head_part_base_channel(s->channel);
                // r->cell moves while the parts are placed, so the start is remembered once per
                // head and all its parts begin their search there.
                if (first != part_head) part_head = first, part_start = r->cell;
                const uint32_t k = channel_element_index(s->channel);
                // A part whose target grid does not exist is passed over and does not count as a
                // failure.
                Grid* target = k >= 2 ? (g->number + k - 1 <= max_grid_number ? grid_table[g->number + k - 1] : nullptr) : g;
                if (!target) continue;
                uint32_t c = part_start;
                ok = insert_head_into_grid(target, s, &c, r->flags, 0, 0);
                // The cursor never moves back. With free cells from 10 on, part 0 lands in cell
                // 10, part 1 starts at 10 again but lands in 11, and the next head starts at 12,
                // while part 2 took cell 10 of the following grid.
                if (target == g && c > r->cell) r->cell = c;
                // The other grid has to be refreshed and announced here, because the call after
                // the loops covers g alone.
                if (target != g && ok) finish_insert(target);
            } else if (multi) {
                if (!handles_multi_part(s) || !first_time(s)) continue;
                ok = insert_multi_element_head(g, s, &r->cell, r->flags, r->rotation);
            } else if ((s->personality->options & person_duplicate) && (r->flags & insert_duplicate_layout)) {
                ok = insert_duplicate_element_head(g, s, &r->cell, r->flags, r->rotation);
            } else {
                ok = insert_head_into_grid(g, s, &r->cell, r->flags, 0, 0);
            }
            if (!ok) {
                all_in = false;
                break;
            }
        }
    } else {
        // Nothing is selected, so the patch is walked in its own order. Virtual dimmer entries and
        // channels that do not start a head are passed over.
        for (uint32_t i = 0; patched_channel_order && i < patched_channel_count; ++i) {
            ChannelSlot* s = slot_of(patched_channel_order[i]);
            if (!s || !s->personality || s->head_offset != 0 || (s->selection_flags & SEL_VDIM_ENTRY)) continue;
            int ok;
            if (s->patch_flags & patch_multipart) {
                if (!first_time(s)) continue;
                ChannelSlot* first = slot_of(head_part_base_channel(s->channel));
                ok = insert_multi_element_head(g, first ? first : s, &r->cell, r->flags, r->rotation);
            } else {
                ok = insert_head_into_grid(g, s, &r->cell, r->flags, r->rotation, 0);
            }
            if (!ok) {
                all_in = false;
                break;
            }
        }
    }
    // This runs after a failed insert too, because the heads placed so far have changed the grid.
    finish_insert(g);
    set_activity_holdoff(0);
    return all_in ? 1 : 0;
}

// The size comes from the old grid on a rebuild and otherwise from the first member's personality.
// A grid without the generated mark was changed by hand and is left alone unless rebuild is set.
int build_group_grid(uint32_t n, bool rebuild) {
    const Group* group = group_at(n);
    if (!group) return 0;
    const uint32_t number = max_user_grids + n;
    const Grid* old = grid_table[number];
    if (old && !(old->flags & grid_generated) && !rebuild) return 0;
    // Flags and size are read now because the old record is freed below.
    const uint32_t flags = old ? old->flags : 0;
    const uint32_t kept_w = old && rebuild ? old->width : 0, kept_h = old && rebuild ? old->height : 0;
    // An automatic grid is rebuilt here from the group, as every console of a session does when
    // the group reaches it; a grid the operator had kept goes as any removal.
    if (old && (old->flags & grid_generated)) discard_derived_grid(number);
    else if (old) delete_grid(number);
    // The old grid is already gone, so each return of 0 from here on leaves the number without a
    // grid. That is how an emptied group loses its grid.
    if (group->member_count == 0) return 0;
    const ChannelSlot* first = slot_of(group->members[0]);
    if (!first || !first->personality) return 0;
    const uint32_t members = group->member_count;
    uint32_t columns = 0, rows = 0;
    bool by_column = false, by_layout = false;
    uint16_t layout_flags = 0;
    const Personality* p = first->personality;
    const uint32_t dup = personality_duplicate_element_count(p);
    if (kept_w && kept_h) {
        columns = kept_w;
        rows = kept_h;
    } else if ((flags & grid_expands_elements) && dup) {
        // Every member spread over its element layout, one layout after another.
        by_layout = true;
        const uint32_t w = p->grid_width, h = p->grid_height;
        // Without a usable layout size all elements go into one column: 4 members with 12 elements
        // make 48 rows. Otherwise wide layouts are stacked and the rest put side by side, so five
        // of 4 by 3 give 4 by 15, and five of 3 by 4 give 15 by 4.
        if ((w < 2 && h < 2) || w * h < dup) {
            columns = 1, rows = dup * members, layout_flags = insert_downwards;
        } else if (h < w) {
            columns = w, rows = h * members, layout_flags = insert_downwards;
        } else {
            columns = w * members, rows = h;
        }
    } else if (personality_channels_per_element(p)) {
        rows = p->grid_height;
        // One column is meant to hold one head's elements. A layout 12 wide and 1 high gives 12
        // rows, so 36 members fill 3 columns.
        if (rows < std::max<uint32_t>(p->grid_width, 2)) rows = p->grid_width >= 2 ? p->grid_width : p->element_count;
        if (rows == 0) return 0;
        columns = (members + rows - 1) / rows;
        by_column = true;
    } else {
        // Near square: 7 members start at 2 by 2, one more row gives 6 cells, one more column
        // gives 9. With 6 members the extra row is enough.
        columns = rows = static_cast<uint32_t>(std::floor(std::sqrt(double(members))));
        if (columns * rows < members) ++rows;
        if (columns * rows < members) ++columns;
    }
    if (columns == 0 || columns * rows < members || columns > 0xFFFF || rows > 0xFFFF) return 0;
    Grid* g = new_grid(static_cast<uint16_t>(number), static_cast<uint16_t>(columns), static_cast<uint16_t>(rows),
                       static_cast<uint16_t>(rows));
    if (!g) return 0;
    g->flags = flags;
    {
        // The grid enters the table before it is filled, because the cell setters find a lock just
        // for records the table holds.
        GridWriteLocker lock(&grid_locks[number]);
        grid_table[number] = g;
    }
    uint32_t next = 0;
    for (uint32_t i = 0; i < members; ++i) {
        const uint32_t ch = group->members[i];
        ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) continue;
        if (by_layout) {
            if (ChannelSlot* head = slot_of(ch - s->head_offset)) insert_duplicate_element_head(g, head, &next, layout_flags, 0);
            continue;
        }
        // By column, member 13 with 12 rows and 3 columns goes to column 1, row 1, which is cell 1
        // + 1 * 3 = 4. A member without a personality leaves its cell empty and the others do not
        // move up.
        const uint32_t cell = by_column ? (i / rows) + (i % rows) * columns : i;
        set_grid_cell_from_channel(g, cell, ch, s->element, false, 0);
    }
    {
        GridWriteLocker lock(&grid_locks[number]);
        // Set last, because the layout insert above clears this mark.
        g->flags |= grid_generated;
    }
    engine_post_group(n, 0);
    return 1;
}

void build_all_group_grids() {
    for (uint32_t n = 1; n < 100; ++n)
        if (group_at(n)) build_group_grid(n, false);
}

namespace {
constexpr uint32_t highest_group = 5000;

// Each group a used cell of a grid of groups names goes to the engine once, in cell order.
void post_grid_groups(const Grid* g, std::vector<bool>& sent) {
    if (!g || !(g->flags & grid_of_groups) || !g->cells) return;
    // The spare rows below the visible height count as well, so groups waiting there are also
    // posted.
    const uint32_t cells = uint32_t(g->width) * g->capacity_rows;
    for (uint32_t i = 0; i < cells; ++i) {
        const GridCell& c = g->cells[i];
        if (!(c.flags & cell_used) || c.head < 1 || c.head > highest_group || sent[c.head] || !group_at(c.head)) continue;
        sent[c.head] = true;
        engine_post_group(c.head, 0);
    }
}
}  // namespace

int post_group_grid(const Grid* g) {
    std::vector<bool> sent(highest_group + 1);
    post_grid_groups(g, sent);
    return 1;
}

int post_all_group_grids() {
    for (uint32_t n = 1; n <= max_grid_number; ++n) post_group_grid(grid_table[n]);
    return 1;
}

namespace {
// The selection order is the cell order given, and whatever was selected before is lost.
void record_cells(const Grid* g, const char* format, const std::vector<std::pair<uint32_t, uint32_t>>& order) {
    deselect_all_heads();
    for (const auto& [column, row] : order) select_grid_cell_head(g, column, row);
    char name[32];
    std::snprintf(name, sizeof name, format, g->number);
    record_named_group(name);
}
}  // namespace

int create_grid_groups(const Grid* g) {
    if (!g) return 1;
    const uint32_t w = g->width, h = g->height;
    std::vector<std::pair<uint32_t, uint32_t>> order;
    for (uint32_t c = 0; c < w; ++c)
        for (uint32_t r = 0; r < h; ++r) order.emplace_back(c, r);
    record_cells(g, "Grid%i horiz", order);
    order.clear();
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) order.emplace_back(c, r);
    record_cells(g, "Grid%i vert", order);
    order.clear();
    if (w > 0 && h >= 2) {
        // Walks rings clockwise from the outside in; 3 by 3 gives the eight outer cells, then
        // (1,1). The limits are signed because a grid one column wide takes right down to -1,
        // which has to end the loop.
        int32_t top = 0, left = 0, bottom = int32_t(h) - 1, right = int32_t(w) - 1;
        while (top <= bottom && left <= right) {
            for (int32_t c = left; c <= right; ++c) order.emplace_back(c, top);
            for (int32_t r = top + 1; r <= bottom; ++r) order.emplace_back(right, r);
            // A ring that is a single row or column would otherwise be walked twice, there and
            // back.
            if (top < bottom)
                for (int32_t c = right - 1; c >= left; --c) order.emplace_back(c, bottom);
            if (left < right)
                for (int32_t r = bottom - 1; r > top; --r) order.emplace_back(left, r);
            ++top, ++left, --bottom, --right;
        }
    }
    record_cells(g, "Grid%i centre", order);
    order.clear();
    // Pairs of columns from the outside in: with 5 columns 0 and 4, then 1 and 3, then 2 alone.
    // The test below keeps the middle column from being added twice.
    for (uint32_t i = 0; i < (w + 1) / 2; ++i)
        for (uint32_t r = 0; r < h; ++r) {
            order.emplace_back(i, r);
            if (w - 1 - i != i) order.emplace_back(w - 1 - i, r);
        }
    record_cells(g, "Grid%i h edges", order);
    order.clear();
    for (uint32_t i = 0; i < (h + 1) / 2; ++i)
        for (uint32_t c = 0; c < w; ++c) {
            order.emplace_back(c, i);
            if (h - 1 - i != i) order.emplace_back(c, h - 1 - i);
        }
    record_cells(g, "Grid%i v edges", order);
    request_window_redraw(5);
    show_message("Created grid groups", false);
    return 1;
}

int create_multi_head_groups(const Grid* g) {
    if (!g) return 1;
    std::vector<uint32_t> done;
    for (uint32_t i = 0; g->cells && i < cell_count(g); ++i) {
        const GridCell& c = g->cells[i];
        if (!(c.flags & cell_used)) continue;
        const uint32_t ch = c.colour[0] ? c.colour[0] : c.intensity;
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality || !(s->patch_flags & patch_multipart)) continue;
        const uint32_t first = head_part_base_channel(ch);
        const ChannelSlot* f = slot_of(first);
        // Several cells may hold elements of the same head; its first part serves as the key, so
        // one group is recorded for it.
        if (!f || !(f->patch_flags & patch_first_part) || std::find(done.begin(), done.end(), first) != done.end()) continue;
        done.push_back(first);
        const ChannelSlot* main = slot_of(head_base_channel(ch));
        const Personality* whole = main && main->personality ? main->personality : f->personality;
        const uint32_t per = personality_channels_per_element(whole);
        if (!per) continue;
        deselect_all_heads();
        const uint32_t elements = head_element_base_channel(ch);
        // Selects the start of each element sub-head, whether or not the grid shows it. With
        // elements from channel 101, a stride of 4 and 3 elements these are 101, 105 and 109.
        for (uint32_t k = 0; k < whole->element_count; ++k) select_head(elements + k * per);
        char name[sizeof f->text];
        std::snprintf(name, sizeof name, "%s", f->text);
        record_named_group(name);
    }
    deselect_all_heads();
    request_window_redraw(5);
    show_message("Created multi head groups", false);
    return 1;
}
