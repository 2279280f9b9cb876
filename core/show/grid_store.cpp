/*
 * Owns the table of grids and resolves their cells from a head number or channel into the colour
 * and intensity channels they stand for. A cell's channels are derived data: after a patch change
 * the refresh checks them against the head number, resolves them again and empties cells that name
 * nothing any more. Operations that replace a whole record build the new one outside the table,
 * swap it in under the lock of its number and free the old one afterwards. The helpers marked as
 * not locking expect the caller to hold the lock, while the public functions take it themselves
 * and must be called without it.
 */
#include "core/show/grid_store.h"

#include <algorithm>
#include <mutex>
#include <cstring>
#include <vector>

#include "core/heads/personality_counts.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_fill.h"
#include "core/show/groups.h"
#include "core/show/head_lookup.h"
#include "core/show/object_store.h"
#include "core/input/shell_state.h"
#include "core/show/show_hooks.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"

// Indexed by grid number; entry 0 is not used. The locks belong to the numbers, not to the
// records, so a lock outlives the record it guards and covers replacing it.
Grid* grid_table[max_grid_number + 1] = {};
QReadWriteLock grid_locks[max_grid_number + 1];
// While set, a refresh lets a cell's channels decide its head number; while clear, the number
// decides and channels of other heads are dropped.
bool grids_dirty = false;

