#include "core/show/grid_fill.h"

#include <cmath>
#include <mutex>
#include <cstdio>
#include <vector>

#include "core/heads/personality_counts.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"

namespace {
constexpr uint16_t quarter_turn[16] = {3, 2, 7, 6, 1, 0, 7, 4, 11, 10, 15, 14, 9, 12, 15, 12};

bool cell_free(const Grid* g, uint32_t i) { return !(g->cells[i].flags & cell_used); }

void finish_insert(Grid* g) {
    {
        std::unique_lock lock(grid_locks[g->number]);
        g->flags &= ~grid_generated;
    }
    refresh_grid(g);
    grid_changed(g->number);
}
}  // namespace

void rotate_element_layout(uint16_t* width, uint16_t* height, uint16_t* code, uint16_t degrees) {
    if (degrees < 90) return;
    const uint32_t turns = (degrees + 89u) / 90u;
    for (uint32_t t = 0; t < turns; ++t) {
        std::swap(*width, *height);
        if (*code < 16) *code = quarter_turn[*code];
    }
}

int insert_head_into_grid(Grid* g, ChannelSlot* head, uint32_t* cell, uint16_t flags, uint16_t rotation,
                          uint32_t element) {
    if (!g || !head || !head->personality || !cell) return 0;
    const uint32_t w = g->width, h = g->height, total = w * h;
    const bool down = flags & insert_downwards;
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
        post_command_line_message("No space for some heads", true);
        return 0;
    }
    set_grid_cell(g, c, head->head_number, head->channel, element, rotation, 0);
    *cell = next(c);
    return 1;
}

int insert_heads_into_grid(GridInsertRequest* r) {
    if (!r || !r->grid) return 0;
    Grid* g = r->grid;
    show_message("Inserting heads..", false);
    if (g->number > max_user_grids) select_group(g->number - max_user_grids);
    bool all_in = true;
    if (selected_head_first) {
        std::vector<ChannelSlot*> heads;
        for (ChannelSlot* s = selected_head_first; s; s = s->next_selected)
            if (s->head_offset == 0 && !(s->selection_flags & SEL_EXCLUDED)) heads.push_back(s);
        for (ChannelSlot* s : heads)
            if (!insert_head_into_grid(g, s, &r->cell, r->flags, 0, 0)) {
                all_in = false;
                break;
            }
    } else {
        for (uint32_t i = 0; patched_channel_order && i < patched_channel_count; ++i) {
            ChannelSlot* s = slot_of(patched_channel_order[i]);
            if (!s || !s->personality || s->head_offset != 0 || (s->selection_flags & SEL_VDIM_ENTRY)) continue;
            if (!insert_head_into_grid(g, s, &r->cell, r->flags, r->rotation, 0)) {
                all_in = false;
                break;
            }
        }
    }
    finish_insert(g);
    return all_in ? 1 : 0;
}

int build_group_grid(uint32_t n, bool rebuild) {
    const Group* group = group_at(n);
    if (!group) return 0;
    const uint32_t number = max_user_grids + n;
    const Grid* old = grid_table[number];
    if (old && !(old->flags & grid_generated) && !rebuild) return 0;
    const uint32_t flags = old ? old->flags : 0;
    const uint32_t kept_w = old && rebuild ? old->width : 0, kept_h = old && rebuild ? old->height : 0;
    if (old) delete_grid(number);
    if (group->member_count == 0) return 0;
    const ChannelSlot* first = slot_of(group->members[0]);
    if (!first || !first->personality) return 0;
    const uint32_t members = group->member_count;
    uint32_t columns = 0, rows = 0;
    bool by_column = false;
    const Personality* p = first->personality;
    if (kept_w && kept_h) {
        columns = kept_w;
        rows = kept_h;
    } else if (personality_channels_per_element(p)) {
        rows = p->grid_height;
        if (rows < std::max<uint32_t>(p->grid_width, 2)) rows = p->grid_width >= 2 ? p->grid_width : p->element_count;
        if (rows == 0) return 0;
        columns = (members + rows - 1) / rows;
        by_column = true;
    } else {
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
        std::unique_lock lock(grid_locks[number]);
        grid_table[number] = g;
    }
    for (uint32_t i = 0; i < members; ++i) {
        const uint32_t ch = group->members[i];
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) continue;
        const uint32_t cell = by_column ? (i / rows) + (i % rows) * columns : i;
        set_grid_cell_from_channel(g, cell, ch, s->element, false, 0);
    }
    std::unique_lock lock(grid_locks[number]);
    g->flags |= grid_generated;
    return 1;
}

void build_all_group_grids() {
    for (uint32_t n = 1; n < 100; ++n)
        if (group_at(n)) build_group_grid(n, false);
}

namespace {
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
        int32_t top = 0, left = 0, bottom = int32_t(h) - 1, right = int32_t(w) - 1;
        while (top <= bottom && left <= right) {
            for (int32_t c = left; c <= right; ++c) order.emplace_back(c, top);
            for (int32_t r = top + 1; r <= bottom; ++r) order.emplace_back(right, r);
            if (top < bottom)
                for (int32_t c = right - 1; c >= left; --c) order.emplace_back(c, bottom);
            if (left < right)
                for (int32_t r = bottom - 1; r > top; --r) order.emplace_back(left, r);
            ++top, ++left, --bottom, --right;
        }
    }
    record_cells(g, "Grid%i centre", order);
    order.clear();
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
    mark_window_dirty(5);
    show_message("Created grid groups", false);
    return 1;
}
