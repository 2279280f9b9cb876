/*
 * Turns row numbers of the PATCH window's Heads and DMX views into heads and back by walking
 * head_start_order and skipping what row_listed refuses. Finding, counting and reverse lookup
 * apply the same test, so their row numbers agree. While a range is highlighted, patch_cell_head
 * answers from row_heads, which is filled at the cell patch_first_cell names and corrected by
 * patch_window_replace_selected when a head moves.
 */
#include "console/patch/patch_rows.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/patch/patch_state.h"
#include "core/heads/personality.h"
#include "core/input/setup_options.h"
#include "core/input/command_keys.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"

namespace {

// The option id is looked up on the first call only and then kept; an id of 0 hides nothing.
bool hidden_vdim(const ChannelSlot& s) {
    static const uint32_t hide_vdims = setup_option_id("Hide Vdims");
    return (s.selection_flags & SEL_VDIM_ENTRY) && hide_vdims && setup_option_equals(hide_vdims, 1);
}

// Slots flagged multipart are refused unless they also carry patch_main_part. The universe compare
// is 0-based: channel 512 gives 0 and channel 513 gives 1. The type filter counts in the Heads
// view alone; the DMX view ignores it.
bool row_listed(uint16_t view, const ChannelSlot& s) {
    if ((s.patch_flags & (patch_multipart | patch_main_part)) == patch_multipart) return false;
    if (patch_state.selected_only && !(s.selection_flags & SEL_SELECTED)) return false;
    if (patch_shared.universe_filter && (s.channel - 1) / 512 != patch_shared.filter_universe) return false;
    if (hidden_vdim(s)) return false;
    if (view == patch_view_heads && patch_state.personality_filter && s.personality &&
        s.personality->id != patch_state.personality_filter)
        return false;
    return true;
}

}  // namespace

uint32_t patch_row_head(uint16_t view, uint32_t row) {
    if (!head_start_order) return 0;
    uint32_t position = 0, found = 0;
    // Rows are asked for in order while a window draws: resume from the last find.
    if (row == patch_state.row_cache_row + 1 && patch_state.row_cache_position < patched_head_count) {
        // After row 4 was found at position 9, asking for row 5 starts at position 10 with found
        // already 5, so the earlier heads are not walked again.
        position = patch_state.row_cache_position + 1;
        found = row;
    }
    for (; position < patched_head_count; ++position) {
        const ChannelSlot* s = slot_of(head_start_order[position]);
        if (!s || !s->personality || !row_listed(view, *s)) continue;
        if (found == row) {
            patch_state.row_cache_position = position;
            patch_state.row_cache_row = row;
            return s->channel;
        }
        ++found;
    }
    patch_state.row_cache_position = patch_state.row_cache_row = 0;
    return 0;
}

uint32_t patch_row_count(uint16_t view) {
    uint32_t n = 0;
    for (uint32_t position = 0; head_start_order && position < patched_head_count; ++position) {
        const ChannelSlot* s = slot_of(head_start_order[position]);
        if (s && s->personality && row_listed(view, *s)) ++n;
    }
    patch_state.row_cache_position = patch_state.row_cache_row = 0;
    return n;
}

int32_t patch_row_of_head(uint16_t view, uint32_t ch) {
    int32_t row = 0;
    for (uint32_t position = 0; head_start_order && position < patched_head_count; ++position) {
        const ChannelSlot* s = slot_of(head_start_order[position]);
        if (!s || !s->personality || !row_listed(view, *s)) continue;
        if (s->channel == ch) return row;
        ++row;
    }
    return -1;
}

// Channel 512 prints as 1-512 and 513 as 2-001; 0, meaning no address, prints as empty text.
void format_patch_address(char* out, unsigned size, uint32_t ch) {
    if (ch == 0) {
        std::snprintf(out, size, "%s", "");
        return;
    }
    std::snprintf(out, size, "%i-%03d", int((ch - 1) / 512 + 1), int((ch - 1) % 512 + 1));
}

bool patch_first_cell(uint32_t item) {
    const ConsoleWindow* w = console_window(patch_window_id);
    if (!w || !(w->state & window_first_item)) return false;
    // Without a range to read from anchor and end, or without columns to divide by, the
    // framework's flag alone decides.
    if (!(w->state & window_selection) || w->selection_bits || w->columns == 0) return true;
    const uint32_t c = w->columns, a = w->range_anchor, e = w->range_end;
    // Anchor and end can be any two opposite corners. With 18 columns, anchor 21 (row 1, column 3)
    // and end 56 (row 3, column 2) make the walk start at 1 * 18 + 2 = 20, or at 3 * 18 + 3 = 57
    // when it runs backwards.
    const uint32_t top = std::min(a / c, e / c), bottom = std::max(a / c, e / c);
    const uint32_t left = std::min(a % c, e % c), right = std::max(a % c, e % c);
    const bool set_or_select = (command_mode & 0xff) == 0 || (command_mode & mode_set);
    // COPY and MOVE onto a cursor below their source walk from the end, so that no copy lands on a
    // cell still to be read.
    const bool moving_down = (command_mode & (mode_copy | mode_move)) && a < w->cursor;
    const bool backwards = (command_mode & mode_remove) || moving_down || (set_or_select && e < a);
    return item == (backwards ? bottom * c + right : top * c + left);
}

namespace {
// The heads of the rows while a range is walked, taken when its first cell came.
std::vector<uint32_t> row_heads;
}  // namespace

// Changes the first matching entry only. Without a highlighted range it returns 0, because rows
// are then looked up live and need no correction.
int patch_window_replace_selected(uint32_t value, uint32_t new_value) {
    const ConsoleWindow* w = console_window(patch_window_id);
    if (!w || !(w->state & window_selection)) return 0;
    for (uint32_t& ch : row_heads)
        if (ch == value) {
            ch = new_value;
            return 1;
        }
    return 0;
}

uint32_t patch_cell_head(uint16_t view, uint32_t item) {
    const ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0) return 0;
    const uint32_t row = item / w->columns;
    if (!(w->state & window_selection)) return patch_row_head(view, row);
    if (patch_first_cell(item)) {
        // Every row is taken here, before the first cell's change can renumber or reorder heads;
        // later cells read only this list, and a row beyond it gives 0.
        row_heads.assign(w->rows, 0);
        for (uint32_t r = 0; r < w->rows; ++r) row_heads[r] = patch_row_head(view, r);
    }
    return row < row_heads.size() && valid_channel(row_heads[row]) ? row_heads[row] : 0;
}