namespace {

constexpr char not_in_group[] = "Channel not in group";

bool valid_number(uint32_t n) { return n >= 1 && n <= max_grid_number; }
uint32_t cells_of(const Grid* g) { return uint32_t(g->width) * g->height; }
// Rows between height and capacity_rows are spare: they hold heads not yet placed in the grid
// proper. Cell positions do not cover them.
uint32_t capacity_of(const Grid* g) { return uint32_t(g->width) * g->capacity_rows; }
bool used(const GridCell& c) { return c.flags & cell_used; }

// The lock of a grid record that is in the table; 0 for a record outside it.
QReadWriteLock* lock_of(const Grid* g) {
    if (!g) return nullptr;
    // The pointer is compared too, so a new record that carries the number of a grid still in the
    // table does not take that grid's lock.
    if (valid_number(g->number) && grid_table[g->number] == g) return &grid_locks[g->number];
    return nullptr;
}

struct GridWriteLock : GridWriteLocker {
    explicit GridWriteLock(const Grid* g) : GridWriteLocker(lock_of(g)) {}
};

void zero_cell(GridCell& c) { c = GridCell{}; }

// The head a grid cell's number names: the lookup table's, which passes over a virtual dimmer
// that shares the number of the head it drives; numbers beyond the table by the patch.
uint32_t head_channel_for_number(uint32_t h) {
    if (h < 1 || h > max_head_number) return 0;
    uint32_t ch = h < head_lookup_size ? head_lookup_table[h] : 0;
    // The lookup table may hold nothing usable for a number, and then the patch is searched. The
    // result is brought back to the head's base channel, so a part is never returned in place of
    // its head.
    if (!slot_of(ch) || !channel_slot_table[ch].personality) ch = find_head_channel_by_number(h);
    return ch ? head_base_channel(ch) : 0;
}

// Resolves a cell from one channel of a head; no locking.
int resolve_cell(Grid* g, uint32_t i, uint32_t ch, uint32_t e, bool use_capacity, uint32_t hv) {
    // use_capacity admits the spare rows, which add_unplaced_to_grid fills; other callers stay
    // within the visible grid.
    if (!g || i >= (use_capacity ? capacity_of(g) : cells_of(g))) return 0;
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    // The grid of a group takes members of that group and nothing else. The refresh comes through
    // here as well, so a cell whose head has left the group is emptied.
    if (g->number > max_user_grids && !group_contains_channel(g->number - max_user_grids, ch)) {
        std::snprintf(status_text_buffer, sizeof status_text_buffer, "%s", not_in_group);
        return 0;
    }
    const uint32_t start = ch - s->head_offset;
    ChannelSlot& head = channel_slot_table[start];
    if (head.selection_flags & SEL_VDIM_ENTRY) return 0;
    const Personality* p = head.personality;
    if (!p) return 0;
    // The cell is changed from here on. A later return of 0 leaves it with cleared or partial
    // contents, so the refresh and add_unplaced_to_grid empty it in that case.
    GridCell& c = g->cells[i];
    c.flags = static_cast<uint16_t>((c.flags & ~cell_type_option) | ((p->options & 0x2) ? cell_type_option : 0));
    if (!(p->options & person_duplicate)) e = 0;
    c.colour[0] = c.colour[1] = c.colour[2] = c.intensity = 0;
    // A number passed in wins, which lets a cell show a group number while its channels come from
    // a member. Without one, cells that stand for groups keep the number they have.
    if (hv) c.head = hv;
    else if (!(g->flags & grid_of_groups) && !(c.flags & cell_holds_group)) c.head = head.head_number;
    if (p->channel_count == 0) return 0;
    uint32_t wheel = 0;
    for (uint32_t k = 0; k < p->channel_count && start + k <= patch_channel_count(); ++k) {
        const ChannelSlot& x = channel_slot_table[start + k];
        if (x.patch_flags & (patch_fine | patch_24bit)) continue;
        // Element 0 means the head as a whole and reads the shared channels and those of element
        // 1. With e = 3 just channels of element 3 match.
        if (e == 0 ? x.element > 1 : x.element != e) continue;
        // A later channel with the same attribute overwrites an earlier one. With the head at
        // channel 101, attribute 16 at index 4 sets colour[0] to 105.
        switch (x.attribute) {
        case 16: c.colour[0] = start + k; break;
        case 17: c.colour[1] = start + k; break;
        case 18: c.colour[2] = start + k; break;
        case 0: c.intensity = start + k; break;
        case 6: wheel = start + k; break;
        default: break;
        }
    }
    // Tries three sources in turn: the intensity found in the loop, the virtual dimmer linked to
    // the colour channel, and the head's own coarse channel for attribute 0. The last one helps an
    // element whose intensity is shared by the whole head.
    auto substitute_intensity = [&](uint32_t colour) {
        if (c.intensity) return;
        c.intensity = channel_slot_table[colour].vdim_link;
        if (!c.intensity && p->coarse_channel_of[0] != no_channel_index) c.intensity = start + p->coarse_channel_of[0];
    };
    if (c.colour[0]) {
        substitute_intensity(c.colour[0]);
    } else if (c.colour[1] || c.colour[2]) {
        if (!c.intensity) {
            c.intensity = head_channel_for_number(c.head);
            c.flags |= cell_base_intensity;
        }
    } else if (wheel) {
        // A wheel channel is used when no colour channel was found. It sits in the first colour
        // field, so readers need the flag to tell the two apart.
        c.colour[0] = wheel;
        c.flags |= cell_wheel_colour;
        substitute_intensity(wheel);
    } else if (!c.intensity) {
        // Neither colour nor intensity was found, so the cell has nothing to show and does not get
        // the used mark.
        return 0;
    }
    c.flags |= cell_used;
    if (e > 0) c.flags |= cell_one_element;
    g->changed |= 1;
    return 1;
}

bool channel_of_head(uint32_t ch, uint32_t head_number) {
    const ChannelSlot* s = slot_of(ch);
    return s && s->personality && s->head_number == head_number;
}

void track_element_layout(Grid* g, const GridCell& c, uint16_t* widest, uint16_t* tallest) {
    const uint32_t ch = c.colour[0] ? c.colour[0] : c.intensity;
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return;
    const Personality* p = head_personality(ch);
    // Heads without elements do not count towards the widest and tallest layout.
    if (!p || !(personality_is_multi_element(p) || s->element)) return;
    *widest = std::max(*widest, p->grid_width);
    *tallest = std::max(*tallest, p->grid_height);
    (void)g;
}

// Re-resolves every used cell after the patch changed; no locking.
void refresh_grid_cells(Grid* g) {
    uint16_t widest = 0, tallest = 0;
    const uint32_t n = cells_of(g);
    for (uint32_t i = 0; i < n; ++i) {
        GridCell& c = g->cells[i];
        if (!used(c)) continue;
        // resolve_cell sets these two flags but does not clear them, so stale ones have to go
        // first.
        c.flags &= ~(cell_wheel_colour | cell_base_intensity);
        int ok = 0;
        if ((g->flags & grid_of_groups) && !(c.flags & cell_holds_group)) {
            // A group is shown through its first member. If the group is gone or empty, ok stays 0
            // and the cell is emptied below.
            const Group* group = c.head <= max_groups ? group_at(c.head) : nullptr;
            if (group && group->member_count) ok = resolve_cell(g, i, group->members[0], 0, false, c.head);
        } else if (!(g->flags & grid_of_groups) && (c.flags & cell_holds_group)) {
            continue;
        } else if ((g->flags & grid_expands_elements) && (c.flags & cell_expanded)) {
            // Expanded cells are dropped on purpose; expand_element_cells makes them again from
            // the anchors once the lock is released.
            ok = 0;
        } else {
            // Copied before resolving, because resolve_cell clears the fields of the cell.
            const uint32_t channels[4] = {c.colour[0], c.colour[1], c.colour[2], c.intensity};
            // Suppose a cell names head 5 at channel 101 and that channel now belongs to head 12.
            // With grids_dirty set the cell follows the channel and becomes 12; otherwise channel
            // 101 is dropped and head 5 is looked up anew.
            if (grids_dirty)
                for (uint32_t ch : channels)
                    if (const ChannelSlot* s = slot_of(ch); s && s->personality) {
                        c.head = s->head_number;
                        break;
                    }
            uint32_t kept[4];
            for (int k = 0; k < 4; ++k) kept[k] = channel_of_head(channels[k], c.head) ? channels[k] : 0;
            // A linked virtual dimmer may carry a different head number and would fail the test
            // above, so the link from the first colour channel is accepted as proof that it
            // belongs here.
            if (!kept[3] && c.intensity && c.colour[0] && channel_slot_table[c.colour[0]].vdim_link == c.intensity &&
                slot_of(c.intensity))
                kept[3] = c.intensity;
            uint32_t from = 0;
            for (uint32_t ch : kept)
                if (ch) {
                    from = ch;
                    break;
                }
            // Resolving from a surviving channel keeps its element, which a lookup by number would
            // lose: that one starts over with element 0.
            if (from) ok = resolve_cell(g, i, from, channel_slot_table[from].element, false, 0);
            else if (c.head >= 1 && c.head <= max_head_number)
                if (const uint32_t base = head_channel_for_number(c.head)) ok = resolve_cell(g, i, base, 0, false, 0);
        }
        if (ok) track_element_layout(g, c, &widest, &tallest);
        else if (i < capacity_of(g)) zero_cell(c);
    }
    g->widest_elements = widest;
    g->tallest_elements = tallest;
}

// A new record of the given size with the old one's header; cells and positions left to the caller.
Grid* new_grid_like(const Grid* old, uint16_t number, uint16_t width, uint16_t height, uint16_t capacity) {
    Grid* g = new_grid(number, width, height, capacity);
    if (!g) return nullptr;
    // The copy of the old header also overwrites the cell pointer, so the new block is kept aside
    // and put back. Positions are set to null for the same reason: two records sharing one block
    // would both free it.
    GridCell* cells = g->cells;
    *g = *old;
    g->cells = cells;
    g->positions = nullptr;
    g->number = number;
    g->width = width;
    g->height = height;
    g->capacity_rows = capacity;
    return g;
}

// Swaps the record in slot n under its write lock and frees the old one.
void replace_grid(uint32_t n, Grid* g) {
    Grid* old = nullptr;
    {
        // The old record is freed after the lock is released, when the table no longer leads to
        // it. A null g empties the slot.
        GridWriteLocker lock(&grid_locks[n]);
        old = grid_table[n];
        grid_table[n] = g;
    }
    if (old != g) free_grid(old);
}

// The first channel of the element run a channel lies in when that run is its head's first one;
// 0 otherwise. A head of duplicate elements has its first element at its head start.
uint32_t first_element_run_of(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    if (s->patch_flags & patch_multipart) {
        const Personality* whole = head_personality(ch);
        const uint32_t first = head_element_base_channel(ch), per = personality_channels_per_element(whole);
        // With the first element at 101 and 4 channels per element, channels 101 to 104 give 101,
        // and 105 gives 0 because it lies in the second element.
        return per && ch >= first && ch < first + per ? first : 0;
    }
    return s->element <= 1 ? ch - s->head_offset : 0;
}

// The element cells of an expanding grid, spread again from each head's first element; a
// refresh is no edit, so a generated grid stays generated.
void expand_element_cells(Grid* g) {
    // Must run without the grid's lock, as each cell is set through set_grid_cell, which takes it
    // and also clears the generated mark. That is why the mark is saved here and put back at the
    // end.
    if (!(g->flags & grid_expands_elements) || (g->flags & grid_of_groups)) return;
    const uint32_t generated = g->flags & grid_generated;
    for (uint32_t i = 0; i < cells_of(g); ++i) {
        const GridCell& c = g->cells[i];
        // Cells added during this loop carry cell_expanded, so they are not taken for anchors when
        // the loop reaches them.
        if (!used(c) || (c.flags & cell_expanded)) continue;
        const uint32_t ch = c.colour[0] ? c.colour[0] : c.intensity;
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) continue;
        const bool multi_part = s->patch_flags & patch_multipart;
        if (!multi_part && !(s->personality->options & person_duplicate)) continue;
        if (const uint32_t first = first_element_run_of(ch)) expand_grid_element_cells(g, i, ch, first);
    }
    g->flags |= generated;
}

