#include "console/patch/patch_rows.h"

#include <cstdio>

#include "console/patch/patch_state.h"
#include "core/heads/personality.h"
#include "core/input/setup_options.h"
#include "core/show/channel_slots.h"

namespace {

bool hidden_vdim(const ChannelSlot& s) {
    static const uint32_t hide_vdims = setup_option_id("Hide Vdims");
    return (s.selection_flags & SEL_VDIM_ENTRY) && hide_vdims && setup_option_equals(hide_vdims, 1);
}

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

void format_patch_address(char* out, unsigned size, uint32_t ch) {
    if (ch == 0) {
        std::snprintf(out, size, "%s", "");
        return;
    }
    std::snprintf(out, size, "%i-%03d", int((ch - 1) / 512 + 1), int((ch - 1) % 512 + 1));
}
