// Moving a whole head to another address, and out of the way of another head.
#include <cstring>
#include <vector>

#include "core/heads/personality_counts.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/show/console_shell_seam.h"
#include "core/show/engine_post_seam.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"

namespace {

ChannelSlot& slot(uint32_t ch) { return channel_slot_table[ch]; }

uint32_t whole_head_count(uint32_t start) {
    const uint32_t n = head_channel_count(start);
    return n ? n : 1;
}

}  // namespace

int move_head_to_address(uint32_t from, uint32_t to, bool) {
    ChannelSlot* src = slot_of(from);
    if (!src || !src->personality) return 0;
    const uint32_t start = head_part_base_channel(from);
    const uint32_t count = whole_head_count(start);
    const uint32_t total = patch_channel_count();
    if (to < 1 || to + count - 1 > total || start + count - 1 > total) return 0;
    if (to == start) {
        for (uint32_t k = 0; k < count; ++k) slot(start + k).patch_flags &= ~patch_no_output;
        engine_post_channel_range(start, count);
        return 1;
    }
    auto own = [&](uint32_t c) { return c >= start && c < start + count; };
    // Check first: other heads with output refuse the move; heads without output step aside.
    for (uint32_t c = to; c < to + count; ++c) {
        const ChannelSlot& t = slot(c);
        if (t.personality && !own(c) && !(t.patch_flags & patch_no_output)) {
            show_message("Destination contains patched channels", true);
            return 0;
        }
    }
    for (uint32_t c = to; c < to + count; ++c)
        if (slot(c).personality && !own(c) && move_head_aside(c, to, to + count - 1) == 0) {
            show_message("Destination contains patched channels", true);
            return 0;
        }

    const bool selected = src->selection_flags & SEL_SELECTED;
    if (selected) deselect_head(start);
    std::vector<ChannelSlot> moved(count);
    for (uint32_t k = 0; k < count; ++k) {
        moved[k] = slot(start + k);
        unlink_channel_from_patched_list(start + k);
        clear_channel_slot(start + k);
    }
    const int64_t shift = static_cast<int64_t>(to) - static_cast<int64_t>(start);
    auto shifted = [&](uint32_t c) -> uint32_t {
        return c >= start && c < start + count ? static_cast<uint32_t>(c + shift) : c;
    };
    for (uint32_t k = 0; k < count; ++k) {
        ChannelSlot& d = slot(to + k);
        ChannelSlot keep = moved[k];
        keep.channel = to + k;
        keep.head_start = shifted(keep.head_start);
        keep.pair_link = shifted(keep.pair_link);
        keep.fine_link = shifted(keep.fine_link);
        keep.vdim_link = 0;
        keep.patch_flags &= ~patch_no_output;
        keep.next_patched = keep.next_selected = keep.next_in_programmer = nullptr;
        keep.selection_flags = 0;
        d = keep;
        link_head_into_patched_list(to + k);
    }
    for (uint32_t k = 0; k < count; ++k)
        if (slot(to + k).head_offset == 0) link_head_channels(to + k);
    engine_post_clear_channel_range(start, count);
    rebuild_patch_indexes();
    engine_post_channel_range(to, count);
    if (selected) select_head(to);
    return 1;
}

int move_head_aside(uint32_t head, uint32_t first, uint32_t last) {
    ChannelSlot* s = slot_of(head);
    if (!s || !s->personality) return 1;
    const uint32_t start = head_part_base_channel(head);
    if (console_settings.heads_moved_aside_unpatched) return unpatch_head(start, false);
    const Personality* p = slot(start).personality;
    uint32_t to = find_free_address(last + 1, p);
    if (!to) to = find_free_address(1, p);
    const uint32_t count = whole_head_count(start);
    if (!to || (to <= last && to + count - 1 >= first)) return 0;
    return move_head_to_address(start, to, true);
}