void re_resolve(Grid* g) {
    // The lookup table comes first because resolving by head number reads it. The lock covers the
    // refresh alone and is released before the elements are spread.
    rebuild_head_lookup_table();
    {
        GridWriteLock lock(g);
        refresh_grid_cells(g);
    }
    expand_element_cells(g);
}

}  // namespace

int grid_changed(uint32_t n) {
    Grid* g = valid_number(n) ? grid_table[n] : nullptr;
    if (!g) return 0;
    auto sync = show_hooks().grid_changed;
    {
        // Counting is left to the hook when one is installed, otherwise a change would be counted
        // twice. The lock is released before the hook runs.
        GridWriteLocker lock(&grid_locks[n]);
        g->acknowledge_mask = 0xFFFFFFFFu;
        if (!sync) ++g->change_counter;
    }
    // The session's item sync counts the change and sends the grid (it reads it under the lock).
    return sync ? sync(n) : 1;
}

// Unlike set_grid_cell this leaves the generated mark alone, so build_group_grid and
// add_unplaced_to_grid can fill cells without turning the grid into a hand-made one.
int set_grid_cell_from_channel(Grid* g, uint32_t i, uint32_t ch, uint32_t e, bool use_capacity, uint32_t hv) {
    GridWriteLock lock(g);
    return resolve_cell(g, i, ch, e, use_capacity, hv);
}

int set_grid_cell(Grid* g, uint32_t i, uint32_t h, uint32_t ch, uint32_t e, uint16_t rotation, uint16_t flags) {
    if (!g || i >= cells_of(g)) return 0;
    // What the cell names is found first: one that names nothing leaves the cell as it was.
    if ((g->flags & grid_of_groups) || (flags & cell_holds_group)) {
        // In this case h is a group number, and the channel passed in is replaced by the group's
        // first member.
        const Group* group = h <= max_groups ? group_at(h) : nullptr;
        if (!group || group->member_count == 0) return 0;
        ch = group->members[0];
    } else if (!(ch && channel_of_head(ch, h))) {
        // The channel passed in counts only if it belongs to head h; a 0 or a channel of another
        // head leads to a lookup by number.
        ch = head_channel_for_number(h);
    }
    if (!ch) return 0;
    GridWriteLock lock(g);
    GridCell& c = g->cells[i];
    c.head = 0;
    c.colour[0] = c.colour[1] = c.colour[2] = c.intensity = 0;
    c.flags = flags;
    c.rotation = rotation;
    // The lock is already held, so the helper without locking is called here;
    // set_grid_cell_from_channel would try to take it again.
    resolve_cell(g, i, ch, e, false, h);
    g->flags &= ~grid_generated;
    return 1;
}

int clear_grid_cell(Grid* g, uint32_t i) {
    if (!g || i >= capacity_of(g)) return 0;
    GridWriteLock lock(g);
    zero_cell(g->cells[i]);
    g->changed |= 1;
    return 1;
}

void refresh_grid(Grid* g) {
    if (g) re_resolve(g);
}

void refresh_all_grids() {
    for (uint32_t n = 1; n <= max_grid_number; ++n)
        if (grid_table[n]) refresh_grid(grid_table[n]);
    // Cleared after the last grid, because each refresh in the loop reads it.
    grids_dirty = false;
}

void mark_grids_dirty() {
    grids_dirty = true;
    patch_changed = 1;
}

// Announces the removal before the record goes. An empty slot announces nothing, and a number out
// of range still returns 1.
int delete_grid(uint32_t n) {
    if (!valid_number(n)) return 1;
    if (grid_table[n]) send_remove_grid(n);
    replace_grid(n, nullptr);
    return 1;
}

// Drops the grid without announcing it, for grids that are derived from a group and not removed by
// hand.
int discard_derived_grid(uint32_t n) {
    if (valid_number(n)) replace_grid(n, nullptr);
    return 1;
}

int resize_grid(uint32_t n, uint16_t w, uint16_t h) {
    if (!valid_number(n)) return 0;
    if (w == 0 && h == 0) return delete_grid(n);
    Grid* old = grid_table[n];
    if (!old) {
        Grid* g = new_grid(static_cast<uint16_t>(n), w, h, h);
        if (!g) return 0;
        replace_grid(n, g);
        return 1;
    }
    // The capacity equals the new height, so spare rows are not carried over.
    Grid* g = new_grid_like(old, static_cast<uint16_t>(n), w, h, h);
    bool ok = g != nullptr;
    if (g && old->positions) {
        g->positions = new_grid_positions(uint32_t(w) * h);
        if (!g->positions) {
            free_grid(g);
            g = nullptr;
            ok = false;
        }
    }
    if (g) {
        // Copies the part both sizes share. The index changes with the width: column 3 of row 2 is
        // cell 23 in a grid 10 wide and cell 27 in one 12 wide.
        for (uint32_t row = 0; row < std::min(old->height, h); ++row)
            for (uint32_t col = 0; col < std::min(old->width, w); ++col) {
                g->cells[col + row * w] = old->cells[col + row * old->width];
                if (g->positions) g->positions[col + row * w] = old->positions[col + row * old->width];
            }
        replace_grid(n, g);
    }
    // This is the new record, or still the old one if memory ran out. Either way it is refreshed
    // and announced, and it no longer counts as generated.
    Grid* now = grid_table[n];
    {
        GridWriteLock lock(now);
        now->flags &= ~grid_generated;
    }
    re_resolve(now);
    grid_changed(n);
    // The old grid stays when the new one could not be made; the caller hears of it.
    return ok ? 1 : 0;
}

int grow_grid_rows(uint32_t n, uint32_t k) {
    Grid* g = valid_number(n) ? grid_table[n] : nullptr;
    if (!g || g->width == 0) return 0;
    // Leaves room for at least k spare cells: with a width of 10, k = 25 gives 3 rows, and so does
    // k = 20. With k = 0 the spare rows are removed, so the call can also shrink the block.
    const uint32_t rows = k / g->width + (k ? 1 : 0);
    if (g->capacity_rows == g->height + rows) return 1;
    // capacity_rows has 16 bits.
    if (g->height + rows > 0xFFFF) return 0;
    GridCell* cells = new_grid_cells(uint32_t(g->width) * (g->height + rows));
    if (!cells) return 0;
    // Just the visible cells are copied; what stood in the spare rows is given up and has to be
    // filled again.
    std::memcpy(cells, g->cells, sizeof(GridCell) * cells_of(g));
    GridCell* old = nullptr;
    {
        GridWriteLocker lock(&grid_locks[n]);
        old = g->cells;
        g->cells = cells;
        g->capacity_rows = static_cast<uint16_t>(g->height + rows);
    }
    free_grid_cells(old);
    return 1;
}

namespace {
// Whether a cell of the grid proper names the head whose first slot is head_start, by its
// intensity channel or, without one, its first colour channel.
bool grid_refers_to_head(const Grid* g, uint32_t head_start) {
    for (uint32_t i = 0; i < cells_of(g); ++i) {
        const GridCell& c = g->cells[i];
        const ChannelSlot* s = slot_of(c.intensity ? c.intensity : c.colour[0]);
        if (s && s->personality && s->channel - s->head_offset == head_start) return true;
    }
    return false;
}
}  // namespace

// Collects what the grid could show but does not yet, then lists it in the spare rows. The
// candidates are groups, selected heads or group members, depending on the kind of grid, and their
// number is capped by max_sorted_grid_cells.
int add_unplaced_to_grid(uint32_t n) {
    Grid* g = valid_number(n) ? grid_table[n] : nullptr;
    if (!g) return 0;
    struct Candidate {
        uint32_t channel, number;
    };
    std::vector<Candidate> candidates;
    auto room = [&] { return candidates.size() < max_sorted_grid_cells; };
    if (g->flags & grid_of_groups) {
        std::vector<bool> placed(max_groups + 1);
        for (uint32_t i = 0; i < cells_of(g); ++i)
            if (g->cells[i].head >= 1 && g->cells[i].head <= max_groups) placed[g->cells[i].head] = true;
        for (uint32_t k = 1; k <= max_groups && room(); ++k)
            if (const Group* group = group_at(k); group && group->member_count && !placed[k])
                candidates.push_back({group->members[0], k});
    } else if (n <= max_user_grids) {
        // With nothing selected there is nothing to offer, so the spare rows are removed.
        if (!selected_head_list.first) return grow_grid_rows(n, 0);
        for (const ChannelSlot* s = selected_head_list.first; s && room(); s = s->next_selected)
            if (s->head_offset == 0 && !(s->selection_flags & SEL_EXCLUDED) && !grid_refers_to_head(g, s->channel))
                candidates.push_back({s->channel, s->head_number});
    } else {
        const Group* group = group_at(n - max_user_grids);
        if (!group) return 0;
        if (group->member_count == 0) return grow_grid_rows(n, 0);
        for (uint32_t k = 0; k < group->member_count && room(); ++k) {
            const ChannelSlot* s = slot_of(group->members[k]);
            if (s && s->personality && !grid_refers_to_head(g, s->channel - s->head_offset))
                candidates.push_back({s->channel - s->head_offset, s->head_number});
        }
    }
    if (!grow_grid_rows(n, static_cast<uint32_t>(candidates.size()))) return 0;
    g = grid_table[n];
    uint32_t next = cells_of(g);
    for (const Candidate& c : candidates) {
        if (next >= capacity_of(g)) break;
        // A candidate that cannot be resolved leaves an empty cell, and the next one still goes
        // into the following cell.
        if (!c.channel || !set_grid_cell_from_channel(g, next, c.channel, 0, true, c.number)) clear_grid_cell(g, next);
        ++next;
    }
    // grow_grid_rows returns early when the size already fits, so cells from the previous fill may
    // remain behind the new ones and are emptied here.
    for (; next < capacity_of(g); ++next) clear_grid_cell(g, next);
    return 1;
}

int strip_grid_element_cells(Grid* g) {
    if (!g || (g->flags & grid_of_groups)) return 0;
    GridWriteLock lock(g);
    if (!(g->flags & grid_expands_elements)) {
        // Without the expansion switch the elements stay in place as ordinary cells; they just
        // lose the mark that they were derived.
        for (uint32_t i = 0; i < cells_of(g); ++i)
            if (used(g->cells[i])) g->cells[i].flags &= static_cast<uint16_t>(~cell_expanded);
        return 1;
    }
    for (uint32_t i = 0; i < capacity_of(g); ++i) {
        GridCell& c = g->cells[i];
        uint32_t ch = 0;
        for (uint32_t x : {c.colour[0], c.colour[1], c.colour[2], c.intensity})
            if (x) {
                ch = x;
                break;
            }
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) continue;
        // Only a head's first element stays: the refresh spreads the others from it.
        const bool later = (s->patch_flags & patch_multipart) ? first_element_run_of(ch) == 0 : s->element > 1;
        if (later) zero_cell(c);
    }
    g->changed |= 1;
    return 1;
}

int copy_grid(uint32_t from, uint32_t to) {
    const Grid* src = valid_number(from) ? grid_table[from] : nullptr;
    if (!src || !valid_number(to) || from == to) return 0;
    // The spare rows of the source are not copied, as the capacity is set to the height.
    Grid* g = new_grid_like(src, static_cast<uint16_t>(to), src->width, src->height, src->height);
    if (g && src->positions) {
        g->positions = new_grid_positions(cells_of(src));
        if (!g->positions) {
            free_grid(g);
            g = nullptr;
        } else {
            std::memcpy(g->positions, src->positions, sizeof(GridCellPosition) * cells_of(src));
        }
    }
    if (!g) {
        // The target keeps what it had; it is still brought up to date.
        if (grid_table[to]) {
            re_resolve(grid_table[to]);
            grid_changed(to);
        }
        return 0;
    }
    std::memcpy(g->cells, src->cells, sizeof(GridCell) * cells_of(src));
    replace_grid(to, g);
    // The copied cells are resolved under their new number. If that number belongs to a group,
    // cells whose head is not a member are emptied here.
    re_resolve(g);
    grid_changed(to);
    return 1;
}

int move_grid(uint32_t from, uint32_t to) {
    if (!valid_number(from) || !valid_number(to) || !grid_table[from]) return 0;
    if (from == to) return 1;
    if (grid_table[to]) delete_grid(to);
    // The two locks are always taken in ascending order of grid number. Otherwise a move from 3 to
    // 7 and one from 7 to 3 at the same time could each wait for the other.
    QReadWriteLock& first = grid_locks[std::min(from, to)];
    QReadWriteLock& second = grid_locks[std::max(from, to)];
    lock_grid_for_write(&first);
    lock_grid_for_write(&second);
    Grid* g = grid_table[from];
    grid_table[from] = nullptr;
    // Number and table slot change together under both locks, because lock_of needs them to agree
    // to find the right lock.
    g->number = static_cast<uint16_t>(to);
    grid_table[to] = g;
    unlock_grid(&second, true);
    unlock_grid(&first, true);
    // Comes after both unlocks, since grid_changed takes the lock of the target itself.
    grid_changed(to);
    return 1;
}

namespace {
bool ensure_positions(Grid* g) {
    if (g->positions) return true;
    GridCellPosition* p = new_grid_positions(cells_of(g));
    if (!p) return false;
    GridWriteLock lock(g);
    g->positions = p;
    return true;
}
}  // namespace

int compute_grid_bounds(uint32_t n) {
    Grid* g = valid_number(n) ? grid_table[n] : nullptr;
    if (!g) return 0;
    GridWriteLock lock(g);
    // The box starts at the origin and only grows, so it always contains (0, 0): x values from 2
    // to 5 give 0 to 5. Without positions all four bounds become 0.
    float b[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; g->positions && i < cells_of(g); ++i) {
        const GridCellPosition& p = g->positions[i];
        b[0] = std::min(b[0], p.x), b[1] = std::min(b[1], p.y);
        b[2] = std::max(b[2], p.x), b[3] = std::max(b[3], p.y);
    }
    std::memcpy(g->bounds, b, sizeof b);
    return 1;
}

int spread_grid_cell_positions(uint32_t n) {
    Grid* g = valid_number(n) ? grid_table[n] : nullptr;
    // ensure_positions takes the lock when it installs a new block, so it has to run before the
    // lock below.
    if (!g || g->width == 0 || g->height == 0 || !ensure_positions(g)) return 0;
    GridWriteLock lock(g);
    float x0 = g->bounds[0], y0 = g->bounds[1], x1 = g->bounds[2], y1 = g->bounds[3];
    // An empty box would put all cells on one point, so the unit square is used instead.
    if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) x1 = y1 = 1;
    for (uint32_t i = 0; i < cells_of(g); ++i) {
        // Cells start at the left edge and do not reach the right one: with a width of 4 and x
        // from 0 to 1 they are at 0, 0.25, 0.5 and 0.75.
        g->positions[i].x = x0 + (x1 - x0) / g->width * float(i % g->width);
        g->positions[i].y = y0 + (y1 - y0) / g->height * float(i / g->width);
    }
    return 1;
}

int sort_grid_cells_by_position(uint32_t n, bool snap) {
    Grid* g = valid_number(n) ? grid_table[n] : nullptr;
    if (!g || !g->positions || g->width == 0 || g->height == 0 || cells_of(g) > max_sorted_grid_cells) return 0;
    // A box without extent is computed afresh, as the lattice for snapping is laid over it. This
    // happens before any lock is taken.
    if (snap && g->bounds[0] == g->bounds[2] && g->bounds[1] == g->bounds[3]) compute_grid_bounds(n);
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < cells_of(g); ++i)
        if (g->cells[i].head) order.push_back(i);
    const GridCellPosition* pos = g->positions;
    // y, then x; equal positions keep their cell order so the comparison is a strict weak order.
    std::sort(order.begin(), order.end(), [pos](uint32_t a, uint32_t b) {
        if (pos[a].y != pos[b].y) return pos[a].y < pos[b].y;
        if (pos[a].x != pos[b].x) return pos[a].x < pos[b].x;
        return a < b;
    });
    // The cells are built in new blocks, so a failure further down leaves the grid as it was. The
    // cell block keeps the spare capacity, but the contents of the spare rows are not carried
    // over.
    GridCell* cells = new_grid_cells(capacity_of(g));
    GridCellPosition* positions = new_grid_positions(cells_of(g));
    if (!cells || !positions) {
        free_grid_cells(cells);
        free_grid_positions(positions);
        return 0;
    }
    const uint32_t w = g->width, h = g->height, total = cells_of(g);
    const float x0 = g->bounds[0], y0 = g->bounds[1], x1 = g->bounds[2], y1 = g->bounds[3];
    uint32_t next = 0;
    for (size_t s = 0; s < order.size(); ++s) {
        const uint32_t from = order[s];
        uint32_t target = total;
        if (!snap) {
            // Without snapping the sorted cells are packed from cell 0 on, with no gaps.
            target = static_cast<uint32_t>(s);
        } else {
            // Takes the first free cell whose lattice point is neither left of nor above the
            // position. With a width of 4 and x from 0 to 1, a head at x = 0.3 and y = 0 goes to
            // column 2, whose point is at 0.5.
            for (uint32_t k = next; k < total && target == total; ++k) {
                const float gy = y0 + (y1 - y0) * float(k / w) / float(h);
                const float gx = x0 + float(k % w) / float(w) * (x1 - x0);
                if (pos[from].y <= gy && gx >= pos[from].x && !cells[k].head) target = k;
            }
            // No such cell is left, as for a position beyond the last lattice point, so the first
            // free cell anywhere is taken.
            if (target == total)
                for (uint32_t k = 0; k < total && target == total; ++k)
                    if (!cells[k].head) target = k;
            if (target == total) {
                free_grid_cells(cells);
                free_grid_positions(positions);
                return 0;
            }
            // The heads come in order of y, so the search for the next one starts at this cell and
            // not at the top.
            next = target;
        }
        cells[target] = g->cells[from];
        positions[target] = pos[from];
    }
    GridCell* old_cells = nullptr;
    GridCellPosition* old_positions = nullptr;
    {
        // Both blocks are swapped under one lock, so cells and positions match for anyone who
        // reads under it. The sort itself neither announces the change nor clears the generated
        // mark.
        GridWriteLocker lock(&grid_locks[n]);
        old_cells = g->cells;
        old_positions = g->positions;
        g->cells = cells;
        g->positions = positions;
    }
    free_grid_cells(old_cells);
    free_grid_positions(old_positions);
    return 1;
}

// Returns 0 for a place outside the grid, for an empty cell and for a cell without channels, so 0
// never means a head.
uint32_t grid_cell_head_base(uint32_t column, uint32_t row, const Grid* g) {
    if (!g || column >= g->width || row >= g->height) return 0;
    const GridCell& c = g->cells[column + row * g->width];
    if (!used(c)) return 0;
    const uint32_t ch = c.colour[0] ? c.colour[0] : c.intensity;
    return ch ? head_base_channel(ch) : 0;
}

// Returns 1 for an empty cell too; 0 means just that the place lies outside the grid or there is
// no grid.
int select_grid_cell_head(const Grid* g, uint32_t column, uint32_t row) {
    if (!g || column >= g->width || row >= g->height) return 0;
    const GridCell& c = g->cells[column + row * g->width];
    if (used(c)) select_head_by_number(c.head);
    return 1;
}

// Empties all slots without announcing removals, unlike delete_grid. With no cells left there is
// nothing to bring up to date, so the dirty mark goes as well.
void clear_grid_table() {
    for (uint32_t n = 1; n <= max_grid_number; ++n) replace_grid(n, nullptr);
    grids_dirty = false;
}
